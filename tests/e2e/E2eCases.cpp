// Runs every case directory under tests/e2e against the built zaq binary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

using zaq::test::TestData;
using zaq::test::ZaqBin;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Hex text to bytes: pairs of hex digits, blanks ignored, '#' to end of line a comment.
std::string FromHex(const std::string& text) {
  std::string out;
  int nibble = -1;
  bool comment = false;
  for (char ch : text) {
    if (comment) {
      if (ch == '\n') comment = false;
      continue;
    }
    if (ch == '#') {
      comment = true;
      continue;
    }
    int v = -1;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<char>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

// Copies a fixture tree, turning X.hex into the binary file X.
void CopyTree(const fs::path& from, const fs::path& to) {
  for (auto& e : fs::recursive_directory_iterator(from)) {
    fs::path rel = fs::relative(e.path(), from);
    fs::path dest = to / rel;
    if (e.is_directory()) {
      fs::create_directories(dest);
    } else if (dest.extension() == ".hex") {
      fs::create_directories(dest.parent_path());
      WriteAll(dest.replace_extension(""), FromHex(ReadAll(e.path())));
    } else {
      fs::create_directories(dest.parent_path());
      fs::copy_file(e.path(), dest, fs::copy_options::overwrite_existing);
    }
  }
}

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

Outcome RunZaq(const fs::path& cwd, const std::vector<std::string>& args, const std::string& input,
               const std::vector<std::string>& env, const std::vector<int>& closed) {
  const char* bin = ZaqBin();
  fs::path inFile = cwd.parent_path() / "stdin.bin";
  fs::path outFile = cwd.parent_path() / "stdout.bin";
  fs::path errFile = cwd.parent_path() / "stderr.bin";
  WriteAll(inFile, input);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inFile.c_str(), O_RDONLY);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err})
      if (fd > 2) close(fd);
    for (int fd : closed) close(fd);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    unsetenv("ZAQ_SW");
    setenv("TZ", "UTC", 1);
    for (auto& kv : env) {
      auto eq = kv.find('=');
      if (eq != std::string::npos) setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(bin));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(bin, argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  Outcome o;
  o.out = ReadAll(outFile);
  o.err = ReadAll(errFile);
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return o;
}

std::string Printable(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c == '\r') r += "\\r";
    else if (c == '\n') r += "\\n\n";
    else if (c == '\t') r += "\\t";
    else if (c < 32 || c == 127) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02x", c);
      r += buf;
    } else r += static_cast<char>(c);
  }
  return r;
}

std::vector<fs::path> FindCases() {
  std::vector<fs::path> cases;
  fs::path e2e = fs::path(TestData()) / "e2e";
  if (!fs::exists(e2e)) return cases;
  for (auto& e : fs::recursive_directory_iterator(e2e)) {
    if (e.is_regular_file() && e.path().filename() == "args") cases.push_back(e.path().parent_path());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

class E2eCase : public ::testing::TestWithParam<fs::path> {};

TEST_P(E2eCase, OutputAndStatus) {
  const fs::path dir = GetParam();
  char tmpl[] = "/tmp/zaq-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path base = tmpl;
  fs::path work = base / "work";
  fs::create_directories(work);
  if (fs::exists(dir / "files")) CopyTree(dir / "files", work);
  if (fs::exists(dir / "setup")) {
    std::string cmd = "cd '" + work.string() + "' && ZAQ_BIN='" + std::string(ZaqBin()) + "' TZ=UTC sh '" + (dir / "setup").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "setup failed";
  }
  fs::path cwd = work;
  if (fs::exists(dir / "cwd")) {
    auto l = Lines(ReadAll(dir / "cwd"));
    if (!l.empty()) cwd = work / l[0];
  }
  std::string input = fs::exists(dir / "stdin") ? ReadAll(dir / "stdin") : "";
  std::vector<std::string> env = fs::exists(dir / "env") ? Lines(ReadAll(dir / "env")) : std::vector<std::string>{};
  std::vector<int> closed;
  if (fs::exists(dir / "closed"))
    for (auto& l : Lines(ReadAll(dir / "closed")))
      if (!l.empty()) closed.push_back(std::stoi(l));
  Outcome o = RunZaq(cwd, Lines(ReadAll(dir / "args")), input, env, closed);

  int wantStatus = 0;
  if (fs::exists(dir / "status")) wantStatus = std::stoi(ReadAll(dir / "status"));
  std::string want = fs::exists(dir / "expected") ? ReadAll(dir / "expected") : "";
  std::string wantErr = fs::exists(dir / "stderr") ? ReadAll(dir / "stderr") : "";
  if (std::getenv("ZAQ_E2E_UPDATE") && (want != o.out || wantStatus != o.status || wantErr != o.err)) {
    WriteAll(dir / "expected", o.out);
    WriteAll(dir / "status", std::to_string(o.status) + "\n");
    if (!o.err.empty() || fs::exists(dir / "stderr")) WriteAll(dir / "stderr", o.err);
    want = o.out;
    wantStatus = o.status;
    wantErr = o.err;
  }
  EXPECT_EQ(Printable(o.out), Printable(want)) << "case " << dir;
  EXPECT_EQ(o.err, wantErr) << "standard error, case " << dir;
  EXPECT_EQ(o.status, wantStatus) << "case " << dir;

  if (fs::exists(dir / "after")) {
    for (auto& e : fs::recursive_directory_iterator(dir / "after")) {
      if (!e.is_regular_file()) continue;
      fs::path rel = fs::relative(e.path(), dir / "after");
      std::string content = ReadAll(e.path());
      if (rel.extension() == ".hex") {
        rel.replace_extension("");
        content = FromHex(content);
      }
      ASSERT_TRUE(fs::exists(work / rel)) << "missing " << rel << " in case " << dir;
      EXPECT_EQ(Printable(ReadAll(work / rel)), Printable(content)) << rel << " in case " << dir;
    }
  }
  if (fs::exists(dir / "absent")) {
    for (auto& p : Lines(ReadAll(dir / "absent"))) {
      if (!p.empty()) {
        EXPECT_FALSE(fs::exists(work / p)) << p << " should not exist, case " << dir;
      }
    }
  }
  if (fs::exists(dir / "check")) {
    std::string cmd = "cd '" + work.string() + "' && ZAQ_BIN='" + std::string(ZaqBin()) + "' TZ=UTC sh '" + (dir / "check").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "check script failed, case " << dir;
  }
  fs::remove_all(base);
}

std::string CaseName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string rel = fs::relative(info.param, fs::path(TestData()) / "e2e").string();
  for (char& c : rel)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return rel;
}

INSTANTIATE_TEST_SUITE_P(Cases, E2eCase, ::testing::ValuesIn(FindCases()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(E2eCase);

}  // namespace
