// The end of a run (normal or aborted), the backup of the archive before
// it is rewritten, and the temporary file of a safe rewrite.
#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/FileIoBracket.h"
#include "runtime/dos/DosHost.h"

namespace zaq {

namespace {
constexpr std::string_view kCantDelete = "\r\nCan't delete ";
constexpr std::string_view kCantWrite = "\r\nCan't write to ";
constexpr std::string_view kBreakMessage = "\r\n  Break signaled!";
constexpr char kBackupExt[] = "BAK";
}  // namespace

// At the end there is no prompt: a file that is gone is passed over in
// silence, one that cannot be deleted is named.
void FileIo::DeleteQuietly(FileDesc& f) {
  if (!f.InUse()) return;
  CloseQuietly(f);
  const bool gone = Bracketed(f, [&] {
    dos::Search search;
    dos::DirEntry e;
    if (!host_.FindFirst(f.drive, f.name, kAttrSearchDefault, search, e)) return true;
    return host_.Delete(f.drive, f.name);
  });
  if (!gone) console_.PrintRecordMessage(kCantDelete, f);
}

void FileIo::ReturnToStartup() {
  if (!host_.ReturnTo(startupPlace_)) host_.ChangeDir(startupDir.View());
}

void FileIo::FinishRun(std::string_view message) { EndRun(message, true); }

void FileIo::AbortRun(std::string_view message) {
  // A break that ended a wait for an answer is reported as the break.
  if (message.empty() && host_.BreakPending()) message = kBreakMessage;
  EndRun(message, false);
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
  // Temporaries without a work directory were made in the start-up
  // directory; a break in the middle of a walk may have left us elsewhere.
  ReturnToStartup();
  if (tempPackA.InUse()) tempPackA.name.c[7] = '1';
  if (tempPackB.InUse()) tempPackB.name.c[7] = '0';
  DeleteQuietly(tempTokens);
  DeleteQuietly(tempPackA);
  DeleteQuietly(tempPackB);
  if (rewriteTemp != nullptr) DeleteQuietly(*rewriteTemp);
  if (!settings_.listOutName.given) DeleteQuietly(listOut);
  // ListIn is deleted only as the solid-mode dictionary, never as the
  // operator's -u list.
  if (listIn.name == ShortName::FromRaw(kSolidDictionaryName)) DeleteQuietly(listIn);
  ReturnToStartup();
  if (normal && backupMade_ && settings_.backup == BackupMode::KeepUntilNormalEnd) DeleteQuietly(backup_);
  console_.PrintText(message);
  console_.NewLine();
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
  const int h = Bracketed(temp, [&] { return host_.CreateUniqueTemp(temp.drive, name); });
  if (h == -1) return false;
  temp.name = name;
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

bool FileIo::PlaceOf(const FileDesc& f, dos::FilePlace& out) {
  const std::string_view dir = UsesOwnDirectory(f) ? f.dir->View() : std::string_view{};
  return host_.PlaceOf(f.drive, dir, f.name, out);
}

bool FileIo::ReplaceWithTemp(FileDesc& temp, FileDesc& target) {
  CloseFile(temp);
  CloseQuietly(target);
  return Bracketed(temp, [&] { return host_.ReplaceFile(temp.drive, temp.name, target.name); });
}

}  // namespace zaq
