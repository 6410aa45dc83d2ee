// The file records, the current input and output, the operations on
// records with their failure messages, the transfers and the error prompt.
#include "runtime/FileIo.h"

#include "runtime/Console.h"
#include "runtime/FileIoBracket.h"
#include "runtime/dos/DosHost.h"

namespace zaq {

namespace {

constexpr std::string_view kCantOpenSource = "\r\nCan't open as source ";
constexpr std::string_view kCantOpenDest = "\r\nCan't open as destination ";
constexpr std::string_view kCantClose = "\r\nCan't close ";
constexpr std::string_view kCantDelete = "\r\nCan't delete ";
constexpr std::string_view kCantRead = "\r\nCan't read from ";
constexpr std::string_view kCantWrite = "\r\nCan't write to ";
constexpr std::string_view kCantReadRecord = "\r\nCan't read next record from ";
constexpr std::string_view kPrompt = "Retry, Ignore or Abort? ";
constexpr std::string_view kBreakMessage = "\r\n  Break signaled!";

}  // namespace

// Eleven characters without a dot, eight for the name and three for the extension, plus the
// terminator: the form FromRaw takes in InitRecord.
const char FileIo::kSolidDictionaryName[12] = "ZAQSTMP3TMP";

namespace {

void InitRecord(FileDesc& f, const char* role, DirPath* dir, const char* eleven) {
  f.role = role;
  f.dir = dir;
  f.name = ShortName::FromRaw(eleven);
}

// A temporary or list-file record: its name starts with a blank until
// the file is created.
void InitTemporary(FileDesc& f, const char* role, DirPath* dir, const char* eleven) {
  InitRecord(f, role, dir, eleven);
  // "ZAQSTMP2TMP" becomes " AQSTMP2TMP" with 'Z' kept aside; MarkInUse puts the letter back.
  f.keptFirst = f.name.c[0];
  f.name.c[0] = ' ';
}

}  // namespace

FileIo::FileIo(dos::DosHost& host, Console& console, Settings& settings)
    : host_(host), console_(console), settings_(settings) {
  // The records hold pointers to this object's own DirPath members, so a directory assigned later
  // reaches the records that share it without touching them.
  InitRecord(arcIn, "ArcIn", &archiveDir, "           ");
  InitRecord(arcOut, "ArcOut", &archiveDir, "           ");
  InitRecord(diskFile, "DiskFile", &diskDir, "???????????");
  diskFile.extended = true;
  diskFile.attr = kAttrSearchDefault;
  InitTemporary(tempTokens, "TempTokens", &workDir, "ZAQSTMP2TMP");
  InitTemporary(tempPackA, "TempPackA", &workDir, "ZAQSTMP1TMP");
  InitTemporary(tempPackB, "TempPackB", &workDir, "ZAQSTMP0TMP");
  InitTemporary(listOut, "ListOut", &workDir, "ZAQNAMESLST");
  InitRecord(listIn, "ListIn", &workDir, "           ");
  InitRecord(dictFile, "DictFile", &dictDir, "           ");
  backup_.role = "Backup";
  backup_.dir = &archiveDir;
  input = &arcIn;
  output = &arcOut;
  console_.SetHostNames(this);
}

// The console holds a pointer to this object from the constructor on; clearing it here means the
// console must outlive the object.
FileIo::~FileIo() { console_.SetHostNames(nullptr); }

void FileIo::Start() {
  host_.InstallBreakHandler();
  // With no current directory to be had, the root stands in; a failed SavePlace leaves an empty
  // place.
  if (!host_.GetCurrentDir(0, startupDir)) startupDir.Set("\\");
  if (!host_.SavePlace(0, startupPlace_)) startupPlace_.clear();
}

// listIn is not moved here, but UseSolidDictionaryName copies the drive of tempTokens, so the
// drive must be set before that call.
void FileIo::SetTempDrive(uint8_t drive) {
  for (FileDesc* f : {&tempTokens, &tempPackA, &tempPackB, &listOut}) f->drive = drive;
}

void FileIo::SetWorkDirectory(uint8_t drive, const DirPath& dir) {
  workDir = dir;
  SetTempDrive(drive);
}

void FileIo::NameListOut(const NamedFile& name) {
  listOut.dir = &workDir;
  listOut.drive = name.drive;
  listOut.name = name.name;
  // Blanked as InitTemporary does it, because the list file does not exist until it is created.
  listOut.keptFirst = listOut.name.c[0];
  listOut.name.c[0] = ' ';
}

void FileIo::UseListIn(const NamedFile& name) {
  listIn.dir = &workDir;
  listIn.drive = name.drive;
  listIn.name = name.name;
}

void FileIo::NameDictionary(const NamedFile& name) {
  dictDir = name.dir;
  dictFile.dir = &dictDir;
  dictFile.drive = name.drive;
  dictFile.name = name.name;
}

// The order matters: both branches end in SetTempDrive, which also sets the drive of listOut.
// NameListOut has to follow, or the drive given with the list name would be overwritten. A given
// work directory takes precedence over the plain temporary drive.
void FileIo::ApplyPlaces() {
  const Settings& s = settings_;
  if (s.workDir.given) {
    SetWorkDirectory(s.workDir.drive, s.workDir.dir);
  } else {
    SetTempDrive(s.tempDrive);
  }
  if (s.listOutName.given) NameListOut(s.listOutName);
  if (s.dictionary.given) NameDictionary(s.dictionary);
}

void FileIo::UseSolidDictionaryName() {
  CloseQuietly(listIn);
  InitRecord(listIn, "ListIn", &workDir, kSolidDictionaryName);
  // The name is complete from the start, so no first letter is held back and MarkInUse leaves it
  // alone.
  listIn.keptFirst = 0;
  listIn.drive = tempTokens.drive;
}

// Does nothing on a name that already has its first letter, so repeated calls do no harm.
void FileIo::MarkInUse(FileDesc& f) {
  if (f.name.c[0] == ' ' && f.keptFirst != 0) f.name.c[0] = f.keptFirst;
}

void FileIo::ReportHostReason(const FileDesc& f, int error) {
  if (error == 0) return;
  std::string name = DisplayName(f.drive, f.dir != nullptr ? f.dir->View() : std::string_view{}, f.name, false);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  host_.ReportError(name, error);
}

// Only Retry and Ignore come back to the caller; Abort and end of input go to AbortRun. Ignore has
// already been counted through NoteFailure, so callers need not note it again. Any other key
// repeats the prompt without the message.
IoChoice FileIo::AskRetryIgnoreAbort(std::string_view message, const FileDesc& f) {
  // Taken first: looking up the host name for the message makes calls too.
  const int error = host_.LastError();
  console_.PrintRecordMessage(message, f);
  ReportHostReason(f, error);
  for (;;) {
    const Answer a = console_.AskQuery(kPrompt);
    if (a.endOfInput) AbortRun("");
    if (!a.typed) continue;
    switch (a.c) {
      case 'r':
        return IoChoice::Retry;
      case 'i':
        NoteFailure();
        return IoChoice::Ignore;
      case 'a':
        AbortRun("");
      default:
        break;
    }
  }
}

// True does not mean open: after Ignore the result is also true and the record stays closed, with
// its size and stamp as they were. Callers that need the difference must ask IsOpen.
bool FileIo::OpenRecord(FileDesc& f) {
  CloseQuietly(f);
  for (;;) {
    dos::DirEntry info;
    const int h = Bracketed(f, [&] { return host_.Open(f.drive, f.name, info); });
    if (h != -1) {
      f.handle = h;
      // The directory entry's size stops at 4 GiB; the open file's does not.
      f.size = host_.SizeOf(h);
      f.date = info.date;
      f.time = info.time;
      f.position = 0;
      return true;
    }
    if (AskRetryIgnoreAbort(kCantOpenSource, f) == IoChoice::Ignore) return true;
  }
}

bool FileIo::OpenSource(FileDesc& f) {
  // Set before the open, so after Ignore the reads go to this unopened record and not to the
  // previous input.
  input = &f;
  return OpenRecord(f);
}

bool FileIo::OpenExisting(FileDesc& f) { return OpenRecord(f); }

bool FileIo::OpenArchiveForUpdate() {
  output = &arcOut;
  return OpenRecord(arcOut);
}

bool FileIo::CreateDest(FileDesc& f) {
  output = &f;
  CloseQuietly(f);
  // Only diskFile can be replaced by a device. Its name is then overwritten with the device's, and
  // the create runs without Bracketed, since a device needs no directory.
  const bool device = &f == &diskFile && deviceSubstitution != Device::None;
  if (device) {
    f.name = ShortName::FromRaw(deviceSubstitution == Device::Nul ? "NUL        " : "CON        ");
    if (deviceSubstitution == Device::Con) console_.NewLine();
  }
  if (!device && IsWorkFile(f)) return CreateWorkFile(f);
  const uint8_t attr = f.extended ? f.attr : 0;
  for (;;) {
    const int h = device ? host_.Create(f.drive, f.name, 0)
                         : Bracketed(f, [&] { return host_.Create(f.drive, f.name, attr); });
    if (h != -1) {
      f.handle = h;
      f.size = 0;
      f.position = 0;
      return true;
    }
    if (AskRetryIgnoreAbort(kCantOpenDest, f) == IoChoice::Ignore) return true;
  }
}

bool FileIo::CloseFile(FileDesc& f) {
  if (!f.IsOpen()) return true;
  const int h = f.handle;
  // Cleared before the host call, so nothing reached from the error prompt can close the same
  // handle twice.
  f.handle = -1;
  if (host_.Close(h)) return true;
  // The handle is gone either way; Retry has nothing left to repeat.
  (void)AskRetryIgnoreAbort(kCantClose, f);
  return true;
}

bool FileIo::CloseOutput() { return output != nullptr ? CloseFile(*output) : true; }

bool FileIo::CloseInput() { return input != nullptr ? CloseFile(*input) : true; }

void FileIo::CloseQuietly(FileDesc& f) {
  if (!f.IsOpen()) return;
  host_.Close(f.handle);
  f.handle = -1;
}

bool FileIo::DeleteFile(FileDesc& f) {
  if (!f.InUse()) return true;
  CloseQuietly(f);
  if (IsWorkFile(f)) {
    // Only a work file this run made here is deleted; a file of that name
    // that the run did not make is the operator's.
    const std::string place = PlaceOf(f);
    if (FindMade(place, f.drive, f.name) == nullptr) return true;
    // Forgotten before the delete is tried: if the operator ignores a failure, a later call finds
    // no entry and returns at once.
    ForgetMade(place, f.drive, f.name);
  }
  for (;;) {
    if (Bracketed(f, [&] { return host_.Delete(f.drive, f.name); })) return true;
    if (AskRetryIgnoreAbort(kCantDelete, f) == IoChoice::Ignore) return true;
  }
}

void FileIo::Poll() {
  // While ending_ is set a pending break is left alone, so transfers made during the ending do not
  // start another abort.
  if (!ending_ && host_.BreakPending()) AbortRun(kBreakMessage);
}

// Retry resumes where the transfer stopped: if 60 of 100 bytes arrived, the next call asks for 40
// at buf + 60. A short count means end of file, an unopened record or Ignore.
uint32_t FileIo::TransferRead(FileDesc& f, uint8_t* buf, uint32_t count) {
  uint32_t done = 0;
  for (;;) {
    // A record left unopened by Ignore reads as an empty file.
    if (!f.IsOpen()) return done;
    const uint32_t moved = host_.ReadAt(f.handle, f.position, buf + done, count - done);
    f.position += moved;
    done += moved;
    if (done == count) return done;
    // Reaching either the size noted at open or the present size counts as the end, without a
    // prompt. With size 1000 and position 900, a request for 200 returns 100.
    if (f.position >= f.size || f.position >= host_.SizeOf(f.handle)) return done;
    if (AskRetryIgnoreAbort(kCantRead, f) == IoChoice::Ignore) return done;
  }
}

uint32_t FileIo::TransferWrite(FileDesc& f, const uint8_t* buf, uint32_t count) {
  if (f.handle == dos::kConHandle) {
    // The console device pages; a false answer means "enough of this file".
    return console_.WritePaged(buf, count) ? count : 0;
  }
  uint32_t done = 0;
  for (;;) {
    if (f.IsOpen()) {
      const uint32_t moved = host_.WriteAt(f.handle, f.position, buf + done, count - done);
      f.position += moved;
      done += moved;
      // Writing inside an existing file leaves the size alone: 100 bytes at position 200 of a
      // 500-byte file keep it at 500.
      if (f.position > f.size) f.size = f.position;
      if (done == count) return done;
    }
    if (AskRetryIgnoreAbort(kCantWrite, f) == IoChoice::Ignore) return done;
  }
}

// Takes its own position and leaves the record unchanged; there is no prompt, break check or
// clamp, so a short count is the caller's to judge.
uint32_t FileIo::ReadFromAnyThread(const FileDesc& f, uint64_t pos, uint8_t* buf, uint32_t count) {
  return f.IsOpen() ? dos::DosHost::ReadAtFromAnyThread(f.handle, pos, buf, count) : 0;
}

uint32_t FileIo::ReadBlock(uint8_t* buf, uint32_t count) {
  Poll();
  if (input == nullptr) return 0;
  if (clampActive_) {
    if (count > clampLeft_) count = clampLeft_;
    // The clamp is charged with the bytes requested, not those delivered. From 100, a request for
    // 64 leaves 36, the next 64 is cut to 36, and further reads return 0 until ClearClamp.
    clampLeft_ -= count;
    if (count == 0) return 0;
  }
  if (volumes_ != nullptr && input == &arcIn) return volumes_->Read(buf, count);
  return TransferRead(*input, buf, count);
}

uint32_t FileIo::WriteBlock(const uint8_t* buf, uint32_t count) {
  Poll();
  if (output == nullptr) return 0;
  if (output == &arcOut) {
    // Counted once per block before the write, so retries inside the transfer do not add to it.
    writtenBytes += count;
    if (volumes_ != nullptr) return volumes_->Write(buf, count);
  }
  return TransferWrite(*output, buf, count);
}

// Any shortfall ends the run, whether from end of file, the clamp or an ignored read error, so
// callers can use the buffer unchecked.
void FileIo::ReadExact(uint8_t* buf, uint32_t count) {
  if (ReadBlock(buf, count) == count) return;
  console_.PrintText(kCantReadRecord);
  if (input != nullptr) console_.PrintName(*input);
  AbortRun("");
}

bool FileIo::FindFile(FileDesc& f, FoundFile& found) {
  dos::Search search;
  return FindFirst(f, search, found);
}


bool FileIo::FindFirst(FileDesc& f, dos::Search& search, FoundFile& found) {
  const uint8_t attrs = f.extended ? f.attr : 0;
  return Bracketed(f, [&] { return host_.FindFirst(f.drive, f.name, attrs, search, found); });
}

bool FileIo::FindNext(dos::Search& search, FoundFile& found) { return host_.FindNext(search, found); }

// Only the extension, bytes 8 to 10, changes: "DATA    TXT" with "BAK" gives "DATA    BAK". The
// record takes the new name only after the host succeeds; a failure returns false without a
// prompt.
bool FileIo::RenameFile(FileDesc& f, const char newExt[3]) {
  ShortName to = f.name;
  for (int i = 0; i < 3; ++i) to.c[8 + i] = newExt[i];
  if (!Bracketed(f, [&] { return host_.Rename(f.drive, f.name, to); })) return false;
  f.name = to;
  return true;
}

// Works on the current output and closes it, so it belongs after the last write, with the position
// at the wanted end of the file.
void FileIo::SetStamp(bool stamp, uint16_t date, uint16_t time) {
  if (output == nullptr) return;
  FileDesc& f = *output;
  if (f.IsOpen()) {
    // Writing no bytes cuts the file at its position and marks it changed
    // now; a wanted stamp replaces that time.
    while (!host_.Truncate(f.handle, f.position)) {
      if (AskRetryIgnoreAbort(kCantWrite, f) == IoChoice::Ignore) break;
    }
    f.size = f.position;
    if (stamp) {
      f.date = date;
      f.time = time;
      host_.SetStamp(f.handle, date, time);
    } else {
      host_.TouchNow(f.handle);
      // Read back so the record carries the time the host really stored.
      host_.GetStamp(f.handle, f.date, f.time);
    }
  }
  CloseFile(f);
}

void FileIo::TruncateAndClose() { SetStamp(false, 0, 0); }

void FileIo::SetClamp(uint32_t bytes) {
  clampActive_ = true;
  clampLeft_ = bytes;
}

void FileIo::ClearClamp() {
  clampActive_ = false;
  clampLeft_ = 0;
}

}  // namespace zaq
