// Benchmark helper: writes archives of stored entries without the add
// command, so that listing, testing and extracting can be measured on
// their own.
//   store_tree tree <root> <archive>   every file below root (8.3 names),
//                                      directory by directory, depth first
//   store_tree big <archive> <n> <mb>  n entries PARTk.BIN of mb MiB of
//                                      pseudo-random bytes, none kept on disk
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zaq/EntryChecksum.h"
#include "zaq/EntryHeader.h"

namespace fs = std::filesystem;
using namespace zaq;

namespace {

// Writes archives whose entries hold their data unchanged, either from a directory tree or from
// generated bytes. Both modes end in PutEntry, which writes a header and then the data, with names
// brought into fixed 8.3 form by NameOf. StoreDir walks the tree, writing a directory's files
// before it descends, and puts the directory's path text ahead of them. Main reports a failed
// stream through the exit code.
ShortName NameOf(const std::string& file) {
  // The blanks are the padding: eight places for the base and three for the extension, so
  // PART1.BIN becomes "PART1   BIN". Longer parts are cut.
  ShortName n = ShortName::FromRaw("           ");
  const size_t dot = file.rfind('.');
  const std::string base = file.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : file.substr(dot + 1);
  for (size_t i = 0; i < base.size() && i < 8; ++i) n.c[i] = static_cast<char>(std::toupper(base[i]));
  for (size_t i = 0; i < ext.size() && i < 3; ++i) n.c[8 + i] = static_cast<char>(std::toupper(ext[i]));
  return n;
}

void PutEntry(std::ofstream& out, const ShortName& name, uint8_t attr, const std::vector<uint8_t>& data) {
  EntryHeader h;
  h.name = name;
  h.attr = attr;
  // A fixed time and date keep the output independent of the files' own timestamps.
  h.time = PackTime(12, 0, 0);
  h.date = PackDate(1993, 1, 1);
  h.originalLength = static_cast<uint32_t>(data.size());
  // The stored length includes the header, unlike the original length.
  h.storedLength = static_cast<uint32_t>(kEntryHeaderSize + data.size());
  EntryChecksum sum;
  sum.Update(data.data(), data.size());
  h.check = sum.Bytes();
  uint8_t raw[kEntryHeaderSize];
  h.Serialize(raw);
  out.write(reinterpret_cast<const char*>(raw), kEntryHeaderSize);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void StoreDir(std::ofstream& out, const fs::path& dir, const std::string& text) {
  std::vector<fs::path> files, dirs;
  for (const auto& e : fs::directory_iterator(dir)) (e.is_directory() ? dirs : files).push_back(e.path());
  // directory_iterator promises no order, so sorting makes the archive layout repeatable.
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  bool recordWritten = false;
  for (const fs::path& f : files) {
    // The path text is written once, just before the first file, so a directory holding only
    // subdirectories gets none; nor does the root, whose text is empty.
    if (!text.empty() && !recordWritten) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      recordWritten = true;
    }
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    PutEntry(out, NameOf(f.filename().string()), static_cast<uint8_t>(kAttrArchive | (text.empty() ? 0 : kFlagInDirectory)), data);
  }
  for (const fs::path& d : dirs) {
    std::string sub = d.filename().string();
    for (char& c : sub) c = static_cast<char>(std::toupper(c));
    StoreDir(out, d, text + sub + "\\");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "tree" && argc == 4) {
    std::ofstream out(argv[3], std::ios::binary);
    StoreDir(out, argv[2], "");
    return out ? 0 : 1;
  }
  if (mode == "big" && argc == 5) {
    std::ofstream out(argv[2], std::ios::binary);
    const int n = std::atoi(argv[3]);
    const size_t bytes = static_cast<size_t>(std::atol(argv[4])) << 20;
    std::vector<uint8_t> data(bytes);
    // This is the state of a xorshift generator, which must not be zero, since zero would only
    // yield zeros. It carries on from entry to entry, so the parts differ, yet each run of the
    // program produces the same bytes.
    uint64_t x = 88172645463325252ull;
    for (int k = 1; k <= n; ++k) {
      for (uint8_t& b : data) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x);
      }
      // The base name fits its eight places up to k = 9999.
      PutEntry(out, NameOf("PART" + std::to_string(k) + ".BIN"), kAttrArchive, data);
    }
    return out ? 0 : 1;
  }
  std::fprintf(stderr, "usage: store_tree tree <root> <archive> | big <archive> <n> <mb>\n");
  return 2;
}
