// A run's I/O objects over a fresh temporary directory, which is the
// present directory while a test runs. The end of a run throws RunEnded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/dos/DosHost.h"
#include "support/FakeTerminal.h"

namespace zaq::test {

// Carries the exit status out of the code under test, since the exit hook throws instead of ending
// the test process.
struct RunEnded {
  int status;
};

class IoFixture : public ::testing::Test {
 protected:
  IoFixture() : console(term, settings), io(host, console, settings) {}

  // The old directory is saved before the change so that TearDown can go back. The exit hook is
  // set before Start, so an exit during Start also arrives as RunEnded.
  void SetUp() override {
    saved = std::filesystem::current_path();
    root = std::filesystem::temp_directory_path() / ("zaq_select_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root);
    std::filesystem::current_path(root);
    host.SetExitHook([](int status) { throw RunEnded{status}; });
    io.Start();
  }

  // Leaves the directory before deleting it. Write permission is given back to files a test made
  // read-only; links are passed over because permissions() would change their target.
  void TearDown() override {
    std::filesystem::current_path(saved);
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (!e.is_symlink()) {
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
      }
    }
    std::filesystem::remove_all(root);
  }

  void WriteFile(const std::string& rel, const std::string& bytes) {
    std::ofstream(root / rel, std::ios::binary) << bytes;
  }

  std::filesystem::path saved, root;
  FakeTerminal term;
  Settings settings;
  dos::DosHost host;
  Console console;
  FileIo io;
};

}  // namespace zaq::test
