#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/dos/Cp437.h"
#include "runtime/dos/DosNames.h"

namespace zaq::dos {
namespace {

std::vector<std::string> ShortTexts(const std::vector<std::string>& hostNames) {
  std::vector<std::string> out;
  for (const ShortName& n : ShortNamesForDirectory(hostNames)) out.push_back(ShortNameText(n));
  return out;
}

TEST(ShortNames, OneDirectoryOfHostNames) {
  // Host names of one directory, in an order that is not sorted, and the
  // short name each must appear under.
  const std::vector<std::pair<std::string, std::string>> table = {
      {"readme.txt", "README~1.TXT"},          // its plain form is taken by README.TXT
      {"README.TXT", "README.TXT"},            // legal: kept (first in byte order)
      {"a.c", "A.C"},                          // legal apart from case
      {"Makefile", "MAKEFILE"},                // eight characters, no extension
      {"longname.text", "LONGNA~1.TEX"},       // extension cut to three
      {"longnamez.txt", "LONGNA~2.TXT"},       // same prefix: numbers in byte order
      {"longnames.txt", "LONGNA~1.TXT"},
      {"two.dots.tar", "TWODOT~1.TAR"},        // last extension; other dots dropped
      {".profile", "PROFIL~1"},                // leading dot starts no extension
      {"with blank", "WITHBL~1"},              // blank refused
      {"a+b=c", "ABC~1"},                      // refused characters dropped
      {"x.", "X~1"},                           // empty extension is not legal
      {"\xC3\xA9t\xC3\xA9.doc", "\x82T\x82.DOC"},  // é is CP437 0x82, kept unaliased
      {"\xE6\x97\xA5.txt", "~1.TXT"},          // no CP437 byte for the character
      {"ABCDEFGHIJ", "ABCDEF~1"},
  };
  std::vector<std::string> hostNames;
  for (const auto& [host, dos] : table) hostNames.push_back(host);
  const std::vector<std::string> got = ShortTexts(hostNames);
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(got[i], table[i].second) << "host name " << table[i].first;
  }
}

TEST(ShortNames, AliasSkipsLegalNameAndNumbersGrowIntoPrefix) {
  std::vector<std::string> names = {"LONGNA~1.TXT", "longnames.txt"};
  EXPECT_EQ(ShortTexts(names), (std::vector<std::string>{"LONGNA~1.TXT", "LONGNA~2.TXT"}));

  // Ten names of one prefix: the tenth needs two digits and a shorter prefix.
  names.clear();
  for (int i = 0; i < 10; ++i) names.push_back("document" + std::to_string(i) + ".txt");
  const std::vector<std::string> got = ShortTexts(names);
  EXPECT_EQ(got[0], "DOCUME~1.TXT");
  EXPECT_EQ(got[8], "DOCUME~9.TXT");
  EXPECT_EQ(got[9], "DOCUM~10.TXT");
}

TEST(ShortNames, SameDirectoryGivesSameAliasesWhateverTheListingOrder) {
  const std::vector<std::string> a = {"longname1.c", "longname2.c", "longname3.c"};
  const std::vector<std::string> b = {"longname3.c", "longname1.c", "longname2.c"};
  const std::vector<std::string> ga = ShortTexts(a);
  const std::vector<std::string> gb = ShortTexts(b);
  EXPECT_EQ(ga[0], gb[1]);
  EXPECT_EQ(ga[1], gb[2]);
  EXPECT_EQ(ga[2], gb[0]);
  EXPECT_EQ(ga[0], "LONGNA~1.C");
}

TEST(ShortNames, CreatableNames) {
  const std::vector<std::pair<const char*, bool>> table = {
      {"README  TXT", true}, {"A          ", true}, {"        TXT", false}, {"A B     TXT", false},
      {"A*      TXT", false}, {"A?      TXT", false}, {"A       T T", false}, {"A;      TXT", false},
      {"A\x01      TXT", false}, {"\x82       TXT", true},
  };
  for (const auto& [raw, ok] : table) EXPECT_EQ(IsCreatableName(ShortName::FromRaw(raw)), ok) << raw;
}

TEST(ShortNames, SearchMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*       *  ", "README  TXT", true},  {"???????????", "A          ", true},
      {"A*      C  ", "ABC     C  ", true},  {"A*      C  ", "ABC     CC ", false},
      {"A??     TXT", "AB      TXT", true},  // '?' matches the blank padding
      {"A??     TXT", "ABCD    TXT", false}, {"README  TXT", "README  TXT", true},
      {"readme  txt", "README  TXT", true},  {"*       TX?", "X       TX ", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesSearch(ShortName::FromRaw(c.pattern), ShortName::FromRaw(c.name)), c.match)
        << c.pattern << " / " << c.name;
  }
}

TEST(Cp437, RoundTripOfEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string back;
  EXPECT_TRUE(Utf8ToCp437(Cp437ToUtf8(all), back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(Cp437ToUtf8("\x9B"), "\xC2\xA2");  // cent sign
  // Malformed UTF-8 and characters outside the code page do not convert.
  EXPECT_FALSE(Utf8ToCp437("a\xFF", back));
  EXPECT_FALSE(Utf8ToCp437("\xE2\x82\xAC", back));  // euro sign
  EXPECT_EQ(back, std::string(1, kNoCp437));
}

}  // namespace
}  // namespace zaq::dos
