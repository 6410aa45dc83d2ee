/*
 * Checks what a run leaves behind when it ends normally or is aborted. Work files are made through
 * their records and left open, then the end is called; the fixture turns the exit into an
 * exception, so a test can read the status and look at the directory afterwards. The last tests
 * cover output to devices and the date stamp given on closing.
 */
#include <filesystem>
#include <string>

#include "tests/runtime/FileIoFixture.h"

namespace zaq::test {
namespace {

namespace fs = std::filesystem;

class FileIoEndTest : public FileIoTest {
 protected:
  // Marking comes first because it fills in the name under which the file is created. The file
  // stays open, so the end of the run has to deal with an open record.
  void Create(FileDesc& f) {
    FileIo::MarkInUse(f);
    ASSERT_TRUE(io.CreateDest(f));
    io.WriteBlock(reinterpret_cast<const uint8_t*>("t"), 1);
  }
};

TEST_F(FileIoEndTest, TemporaryNamesAreBlankUntilUsed) {
  for (FileDesc* f : {&io.tempTokens, &io.tempPackA, &io.tempPackB, &io.listOut}) {
    EXPECT_FALSE(f->InUse()) << f->role;
  }
  FileIo::MarkInUse(io.tempTokens);
  EXPECT_EQ(io.tempTokens.name, ShortName::FromRaw("ZAQSTMP2TMP"));
  // Deleting a record never used does nothing and says nothing.
  EXPECT_TRUE(io.DeleteFile(io.tempPackA));
  EXPECT_EQ(Output(), "");
}

TEST_F(FileIoEndTest, NormalEndDeletesTemporariesAndReturnsHome) {
  Create(io.tempTokens);
  Create(io.tempPackA);
  io.tempPackA.name.c[7] = '0';  // the trial digit is set again before deleting
  Create(io.listOut);
  // A file that only looks like a temporary of a record not in use stays.
  WriteHostFile(dir / "ZAQSTMP0.TMP", "foreign");
  // This record was never marked in use, so a digit alone must not make the end delete
  // ZAQSTMP0.TMP.
  io.tempPackB.name.c[7] = '0';
  fs::create_directory(dir / "away");
  // The temporaries are no longer in the current directory, so the end has to go back to the start
  // to delete them.
  ASSERT_TRUE(host.ChangeDir("AWAY"));

  EXPECT_EQ(EndStatus([&] { io.FinishRun("\r\nDone"); }), kExitOk);
  EXPECT_EQ(Output(), "\r\nDone\r\n");
  EXPECT_EQ(fs::current_path(), dir.path());
  EXPECT_FALSE(fs::exists(dir / "ZAQSTMP2.TMP"));
  EXPECT_FALSE(fs::exists(dir / "ZAQSTMP1.TMP"));
  EXPECT_FALSE(fs::exists(dir / "ZAQNAMES.LST"));
  EXPECT_TRUE(fs::exists(dir / "ZAQSTMP0.TMP"));
}

TEST_F(FileIoEndTest, WorkFilesNeverTouchTheOperatorsFiles) {
  // The operator's files of the work files' names, here and in AWAY.
  WriteHostFile(dir / "ZAQNAMES.LST", "mine");
  WriteHostFile(dir / "zaqstmp2.tmp", "mine too");
  fs::create_directory(dir / "away");
  WriteHostFile(dir / "away/ZAQNAMES.LST", "theirs");
  Create(io.tempTokens);
  // The lower-case zaqstmp2.tmp counts as the same name, so the extension changes from TMP to T01.
  EXPECT_EQ(io.tempTokens.name, ShortName::FromRaw("ZAQSTMP2T01"));
  // Made a second time in one place, a work file is the run's own again.
  Create(io.tempTokens);
  EXPECT_EQ(io.tempTokens.name, ShortName::FromRaw("ZAQSTMP2T01"));
  // Deleting a work file the run did not make leaves the file alone.
  FileIo::MarkInUse(io.listOut);
  EXPECT_TRUE(io.DeleteFile(io.listOut));
  // The list is made where the run stands (-ha moved it), beside the file
  // of its name, and deleted there.
  ASSERT_TRUE(host.ChangeDir("AWAY"));
  io.listOut.name.c[0] = ' ';
  Create(io.listOut);
  EXPECT_EQ(io.listOut.name, ShortName::FromRaw("ZAQNAMESL01"));
  // The two work files lie in different directories, T01 at the start and L01 in AWAY, and each
  // has to be deleted where it was made.
  EXPECT_EQ(EndStatus([&] { io.AbortRun(""); }), kExitAborted);
  EXPECT_EQ(Output(), "\r\n");
  EXPECT_EQ(ReadHostFile(dir / "ZAQNAMES.LST"), "mine");
  EXPECT_EQ(ReadHostFile(dir / "zaqstmp2.tmp"), "mine too");
  EXPECT_EQ(ReadHostFile(dir / "away/ZAQNAMES.LST"), "theirs");
  EXPECT_FALSE(fs::exists(dir / "ZAQSTMP2.T01"));
  EXPECT_FALSE(fs::exists(dir / "away/ZAQNAMES.L01"));
}

TEST_F(FileIoEndTest, ListFilesOfTheOperatorStay) {
  settings.listOutName.given = true;
  settings.listOutName.name = ShortName::FromRaw("MYLIST  LST");
  // In solid mode the input list record can also hold a dictionary that the end deletes; a list
  // named by the operator must not share that fate.
  settings.solid = true;
  io.ApplyPlaces();
  EXPECT_FALSE(io.listOut.InUse());
  Create(io.listOut);
  WriteHostFile(dir / "NAMES.LST", "A.TXT\r\n");
  NamedFile u;
  u.given = true;
  u.name = ShortName::FromRaw("NAMES   LST");
  io.UseListIn(u);
  ASSERT_TRUE(io.OpenSource(io.listIn));
  EXPECT_EQ(EndStatus([&] { io.FinishRun(""); }), kExitOk);
  EXPECT_TRUE(fs::exists(dir / "MYLIST.LST"));
  EXPECT_TRUE(fs::exists(dir / "NAMES.LST"));
}

TEST_F(FileIoEndTest, SolidDictionaryGoes) {
  settings.solid = true;
  io.UseSolidDictionaryName();
  Create(io.listIn);
  EXPECT_TRUE(fs::exists(dir / "ZAQSTMP3.TMP"));
  EXPECT_EQ(EndStatus([&] { io.AbortRun(""); }), kExitAborted);
  EXPECT_FALSE(fs::exists(dir / "ZAQSTMP3.TMP"));
}

TEST_F(FileIoEndTest, ExitStatusTellsFailuresAndAborts) {
  io.NoteFailure();
  EXPECT_EQ(EndStatus([&] { io.FinishRun("\r\n1 file(s)"); }), kExitFailed);
}

TEST_F(FileIoEndTest, AbortDeletesTemporariesButKeepsTheBackup) {
  settings.backup = BackupMode::KeepUntilNormalEnd;
  WriteHostFile(dir / "ARCH.ZAQ", "archive");
  SetName(io.arcIn, "ARCH    ZAQ");
  ASSERT_TRUE(io.MakeBackup());
  Create(io.tempTokens);
  // An abort can come before the new archive is complete, as here where nothing has been written
  // to it, so the backup has to outlive the run.
  EXPECT_EQ(EndStatus([&] { io.AbortRun(""); }), kExitAborted);
  EXPECT_EQ(Output(), "\r\n");
  EXPECT_FALSE(fs::exists(dir / "ZAQSTMP2.TMP"));
  EXPECT_EQ(ReadHostFile(dir / "ARCH.BAK"), "archive");
  EXPECT_TRUE(fs::exists(dir / "ARCH.ZAQ"));
}

TEST_F(FileIoEndTest, BackupNamesAndNormalEndWithKeepDeletesIt) {
  settings.backup = BackupMode::KeepUntilNormalEnd;
  WriteHostFile(dir / "ARCH.ZAQ", "archive");
  WriteHostFile(dir / "ARCH.BAK", "older backup");
  SetName(io.arcIn, "ARCH    ZAQ");
  // ARCH.BAK is taken, so the backup becomes ARCH.BK1. Reading now takes from the backup and
  // writing goes to ARCH.ZAQ.
  ASSERT_TRUE(io.MakeBackup());
  EXPECT_EQ(io.arcIn.name, ShortName::FromRaw("ARCH    BK1"));
  EXPECT_EQ(io.input, &io.arcIn);
  EXPECT_EQ(io.output, &io.arcOut);
  uint8_t buf[16];
  EXPECT_EQ(io.ReadBlock(buf, 16), 7u);
  io.WriteBlock(buf, 7);
  EXPECT_EQ(EndStatus([&] { io.FinishRun(""); }), kExitOk);
  EXPECT_FALSE(fs::exists(dir / "ARCH.BK1"));
  EXPECT_EQ(ReadHostFile(dir / "ARCH.BAK"), "older backup");
  EXPECT_EQ(ReadHostFile(dir / "ARCH.ZAQ"), "archive");
}

TEST_F(FileIoEndTest, DevicesStandInForTheDiskFile) {
  io.deviceSubstitution = Device::Nul;
  SetName(io.diskFile, "REAL    TXT");
  ASSERT_TRUE(io.CreateDest(io.diskFile));
  EXPECT_EQ(io.WriteBlock(reinterpret_cast<const uint8_t*>("gone"), 4), 4u);
  io.CloseOutput();
  EXPECT_TRUE(fs::is_empty(dir.path()));

  io.deviceSubstitution = Device::Con;
  settings.pageSize = 2;
  console.ResetPage();
  Answers("y\n");
  ASSERT_TRUE(io.CreateDest(io.diskFile));
  // The second line fills the page; the answer ends this file's output.
  const std::string text = "one\ntwo\nthree\n";
  // The text has 14 bytes and the question comes after the first 8; the short count reports the
  // early stop, and "three" is not printed.
  EXPECT_LT(io.WriteBlock(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())),
            text.size());
  EXPECT_EQ(Output(), "\r\none\ntwo\n Enough text printed (yes) ?y\r\r\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(FileIoEndTest, StampAndCutOnClose) {
  SetName(io.diskFile, "OUT     TXT");
  ASSERT_TRUE(io.CreateDest(io.diskFile));
  io.WriteBlock(reinterpret_cast<const uint8_t*>("0123456789"), 10);
  io.diskFile.position = 4;
  // With the position moved back to 4, closing drops the last six of the ten bytes. The seconds
  // are even because a DOS time stores them in steps of two.
  io.SetStamp(true, PackDate(1995, 6, 15), PackTime(12, 30, 44));
  EXPECT_FALSE(io.diskFile.IsOpen());
  EXPECT_EQ(ReadHostFile(dir / "OUT.TXT"), "0123");
  FoundFile found;
  SetName(io.diskFile, "OUT     TXT");
  ASSERT_TRUE(io.FindFile(io.diskFile, found));
  EXPECT_EQ(found.date, PackDate(1995, 6, 15));
  EXPECT_EQ(found.time, PackTime(12, 30, 44));
  EXPECT_EQ(found.size, 4u);
}

}  // namespace
}  // namespace zaq::test
