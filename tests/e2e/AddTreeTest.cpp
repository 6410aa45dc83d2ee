// Real trees through the add and extract commands: the corpora and a
// generated tree of 1,500 files in nested directories with long,
// mixed-case host names are added with "a -r", extracted with "x" into an
// empty directory, and every file is compared byte for byte under the DOS
// name it was stored with, case-blind. And a walk from a present
// directory whose DOS form is longer than 255 characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/dos/DosNames.h"
#include "support/ScratchDir.h"
#include "support/ZaqProcess.h"
#include "support/StringCat.h"

namespace fs = std::filesystem;

namespace zaq::test {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every regular file under root by the DOS path it appears under (the
// short names of its directories and its own, as the host layer names
// them), lower-cased, with its bytes.
void DosTree(const fs::path& dir, const std::string& prefix, std::map<std::string, std::string>& out) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  const std::vector<ShortName> shortNames = dos::ShortNamesForDirectory(names);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string dosName = Lower(dos::ShortNameText(shortNames[i]));
    const fs::path p = dir / names[i];
    if (fs::is_directory(p)) {
      DosTree(p, prefix + dosName + "/", out);
    } else if (fs::is_regular_file(p)) {
      out[prefix + dosName] = ReadHostFile(p);
    }
  }
}

// The extracted tree by its host paths, lower-cased.
void HostTree(const fs::path& root, std::map<std::string, std::string>& out) {
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out[Lower(fs::relative(e.path(), root).string())] = ReadHostFile(e.path());
  }
}

// 1,500 files: 10 directories of 5 subdirectories of 30 files each, with
// long and mixed-case names (aliases), plain 8.3 names in lower case, empty
// files and contents of every kind from text to noise.
void GenerateTree(const fs::path& root) {
  std::mt19937 rng(1500);
  const char* words[] = {"alpha ", "beta ", "gamma ", "delta\r\n", "epsilon ", "zeta\n"};
  for (int top = 0; top < 10; ++top) {
    const fs::path a = root / ("Project Folder " + std::to_string(top));
    for (int sub = 0; sub < 5; ++sub) {
      const fs::path b = a / (sub % 2 ? "sub" + std::to_string(sub) : "MixedCaseDirectory_" + std::to_string(sub));
      fs::create_directories(b);
      for (int f = 0; f < 30; ++f) {
        std::string name;
        switch (f % 3) {
          case 0: name = Cat("LongFileName_Number_", std::to_string(f), ".Text"); break;
          case 1: name = Cat("f", std::to_string(f), ".dat"); break;
          default: name = Cat("Mixed.Case.Name", std::to_string(f)); break;
        }
        std::string data;
        const size_t n = f == 7 ? 0 : rng() % 3000;
        while (data.size() < n) {
          if (f % 4 == 3) {
            data += static_cast<char>(rng());
          } else {
            data += words[rng() % 6];
          }
        }
        std::ofstream(b / name, std::ios::binary) << data;
      }
    }
  }
}

void RoundTrip(const fs::path& source, const std::vector<std::string>& options = {}) {
  ScratchDir work;
  const fs::path src = fs::path(work.path()) / "src";
  fs::copy(source, src, fs::copy_options::recursive);
  for (auto& e : fs::recursive_directory_iterator(src))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  std::map<std::string, std::string> want;
  DosTree(src, "", want);

  std::vector<std::string> args{"a", "-r"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("../ARC");
  const ZaqOutcome added = RunZaqIn(src.string(), args);
  ASSERT_EQ(added.status, 0) << added.out;
  EXPECT_NE(added.out.find(std::to_string(want.size()) + " file(s)"), std::string::npos) << added.out;

  const fs::path out = fs::path(work.path()) / "out";
  fs::create_directories(out);
  const ZaqOutcome extracted = RunZaqIn(out.string(), {"x", "../ARC"});
  ASSERT_EQ(extracted.status, 0) << extracted.out;

  std::map<std::string, std::string> got;
  HostTree(out, got);
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [path, bytes] : want) {
    auto it = got.find(path);
    ASSERT_NE(it, got.end()) << path << " was not extracted";
    EXPECT_TRUE(it->second == bytes) << path << " differs";
  }
}

TEST(AddTreeE2e, CorporaRoundTrip) {
  const fs::path corpus = zaq::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus found (set ZAQ_CORPUS)";
  RoundTrip(corpus);
}

// The tree is about names, nesting and numbers: one encoding per file (-c)
// keeps its run short; the corpora go through the trials.
TEST(AddTreeE2e, GeneratedTreeOf1500FilesRoundTrip) {
  ScratchDir gen;
  GenerateTree(gen.path());
  RoundTrip(gen.path(), {"-c"});
}

// A present directory deeper than a DOS path can say: the walk, the
// archive and the work files all work from there.
TEST(AddTreeE2e, WalksFromAPresentDirectoryLongerThan255Characters) {
  ScratchDir work;
  fs::path deep = work.path();
  for (int i = 0; i < 30; ++i) deep /= "LEVEL" + std::to_string(100 + i);
  fs::create_directories(deep / "SUB");
  std::ofstream(deep / "A.TXT") << "top";
  std::ofstream(deep / "SUB" / "B.TXT") << "below";
  const ZaqOutcome added = RunZaqIn(deep.string(), {"a", "-r", "-m0", "ARC"});
  ASSERT_EQ(added.status, 0) << added.out;
  EXPECT_NE(added.out.find("Adding A.TXT"), std::string::npos) << added.out;
  EXPECT_NE(added.out.find("Adding SUB\\B.TXT"), std::string::npos) << added.out;
  EXPECT_NE(added.out.find("2 file(s)"), std::string::npos) << added.out;
  const ZaqOutcome tested = RunZaqIn(deep.string(), {"t", "-r", "ARC"});
  EXPECT_EQ(tested.status, 0) << tested.out;
  EXPECT_NE(tested.out.find("2 file(s)"), std::string::npos) << tested.out;
  EXPECT_FALSE(fs::exists(deep / "ZAQNAMES.LST"));
}

}  // namespace
}  // namespace zaq::test
