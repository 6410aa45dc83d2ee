// The run's work files: made only under a name no file holds yet, and
// deleted at the end of the run in the directory they were made in, so
// that an operator's file of the same name is never truncated or deleted.
#include <cerrno>
#include <string>

#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/FileIoBracket.h"
#include "runtime/dos/DosHost.h"

namespace zaq {

namespace {

constexpr std::string_view kCantOpenDest = "\r\nCan't open as destination ";
constexpr std::string_view kCantDelete = "\r\nCan't delete ";
// Names tried for one work file: its own, then the extension's last two
// characters replaced by 01 to 99.
constexpr int kNameChoices = 100;

ShortName NameChoice(const ShortName& wanted, int k) {
  ShortName n = wanted;
  if (k == 0) return n;
  n.c[9] = static_cast<char>('0' + k / 10);
  n.c[10] = static_cast<char>('0' + k % 10);
  return n;
}

uint8_t SameDrive(uint8_t d) { return d == 0 ? dos::kHostDrive : d; }

}  // namespace

bool FileIo::IsWorkFile(const FileDesc& f) const {
  if (&f == &tempTokens || &f == &tempPackA || &f == &tempPackB) return true;
  if (&f == &listOut) return !settings_.listOutName.given;
  return &f == &listIn && f.name == ShortName::FromRaw(kSolidDictionaryName);
}

std::string FileIo::PlaceOf(FileDesc& f) {
  return Bracketed(f, [&] {
    std::string place;
    if (!host_.SavePlace(f.drive, place)) place.clear();
    return place;
  });
}

FileIo::MadeFile* FileIo::FindMade(const std::string& place, uint8_t drive, const ShortName& name) {
  for (size_t i = 0; i < madeCount_; ++i) {
    MadeFile& m = made_[i];
    if (m.place == place && SameDrive(m.record.drive) == SameDrive(drive) && m.record.name == name) return &m;
  }
  return nullptr;
}

bool FileIo::NoteMade(const FileDesc& f, const std::string& place, bool normalEndOnly) {
  if (FindMade(place, f.drive, f.name) != nullptr) return true;
  if (madeCount_ == kMaxMadeFiles) return false;
  MadeFile& m = made_[madeCount_++];
  m.record = f;
  m.record.handle = -1;
  m.place = place;
  m.normalEndOnly = normalEndOnly;
  return true;
}

void FileIo::ForgetMade(const std::string& place, uint8_t drive, const ShortName& name) {
  MadeFile* m = FindMade(place, drive, name);
  if (m == nullptr) return;
  *m = made_[--madeCount_];
}

bool FileIo::CreateWorkFile(FileDesc& f) {
  const ShortName wanted = f.name;
  for (;;) {
    std::string place;
    ShortName chosen = wanted;
    const int h = Bracketed(f, [&] {
      if (!host_.SavePlace(f.drive, place)) place.clear();
      for (int k = 0; k < kNameChoices; ++k) {
        chosen = NameChoice(wanted, k);
        // A file this run made here before is its own to truncate.
        if (FindMade(place, f.drive, chosen) != nullptr) return host_.Create(f.drive, chosen, 0);
        // A file that could not be deleted at the end is not made.
        if (madeCount_ == kMaxMadeFiles) return -1;
        const int fd = host_.CreateNew(f.drive, chosen, 0);
        if (fd != -1 || host_.LastError() != EEXIST) return fd;
      }
      return -1;
    });
    if (h != -1) {
      f.name = chosen;
      f.handle = h;
      f.size = 0;
      f.position = 0;
      NoteMade(f, place, false);
      return true;
    }
    if (AskRetryIgnoreAbort(kCantOpenDest, f) == IoChoice::Ignore) return true;
  }
}

void FileIo::DeleteMadeFiles(bool normal) {
  for (size_t i = 0; i < madeCount_; ++i) {
    MadeFile& m = made_[i];
    if (m.normalEndOnly && !normal) continue;
    if (!host_.ReturnTo(m.place)) continue;
    FileDesc& f = m.record;
    dos::Search search;
    dos::DirEntry e;
    // A file that is gone already is passed over in silence.
    if (!host_.FindFirst(f.drive, f.name, kAttrSearchDefault, search, e)) continue;
    if (!host_.Delete(f.drive, f.name)) {
      const int error = host_.LastError();
      console_.PrintRecordMessage(kCantDelete, f);
      ReportHostReason(f, error);
    }
  }
  madeCount_ = 0;
}

}  // namespace zaq
