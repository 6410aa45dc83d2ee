// What DOS gives the program, over POSIX. The host file system is drive
// C: (number 3), also the default drive; its root "\" is host "/" and its
// current directory is the process's working directory. Every host
// directory appears as a DOS directory of 8.3 names (DosNames.h); names
// inside the program are CP437 bytes, host names UTF-8 (Cp437.h).
//
// File calls name a file in the current directory of their drive, as the
// DOS file control block services do; the I/O layer enters a record's
// directory around each call. Open files are handles; transfers give the
// byte position explicitly.
//
// Environment variable read by this layer only:
//   ZAQ_MEMORY_TOP  size of memory reported to the work-area manager, in
//                   bytes, or in kilobytes with a trailing K (e.g. 300K).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/dos/DirEntry.h"
#include "runtime/dos/HostTerminal.h"
#include "zaq/DosTypes.h"

namespace zaq::dos {

inline constexpr uint8_t kHostDrive = 3;  // C:

// The state of one search (search first, then next), sorted by short name.
struct Search {
  std::vector<DirEntry> entries;
  size_t next = 0;
};

// Handles of the devices opened as files.
inline constexpr int kNulHandle = -2;  // discards writes, reads nothing
inline constexpr int kConHandle = -3;  // writes to the console
enum class DeviceName : uint8_t { None, Nul, Con };
// Device names count whatever extension follows them.
DeviceName DeviceOf(const ShortName& n);

// Host text (UTF-8) as CP437 bytes; a character the code page lacks, or a
// byte that is no UTF-8, becomes NUL, which no DOS name holds.
std::string HostTextToDos(std::string_view utf8);

// DOS date and time of a host time stamp (local time, seconds rounded
// down to even, before 1980 -> 1980-01-01 00:00:00), and back.
void DosStampOf(int64_t unixSeconds, uint16_t& date, uint16_t& time);
int64_t UnixTimeOf(uint16_t date, uint16_t time);

class HostDirCache;

// A file's place: its directory's identity on the host and its short name.
struct FilePlace {
  uint64_t device = 0;
  uint64_t inode = 0;
  ShortName name;
  bool operator==(const FilePlace&) const = default;
};

class DosHost {
 public:
  // Console on the given descriptors (tests use pipes); errFd takes the
  // host's reasons for failed calls.
  DosHost(int inFd = 0, int outFd = 1, int errFd = 2);
  ~DosHost();
  DosHost(const DosHost&) = delete;
  DosHost& operator=(const DosHost&) = delete;

  HostTerminal& terminal() { return terminal_; }

  // Program start: the command tail is the arguments joined by blanks, in
  // CP437 (HostTextToDos); Arguments() keeps them as the host gave them.
  void SetArguments(int argc, char** argv);
  // A command tail the shell made from Arguments() (host names typed).
  void SetCommandTail(std::string tail) { commandTail_ = std::move(tail); }
  const std::string& CommandTail() const { return commandTail_; }
  const std::vector<std::string>& Arguments() const { return arguments_; }
  // An environment variable's value in CP437, as the command tail.
  std::optional<std::string> GetEnv(const char* name) const;
  int MajorVersion() const { return 5; }
  // Bytes of memory available above the program (ZAQ_MEMORY_TOP).
  uint32_t MemoryTop() const;
  static constexpr uint32_t kDefaultMemoryTop = 16u << 20;

  // Drives: 0 = default, 3 = C:; every other drive is missing.
  uint8_t DefaultDrive() const { return kHostDrive; }
  static bool DriveExists(uint8_t drive) { return drive == 0 || drive == kHostDrive; }

  // Current directory of a drive in DOS form: "\" for the root, else a
  // leading and a trailing backslash ("\WORK\SUB\").
  bool GetCurrentDir(uint8_t drive, DirPath& out);
  // The present directory of a drive as the host knows it, and entering
  // it again: a way back that works also where the DOS form of a deep host
  // directory does not fit a DirPath. False for a missing drive.
  bool SavePlace(uint8_t drive, std::string& place);
  bool ReturnTo(const std::string& place);
  // Enters a directory: absolute ("\A\B") or relative ("B", "..", "."),
  // optionally after a drive prefix ("C:\A"); a trailing backslash is
  // allowed. Components are looked up case-blind by their short names.
  bool ChangeDir(std::string_view path);
  // Creates the last component of path (under its DOS name as given).
  bool MakeDir(std::string_view path);

  // Host names typed where a file or directory of the host is meant: the
  // DOS path of short names that reaches what the host path (UTF-8, "/"
  // separated; relative to the host directory base, the current one when
  // base is empty, or absolute) names, as "LONGDI~1\SAMPLE.ZAQ" for "Long
  // Directory Name/sample.zaq". With lastMayBeMissing, a last component
  // that does not exist is kept as typed (a file to be made). False when
  // the path names nothing that exists.
  bool DosPathOf(std::string_view hostPath, const std::string& base, bool lastMayBeMissing, std::string& dosPath);
  // The host path (absolute) of a directory named by a host path as
  // above; false when it is no existing directory.
  bool HostDirectoryOf(std::string_view hostPath, const std::string& base, std::string& hostDir);
  // The host name of the file or directory with this short name in the
  // current directory of the drive; false when there is none.
  bool HostNameOf(uint8_t drive, const ShortName& name, std::string& hostName);

  // Search in the current directory of the drive. attrs: hidden (0x02)
  // and system (0x04) files and directories (0x10) appear only when
  // asked for; other files always.
  bool FindFirst(uint8_t drive, const ShortName& pattern, uint8_t attrs, Search& s, DirEntry& out);
  bool FindNext(Search& s, DirEntry& out);

  // File calls in the current directory of the drive; -1 = failed.
  // Open gives a read-write handle where allowed, else a read-only one.
  int Open(uint8_t drive, const ShortName& name, DirEntry& info);
  // Creates or truncates; of the attributes only read-only is applied.
  int Create(uint8_t drive, const ShortName& name, uint8_t attr);
  // Creates a file only where none of that name exists (the run's own
  // work files); fails with LastError() EEXIST when the name is taken.
  int CreateNew(uint8_t drive, const ShortName& name, uint8_t attr);
  bool Close(int handle);
  bool Delete(uint8_t drive, const ShortName& name);
  bool Rename(uint8_t drive, const ShortName& from, const ShortName& to);

  // Transfers at a 64-bit byte position; the bytes moved (fewer at the
  // end of the file or on a failure).
  uint32_t ReadAt(int handle, uint64_t pos, uint8_t* buf, uint32_t count);
  // The same read for a thread other than the one that runs the host: it
  // touches nothing of the host (no error is kept); 0 for devices.
  static uint32_t ReadAtFromAnyThread(int handle, uint64_t pos, uint8_t* buf, uint32_t count);
  uint32_t WriteAt(int handle, uint64_t pos, const uint8_t* buf, uint32_t count);
  // Present length of an open file (0 for devices).
  uint64_t SizeOf(int handle);
  // Cuts the file at length.
  bool Truncate(int handle, uint64_t length);
  // Sets the host modification time to the DOS stamp.
  bool SetStamp(int handle, uint16_t date, uint16_t time);
  bool GetStamp(int handle, uint16_t& date, uint16_t& time);
  // Marks the file changed at the present time.
  bool TouchNow(int handle);

  // Makes the file's data durable (fsync); and the entries of the present
  // directory of the drive (a file created or renamed there).
  bool Sync(int handle);
  bool SyncCurrentDir(uint8_t drive);

  // Where a file is or would be: the host directory named by the DOS
  // directory dir (relative to the present one, empty for the present one
  // itself) and the name. False when that directory does not exist. Two
  // places are the same file when they are equal.
  bool FilePlaceOf(uint8_t drive, std::string_view dir, const ShortName& name, FilePlace& out);

  // Safe rewrites: a new file with a unique name in the current directory
  // of the drive (its name returned), and the rename of such a file over
  // an existing one in the same directory, keeping the target's
  // permissions.
  int CreateUniqueTemp(uint8_t drive, ShortName& name);
  bool ReplaceFile(uint8_t drive, const ShortName& temp, const ShortName& target);

  // The host's reason (an errno value) for the last file, directory or
  // transfer call that failed; 0 when it gave none.
  int LastError() const { return lastError_; }
  // On the error descriptor: "zaq: NAME: reason" for an errno value, or a
  // whole line of text (ending in LF).
  void ReportError(std::string_view name, int error);
  void ReportLine(std::string_view line);

  // Ctrl-Break (Break.h).
  void InstallBreakHandler();
  bool BreakPending() const;
  void ClearBreak();
  void IgnoreBreaks();

  // End of the program. The hook (tests) may throw instead of exiting;
  // the default flushes the console and exits with the status.
  using ExitHook = std::function<void(int)>;
  void SetExitHook(ExitHook hook) { exitHook_ = std::move(hook); }
  [[noreturn]] void Exit(int status);

 private:
  HostTerminal terminal_;
  std::unique_ptr<HostDirCache> cache_;  // short names of host directories
  std::string commandTail_;
  std::vector<std::string> arguments_;
  ExitHook exitHook_;
  int errFd_;
  // Walks a host path from base; the DOS form of the part walked and the
  // host path reached. walked < parts when a component was not found.
  struct HostWalk {
    std::string dos;
    std::string host;
    size_t parts = 0;
    size_t walked = 0;
    std::string missing;  // the first component not found, as typed
    bool absolute = false;
    bool lastIsDir = false;
  };
  HostWalk WalkHostPath(std::string_view hostPath, const std::string& base);
  int lastError_ = 0;
  int Failed(int error) {
    lastError_ = error;
    return -1;
  }
  int CreateFile(uint8_t drive, const ShortName& name, uint8_t attr, bool newOnly);
};

}  // namespace zaq::dos
