// The file I/O layer: the fixed set of file records, the current input and
// output, every file operation with its failure message and the error
// prompt, directory entering and creation, backups, and the end of a run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/BlockIo.h"
#include "runtime/Console.h"
#include "runtime/dos/DirEntry.h"
#include "zaq/DosTypes.h"
#include "zaq/Settings.h"

namespace zaq {

namespace dos {
class DosHost;
struct Search;
struct FilePlace;
}
class Console;

// One file record: a directory reference plus what a DOS File Control
// Block holds (drive, 8.3 name, size, date, time, byte position). Size and
// position are 64-bit, so that an archive may grow past 4 GiB.
struct FileDesc {
  const char* role = "";  // for tests and diagnostics only
  DirPath* dir = nullptr;
  uint8_t drive = 0;      // 0 default, 1 = A:, 3 = C:
  ShortName name;
  uint64_t size = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint64_t position = 0;
  // Disk file only (extended prefix): search attributes, and the
  // attributes a created file gets.
  bool extended = false;
  uint8_t attr = kAttrSearchDefault;
  int handle = -1;  // host handle while open; -1 closed
  // First letter of a temporary or list-file name while the record is not
  // in use (its name then begins with a blank); 0 for other records.
  char keptFirst = 0;
  bool InUse() const { return name.c[0] != ' '; }
  bool IsOpen() const { return handle != -1; }
};

// What a search returns for one file: its directory entry.
using FoundFile = dos::DirEntry;

enum class Device : uint8_t { None, Nul, Con };

// Where the multi-volume logic sits: with a splitter installed, reads from
// ArcIn and writes to ArcOut go through it (after the extract clamp and the
// written-bytes counter); it moves the bytes with FileIo::TransferRead and
// TransferWrite on the volume files and returns the total count.
class VolumeSplitter {
 public:
  virtual ~VolumeSplitter() = default;
  virtual uint32_t Read(uint8_t* buf, uint32_t count) = 0;
  virtual uint32_t Write(const uint8_t* buf, uint32_t count) = 0;
};

// Answer of the error prompt that lets the run go on (Abort never returns).
enum class IoChoice : uint8_t { Retry, Ignore };

// Exit status of a run: 0 normal, 1 normal end after a failure, 2 aborted.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitAborted = 2;

class FileIo : public BlockIo, public HostNames {
 public:
  FileIo(dos::DosHost& host, Console& console, Settings& settings);
  ~FileIo() override;
  FileIo(const FileIo&) = delete;
  FileIo& operator=(const FileIo&) = delete;

  // The host name of the file a record names, in its directory (which is
  // entered, never made); false when there is none, and for the devices
  // that stand in for the disk file.
  bool HostNameOf(const FileDesc& f, std::string& hostName) override;

  // The records. DirPaths are shared as the layer's model says.
  DirPath archiveDir, workDir, diskDir, dictDir, startupDir;
  FileDesc arcIn, arcOut, diskFile, tempTokens, tempPackA, tempPackB, listOut, listIn, dictFile;

  FileDesc* input = nullptr;   // current input
  FileDesc* output = nullptr;  // current output

  // Start of run: point Ctrl-Break to the break flag and record the
  // start-up directory.
  void Start();
  // Where the options put the files; each acts at once, as the option is
  // read. -b (and -hw): the drive of the temporary files and of ListOut.
  void SetTempDrive(uint8_t drive);
  // -hw: the work directory of the temporary and list files, and its drive.
  void SetWorkDirectory(uint8_t drive, const DirPath& dir);
  // -f: ListOut takes the name, in the work directory on the name's drive;
  // its first letter is kept aside until the list is created.
  void NameListOut(const NamedFile& name);
  // -u: ListIn takes the name, in the work directory on the name's drive.
  void UseListIn(const NamedFile& name);
  // -hu: DictFile takes the name, with its own directory and drive.
  void NameDictionary(const NamedFile& name);
  // All of the above at once from the settings (-b or -hw, then -f, -hu).
  void ApplyPlaces();
  // Solid mode (-ho): ListIn becomes the dictionary file ZAQSTMP3.TMP in
  // the work directory; the end of the run deletes it.
  void UseSolidDictionaryName();
  static const char kSolidDictionaryName[12];
  // Puts the kept first letter back into a temporary or list-file name
  // just before the file is created.
  static void MarkInUse(FileDesc& f);
  // Reads an open record's file at pos from any thread, touching no state
  // of the I/O layer: no question on a failure, which reads short.
  static uint32_t ReadFromAnyThread(const FileDesc& f, uint64_t pos, uint8_t* buf, uint32_t count);

  // The run's work files: the temporaries, the default name list (not one
  // named with -f) and the solid-mode dictionary. CreateDest makes one only
  // where no file of its name exists, taking another extension (LST, L01,
  // L02, ...) when the name is taken, so that an operator's file is never
  // truncated; the end of the run deletes each where it was made.
  bool IsWorkFile(const FileDesc& f) const;

  // Operations; false = not done (after the error prompt's Ignore the call
  // counts as done, Abort ends the run).
  bool OpenSource(FileDesc& f);    // becomes the current input
  bool OpenExisting(FileDesc& f);  // leaves input and output alone
  bool OpenArchiveForUpdate();     // ArcOut becomes the current output, opened on the existing file
  bool CreateDest(FileDesc& f);    // becomes the current output
  bool CloseOutput();
  bool CloseInput();
  bool CloseFile(FileDesc& f);
  bool DeleteFile(FileDesc& f);  // skipped when the record is not in use
  uint32_t ReadBlock(uint8_t* buf, uint32_t count) override;         // count up to 65536
  uint32_t WriteBlock(const uint8_t* buf, uint32_t count) override;  // count up to 65536
  void Poll() override;
  void ReadExact(uint8_t* buf, uint32_t count);  // short = "Can't read next record from ", fatal
  bool FindFile(FileDesc& f, FoundFile& found);
  // Search first and next in the record's directory with the record's
  // name as pattern (its attributes when extended).
  bool FindFirst(FileDesc& f, dos::Search& search, FoundFile& found);
  bool FindNext(dos::Search& search, FoundFile& found);
  bool RenameFile(FileDesc& f, const char newExt[3]);
  // Sets the output's date and time (when stamp) and cuts it at its
  // position, then closes it.
  void SetStamp(bool stamp, uint16_t date, uint16_t time);
  void TruncateAndClose();

  // Makes the file's data durable, and with directory also the entry that
  // names it in its directory. A failure asks the error prompt ("Can't
  // write to "); false when it was ignored.
  bool SyncFile(FileDesc& f, bool directory);

  // While armed, an abort cuts ArcOut back to this length (the end of the
  // last complete entry), so that no partly written entry stays behind.
  void ArmCutBack(decltype(FileDesc::position) length) {
    cutArmed_ = true;
    cutLength_ = length;
  }
  void DisarmCutBack() { cutArmed_ = false; }

  // Where the record's file is or would be, its directory taken from the
  // present directory and never created; false when that directory does
  // not exist (no file found on disk can then be this record's).
  bool FilePlaceOf(const FileDesc& f, dos::FilePlace& out);

  // Enters dir (creating what is missing, with the messages), relative to
  // the present directory; name is the file the creation is for.
  bool EnterDirectoryCreating(uint8_t drive, const DirPath& dir, const FileDesc& forFile);
  // Whether the archive's directory is made when it is missing: only for
  // a command that may create the archive (the add commands). A command
  // that reads an existing archive finds a missing directory as it finds
  // a missing archive.
  bool createArchiveDirectory = true;

  // Backup before a rewrite: BAK, BK1, BK2...; the backup becomes ArcIn.
  bool MakeBackup();
  bool BackupMade() const { return backupMade_; }

  // Safe rewrite of a file: a uniquely named new file beside target (in
  // its directory, same drive) becomes the current output; ReplaceWithTemp
  // closes both and renames the temporary over target, keeping target's
  // permissions.
  bool CreateTempBeside(FileDesc& temp, const FileDesc& target);
  bool ReplaceWithTemp(FileDesc& temp, FileDesc& target);
  // The temporary of a safe rewrite not yet put in place; the end of a run
  // deletes it where it was made, so an abort leaves only the untouched
  // original.
  FileDesc* rewriteTemp = nullptr;

  // The error prompt: message, the record's name, "Retry, Ignore or
  // Abort? "; Abort ends the run, Ignore notes a failure. The host's reason
  // for the failed call goes to standard error (ReportHostReason).
  IoChoice AskRetryIgnoreAbort(std::string_view message, const FileDesc& f);
  // "zaq: NAME: reason" on standard error for the host call on f that
  // failed with error (the host's LastError() then), unless it is 0.
  void ReportHostReason(const FileDesc& f, int error);

  // Transfers on one file without clamp, counter or volumes (for the
  // volume logic); failures go through the error prompt.
  uint32_t TransferRead(FileDesc& f, uint8_t* buf, uint32_t count);
  uint32_t TransferWrite(FileDesc& f, const uint8_t* buf, uint32_t count);
  void SetVolumeSplitter(VolumeSplitter* splitter) { volumes_ = splitter; }

  // Extract clamp: reads from the input never pass this many bytes.
  void SetClamp(uint32_t bytes);
  void ClearClamp();
  bool ClampActive() const { return clampActive_; }
  uint32_t ClampLeft() const { return clampLeft_; }
  // Written-bytes counter of ArcOut.
  uint32_t writtenBytes = 0;

  // Test and sample commands substitute NUL and CON for the disk file.
  Device deviceSubstitution = Device::None;
  // -i on extraction: the disk file's directory is left out.
  bool ignoreDiskDir = false;

  // Failures that let the run go on make the exit status 1.
  void NoteFailure() { failed_ = true; }
  bool Failed() const { return failed_; }

  // The end of a run: temporary files deleted, start-up directory entered,
  // message printed; never returns.
  [[noreturn]] void FinishRun(std::string_view message);
  [[noreturn]] void AbortRun(std::string_view message);
  // Invalid compressed data: "The archive is broken...", then on standard
  // error the hint that the stream variant (-0, -1, -2, -28), which no
  // archive records, must be given again to read it.
  [[noreturn]] void AbortBrokenArchive();

  Console& console() { return console_; }
  Settings& settings() { return settings_; }
  dos::DosHost& host() { return host_; }

 private:
  // Runs one name-based host call inside the directory bracket.
  template <typename Call>
  auto Bracketed(FileDesc& f, Call call);
  bool UsesOwnDirectory(const FileDesc& f) const;
  // Enters the record's directory for a call; false when it is the
  // archive's, missing, and not to be made.
  bool EnterRecordDirectory(const FileDesc& f);
  bool OpenRecord(FileDesc& f);
  void CloseQuietly(FileDesc& f);
  [[noreturn]] void EndRun(std::string_view message, bool normal);
  void ReturnToStartup();

  // A file this run made and deletes at its end: the record as it was
  // then, and the host directory it was made in (the present directory
  // moves with -ha and the walks).
  struct MadeFile {
    FileDesc record;
    std::string place;
    bool normalEndOnly = false;  // the -hk backup: kept after an abort
  };
  static constexpr size_t kMaxMadeFiles = 16;
  bool CreateWorkFile(FileDesc& f);
  // The host directory a call on f runs in (inside its bracket).
  std::string PlaceOf(FileDesc& f);
  MadeFile* FindMade(const std::string& place, uint8_t drive, const ShortName& name);
  bool NoteMade(const FileDesc& f, const std::string& place, bool normalEndOnly);
  void ForgetMade(const std::string& place, uint8_t drive, const ShortName& name);
  void DeleteMadeFiles(bool normal);

  dos::DosHost& host_;
  Console& console_;
  Settings& settings_;
  bool failed_ = false;
  bool ending_ = false;
  bool brokenHint_ = false;
  bool clampActive_ = false;
  uint32_t clampLeft_ = 0;
  VolumeSplitter* volumes_ = nullptr;
  // The start-up directory as the host knows it: the end of the run comes
  // back to it even where its DOS form does not fit startupDir.
  std::string startupPlace_;
  bool backupMade_ = false;
  FileDesc backup_;  // the archive's backup, for -hk
  std::array<MadeFile, kMaxMadeFiles> made_{};
  size_t madeCount_ = 0;
  bool cutArmed_ = false;
  decltype(FileDesc::position) cutLength_ = 0;
};

}  // namespace zaq
