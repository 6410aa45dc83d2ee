// Replays every input of the archive fuzzer's corpus (tests/e2e/archive_corpus)
// through the built zaq binary, with the commands and options the input's
// leading bytes choose (fuzz/ArchiveFuzzInput.h). Each run must end by
// itself with status 0, 1 or 2 and leave nothing beside its work directory or in the root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/ArchiveFuzzInput.h"

#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

using zaq::test::TestData;
using zaq::test::ZaqBin;

constexpr auto kRunLimit = std::chrono::seconds(30);

// The exit status of one run, 128 + signal when a signal ended it, or -1
// when it had to be killed for running too long.
int RunZaqIn(const fs::path& cwd, const zaq::fuzz::ArchiveFuzzRun& run) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The answers fit in a pipe, which ends behind them.
    int in[2];
    if (pipe(in) != 0) _exit(127);
    if (write(in[1], run.input.data(), run.input.size()) != static_cast<ssize_t>(run.input.size())) _exit(127);
    close(in[1]);
    dup2(in[0], 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    unsetenv("ZAQ_SW");
    unsetenv("ZAQ_MEMORY_TOP");
    setenv("TZ", "UTC", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ZaqBin()));
    for (const auto& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  int st = 0;
  while (waitpid(pid, &st, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(TestData()) / "e2e" / "archive_corpus";
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> RootEntries() {
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator("/")) names.push_back(e.path());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += " " + a;
  return s;
}

class ArchiveCorpus : public ::testing::TestWithParam<fs::path> {};

TEST_P(ArchiveCorpus, EveryRunEndsCleanlyInsideItsDirectory) {
  std::ifstream in(GetParam(), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const zaq::fuzz::ArchiveFuzzInput input = zaq::fuzz::ReadArchiveFuzzInput(bytes.data(), bytes.size());

  char tmpl[] = "/tmp/zaq-corpus-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path base = tmpl;
  const fs::path work = base / "work";
  // Absolute paths taken from an archive would land in the root.
  const std::vector<fs::path> root = RootEntries();
  for (const auto& run : input.runs) {
    const std::vector<std::string>& args = run.args;
    fs::remove_all(work);
    fs::create_directory(work);
    {
      std::ofstream arc(work / zaq::fuzz::kFuzzArchiveFile, std::ios::binary);
      arc.write(reinterpret_cast<const char*>(input.archive), static_cast<std::streamsize>(input.archiveSize));
    }
    const int status = RunZaqIn(work, run);
    EXPECT_TRUE(status >= 0 && status <= 2) << "zaq" << Joined(args) << " ended with " << status;
    for (const auto& e : fs::directory_iterator(base)) {
      EXPECT_EQ(e.path().filename(), "work") << "zaq" << Joined(args) << " made " << e.path();
    }
    EXPECT_EQ(RootEntries(), root) << "zaq" << Joined(args) << " changed the root directory";
  }
  // Entries made read-only must not stop the clean-up.
  for (const auto& e : fs::recursive_directory_iterator(base)) {
    if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
  }
  fs::remove_all(base);
}

std::string CaseName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.filename().string();
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Replay, ArchiveCorpus, ::testing::ValuesIn(CorpusFiles()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ArchiveCorpus);

}  // namespace
