// The main window's start over a damaged config.xml or favorite.xml: one "提示"
// box names the kept files (and asks about the backup when there is one), and
// no run loses the damaged bytes or the backup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/app_context.h"
#include "model/channel_list_file.h"
#include "model/favorites_file.h"
#include "no_tray.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/fav_tree.h"
#include "whole_files.h"

namespace lanternix::ui {
namespace {

namespace fs = std::filesystem;
using lanternix::testing::FileBytes;
using lanternix::testing::WriteBytes;

// Runs the main window in a private folder whose list files are cut short, and checks what the
// user is told, what the panes show and what lies on disk afterwards. Start wires both prompts to
// append a Box, so boxes_ tells how often the user was addressed and whether it was a question.
// The table test takes each case through closing and destroying the window, because the exit save
// is the moment at which kept bytes or a backup could be lost.
struct Box {
  QString title;
  QString text;
  bool question = false;
};

// Builds the list in memory only. The index goes into both name and link, so no two channels are
// alike.
model::ChannelList Channels(int count) {
  model::ChannelList list;
  for (int i = 0; i < count; ++i) {
    model::ChannelInfo record;
    record.name = "channel" + std::to_string(i);
    record.link = "http://127.0.0.1:9/feed/" + std::to_string(i);
    list.AppendChannel(record);
  }
  return list;
}

// The part after the prefix is not fixed, so copies are found by how their names begin. For
// "config.xml" this passes over config.xml itself and config.xml.bak.
std::vector<fs::path> KeptCopies(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(name + ".damaged-")) kept.push_back(entry.path());
  return kept;
}

// A window from Start holds callbacks into this object and a pointer to its registry, so a test
// must let go of the window before the fixture ends.
class DamagedListsAtStart : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Kept copies left by an earlier run would spoil the counts of exactly one, so the folder
    // starts empty.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Comes before any window or any load and save without a path, since those then work in
    // folder_.
    platform::OverrideProgramDirectoryForTesting(folder_.string() + "/");
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
    registry_->WriteNumber(platform::Hive::CurrentUser, "Software\\Tolu\\Lanternix\\Config", "UpdateAll", 0);
  }
  // The override lives outside the fixture and would otherwise still name this folder when the
  // next test begins.
  void TearDown() override { platform::OverrideProgramDirectoryForTesting(""); }

  // Starts the window, answering a question with `answer`, and returns it.
  std::unique_ptr<CMainFrame> Start(bool answer) {
    FrameOptions options;
    options.registry = registry_.get();
    options.withBrowser = false;
    options.prompts.tell = [this](QWidget*, const QString& title, const QString& text) {
      boxes_.push_back({title, text, false});
    };
    // `answer` is captured by value because the window can still ask after Start has returned, for
    // instance while closing.
    options.prompts.ask = [this, answer](QWidget*, const QString& title, const QString& text) {
      boxes_.push_back({title, text, true});
      return answer;
    };
    auto frame = std::make_unique<CMainFrame>(context_, tray_, options);
    frame->show();
    // Lets work queued during the start run, so that the caller finds the boxes and lists settled.
    QApplication::processEvents();
    return frame;
  }
  // The reference points into the tree, which the window owns, so it is good only while the window
  // lives.
  model::ChannelList& ChannelsOf(CMainFrame& frame) { return frame.findChild<CChannelTree*>()->list(); }
  model::FavoriteList& FavoritesOf(CMainFrame& frame) { return frame.findChild<CFavTree*>()->list(); }

  fs::path File(const char* name) const { return folder_ / name; }

  fs::path folder_;
  std::unique_ptr<platform::Registry> registry_;
  app::AppContext context_;
  NoTray tray_;
  std::vector<Box> boxes_;
};

// The first 120 bytes of a real three-channel list: the beginning is genuine and the end is gone.
const std::string kCutList = model::PrintChannelList(Channels(3)).substr(0, 120);
// Breaks off inside the closing tag of name, with favorite, folder and tree still open.
const std::string kCutFavorites = "<?xml version=\"1.0\"?><tree><folder name=\"a\"><favorite><name>x</na";

TEST_F(DamagedListsAtStart, OneBoxNamesTheKeptFilesAndTheDamagedBytesSurviveTheRun) {
  // channelBackup also decides whether the box is a question or a plain message. An answer can
  // restore something only where a backup was written.
  const struct {
    const char* name;
    bool channelBackup;
    bool favoritesBackup;
    bool answer;
    bool restored;
  } cases[] = {
      {"no backup: told, lists start empty", false, false, false, false},
      {"backup offered and declined", true, false, false, false},
      {"backups offered and restored", true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The registry file stays because registry_ still works on it. Everything else goes, or the
    // kept copies of the last case would be counted again.
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().filename() != "registry.sqlite") fs::remove_all(entry.path());
    boxes_.clear();
    WriteBytes(File("config.xml"), kCutList);
    WriteBytes(File("favorite.xml"), kCutFavorites);
    // Two channels here against three in the damaged list, so a count of 2 shows that the backup
    // was read and not a part of the damaged file.
    const std::string backup = model::PrintChannelList(Channels(2));
    if (c.channelBackup) WriteBytes(File("config.xml.bak"), backup);
    model::FavoriteList goodFavorites;
    goodFavorites.AppendFavorite("f", "http://127.0.0.1/f");
    if (c.favoritesBackup) WriteBytes(File("favorite.xml.bak"), model::PrintFavorites(goodFavorites));

    auto frame = Start(c.answer);
    ASSERT_EQ(boxes_.size(), 1u);  // once, for both files
    EXPECT_EQ(boxes_[0].title, QStringLiteral("提示"));
    EXPECT_EQ(boxes_[0].question, c.channelBackup);
    const auto keptList = KeptCopies(folder_, "config.xml");
    const auto keptFavorites = KeptCopies(folder_, "favorite.xml");
    // The [0] below needs an entry, and a second copy would mean that one start set the same file
    // aside twice.
    ASSERT_EQ(keptList.size(), 1u);
    ASSERT_EQ(keptFavorites.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.contains(QString::fromStdString(keptList[0].string())));
    EXPECT_TRUE(boxes_[0].text.contains(QString::fromStdString(keptFavorites[0].string())));
    EXPECT_EQ(boxes_[0].text.contains(QStringLiteral("config.xml.bak")), c.channelBackup);
    EXPECT_EQ(boxes_[0].text.contains(QStringLiteral("是否恢复上次的备份？")), c.channelBackup);
    EXPECT_EQ(ChannelsOf(*frame).RecordCount(), c.restored ? 2 : 0);
    EXPECT_EQ(FavoritesOf(*frame).links().size(), c.restored ? 1u : 0u);

    // Closing saves the lists and destroying ends the window, so the byte checks below cover the
    // whole run and not just the start.
    frame->close();
    frame.reset();
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(FileBytes(keptList[0]), kCutList);
    EXPECT_EQ(FileBytes(keptFavorites[0]), kCutFavorites);
    // Holds after a refusal too: the exit save of the empty list must not replace the backup.
    if (c.channelBackup) {
      EXPECT_EQ(FileBytes(File("config.xml.bak")), backup);
    }
    model::ChannelList saved;
    // kRead is what tells a valid list with no channels from a file that could not be read; a
    // count of 0 alone would fit both.
    EXPECT_EQ(model::LoadChannelList(saved), model::ListFileState::kRead);
    EXPECT_EQ(saved.RecordCount(), c.restored ? 2 : 0);
    model::FavoriteList favorites;
    EXPECT_EQ(model::LoadFavorites(favorites), model::ListFileState::kRead);
    EXPECT_EQ(favorites.links().size(), c.restored ? 1u : 0u);
  }
}

TEST_F(DamagedListsAtStart, GoodOrAbsentFilesShowNothing) {
  // Only the channel list is written, so favorite.xml stands for the absent file in the same
  // start.
  ASSERT_TRUE(model::SaveChannelList(Channels(2)));
  auto frame = Start(true);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ChannelsOf(*frame).RecordCount(), 2);
  EXPECT_EQ(FavoritesOf(*frame).Children(model::kTopLevel).size(), 1u);  // the default folder
  EXPECT_TRUE(KeptCopies(folder_, "config.xml").empty());
}

}  // namespace
}  // namespace lanternix::ui
