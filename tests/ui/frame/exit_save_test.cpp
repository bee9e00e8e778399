// The list files at exit on a full disk: the failure is told, a retry once
// there is room writes what was made just before, and quitting keeps the old
// files whole.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "../reading_files.h"
#include "app/app_context.h"
#include "file_size_limit.h"
#include "frame_panes.h"
#include "model/channel_list_file.h"
#include "model/favorites_file.h"
#include "no_tray.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/tools/channel_tree.h"

namespace lanternix::ui {
namespace {

class ExitSaveTest : public testing::ReadingFilesTest {
 protected:
  void SetUp() override {
    ReadingFilesTest::SetUp();
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
    registry_->WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, "UpdateAll", 0);
    model::ChannelList list;
    AddChannel(list, "c0", 2);
    ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
  }

  // Opens the window, makes a group and a favorites folder, fills the disk
  // and closes the window; `answer` replies to each question.
  void CloseOnAFullDisk(std::function<bool()> answer) {
    FrameOptions options;
    options.registry = registry_.get();
    options.withBrowser = false;
    options.prompts.ask = [this, answer](QWidget*, const QString& title, const QString& text) {
      questions_ << title + "|" + text;
      return answer();
    };
    CMainFrame frame(context_, tray_, options);
    frame.show();
    PaneOf<CChannelTree>(frame)->list().AddGroup(testing::CP("新组"), true);
    PaneOf<CFavTree>(frame)->list().AddFolder(testing::CP("新夹"), true);
    full_ = std::make_unique<lanternix::testing::FileSizeLimit>(16);
    frame.close();
    full_.reset();
  }

  std::string SavedLabels() {
    model::ChannelList list;
    model::LoadChannelList(list, ConfigFile());
    std::string labels;
    for (model::NodeId node : list.Children(model::kTopLevel))
      labels += platform::CodePageToUtf8(list.Label(node)) + ";";
    return labels;
  }
  bool FavoritesHoldNewFolder() {
    model::FavoriteList list;
    model::LoadFavorites(list, folder_ / "favorite.xml");
    for (model::NodeId node : list.Children(model::kTopLevel))
      if (list.Label(node) == testing::CP("新夹")) return true;
    return false;
  }

  app::AppContext context_;
  NoTray tray_;
  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<lanternix::testing::FileSizeLimit> full_;
  QStringList questions_;
};

TEST_F(ExitSaveTest, AFailedSaveIsToldAndARetryWithRoomWritesTheNewGroup) {
  CloseOnAFullDisk([this] {
    full_.reset();  // the user made room
    return true;
  });
  ASSERT_EQ(questions_.size(), 1);
  const QString config = QString::fromStdString((folder_ / "config.xml").string());
  const QString favorites = QString::fromStdString((folder_ / "favorite.xml").string());
  EXPECT_TRUE(questions_[0].startsWith("保存失败|无法保存" + config + "、" + favorites)) << questions_[0].toStdString();
  EXPECT_TRUE(questions_[0].contains("是否重试")) << questions_[0].toStdString();
  EXPECT_EQ(SavedLabels(), "c0(2/2);新组;");
  EXPECT_TRUE(FavoritesHoldNewFolder());
}

TEST_F(ExitSaveTest, RetriesWhileTheDiskStaysFullAndQuittingKeepsTheOldFiles) {
  int asked = 0;
  CloseOnAFullDisk([&asked] { return ++asked < 3; });  // two retries, then quit
  EXPECT_EQ(questions_.size(), 3);
  EXPECT_EQ(SavedLabels(), "c0(2/2);");  // the old list, whole
}

}  // namespace
}  // namespace lanternix::ui
