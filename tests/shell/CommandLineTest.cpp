// Words and option strings -> Settings fields and delivered names.
#include <gtest/gtest.h>

#include <functional>

#include "CommandLineFixture.h"
#include "shell/NameParser.h"

namespace zaq::test {
namespace {

// The comma is put in front of an element once the text is no longer empty, so no elements give
// "", which the tests use to expect no names.
std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : ",") + x;
  return s;
}

// A null check means that only the names are compared.
struct Case {
  const char* words;  // after the command letter
  const char* names;  // delivered after the archive name, comma separated
  std::function<void(const Settings&)> check;
};

// The string must have at least ten characters, since the loop reads that many without looking for
// its end. "saasaaaaaa" gives skip for 0 and N and act for the other eight.
ConditionTable Conditions(const char* values) {  // one of a q s per letter 0 1 O N T A S L D E
  ConditionTable t;
  for (int i = 0; i < 10; ++i)
    t.v[i] = values[i] == 'a' ? kCondAct : values[i] == 'q' ? kCondQuery : kCondSkip;
  return t;
}

TEST(CommandLine, OptionWordsAndNames) {
  // Each row is parsed into fresh settings, so a value the row's words do not touch is the
  // default. In "-ct8" the c takes no parameter: t8 becomes a name and divisionLimit stays at 62.
  // The expected "*.*" is the name delivered when the words hold none.
  const Case cases[] = {
      // Chained options, and where an option's parameter ends.
      {"arc -c-t8-z2", "*.*", [](const Settings& s) {
         // A dash inside the word starts the next option once the one before it is complete, so
         // this single word holds three.
         EXPECT_TRUE(s.compressOnly);
         EXPECT_EQ(s.divisionLimit, 8);
         EXPECT_EQ(s.mainSizeMinusOne, 1);
       }},
      {"arc -ct8", "T8", [](const Settings& s) { EXPECT_TRUE(s.compressOnly); EXPECT_EQ(s.divisionLimit, 62); }},
      {"arc -- -music -c", "-MUSIC,-C", [](const Settings& s) { EXPECT_FALSE(s.compressOnly); }},
      {"arc - x", "X", nullptr},
      {"arc -q-wh", "*.*", [](const Settings& s) { EXPECT_TRUE(s.keepDoubles); EXPECT_EQ(s.searchAttrs, 0x25); }},
      {"arc -wh-q", "*.*", [](const Settings& s) { EXPECT_TRUE(s.keepDoubles); EXPECT_EQ(s.searchAttrs, 0x25); }},
      {"arc -whq", "*.*", [](const Settings& s) { EXPECT_FALSE(s.keepDoubles); EXPECT_EQ(s.searchAttrs, 0x25); }},
      {"arc -w&x", "*.*", [](const Settings& s) { EXPECT_EQ(s.searchAttrs, 0x2F); }},
      {"arc -jhsr", "*.*", [](const Settings& s) { EXPECT_EQ(s.attrMask, 0xF8); }},
      {"arc -jhsx", "*.*", [](const Settings& s) { EXPECT_EQ(s.attrMask, 0xFD); }},
      {"arc -%zz x -hq7 y", "X,Y", [](const Settings& s) { EXPECT_EQ(s.mainSizeMinusOne, 4); }},
      {"arc -h x", "X", nullptr},
      // Names.
      {"arc sub\\*.c a:x", "SUB\\*.C,A:X", nullptr},
      {"arc longname12.text c:\\w/in/", "LONGNAME.TEX,C:\\W\\IN\\*.*", nullptr},
      {"arc x. .c", "X,.C", nullptr},
      // Numbers and clamping.
      {"arc -v1450k", "*.*", [](const Settings& s) {
         // The k multiplies by 1,024: 1450 * 1024 = 1,484,800. The prompt stays off because no
         // question mark follows the v.
         EXPECT_TRUE(s.multiVolume);
         EXPECT_FALSE(s.volumePrompt);
         EXPECT_EQ(s.volumeSize, 1484800u);
       }},
      {"arc -v?100", "*.*", [](const Settings& s) { EXPECT_TRUE(s.volumePrompt); EXPECT_EQ(s.volumeSize, 65280u); }},
      {"arc -hn1k2k -hl1k5", "*.*", [](const Settings& s) {
         // Digits after a k are added to what it made, so 1k5 is 1024 + 5 = 1,029. Where a second
         // k follows, only the number directly before it counts: 1k2k is 2,048, not 3,072.
         EXPECT_EQ(s.skipBytes, 2048u);
         EXPECT_EQ(s.takeBytes, 1029u);
         EXPECT_FALSE(s.lengthsOnly);
       }},
      {"arc -hl! -hn4294967295", "*.*", [](const Settings& s) {
         // The exclamation mark stands in place of a number, so takeBytes is 0 and lengthsOnly
         // tells the two meanings apart. The skip count uses the full 32-bit range without
         // wrapping.
         EXPECT_TRUE(s.lengthsOnly);
         EXPECT_EQ(s.takeBytes, 0u);
         EXPECT_EQ(s.skipBytes, 0xFFFFFFFFu);
       }},
      {"arc -t70 -hp0 -e100000 -h40 -hs99999", "*.*", [](const Settings& s) {
         // Numbers out of range are moved to the nearest limit and not rejected: 70 becomes 62,
         // page size 0 becomes 1, and 100000 becomes 65,535. The 32-bit name count keeps 99,999.
         EXPECT_EQ(s.divisionLimit, 62);
         EXPECT_EQ(s.pageSize, 1);
         EXPECT_EQ(s.chainBudget, 65535);
         EXPECT_EQ(s.tokenDivisionLimit, 2);
         EXPECT_EQ(s.skipNames, 99999u);
       }},
      {"arc -t -e -v -hc -ht", "*.*", [](const Settings& s) {
         // An option without its number does not keep the default but drops to a small value:
         // divisionLimit goes from 62 to 2, and -ht alone takes no names instead of all.
         EXPECT_EQ(s.divisionLimit, 2);
         EXPECT_EQ(s.chainBudget, 4);
         // The same size as for "-v?100" above: a missing number and one that is too small both
         // end at 65,280.
         EXPECT_EQ(s.volumeSize, 65280u);
         EXPECT_EQ(s.collapseLength, 1);
         EXPECT_EQ(s.takeNames, 0u);
       }},
      {"arc -z0", "*.*", [](const Settings& s) { EXPECT_EQ(s.mainSizeMinusOne, 255); }},
      // The name counts are 32-bit; without -ht every name is taken.
      {"arc -ht70000", "*.*", [](const Settings& s) { EXPECT_EQ(s.takeNames, 70000u); }},
      {"arc -q", "*.*", [](const Settings& s) { EXPECT_EQ(s.takeNames, kTakeAllNames); }},
      // Condition strings.
      {"arc -o0n", "*.*", [](const Settings& s) { EXPECT_EQ(s.overwrite, Conditions("saasaaaaaa")); }},
      {"arc -oQ0", "*.*", [](const Settings& s) { EXPECT_EQ(s.overwrite, Conditions("sqqqqqqqqq")); }},
      {"arc -o1q", "*.*", [](const Settings& s) { EXPECT_EQ(s.overwrite, Conditions("aqaaaaaaaa")); }},
      {"arc -oq", "*.*", [](const Settings& s) { EXPECT_EQ(s.overwrite, Conditions("qqqqqqqqqq")); }},
      {"arc -d", "*.*", [](const Settings& s) { EXPECT_EQ(s.del, Conditions("aaaaaaaaaa")); }},
      {"arc -d01 -o", "*.*", [](const Settings& s) {
         // A letter by itself is set to skip and the letters not named act, so -d01 skips on 0 and
         // 1 only. In the rows above, a leading q makes the unnamed letters ask, while a q after a
         // letter applies to that letter alone: -oQ0 against -o1q.
         EXPECT_EQ(s.del, Conditions("ssaaaaaaaa"));
         EXPECT_EQ(s.overwrite, Conditions("aaaaaaaaaa"));
       }},
      {"arc -o0x", "X", [](const Settings& s) { EXPECT_EQ(s.overwrite, Conditions("saaaaaaaaa")); }},
      // Method presets.
      {"arc -m3 -m5", "*.*", [](const Settings& s) {
         EXPECT_TRUE(s.compressOnly);
         EXPECT_EQ(s.mainSizeMinusOne, 4);
         EXPECT_EQ(s.divisionLimit, 62);
         // The later preset decides: -m3 alone sets a budget of 66, as the ZAQ_SW test shows.
         EXPECT_EQ(s.chainBudget, 65535);
       }},
      {"arc -m1", "*.*", [](const Settings& s) {
         EXPECT_TRUE(s.compressOnly);
         // The field holds the size less one, so a size of 0 appears as 255, the same as in the
         // -z0 row.
         EXPECT_EQ(s.mainSizeMinusOne, 255);
         EXPECT_EQ(s.divisionLimit, 2);
         EXPECT_EQ(s.tokenDivisionLimit, 2);
         EXPECT_EQ(s.chainBudget, 6);
       }},
      {"arc -m4 -m0 -m2", "*.*", [](const Settings& s) {
         // Presets are applied one after another to the same fields without resetting the others,
         // so store can be on next to a chain budget.
         EXPECT_TRUE(s.store);
         EXPECT_EQ(s.chainBudget, 22);
         EXPECT_EQ(s.mainSizeMinusOne, 0);
       }},
      {"arc -m7 -e9 -m", "*.*", [](const Settings& s) { EXPECT_EQ(s.chainBudget, 65535); EXPECT_FALSE(s.compressOnly); }},
      {"arc -e9 -m-c", "C", [](const Settings& s) { EXPECT_EQ(s.chainBudget, 65535); EXPECT_FALSE(s.compressOnly); }},
      // Flags whose combination the consumers resolve.
      {"arc -l -k -hk -hb", "*.*", [](const Settings& s) {
         EXPECT_TRUE(s.keepDate);
         EXPECT_TRUE(s.latestDate);
         // Only both options together give this mode; -hb alone gives Keep in the next row.
         EXPECT_EQ(s.backup, BackupMode::KeepUntilNormalEnd);
       }},
      {"arc -hb", "*.*", [](const Settings& s) { EXPECT_EQ(s.backup, BackupMode::Keep); }},
      {"arc -r -sx", "*.*", [](const Settings& s) {
         EXPECT_TRUE(s.walkBase);
         EXPECT_TRUE(s.matchAnyDir);
         // With the x, -s sets the matching flags but does not turn on the walk for names with a
         // directory.
         EXPECT_FALSE(s.walkSpecified);
         EXPECT_TRUE(s.matchDeeper);
       }},
      {"arc -gSeCrEt -g", "*.*", [](const Settings& s) { EXPECT_EQ(s.password, "SeCrEt"); }},
      // Stream variants and their parameter sets.
      {"arc -1", "*.*", [](const Settings& s) {
         // The option loads a whole group of parameters along with the variant; divisionLimit, for
         // one, moves from its default of 62 to 26.
         EXPECT_EQ(s.variant, StreamVariant::V1);
         EXPECT_EQ(s.divisionLimit, 26);
         EXPECT_EQ(s.tokenDivisionLimit, 3);
         EXPECT_EQ(s.collapseLength, 316);
         EXPECT_EQ(s.deltaLimit, 95);
         EXPECT_EQ(s.matchCost, 263);
         EXPECT_EQ(s.runLimit, 12);
         EXPECT_EQ(s.elementSize, 1);
         EXPECT_EQ(s.splitThreshold, (std::array<uint16_t, 4>{30, 39, 34, 53}));
       }},
      {"arc -h01 -h37 -2", "*.*", [](const Settings& s) {
         // The variant comes last here, so its group is loaded over what the options before it had
         // set.
         EXPECT_EQ(s.variant, StreamVariant::V2);
         EXPECT_EQ(s.matchCost, 265);
         EXPECT_EQ(s.runLimit, 7);
         EXPECT_EQ(s.FilterDistance(), 3u);
         EXPECT_EQ(s.divisionLimit, 8);
         EXPECT_EQ(s.tokenDivisionLimit, 2);
         EXPECT_EQ(s.collapseLength, 8192);
         EXPECT_EQ(s.deltaLimit, 4);
         EXPECT_EQ(s.elementSize, 3);
         EXPECT_EQ(s.splitThreshold, (std::array<uint16_t, 4>{16, 28, 16, 10}));
       }},
      {"arc -28", "*.*", [](const Settings& s) {
         // The two digits are one option, not -2 followed by an 8. It shares the split thresholds,
         // collapse length and token limit of -2 but has its own division limit, 62 against 8, and
         // match cost, 258 against 265.
         EXPECT_EQ(s.variant, StreamVariant::V28);
         EXPECT_EQ(s.FilterDistance(), 1u);
         EXPECT_EQ(s.divisionLimit, 62);
         EXPECT_EQ(s.matchCost, 258);
         EXPECT_EQ(s.elementSize, 1);
         EXPECT_EQ(s.tokenDivisionLimit, 2);
         EXPECT_EQ(s.collapseLength, 8192);
         EXPECT_EQ(s.splitThreshold, (std::array<uint16_t, 4>{16, 28, 16, 10}));
       }},
      {"arc -0 -h05 -h37 -h59 -hz2", "*.*", [](const Settings& s) {
         // The reverse order of the -2 row: the variant stands first, and the options behind it
         // work on the group it loaded.
         EXPECT_EQ(s.variant, StreamVariant::Old0);
         EXPECT_EQ(s.splitThreshold, (std::array<uint16_t, 4>{6, 6, 6, 6}));
         EXPECT_EQ(s.matchCost, 5);
         EXPECT_EQ(s.runLimit, 7);
         EXPECT_EQ(s.elementSize, 9);
         EXPECT_EQ(s.deltaLimit, 2);
       }},
      // Exclusions and the default name.
      {"arc a.c -x b.c c.c", "A.C,!B.C,C.C", nullptr},
      {"arc -x b.c -xc.c", "*.*,!B.C,!C.C", nullptr},
      {"arc -x", "*.*", nullptr},
      {"arc -x -c", "*.*", nullptr},
      {"arc -- -x", "-X", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    // A new recorder for each row, and ParseLine makes new settings, so rows cannot influence each
    // other and may be reordered.
    RecordingActions actions;
    ParsedLine p = ParseLine(c.words, actions);
    EXPECT_TRUE(p.archiveFound);
    // Every row begins with "arc", which comes back in upper case without a dot because it has no
    // extension.
    EXPECT_EQ(NameText(p.archive), "ARC");
    EXPECT_EQ(Join(p.names), c.names);
    if (c.check) c.check(p.settings);
  }
}

TEST(CommandLine, OptionsBeforeTheArchiveNameAndZaqSw) {
  RecordingActions actions;
  ParsedLine before = ParseLine("-m1 -a arc.zip x.c", actions, "-m3");
  EXPECT_EQ(NameText(before.archive), "ARC.ZIP");
  EXPECT_TRUE(before.settings.anyExtension);
  EXPECT_EQ(before.settings.chainBudget, 66);  // ZAQ_SW wins over the words before the archive
  EXPECT_EQ(Join(before.names), "X.C");

  ParsedLine after = ParseLine("arc -m1 x.c", actions, "-m3");
  EXPECT_EQ(after.settings.chainBudget, 6);  // a word after the archive name wins over ZAQ_SW

  ParsedLine env = ParseLine("arc x.c", actions, "-hy foo -k");
  EXPECT_TRUE(env.settings.assumeYes);
  EXPECT_FALSE(env.settings.keepDate);  // reading ZAQ_SW ends at its first name
  // foo ends the reading of ZAQ_SW but is not delivered as a name itself.
  EXPECT_EQ(Join(env.names), "X.C");

  ParsedLine none = ParseLine("-c -x", actions);
  // Without an archive name the reader still consumes the options up to the end of the text. The
  // -x finds no name to exclude, so the default name follows unmarked.
  EXPECT_FALSE(none.archiveFound);
  EXPECT_TRUE(none.settings.compressOnly);
  EXPECT_EQ(Join(none.names), "*.*");
}

TEST(CommandLine, AnOptionGovernsOnlyTheNamesAfterIt) {
  Settings s;
  RecordingActions actions;
  // The reader is driven by hand because ParseLine collects all names before it returns, and the
  // settings would then show only their final state.
  CommandLine line("arc a.c -r b\\x.c -hf c:b\\y.c c:b\\z.c d:b\\z.c", s, actions);
  NameArg arg;
  ASSERT_TRUE(line.ReadUntilName(arg));
  struct Step {
    const char* name;
    bool walkBase, fullPath, dirChanged;
  } const steps[] = {
      {"A.C", false, false, false},
      {"B\\X.C", true, false, true},
      {"C:B\\Y.C", true, true, true},  // same directory, another drive under -hf
      {"C:B\\Z.C", true, true, false},
      {"D:B\\Z.C", true, true, true},
  };
  // The reset makes the first name compare against an empty directory and not against the
  // archive's. Inside the loop the same object must be passed on, as it carries the previous
  // directory that dirChanged is judged by.
  arg = NameArg{};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    ASSERT_TRUE(line.NextName(arg));
    EXPECT_EQ(NameText(arg), st.name);
    EXPECT_EQ(s.walkBase, st.walkBase);
    EXPECT_EQ(s.fullPath, st.fullPath);
    EXPECT_EQ(arg.dirChanged, st.dirChanged);
  }
  EXPECT_FALSE(line.NextName(arg));
  // Asking again after the end must give the same answer, and no default name, since names were
  // delivered.
  EXPECT_FALSE(line.NextName(arg));
}

TEST(CommandLine, ListFiles) {
  RecordingActions actions;
  std::string longLine(127, 'y');
  // Four cases in one list: a plain name, a name whose line goes on with a comment after blanks,
  // an empty line, which becomes "*.*", and a last line without CR LF, which is dropped.
  actions.listFiles["NAMES.LST"] = "a.c\r\nsub\\b.c  a comment\r\n\r\nlost";
  actions.listFiles["LONG.LST"] = "first\r\n" + std::string(126, 'z') + "\r\n" + longLine + "\r\nnever\r\n";
  actions.listFiles["BARE.LST"] = "a\nb\r\n";
  actions.listFiles["EMPTY.LST"] = "";

  // The recorded calls are compared right after this parse because the later ones write to the
  // same recorder.
  ParsedLine p = ParseLine("arc -ua:\\dir\\names.lst x.c", actions);
  EXPECT_EQ(Join(p.names), "A.C,SUB\\B.C,*.*,X.C");
  // The directory is dropped (the list lives in the work directory); the drive stays.
  EXPECT_EQ(Join(actions.calls), "list A:NAMES.LST,close");

  // An exclusion option in front of a list covers every name in it, including the "*.*" of the
  // empty line, and ends with the list: b is an ordinary name again.
  EXPECT_EQ(Join(ParseLine("arc a -x-unames.lst b", actions).names), "A,!A.C,!SUB\\B.C,!*.*,B");
  // 126 characters are a line; 127 end the list, as does a line without CR.
  EXPECT_EQ(Join(ParseLine("arc -ulong.lst", actions).names), "FIRST,ZZZZZZZZ");
  EXPECT_EQ(Join(ParseLine("arc -ubare.lst", actions).names), "");
  // A list file counts as names even when it is empty: no default *.*.
  EXPECT_EQ(Join(ParseLine("arc -uempty.lst", actions).names), "");
  // A list that cannot be opened is passed over.
  EXPECT_EQ(Join(ParseLine("arc -umissing x", actions).names), "X");
}

TEST(CommandLine, OptionsThatActAtOnce) {
  RecordingActions actions;
  // The calls come in the order of the words. Drive letters arrive as numbers, d as 4 and q as 17,
  // and a directory gets its closing backslash. The base directory is passed without its drive.
  // -b1 names no drive letter, so it makes no call and leaves 17 in place.
  ParsedLine p = ParseLine("-hac:\\base arc -hwd:tmp -bq -b1 -husub\\dict.bin -f\\x\\names", actions);
  EXPECT_EQ(Join(actions.calls), "base \\BASE\\,work 4 TMP\\,temp 17,dict SUB\\DICT.BIN,listout NAMES");
  EXPECT_EQ(p.settings.tempDrive, 17);
  EXPECT_EQ(p.settings.workDir.dir.View(), "TMP\\");
  EXPECT_TRUE(p.settings.listOutName.given);
  EXPECT_EQ(PatternText(p.settings.dictionary.name), "DICT.BIN");
}

TEST(NameParser, DirectoryAndPattern) {
  NameArg a;
  ParseName("sub\\*.c", a, false);
  EXPECT_EQ(a.dir.length, 4);
  EXPECT_EQ(a.dir.View(), "SUB\\");
  // The raw form is eleven characters, eight for the name and three for the extension, padded with
  // blanks and without the dot.
  EXPECT_EQ(a.pattern, ShortName::FromRaw("*       C  "));
  EXPECT_TRUE(a.dirChanged);
  ParseName("a:x", a, false);
  EXPECT_EQ(a.drive, 1);
  EXPECT_EQ(a.pattern, ShortName::FromRaw("X          "));
  EXPECT_TRUE(a.dirChanged);
  EXPECT_EQ(ParseFilePart("readme"), ShortName::FromRaw("README     "));
  // The last dot divides the name, so "A.B" keeps its inner dot, and the extension is cut to three
  // characters.
  EXPECT_EQ(ParseFilePart("a.b.cdef"), ShortName::FromRaw("A.B     CDE"));
  // A directory too long for a DirPath is cut after a backslash.
  std::string deep;
  // 60 * 6 = 360 characters, more than a DirPath holds.
  for (int i = 0; i < 60; ++i) deep += "abcde\\";
  ParseName(deep + "x", a, false);
  EXPECT_LE(a.dir.length, DirPath::kCapacity);
  EXPECT_EQ(a.dir.View().back(), '\\');
  // Cutting the directory leaves the file part as it was.
  EXPECT_EQ(a.pattern, ShortName::FromRaw("X          "));
}

}  // namespace
}  // namespace zaq::test

#include "shell/CommandPresets.h"

namespace zaq::test {
namespace {

TEST(CommandPresets, OverrideOptionsBeforeTheArchiveNameOnly) {
  RecordingActions actions;
  // U after -oq: existence and N are the command's; the rest still ask.
  Settings s = ParseLine("-oq arc", actions).settings;
  // This runs after the words were read, so the command's conditions replace those set by -oq. The
  // lower-case letter is accepted like the capitals used below.
  ApplyCommandSettings('u', s);
  EXPECT_EQ(s.overwrite, Conditions("aaqsqqqqqq"));

  Settings f;
  ApplyCommandSettings('F', f);
  EXPECT_EQ(f.overwrite, Conditions("saasaaaaaa"));
  Settings m;
  ApplyCommandSettings('M', m);
  // The same table that a bare -d gives.
  EXPECT_EQ(m.del, Conditions("aaaaaaaaaa"));

  Settings v;
  ApplyCommandSettings('V', v);
  EXPECT_TRUE(v.fullPath && v.walkBase && v.walkSpecified && v.matchAnyDir && v.matchDeeper);
  Settings x;
  ApplyCommandSettings('X', x);
  // X shares the matching flags with V but leaves names without their full path.
  EXPECT_FALSE(x.fullPath);
  EXPECT_TRUE(x.matchAnyDir && x.matchDeeper);

  // S and T settle -i and the existence conditions after every word.
  for (char c : {'S', 'T'}) {
    Settings t = ParseLine("arc -o01", actions).settings;
    ApplyCommandSettings(c, t);
    // -o01 had set conditions 0 and 1 to skip; after this step both act again.
    ApplyLateCommandSettings(c, t);
    EXPECT_TRUE(t.ignoreDirs);
    EXPECT_EQ(t.overwrite, Conditions("aaaaaaaaaa"));
  }
  Settings e = ParseLine("arc -o01", actions).settings;
  // For E the late step changes neither field, so the two skips from -o01 remain.
  ApplyLateCommandSettings('E', e);
  EXPECT_FALSE(e.ignoreDirs);
  EXPECT_EQ(e.overwrite, Conditions("ssaaaaaaaa"));
}

}  // namespace
}  // namespace zaq::test
