/*
 * Applies one command line option at a time to Settings and holds the usage lines of the options.
 * ApplyOption moves past the option letter and lets the matching case read its parameter, with the
 * readers advancing a shared pos past what they used; the letter H hands over to ApplyH for a
 * second letter. Effects outside Settings go to OptionActions at once, while requests to the word
 * reader come back in OptionStep with the position where reading goes on. Options take effect in
 * the order they are applied, so a name parameter is parsed with full path handling only if -hf
 * came before it.
 */
#include "shell/Options.h"

#include <algorithm>
#include <array>

#include "shell/NameParser.h"
#include "zaq/StreamVariants.h"

namespace zaq {

// ApplyOption does not consult this table, so an option needs a row here and a case there. The
// bound comes from the header: an extra row fails to compile, a forgotten one becomes a zero
// letter with a null usage.
const OptionRow kPlainOptions[kPlainOptionCount] = {
    {'A', "-a  allow Any archive extension"},
    {'D', "-d   Delete source file (always), syntax to skip deleting is the same"},
    {'E', "-eNNNNN sEt dictionary size=NNNNN (<64k)"},
    {'F', "-f<file> generate list name File"},
    {'G', "-g*** (un)Garble with password ***"},
    {'L', "-l set .ZAQ date to the Latest file"},
    {'M', "-m<0...5>  set compression Method"},
    {'N', "-n don't print path with fileName"},
    {'R', "-r  Recurse subdirectories under base"},
    {'S', "-s  recurse subdir-s under Spicified"},
    {'T', "-tNN seT division size=NN  (NN<64)"},
    {'U', "-u<file> Use list name file"},
    {'V', "-v[?][Length] (all commands) enable multiple Volumes"},
    {'X', "-x<file> eXclude specified file"},
    {'-', "--  disable option character"},
    {'B', "-b* create temp file on drive *"},
    {'C', "-c  don't optimize, Compress only"},
    {'I', "-i Ignore dir-ry structure in destination"},
    {'J', "-j<h,s,r> mask hidden/system/readonly files"},
    {'K', "-k Keep original .ZAQ file date"},
    {'O', "-o   Overwrite destination file (DF) by the source file (SF) always, skip if"},
    {'P', "-p don't show Progress indicator"},
    {'Q', "-q don't exclude doubled files"},
    {'W', "-w<h,s,&> exclude hid/sys files/volume label"},
    {'Y', "-y  accept sigle keY when quering"},
    {'Z', "-zN set main siZe=N  (N<6)"},
    {'+', "-+  inhibit ZAQ_SW usage"},
    {'!', "-! don't beep on error"},
    {'2', nullptr},
    {'1', nullptr},
    {'0', "-0 use old compatible compression format ZAQ 1.* understand"},
};

// ApplyH handles these letters. Z, 0, 3, 4 and 5 work there although their null usage keeps them
// off the pages.
const OptionRow kHOptions[kHOptionCount] = {
    {'A', "-ha<path> assign bAse directory"},
    {'W', "-hw<path> assign Work directory"},
    {'B', "-hb keep a .Bak of ZAQ archive"},
    {'K', "-hk Keep temp archive on error"},
    {'P', "-hp<N> set Page size to N"},
    {'F', "-hf store/use Full specified drive and default directory information"},
    {'U', "-hu<file> Use file as dictionary"},
    {'C', "-hc<N> Change word size"},
    {'S', "-hs<N> Skip first N files"},
    {'T', "-ht<N> Take only  N files"},
    {'Y', "-hy assume Yes on all queries"},
    {'O', "-ho sOlid archive (use previous files as dictionary)"},
    {'N', "-hn<N> skip first N bytes in each file"},
    {'L', "-hl[!|N] take only N bytes from each file"},
    {'Z', nullptr},
    {'0', nullptr},
    {'3', nullptr},
    {'4', nullptr},
    {'5', nullptr},
};

const char* const kConditionSummary[] = {
    "     0 DF does not exist          1 DF exists",
    "     O DF older than SF           N DF same age or newer",
    "     T DF other date and time     A DF same date and time",
    "     S DF shorter than SF         L DF same length or longer",
    "     D DF other length            E DF same length",
    "     a letter followed by Q asks instead of skipping; Q first asks always",
};
// The header declares the array without a bound, so the count has to be taken here, where the
// initializer fixes the size.
const int kConditionSummaryLines = sizeof(kConditionSummary) / sizeof(kConditionSummary[0]);

namespace {

// The size test comes first so that text[pos] is not read past the end. Only a blank separates
// words; a tab belongs to the word.
bool AtWordEnd(std::string_view text, size_t pos) { return pos >= text.size() || text[pos] == ' '; }

size_t WordEnd(std::string_view text, size_t pos) {
  while (!AtWordEnd(text, pos)) ++pos;
  return pos;
}

uint32_t Clamp(uint32_t v, uint32_t lo, uint32_t hi) { return std::clamp(v, lo, hi); }

// A missing number reads as 0 and is raised to lo, a large one is cut to 65535, so the cast loses
// nothing: "-e" gives 4 and "-e70000" gives 65535.
uint16_t Number16(std::string_view text, size_t& pos, uint16_t lo) {
  return static_cast<uint16_t>(Clamp(ReadNumber(text, pos), lo, 65535));
}

// The rest of the word, parsed as a name.
NamedFile NameParameter(std::string_view text, size_t& pos, bool fullPath) {
  // The name runs up to the next blank, so no further option can follow it in the same word.
  size_t end = WordEnd(text, pos);
  NameArg arg;
  ParseName(text.substr(pos, end - pos), arg, fullPath);
  pos = end;
  NamedFile f;
  f.given = true;
  f.drive = arg.drive;
  f.name = arg.pattern;
  f.dir = arg.dir;
  return f;
}

// A file kept in the work directory: the typed directory is dropped.
NamedFile WorkFileParameter(std::string_view text, size_t& pos, bool fullPath) {
  NamedFile f = NameParameter(text, pos, fullPath);
  f.dir.Clear();
  return f;
}

void DirectoryParameter(std::string_view text, size_t& pos, uint8_t& drive, DirPath& dir) {
  size_t end = WordEnd(text, pos);
  ParseDirectoryWord(text.substr(pos, end - pos), drive, dir);
  pos = end;
}

// -j and -w: each letter removes its attribute bit, "X" puts back the bit
// of the letter before it.
uint8_t AttributeBit(char c) {
  switch (UpperAscii(c)) {
    case 'H': return kAttrHidden;
    case 'S': return kAttrSystem;
    case 'R': return kAttrReadOnly;
    case '&': return kAttrVolume;
    // A zero bit leaves the mask alone: an unknown letter is read and has no effect.
    default: return 0;
  }
}

// A blank or a "-" ends the letters and stays unread. In "-whsx" H clears the hidden bit, S clears
// the system bit and X sets system again, so only hidden ends up removed.
void ReadLetters(std::string_view text, size_t& pos, uint8_t& mask) {
  uint8_t previous = 0;
  for (; !AtWordEnd(text, pos) && text[pos] != '-'; ++pos) {
    char c = UpperAscii(text[pos]);
    if (c == 'X') {
      // The bit is set even if the mask lacked it before the letter. It is then forgotten, so a
      // second X in a row changes nothing.
      mask = static_cast<uint8_t>(mask | previous);
      previous = 0;
    } else {
      previous = AttributeBit(c);
      mask = static_cast<uint8_t>(mask & ~previous);
    }
  }
}

// -r / -s with an optional "x": walking on or off, archive-side matching on.
void Recursion(std::string_view text, size_t& pos, bool& walk, bool& match) {
  // Only an X directly behind the option letter counts; any other character stays unread for the
  // caller.
  bool stop = pos < text.size() && UpperAscii(text[pos]) == 'X';
  if (stop) ++pos;
  walk = !stop;
  match = true;
}

// Exactly one character, whatever it is (but never past the text).
char OneChar(std::string_view text, size_t& pos) {
  // The blank handed out at the end of the text makes ApplyMethod fall back to 5 and makes -b
  // leave the drive alone.
  if (pos >= text.size()) return ' ';
  return text[pos++];
}

// The caller has already consumed the second letter and raised it to upper case; pos stands at the
// parameter.
void ApplyH(char letter, std::string_view text, size_t& pos, Settings& s, OptionActions& actions) {
  switch (letter) {
    case 'A': {
      // A drive typed with -ha is parsed off and dropped; only the directory reaches
      // EnterBaseDirectory.
      uint8_t ignoredDrive = 0;
      DirPath dir;
      DirectoryParameter(text, pos, ignoredDrive, dir);
      actions.EnterBaseDirectory(dir);
      break;
    }
    case 'W': {
      NamedFile work;
      work.given = true;
      DirectoryParameter(text, pos, work.drive, work.dir);
      s.workDir = work;
      // The temp drive follows the work drive, so -hw replaces the choice of an earlier -b, and a
      // later -b replaces it again.
      s.tempDrive = work.drive;
      actions.SetWorkDirectory(work.drive, work.dir);
      break;
    }
    case 'B':
      // An -hb after -hk does not take the stronger mode back, so the two give the same result in
      // either order.
      if (s.backup != BackupMode::KeepUntilNormalEnd) s.backup = BackupMode::Keep;
      break;
    case 'K': s.backup = BackupMode::KeepUntilNormalEnd; break;
    case 'P': s.pageSize = Number16(text, pos, 1); break;
    case 'F': s.fullPath = true; break;
    case 'U':
      // Unlike the files of -f and -u, the dictionary keeps its typed directory.
      s.dictionary = NameParameter(text, pos, s.fullPath);
      actions.OpenDictionary(s.dictionary);
      break;
    case 'C': s.collapseLength = Number16(text, pos, 1); break;
    // The name list holds any number of names: both counts are 32-bit.
    case 'S': s.skipNames = ReadNumber(text, pos); break;
    case 'T': s.takeNames = ReadNumber(text, pos); break;
    case 'Y': s.assumeYes = true; break;
    case 'O': s.solid = true; break;
    case 'N': s.skipBytes = ReadNumber(text, pos); break;
    case 'L':
      // The "!" has to come before the number. "-hl!100" sets lengthsOnly with a count of 100,
      // while "-hl!" alone sets it with a count of 0.
      if (pos < text.size() && text[pos] == '!') {
        ++pos;
        s.lengthsOnly = true;
      }
      s.takeBytes = ReadNumber(text, pos);
      break;
    case 'Z': s.deltaLimit = Number16(text, pos, 1); break;
    case '0': s.matchCost = Number16(text, pos, 1); break;
    case '3': s.runLimit = Number16(text, pos, 1); break;
    case '4': s.tokenDivisionLimit = static_cast<uint8_t>(Clamp(ReadNumber(text, pos), 2, 62)); break;
    case '5': s.elementSize = Number16(text, pos, 1); break;
    default: pos = WordEnd(text, pos); break;
  }
}

}  // namespace

// Leaves pos at the first character that is neither a digit nor a k, and does not skip blanks. In
// "2k1k3" kilo is 2048, then 1024, and the trailing group 3 makes the result 1027.
uint32_t ReadNumber(std::string_view text, size_t& pos) {
  // A "k" turns the digits of its group into kilobytes and replaces what an
  // earlier group gave; digits after the last "k" are added as bytes.
  uint32_t kilo = 0;
  uint32_t group = 0;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c >= '0' && c <= '9') {
      group = group * 10u + static_cast<uint32_t>(c - '0');
    } else if (c == 'k' || c == 'K') {
      kilo = group * 1024u;
      group = 0;
    } else {
      break;
    }
  }
  return kilo + group;
}

// The whole table is refilled first, so a repeated -o or -d starts over instead of adding to the
// earlier one. "QNE" makes every entry query and then N and E skip; "NQE" makes every entry act,
// then N query and E skip.
void ReadConditions(std::string_view text, size_t& pos, ConditionTable& table) {
  // Past the end this yields a blank, so looking ahead for a Q needs no bounds test of its own.
  auto at = [&](size_t p) { return p < text.size() ? UpperAscii(text[p]) : ' '; };
  if (at(pos) == 'Q') {
    table.v.fill(kCondQuery);
    ++pos;
  } else {
    table.v.fill(kCondAct);
  }
  for (;;) {
    const char* hit = std::char_traits<char>::find(kConditionLetters, 10, at(pos));
    // The first character outside the ten letters ends the string and stays unread.
    if (hit == nullptr) return;
    size_t index = static_cast<size_t>(hit - kConditionLetters);
    ++pos;
    if (at(pos) == 'Q') {
      table.v[index] = kCondQuery;
      ++pos;
    } else {
      table.v[index] = kCondSkip;
    }
  }
}

// Anything but a digit counts as method 5, so a bare "-m" selects the same as "-m5".
void ApplyMethod(char method, Settings& s) {
  ApplyMethodDigit(method >= '0' && method <= '9' ? static_cast<unsigned>(method - '0') : 5, s);
}

void ApplyVariant(StreamVariant v, Settings& s) { ApplyStreamVariant(v, s); }

// pos is a local copy, so the caller has to go on from step.next.
OptionStep ApplyOption(std::string_view text, size_t pos, Settings& s, OptionActions& actions) {
  OptionStep step;
  char letter = pos < text.size() ? UpperAscii(text[pos]) : ' ';
  ++pos;
  switch (letter) {
    case 'A': s.anyExtension = true; break;
    case 'D': ReadConditions(text, pos, s.del); break;
    case 'E': s.chainBudget = Number16(text, pos, 4); break;
    case 'F': {
      NamedFile f = WorkFileParameter(text, pos, s.fullPath);
      s.listOutName = f;
      actions.SetListOutName(f);
      break;
    }
    case 'G': {
      size_t end = WordEnd(text, pos);
      // An empty -g keeps the password already set. Otherwise the rest of the word is taken
      // exactly as typed, without folding its case.
      if (end > pos) s.password.assign(text.substr(pos, end - pos));
      step.secretBegin = pos;
      step.secretEnd = end;
      pos = end;
      break;
    }
    case 'L': s.latestDate = true; break;
    case 'M': ApplyMethod(OneChar(text, pos), s); break;
    case 'N': s.noPathInNames = true; break;
    case 'R': Recursion(text, pos, s.walkBase, s.matchAnyDir); break;
    case 'S': Recursion(text, pos, s.walkSpecified, s.matchDeeper); break;
    // Values are pulled into 2..62: "-t" gives 2, and "-t5k" reads 5120 and gives 62.
    case 'T': s.divisionLimit = static_cast<uint8_t>(Clamp(ReadNumber(text, pos), 2, 62)); break;
    case 'U':
      // The list is only named here; opening it is left to whoever acts on step.action.
      step.action = WordAction::UseList;
      step.list = WorkFileParameter(text, pos, s.fullPath);
      break;
    case 'V':
      s.multiVolume = true;
      if (pos < text.size() && text[pos] == '?') {
        ++pos;
        s.volumePrompt = true;
      }
      // 65280 is the floor and also the size when no number is typed; "-v360k" gives 368640.
      s.volumeSize = std::max<uint32_t>(ReadNumber(text, pos), 65280);
      break;
    // The name behind -x is not read: step.next points at its first character.
    case 'X': step.action = WordAction::Exclude; break;
    case '-': step.action = WordAction::OptionsOff; break;
    case 'B': {
      char c = UpperAscii(OneChar(text, pos));
      if (c >= 'A' && c <= 'Z') {
        // Drives count from 1, so "-bc" gives 3. A character that is no letter is consumed but
        // changes nothing.
        s.tempDrive = static_cast<uint8_t>(c - 'A' + 1);
        actions.SetTempDrive(s.tempDrive);
      }
      break;
    }
    case 'C': s.compressOnly = true; break;
    case 'I': s.ignoreDirs = true; break;
    case 'J': ReadLetters(text, pos, s.attrMask); break;
    case 'K': s.keepDate = true; break;
    case 'O': ReadConditions(text, pos, s.overwrite); break;
    case 'P': s.noProgress = true; break;
    case 'Q': s.keepDoubles = true; break;
    case 'W': ReadLetters(text, pos, s.searchAttrs); break;
    case 'Y': s.singleKey = true; break;
    // Stored one lower than typed: "-z3" gives 2.
    case 'Z': s.mainSizeMinusOne = static_cast<uint8_t>(ReadNumber(text, pos) - 1); break;
    case '+': s.inhibitEnv = true; break;
    case '!': s.noBeep = true; break;
    case '2':
      // The 8 must be looked for before settling on V2, or "-28" would select V2 and leave the 8
      // unread.
      if (pos < text.size() && text[pos] == '8') {
        ++pos;
        ApplyVariant(StreamVariant::V28, s);
      } else {
        ApplyVariant(StreamVariant::V2, s);
      }
      break;
    case '1': ApplyVariant(StreamVariant::V1, s); break;
    case '0': ApplyVariant(StreamVariant::Old0, s); break;
    case 'H': {
      if (AtWordEnd(text, pos)) break;  // "-h" alone names nothing
      char h = UpperAscii(text[pos++]);
      ApplyH(h, text, pos, s, actions);
      break;
    }
    default: pos = WordEnd(text, pos); break;
  }
  // With no letter left in the text, the increment above steps past the end; the minimum brings
  // next back to the text size.
  step.next = std::min(pos, text.size());
  return step;
}

}  // namespace zaq
