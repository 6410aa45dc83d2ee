// libFuzzer entry point: arbitrary bytes as an archive, listed, tested,
// shown and extracted by the whole program, in-process. Each run works in
// <scratch>/work and must leave nothing anywhere else in <scratch>; every
// run must end through the end of a run (status 0, 1 or 2) without a
// leaked descriptor.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/ArchiveFuzzInput.h"
#include "runtime/dos/DosHost.h"
#include "shell/Startup.h"

namespace fs = std::filesystem;

namespace {

// Thrown by the exit hook: the run has ended with this status.
struct RunEnded {
  int status;
};

fs::path g_scratch;
fs::path g_work;
std::vector<fs::path> g_rootEntries;  // "/" before fuzzing: absolute paths would land there
fs::path g_startDir;  // libFuzzer's own relative paths need it back
bool g_showOutput = false;  // ZAQ_FUZZ_SHOW set: the program's output on stderr

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "archive_fuzz: %s\n", what.c_str());
  std::abort();
}

int CountOpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

// Entries the program marked read-only (or directories it made without
// write permission) must not stop the wipe.
void MakeWritable(const fs::path& dir) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
}

void WipeWork() {
  std::error_code ec;
  fs::remove_all(g_work, ec);
  if (ec || fs::exists(g_work)) {
    MakeWritable(g_work);
    ec.clear();
    fs::remove_all(g_work, ec);
    if (ec) Fail("cannot wipe " + g_work.string() + ": " + ec.message());
  }
  fs::create_directory(g_work, ec);
  if (ec) Fail("cannot make " + g_work.string());
}

std::vector<fs::path> RootEntries() {
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator("/")) names.push_back(e.path());
  std::sort(names.begin(), names.end());
  return names;
}

void CheckNothingOutsideWork(const std::vector<std::string>& args) {
  std::string cmd;
  for (const auto& a : args) cmd += " " + a;
  for (const auto& e : fs::directory_iterator(g_scratch)) {
    if (e.path().filename() != "work") Fail("run" + cmd + " created " + e.path().string());
  }
  for (const auto& p : RootEntries()) {
    if (!std::binary_search(g_rootEntries.begin(), g_rootEntries.end(), p)) {
      Fail("run" + cmd + " created " + p.string());
    }
  }
}

void WriteArchive(const uint8_t* data, size_t size) {
  const fs::path p = g_work / zaq::fuzz::kFuzzArchiveFile;
  FILE* f = std::fopen(p.c_str(), "wb");
  if (f == nullptr) Fail("cannot write " + p.string());
  if (size > 0 && std::fwrite(data, 1, size, f) != size) Fail("short write of " + p.string());
  std::fclose(f);
}

// Standard input of a run: the answers in a pipe, closed behind them.
int InputWith(const std::string& text) {
  int fds[2];
  if (pipe(fds) != 0) Fail("cannot make a pipe");
  if (!text.empty() && write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    Fail("cannot fill the pipe");
  }
  close(fds[1]);
  return fds[0];
}

// One run of the program on the archive in g_work.
int RunOnce(const std::vector<std::string>& args, const std::string& input) {
  if (chdir(g_work.c_str()) != 0) Fail("cannot enter " + g_work.string());
  const int nullFd = open("/dev/null", O_RDWR);
  if (nullFd < 0) Fail("cannot open /dev/null");
  const int inFd = InputWith(input);
  // The program installs its own break handlers; the fuzzer's come back
  // afterwards.
  static const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  struct sigaction saved[4];
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], nullptr, &saved[i]);

  std::vector<std::string> words = {"zaq"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int status = -1;
  {
    zaq::dos::DosHost host(inFd, g_showOutput ? 2 : nullFd);
    host.SetArguments(static_cast<int>(words.size()), argv.data());
    host.SetExitHook([](int s) { throw RunEnded{s}; });
    try {
      status = zaq::RunZaqOn(host);
    } catch (const RunEnded& e) {
      status = e.status;
    }
  }
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &saved[i], nullptr);
  close(inFd);
  close(nullFd);
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("ZAQ_SW");
  unsetenv("ZAQ_MEMORY_TOP");
  setenv("TZ", "UTC", 1);
  g_showOutput = std::getenv("ZAQ_FUZZ_SHOW") != nullptr;
  g_startDir = fs::current_path();
  g_rootEntries = RootEntries();
  g_scratch = fs::path("/tmp") / ("zaq-archive-fuzz-" + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(g_scratch, ec);
  fs::create_directories(g_scratch / "work");
  g_work = g_scratch / "work";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zaq::fuzz::ArchiveFuzzInput in = zaq::fuzz::ReadArchiveFuzzInput(data, size);
  for (const auto& run : in.runs) {
    WipeWork();
    WriteArchive(in.archive, in.archiveSize);
    const int fds = CountOpenDescriptors();
    const int status = RunOnce(run.args, run.input);
    if (status < 0 || status > 2) Fail("exit status " + std::to_string(status));
    if (CountOpenDescriptors() != fds) Fail("descriptor leaked");
    CheckNothingOutsideWork(run.args);
  }
  WipeWork();
  if (chdir(g_startDir.c_str()) != 0) Fail("cannot return to " + g_startDir.string());
  return 0;
}
