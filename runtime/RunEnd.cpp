// The end of a run (normal or aborted), the backup of the archive before
// it is rewritten, and the temporary file of a safe rewrite.
#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/FileIoBracket.h"
#include "runtime/dos/DosHost.h"

namespace zaq {

namespace {
constexpr std::string_view kCantWrite = "\r\nCan't write to ";
constexpr std::string_view kBreakMessage = "\r\n  Break signaled!";
constexpr char kBackupExt[] = "BAK";
constexpr std::string_view kBroken = "\r\nThe archive is broken...";
constexpr std::string_view kVariantHint =
    "zaq: an archive made with -0, -1, -2 or -28 is read only with the same option "
    "(the archive does not record it)\n";
}  // namespace

void FileIo::ReturnToStartup() {
  if (!host_.ReturnTo(startupPlace_)) host_.ChangeDir(startupDir.View());
}

void FileIo::FinishRun(std::string_view message) { EndRun(message, true); }

void FileIo::AbortRun(std::string_view message) {
  // A break that ended a wait for an answer is reported as the break.
  if (message.empty() && host_.BreakPending()) message = kBreakMessage;
  EndRun(message, false);
}

void FileIo::AbortBrokenArchive() {
  brokenHint_ = true;
  AbortRun(kBroken);
}

void FileIo::EndRun(std::string_view message, bool normal) {
  if (ending_) host_.Exit(kExitAborted);
  ending_ = true;
  host_.IgnoreBreaks();
  // An abort in the middle of an entry leaves the archive as it was after
  // the last complete one.
  if (!normal && cutArmed_ && arcOut.IsOpen()) host_.Truncate(arcOut.handle, cutLength_);
  for (FileDesc* f : {&arcIn, &arcOut, &diskFile, &tempTokens, &tempPackA, &tempPackB, &listOut, &listIn,
                      &dictFile}) {
    CloseQuietly(*f);
  }
  // The work files, the temporary of an unfinished rewrite and (at a
  // normal end with -hk) the backup go, each in the directory it was made
  // in; the operator's -f and -u lists stay.
  DeleteMadeFiles(normal);
  ReturnToStartup();
  console_.PrintText(message);
  console_.NewLine();
  if (brokenHint_) host_.ReportLine(kVariantHint);
  const int status = !normal ? kExitAborted : failed_ ? kExitFailed : kExitOk;
  host_.Exit(status);
}

bool FileIo::MakeBackup() {
  CloseQuietly(arcIn);
  CloseQuietly(arcOut);
  const ShortName original = arcIn.name;
  char ext[3] = {kBackupExt[0], kBackupExt[1], kBackupExt[2]};
  bool renamed = RenameFile(arcIn, ext);
  for (char digit = '1'; !renamed && digit <= '9'; ++digit) {
    ext[1] = 'K';
    ext[2] = digit;
    renamed = RenameFile(arcIn, ext);
  }
  if (!renamed) return false;
  backup_.drive = arcIn.drive;
  backup_.name = arcIn.name;
  backupMade_ = true;
  if (settings_.backup == BackupMode::KeepUntilNormalEnd) NoteMade(backup_, PlaceOf(arcIn), true);
  arcOut.name = original;
  arcOut.drive = arcIn.drive;
  OpenSource(arcIn);
  return CreateDest(arcOut);
}

bool FileIo::CreateTempBeside(FileDesc& temp, const FileDesc& target) {
  CloseQuietly(temp);
  temp.drive = target.drive;
  temp.dir = target.dir;
  ShortName name;
  std::string place;
  const int h = Bracketed(temp, [&] {
    if (!host_.SavePlace(temp.drive, place)) place.clear();
    return host_.CreateUniqueTemp(temp.drive, name);
  });
  if (h == -1) return false;
  temp.name = name;
  if (!NoteMade(temp, place, false)) {
    // A temporary the end of the run could not find again is not kept.
    Bracketed(temp, [&] { host_.Close(h); return host_.Delete(temp.drive, name); });
    return false;
  }
  temp.handle = h;
  temp.size = 0;
  temp.position = 0;
  output = &temp;
  return true;
}

bool FileIo::SyncFile(FileDesc& f, bool directory) {
  for (;;) {
    bool done = host_.Sync(f.handle);
    if (done && directory) done = Bracketed(f, [&] { return host_.SyncCurrentDir(f.drive); });
    if (done) return true;
    if (AskRetryIgnoreAbort(kCantWrite, f) == IoChoice::Ignore) return false;
  }
}

bool FileIo::FilePlaceOf(const FileDesc& f, dos::FilePlace& out) {
  const std::string_view dir = UsesOwnDirectory(f) ? f.dir->View() : std::string_view{};
  return host_.FilePlaceOf(f.drive, dir, f.name, out);
}

bool FileIo::ReplaceWithTemp(FileDesc& temp, FileDesc& target) {
  CloseFile(temp);
  CloseQuietly(target);
  std::string place;
  const bool done = Bracketed(temp, [&] {
    if (!host_.SavePlace(temp.drive, place)) place.clear();
    return host_.ReplaceFile(temp.drive, temp.name, target.name);
  });
  // In place, the temporary is the archive: it must stay.
  if (done) ForgetMade(place, temp.drive, temp.name);
  return done;
}

}  // namespace zaq
