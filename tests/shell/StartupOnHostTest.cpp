// The program run in-process on a host the caller made, as the archive
// fuzzer runs it: output on the caller's descriptor, the end of the run
// through the exit hook, and nothing left from one run that changes the
// next.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/dos/DosHost.h"
#include "shell/Startup.h"
#include "support/ArchiveBuilder.h"
#include "support/ScratchDir.h"

namespace zaq {
namespace {

struct Ended {
  int status;
};

struct Outcome {
  int status = -1;
  std::string out;
};

Outcome RunOnHost(std::vector<std::string> args) {
  FILE* outFile = std::tmpfile();
  const int out = fileno(outFile);
  const int in = open("/dev/null", O_RDONLY);
  Outcome o;
  {
    dos::DosHost host(in, out);
    args.insert(args.begin(), "zaq");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    host.SetArguments(static_cast<int>(argv.size()), argv.data());
    host.SetExitHook([](int s) { throw Ended{s}; });
    try {
      o.status = RunZaqOn(host);
    } catch (const Ended& e) {
      o.status = e.status;
    }
  }
  lseek(out, 0, SEEK_SET);
  char buf[4096];
  for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;) o.out.append(buf, static_cast<size_t>(n));
  std::fclose(outFile);
  close(in);
  return o;
}

TEST(StartupOnHost, RunsEndThroughTheHookAndRepeatAlike) {
  test::ScratchDir dir;
  ASSERT_TRUE(test::ArchiveBuilder().Stored("A.TXT", "abc").WriteFile(dir / "ARC.ZAQ"));

  const Outcome first = RunOnHost({"t", "arc"});
  EXPECT_EQ(first.status, 0);
  EXPECT_NE(first.out.find("Testing A.TXT"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("\tOK"), std::string::npos) << first.out;

  // A failing run in between must not leave anything that changes the next.
  EXPECT_EQ(RunOnHost({"t", "nosuch"}).status, 2);
  const Outcome again = RunOnHost({"t", "arc"});
  EXPECT_EQ(again.status, first.status);
  EXPECT_EQ(again.out, first.out);
}

TEST(StartupOnHost, UsagePagesReturnWithoutTheHook) {
  test::ScratchDir dir;
  const Outcome o = RunOnHost({});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("Usage:"), std::string::npos);
}

}  // namespace
}  // namespace zaq
