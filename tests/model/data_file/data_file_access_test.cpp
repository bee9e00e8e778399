#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <mutex>
#include <thread>

#include "../file_bytes.h"
#include "../program_folder.h"
#include "file_size_limit.h"
#include "model/data_file.h"

namespace lanternix::model {
namespace {

using testing::FileBytes;
using testing::ProgramFolderTest;
using testing::WriteBytes;

RssDoc Document(const std::string& address, int items, std::size_t descriptionSize) {
  RssDoc doc;
  doc.address = address;
  for (int i = 0; i < items; ++i) {
    RssItem item;
    item.link = address + std::to_string(i);
    item.linkHash = LinkHash(item.link);
    item.description = std::string(descriptionSize, 'd');
    doc.items.push_back(item);
  }
  return doc;
}

// Limits the size of files this process may write, as a full disk would, and
using lanternix::testing::FileSizeLimit;

class DataFileAccessTest : public ProgramFolderTest {
 protected:
  lanternix::model::DataFileLocks lock_;
};

TEST_F(DataFileAccessTest, FileIsNamedByTheKeyInTheDataFolder) {
  EXPECT_EQ(DataFilePath("http://news/feed.xml"), folder() / "Data" / "newsfeed");
  EXPECT_TRUE(DataFilePath("http://").empty());
  ASSERT_EQ(WriteDataFile(Document("http://news/feed.xml", 1, 10), lock_), "");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder() / "Data" / "newsfeed"));
  EXPECT_TRUE(DataFileExists("HTTP://NEWS/FEED.XML"));  // same key, same file
}

TEST_F(DataFileAccessTest, FailedWriteLeavesTheOldFileWholeAndReadable) {
  const RssDoc old = Document("http://news/feed.xml", 3, 100);
  ASSERT_EQ(WriteDataFile(old, lock_), "");
  const std::string oldBytes = FileBytes(DataFilePath(old.address));

  const RssDoc bigger = Document("http://news/feed.xml", 50, 4000);
  {
    FileSizeLimit limit(oldBytes.size() + 1000);  // the disk fills in the middle of the write
    EXPECT_EQ(WriteDataFile(bigger, lock_), kResultSaveFailed);
  }
  EXPECT_EQ(FileBytes(DataFilePath(old.address)), oldBytes);
  RssDoc back;
  back.address = old.address;
  EXPECT_EQ(ReadDataFile(back, lock_), "");
  EXPECT_EQ(back.items, old.items);
  // No temporary file is left behind.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(folder() / "Data"), std::filesystem::directory_iterator()), 1);
}

TEST_F(DataFileAccessTest, MissingDataFolderGivesSaveFailure) {
  std::filesystem::remove_all(folder() / "Data");
  EXPECT_EQ(WriteDataFile(Document("http://a/", 1, 1), lock_), kResultSaveFailed);
  ASSERT_TRUE(EnsureDataDirectory());
  EXPECT_EQ(WriteDataFile(Document("http://a/", 1, 1), lock_), "");
}

TEST_F(DataFileAccessTest, UnopenableFileReadsAsSuccessWithNothingRead) {
  RssDoc doc;
  doc.address = "http://x/";
  doc.channel[kChannelTitle] = "kept";
  EXPECT_EQ(ReadDataFile(doc, folder() / "Data" / "absent", lock_), "");
  std::filesystem::create_directory(folder() / "Data" / "x");  // a folder where the file should be
  EXPECT_EQ(ReadDataFile(doc, lock_), "");
  EXPECT_EQ(doc.channel[kChannelTitle], "kept");
  EXPECT_TRUE(doc.version.empty());
}

TEST_F(DataFileAccessTest, DamagedFileReadsAsFailure) {
  WriteBytes(folder() / "Data" / "x", "\x1DTolu Lanternix RssDoc Ver:1.1\x01");
  RssDoc doc;
  EXPECT_EQ(doc.LoadDocument("http://x/", 100, lock_), kResultReadFailed);
}

// A 300-character address gives a key of the longest file name; its file is
// saved (through a temporary file of a short name of its own) and read back.
TEST_F(DataFileAccessTest, AnAddressOfThreeHundredCharactersIsSavedAndReadBack) {
  const std::string address = "http://news.example.cn/" + std::string(277, 'a');
  ASSERT_EQ(DataFilePath(address).filename().string().size(), 255u);
  const RssDoc doc = Document(address, 3, 100);
  ASSERT_EQ(WriteDataFile(doc, lock_), "");
  RssDoc back;
  ASSERT_EQ(back.LoadDocument(address, 100, lock_), "");
  EXPECT_EQ(back.items, doc.items);
}

// The lock is per file: holding one file's lock holds back that file's writer,
// while another channel's save and the existence check go ahead.
TEST_F(DataFileAccessTest, AFileLockHoldsBackThatFileOnly) {
  const RssDoc locked = Document("http://locked/", 2, 10);
  const RssDoc other = Document("http://other/", 2, 10);
  DataFileLocks::Guard held = lock_.Lock("locked");
  std::thread writer([&] { WriteDataFile(locked, lock_); });
  EXPECT_EQ(WriteDataFile(other, lock_), "");
  EXPECT_TRUE(DataFileExists(other.address));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(DataFileExists(locked.address));
  held.unlock();
  writer.join();
  EXPECT_TRUE(DataFileExists(locked.address));
}

// A save whose flush runs in the background marks its file: until the file
// is in place, that file's readers wait while other files' go ahead, and each
// mark is waited for; the save gives the stamp of the file it put in place.
TEST_F(DataFileAccessTest, ABackgroundSaveHoldsBackItsFileUntilItIsInPlace) {
  const RssDoc saved = Document("http://saved/", 3, 10);
  ASSERT_EQ(WriteDataFile(Document("http://saved/", 1, 10), lock_), "");
  ASSERT_EQ(WriteDataFile(Document("http://other/", 2, 10), lock_), "");
  const std::string name = DataFilePath(saved.address).filename().string();
  lock_.MarkSavePending(name);  // as another save in flight does
  std::atomic<int> loaded{-1};
  std::thread reader([&] {
    RssDoc doc;
    doc.LoadDocument(saved.address, 100, lock_);
    loaded = doc.TotalCount();
  });
  RssDoc other;
  EXPECT_EQ(other.LoadDocument("http://other/", 100, lock_), "");
  EXPECT_EQ(other.TotalCount(), 2);

  std::string failure;
  std::future<PlacedSave> placed = SaveDataFileInBackground(saved, lock_, failure);
  ASSERT_TRUE(placed.valid()) << failure;
  const PlacedSave result = placed.get();
  EXPECT_TRUE(result.placed);
  EXPECT_EQ(result.stamp, StampOfDataFile(DataFilePath(saved.address)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(loaded, -1) << "the reader still waits for the other save";
  lock_.EndPendingSave(name);
  reader.join();
  EXPECT_EQ(loaded, 3);

  RssDoc nameless;
  EXPECT_FALSE(SaveDataFileInBackground(nameless, lock_, failure).valid());
  EXPECT_EQ(failure, kResultNoFileName);
}

TEST_F(DataFileAccessTest, DeleteAndRenameFollowTheKey) {
  ASSERT_EQ(WriteDataFile(Document("http://old/", 1, 1), lock_), "");
  EXPECT_TRUE(RenameDataFile("http://old/", "http://new/", lock_));
  EXPECT_FALSE(DataFileExists("http://old/"));
  EXPECT_TRUE(DataFileExists("http://new/"));
  EXPECT_TRUE(DeleteDataFile("http://new/", lock_));
  EXPECT_FALSE(DataFileExists("http://new/"));
  EXPECT_TRUE(DeleteDataFile("http://never/", lock_));
  // An address whose key is empty names no file: the data folder itself stays.
  EXPECT_TRUE(DeleteDataFile("http://", lock_));
  EXPECT_TRUE(std::filesystem::is_directory(folder() / "Data"));
}

}  // namespace
}  // namespace lanternix::model
