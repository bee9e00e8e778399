/*
 * Exercises the editing of a channel's properties from both ends: ApplyChannelProperties, which
 * changes the record, the open document and the files on disk, and the dialog that checks the
 * input beforehand. The fixture saves a two-channel list, loads the tree from it and opens the
 * first channel's document, so each test can compare record, document, file and tree label. The
 * dialog tests read the warnings that the prompts collect instead of facing real message boxes.
 */
#include "ui/tools/channel_props_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "model/data_file.h"
#include "model/deleted_links.h"
#include "tools_fixture.h"
#include "ui/tools/range_spin_box.h"

namespace lanternix::ui {
namespace {

using testing::CP;

class ChannelPropsTest : public testing::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    model::ChannelList list;
    AddChannel(list, "新闻", 300, 100);
    AddChannel(list, "体育", 0);
    // The maximum of 500 lies above the 300 stored items, so nothing is cut on loading and a later
    // trim comes from the test's own values.
    list.Record(0).MaxNewsNum = 500;
    ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
    LoadTree();
    // Node and link are read back after LoadTree because the tests work on the loaded list, not on
    // the local one that was saved.
    node_ = tree_->list().Children(model::kTopLevel).front();
    link_ = tree_->list().Record(0).link;
    doc_.LoadDocument(link_, 500, lock_);
  }
  QString Label() { return tree_->treeModel().IndexOf(node_).data().toString(); }

  model::NodeId node_{};
  std::string link_;
  model::RssDoc doc_;
};

TEST_F(ChannelPropsTest, ALowerMaximumTrimsTheOldestItems) {
  ASSERT_EQ(doc_.TotalCount(), 300);
  const ChannelProperties values{CP("新闻"), link_, 60, 100};
  EXPECT_TRUE(app::ApplyChannelProperties(tree_->list(), 0, values, doc_, lock_));
  EXPECT_EQ(doc_.TotalCount(), 100);
  // Items are numbered from 0 with the oldest first: of 300, the last 100 stay, which are 200 to
  // 299. The 100 read ones were among those dropped, so the label says 100 unread of 100.
  EXPECT_EQ(doc_.items.front().title, "item 200");
  EXPECT_EQ(Label(), "新闻(100/100)");
  EXPECT_EQ(tree_->list().Record(0).MaxNewsNum, 100);
  EXPECT_EQ(ReadDoc(link_).TotalCount(), 100);
}

TEST_F(ChannelPropsTest, ANewAddressMovesTheDataFileAndItsDeletedItems) {
  model::RecordDeletedLinks(link_, {"http://127.0.0.1/gone"}, lock_);
  const std::string moved = "http://127.0.0.1/moved.xml";
  const ChannelProperties values{CP("改名"), moved, 240, 100};
  EXPECT_FALSE(app::ApplyChannelProperties(tree_->list(), 0, values, doc_, lock_));
  EXPECT_FALSE(std::filesystem::exists(model::DataFilePath(link_)));
  EXPECT_EQ(ReadDoc(moved).TotalCount(), 100);  // the new maximum applies when saving
  EXPECT_EQ(model::ReadDeletedLinks(moved, lock_), std::vector<std::string>{"http://127.0.0.1/gone"});
  EXPECT_EQ(doc_.address, moved);
  const model::ChannelInfo& record = tree_->list().Record(0);
  EXPECT_EQ(record.link, moved);
  EXPECT_EQ(record.TTU, 240);
  EXPECT_EQ(Label(), "改名(200/300)");  // the old counts
}

TEST_F(ChannelPropsTest, TheAddressFieldShowsACommonFeedAddressWhole) {
  CChannelPropsDialog dialog(nullptr, tree_->list(), 0, prompts_);
  // The layout gives the field its real width when the dialog is shown; measured earlier, the
  // width would mean nothing.
  dialog.show();
  const QString address = "http://127.0.0.1:8080/news/rss/technology/latest-zh.xml";
  dialog.addressField()->setText(address);
  QLineEdit* field = dialog.addressField();
  // The text's width plus the frame's and the text margins' fits in the field.
  EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(address) + 12) << field->width();
}

TEST_F(ChannelPropsTest, DialogChecksRangeNameAndAddress) {
  struct Case {
    int maximum;
    const char* name;
    const char* address;
    const char* warning;
  } cases[] = {
      {5, "a", "b", "提示|默认保存条目在10-1000条之间，请您正确输入。"},
      {1001, "a", "b", "提示|默认保存条目在10-1000条之间，请您正确输入。"},
      {100, "", "b", "提示|请输入频道名称。"},
      {100, "a", "", "提示|请输入频道地址。"},
      {100, "a", "http://127.0.0.1/1.xml", "提示|此地址对应频道\"体育\"已经存在，请重新输入！"},
      {100, " a ", " b ", nullptr},
  };
  // Each refused row breaks one rule only, so the warning names the rule under test. The field has
  // to accept 5 and 1001 as they are: if it clamped them into 10-1000, accept() would have nothing
  // to refuse.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum);
    // The list of warnings outlives the dialog of each round; without clearing it the count of 1
    // would fail from the second row on.
    warnings_.clear();
    CChannelPropsDialog dialog(nullptr, tree_->list(), 0, prompts_);
    EXPECT_EQ(dialog.intervalBox()->currentText(), "1小时");
    dialog.show();
    dialog.maximumField()->setValue(c.maximum);
    dialog.nameField()->setText(c.name);
    dialog.addressField()->setText(c.address);
    dialog.accept();
    if (c.warning) {
      ASSERT_EQ(warnings_.size(), 1u);
      EXPECT_EQ(warnings_[0], QString::fromUtf8(c.warning));
      EXPECT_TRUE(dialog.isVisible());
    } else {
      EXPECT_TRUE(warnings_.empty());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.values().name, " a ");  // not trimmed
      EXPECT_EQ(dialog.values().link, " b ");
    }
  }
}

}  // namespace
}  // namespace lanternix::ui
