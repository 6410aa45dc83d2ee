/*
 * Exercises archive rewriting, appending, aborting, backups and date stamps on real files in a
 * scratch directory, comparing what is on disk after each stage. Both archive names are set first,
 * then an ArchiveUpdate is begun, entries go out through an ArcOutSink and ArchiveWriter, and
 * EndRewrite puts the result in place; appending needs ReopenAtEnd after that. The FileIo shares
 * the fixture's settings, so a test changes an option there before it begins the update. A run's
 * end arrives as an exception, which lets a test look at the files afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/ArchiveReader.h"
#include "archive/ArchiveUpdate.h"
#include "archive/ArchiveWriter.h"
#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/dos/DosHost.h"
#include "support/ArchiveBuilder.h"
#include "support/FakeTerminal.h"
#include "support/ScratchDir.h"

namespace zaq {
namespace {

namespace fs = std::filesystem;
using test::ArchiveBuilder;
using test::ReadHostFile;

// Thrown by the exit hook in place of ending the process; carries the exit status to the test that
// catches it.
struct RunEnded {
  int status;
};

// One run's objects over a scratch directory holding ARCH.ZAQ.
struct UpdateFixture : ::testing::Test {
  // Declaration order matters: the console takes the terminal and settings, and io takes the host,
  // console and settings, so each must be built earlier. Destruction runs in reverse, so the
  // scratch directory goes last.
  test::ScratchDir dir;
  Settings settings;
  test::FakeTerminal term;
  Console console{term, settings};
  dos::DosHost host;
  FileIo io{host, console, settings};
  ArchiveBuilder original;

  void SetUp() override {
    // The throw means that code asking to exit never gets control back, just as with a real exit.
    host.SetExitHook([](int status) { throw RunEnded{status}; });
    io.Start();
    // The entry to drop sits in the middle, so a copy has to skip it and then find the next one
    // correctly.
    original.Stored("KEEP1.TXT", "first").Stored("DROP.TXT", "gone").Stored("KEEP2.TXT", "last");
    ASSERT_TRUE(original.WriteFile(dir / "ARCH.ZAQ"));
    chmod((dir / "ARCH.ZAQ").c_str(), 0640);
    // Both ends name the same file, which makes every rewrite here an update in place.
    io.arcIn.name = io.arcOut.name = test::ShortNameOf("ARCH.ZAQ");
  }

  // Copies every entry but DROP.TXT; stops after `limit` copies when set.
  void CopyAllButDrop(ArchiveUpdate& update, int limit = -1) {
    // A failed ASSERT returns from this helper only; the calling test still goes on.
    ASSERT_TRUE(update.BeginRewrite());
    ArcInSource src(io);
    ArchiveReader reader(src, false);
    ArcOutSink sink(io);
    ArchiveWriter writer(sink, false, false);
    ArchiveEntry e;
    int copied = 0;
    while (NextEntryOrAbort(io, reader, e)) {
      if (e.header.name == test::ShortNameOf("DROP.TXT")) continue;
      // With limit 1, KEEP1 is copied, DROP is skipped without being counted, and the return comes
      // at KEEP2 with the rewrite still open. The default -1 never equals the count, so everything
      // is copied.
      if (copied == limit) return;
      ASSERT_TRUE(writer.CopyEntry(src, e, e.header));
      ++copied;
    }
  }

  // Sorted, because a directory iterator gives names in no fixed order and the tests compare whole
  // lists.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Expected() const {
    ArchiveBuilder b;
    b.Stored("KEEP1.TXT", "first").Stored("KEEP2.TXT", "last");
    return b.String();
  }
};

TEST_F(UpdateFixture, RewriteReplacesTheArchiveKeepingItsPermissions) {
  ArchiveUpdate update(io);
  CopyAllButDrop(update);
  EXPECT_TRUE(update.UsesTemporary());
  EXPECT_EQ(Files().size(), 2u);  // the archive and its temporary
  EXPECT_EQ(ReadHostFile(dir / "ARCH.ZAQ"), original.String());  // untouched so far
  ASSERT_TRUE(update.EndRewrite());

  EXPECT_EQ(Files(), std::vector<std::string>{"ARCH.ZAQ"});
  EXPECT_EQ(ReadHostFile(dir / "ARCH.ZAQ"), Expected());
  struct stat st {};
  // The new contents came through a temporary file, so the 0640 from SetUp must have been carried
  // over to it.
  ASSERT_EQ(stat((dir / "ARCH.ZAQ").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // Appending after the cut: reopened at the end.
  ASSERT_TRUE(update.ReopenAtEnd());
  ArcOutSink sink(io);
  ArchiveWriter writer(sink, false, false);
  // The empty DirPath brings no path record, so exactly the 28 header bytes are added.
  EntryHeader h = ArchiveBuilder::MakeHeader({});
  writer.WriteHead(h, 0, DirPath{});
  update.Close();
  EXPECT_EQ(ReadHostFile(dir / "ARCH.ZAQ").size(), Expected().size() + 28);
}

// The add commands' cycle on a new archive: each entry's header patched
// after its data, then the archive cut, closed and reopened at its end.
TEST_F(UpdateFixture, NewArchiveGrowsEntryByEntry) {
  io.arcIn.name = io.arcOut.name = test::ShortNameOf("NEW.ZAQ");
  ArchiveUpdate update(io);
  ASSERT_FALSE(update.ArchiveExists());
  // Nothing is written between BeginNew and EndRewrite, so the archive exists as an empty file
  // before the first entry is appended.
  ASSERT_TRUE(update.BeginNew());
  ASSERT_TRUE(update.EndRewrite());
  ASSERT_TRUE(update.ReopenAtEnd());
  EXPECT_EQ(ReadHostFile(dir / "NEW.ZAQ"), "");

  ArcOutSink sink(io);
  ArchiveWriter writer(sink, false, false);
  ArchiveBuilder want;
  const DirPath sub = [] {
    DirPath d;
    d.Set("SUB\\");
    return d;
  }();
  for (const char* data : {"one", "second"}) {
    test::EntryFields fields;
    fields.name = "F.TXT";
    fields.data = data;
    EntryHeader h = ArchiveBuilder::MakeHeader(fields);
    // Keeps the true length and checksum, since h now gets placeholders. For "one" the final
    // stored length is 28 + 3 = 31; a reader takes the 0 as an unfinished entry.
    const EntryHeader final = h;
    h.storedLength = 0;
    h.check = {};
    const uint32_t at = writer.WriteHead(h, 0, sub);
    sink.Write(reinterpret_cast<const uint8_t*>(data), static_cast<uint32_t>(std::string(data).size()));
    writer.FinishHeader(at, final.storedLength, final.check);
    ASSERT_TRUE(update.CommitEntry());

    // The writer remembers the directory across commits, so only the first entry has a path
    // record. The file is 4 + 28 + 3 = 35 bytes after round one and 35 + 28 + 6 = 69 after round
    // two.
    if (want.Size() == 0) want.Path("SUB\\");
    // WriteHead sets this bit itself for an entry with a directory; h was made without it.
    fields.attr |= kFlagInDirectory;
    want.Entry(fields);
    EXPECT_EQ(ReadHostFile(dir / "NEW.ZAQ"), want.String());
  }
  update.Close();
}

TEST_F(UpdateFixture, AbortBeforeTheCutLeavesTheArchiveAsItWas) {
  ArchiveUpdate update(io);
  // Stops with one entry copied and EndRewrite not yet called, so the temporary still exists when
  // the run aborts.
  CopyAllButDrop(update, 1);
  try {
    io.AbortRun("");
    FAIL() << "the run went on";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status, kExitAborted);
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"ARCH.ZAQ"});
  EXPECT_EQ(ReadHostFile(dir / "ARCH.ZAQ"), original.String());
}

// Keep leaves the backup after a normal end. KeepUntilNormalEnd removes it on a normal end but
// leaves it when the run aborts.
TEST_F(UpdateFixture, BackupModes) {
  struct Case {
    BackupMode mode;
    bool normalEnd;
    bool backupStays;
  } cases[] = {
      {BackupMode::Keep, true, true},
      {BackupMode::KeepUntilNormalEnd, true, false},
      {BackupMode::KeepUntilNormalEnd, false, true},
  };
  for (const auto& c : cases) {
    // Each case gets its own directory, host and FileIo, since the previous case has already ended
    // its run.
    test::ScratchDir sub;
    ASSERT_TRUE(original.WriteFile(sub / "ARCH.ZAQ"));
    settings.backup = c.mode;
    dos::DosHost h2;
    h2.SetExitHook([](int status) { throw RunEnded{status}; });
    FileIo io2{h2, console, settings};
    io2.Start();
    io2.arcIn.name = io2.arcOut.name = test::ShortNameOf("ARCH.ZAQ");
    ArchiveUpdate update(io2);
    ASSERT_TRUE(update.BeginRewrite());
    // The old contents now stand under the .BAK name, so the new archive is written directly under
    // its own.
    EXPECT_FALSE(update.UsesTemporary());
    EXPECT_EQ(ReadHostFile(sub / "ARCH.BAK"), original.String());
    update.EndRewrite();  // nothing copied: the new archive is empty
    try {
      // FinishRun leaves by the hook's exception, so AbortRun is reached only when normalEnd is
      // false.
      if (c.normalEnd) io2.FinishRun("");
      io2.AbortRun("");
    } catch (const RunEnded&) {
    }
    EXPECT_EQ(fs::exists(sub / "ARCH.BAK"), c.backupStays) << static_cast<int>(c.mode) << c.normalEnd;
    // EndRewrite had already completed, so even the abort does not bring the old archive back.
    EXPECT_EQ(ReadHostFile(sub / "ARCH.ZAQ"), "");
  }
}

TEST_F(UpdateFixture, StampFollowsKeepAndLatest) {
  // Seconds are even because DOS times count in steps of two; an odd value would not come back
  // unchanged.
  const uint16_t oldDate = PackDate(1990, 5, 6), oldTime = PackTime(7, 8, 10);
  const uint16_t newDate = PackDate(1995, 1, 2), newTime = PackTime(3, 4, 6);
  {
    // Give the archive a known stamp first.
    ArchiveUpdate first(io);
    ASSERT_TRUE(first.BeginRewrite());
    // SetStamp is given no file, so output has to point at the archive first.
    io.output = &io.arcOut;
    io.SetStamp(true, oldDate, oldTime);
    ASSERT_TRUE(first.EndRewrite());
  }
  struct Case {
    // keep alone retains the old stamp, latest alone takes that of the newest added file, and keep
    // wins when both are set.
    bool keep, latest;
    bool wantOld;  // else the newest added file's stamp
  } cases[] = {{true, false, true}, {false, true, false}, {true, true, true}};
  for (const auto& c : cases) {
    settings.keepDate = c.keep;
    settings.latestDate = c.latest;
    ArchiveUpdate update(io);
    ASSERT_TRUE(update.BeginRewrite());
    // Only the stamp is reported; no entry is written, so the 1995 date can come from nowhere
    // else.
    update.NoteAdded(newDate, newTime);
    ASSERT_TRUE(update.EndRewrite());
    FoundFile found;
    ASSERT_TRUE(io.FindFile(io.arcIn, found));
    const uint32_t want = c.wantOld ? StampKey(oldDate, oldTime) : StampKey(newDate, newTime);
    EXPECT_EQ(StampKey(found.date, found.time), want) << c.keep << c.latest;
    // Put the old stamp back for the next case.
    ArchiveUpdate reset(io);
    // Both options go off first, so that EndRewrite leaves the stamp set by hand alone.
    settings.keepDate = settings.latestDate = false;
    ASSERT_TRUE(reset.BeginRewrite());
    io.output = &io.arcOut;
    io.SetStamp(true, oldDate, oldTime);
    ASSERT_TRUE(reset.EndRewrite());
  }
}

}  // namespace
}  // namespace zaq
