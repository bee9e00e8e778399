/*
 * Drives the wizard that adds a channel through its real pages, with a local HTTP server giving
 * the answers, and checks the messages, the values offered and the channel that is stored. A
 * typical test sets up its answers, starts the server, opens a sheet at an address and presses
 * Next or Finish. Once the sheet is accepted, FinishAddChannel puts the channel into the tree and
 * its items into a data file. One channel with a known address is there from the start, for the
 * duplicate checks to meet.
 */
#include "ui/tools/add_channel_wizard.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <atomic>
#include <thread>

#include "model/data_file.h"
#include "tools_fixture.h"
#include "ui/tools/new_ch_page1.h"
#include "ui/tools/new_ch_page2.h"
#include "ui/tools/range_spin_box.h"

namespace lanternix::ui {
namespace {

using testing::CP;

// Title and text of a warning, joined by "|" as warnings_ holds them. The quoted name is that of
// the channel SetUp stores.
constexpr const char* kExists = "提示|此地址对应频道\"新闻\"已经存在，请重新输入！";

class AddChannelWizardTest : public testing::ToolsTest {
 protected:
  // 科技 { 新闻 } on disk, with 新闻 at http://127.0.0.1/0.xml.
  void SetUp() override {
    ToolsTest::SetUp();
    model::ChannelList list;
    tech_ = list.AddGroup(CP("科技"), false);
    AddChannel(list, "新闻", 2, 0, tech_);
    ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
    // Defaults the tests look for on the properties page: 120 minutes appears there as "2小时", and
    // 300 as the maximum number of items.
    context_.settings.TTU = 120;
    context_.settings.MaxSave = 300;
    LoadTree();
    // The tree has loaded a list of its own from disk, so the group's id is taken again from that
    // list; the earlier one came from the local list.
    tech_ = tree_->list().Children(model::kTopLevel).front();
  }

  // The selected group and the settings are read here, so a test must set them before it opens the
  // sheet. The new sheet takes the place of the one in sheet_, which is destroyed.
  CNewChSheet& OpenSheet(const std::string& address) {
    NewChannelContext context =
        NewChannelContextFor(session_.channels(), tree_->SelectedGroup(), context_.settings, fetcher_, prompts_);
    // Answers in place of the user when a page announces several feeds: it notes what was offered
    // and takes the last one.
    context.chooseFeed = [this](QWidget*, const std::vector<DiscoveredFeed>& feeds) {
      offered_ = feeds;
      return static_cast<int>(feeds.size()) - 1;
    };
    sheet_ = std::make_unique<CNewChSheet>(nullptr, std::move(context), QString::fromStdString(address));
    sheet_->show();
    return *sheet_;
  }
  // Presses Next (or Finish) and waits for the download to end.
  bool Press(bool finish = false) {
    // The spy has to exist before the button is pressed, or an early end of the download would be
    // missed.
    QSignalSpy ended(sheet_->addressPage(), &CNewChPage1::downloadEnded);
    finish ? sheet_->accept() : sheet_->next();
    // No download has begun, for example because the address was refused. False therefore means
    // either this or a failed download, and tests that care look at the status line or the
    // warnings as well.
    if (!sheet_->addressPage()->downloading()) return false;
    EXPECT_TRUE(ended.wait(10000));
    // The first argument of the signal tells whether the download succeeded; if it came more than
    // once, the last one counts.
    return !ended.isEmpty() && ended.back().front().toBool();
  }
  QString Status() const { return sheet_->addressPage()->statusLine()->text(); }
  const model::ChannelInfo& Added(model::NodeId node) { return tree_->list().Record(tree_->list().Payload(node)); }

  model::NodeId tech_{};
  std::unique_ptr<CNewChSheet> sheet_;
  std::vector<DiscoveredFeed> offered_;
};

TEST_F(AddChannelWizardTest, HappyPathStoresTheFeedUnderTheChosenGroup) {
  Serve("/feed.xml", Feed("测试频道", 3));
  server_.Start();
  // Must come before OpenSheet, which takes the selected group as the one to offer.
  tree_->SelectNode(tech_);
  CNewChSheet& sheet = OpenSheet(server_.Url("/feed.xml"));
  EXPECT_TRUE(sheet.button(QWizard::NextButton)->isEnabled());
  ASSERT_TRUE(Press());
  ASSERT_EQ(sheet.currentId(), CNewChSheet::kPropertiesPage);
  CNewChPage2& page = *sheet.propertiesPage();
  EXPECT_EQ(page.nameField()->text(), "测试频道");
  EXPECT_EQ(page.groupBox()->currentText(), "科技");
  EXPECT_EQ(page.groupBox()->itemText(0), "(根目录)");
  EXPECT_EQ(page.intervalBox()->currentText(), "2小时");
  EXPECT_EQ(page.maximumField()->value(), 300);
  page.nameField()->setText("我的频道");
  sheet.accept();
  ASSERT_EQ(sheet.result(), QDialog::Accepted);

  const model::NodeId node = FinishAddChannel(sheet, session_, lock_);
  EXPECT_EQ(tree_->list().Parent(node), tech_);
  EXPECT_EQ(tree_->treeModel().IndexOf(node).data().toString(), "我的频道(3/3)");
  EXPECT_EQ(Added(node).link, server_.Url("/feed.xml"));
  EXPECT_EQ(Added(node).TTU, 120);
  EXPECT_TRUE(tree_->isExpanded(tree_->treeModel().IndexOf(tech_)));
  EXPECT_EQ(ReadDoc(server_.Url("/feed.xml")).TotalCount(), 3);
  // The list is read back from disk to show that the new channel was saved and not just added to
  // the tree: the one from SetUp and the new one make two.
  model::ChannelList saved;
  model::LoadChannelList(saved, ConfigFile());
  EXPECT_EQ(saved.ChannelsInSubtree(model::kTopLevel).size(), 2u);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(AddChannelWizardTest, ChecksTheAddressBeforeDownloading) {
  // Both rows show that spaces around the address are ignored: three spaces count as empty, and
  // the second address is recognised as the stored one in spite of them.
  struct Case {
    const char* typed;
    const char* warning;
  } cases[] = {
      {"   ", "提示|频道地址不能为空，请重新输入！"},
      {" http://127.0.0.1/0.xml ", kExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    warnings_.clear();
    OpenSheet(c.typed);
    EXPECT_FALSE(Press());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0], QString::fromUtf8(c.warning));
    EXPECT_EQ(sheet_->currentId(), CNewChSheet::kAddressPage);
    EXPECT_TRUE(sheet_->addressPage()->progressBar()->isHidden());
  }
  // Without the prefix it is not found as a duplicate, and gets the prefix.
  OpenSheet("127.0.0.1:1/0.xml");
  // Whether this fetch succeeds does not matter, only the address the wizard made of the typed
  // text, so the result is not looked at.
  Press();
  EXPECT_EQ(sheet_->values().address, "http://127.0.0.1:1/0.xml");
}

TEST_F(AddChannelWizardTest, FailuresShowInTheStatusLineAndTheWizardStaysUsable) {
  Serve("/broken.xml", "<rss><channel>", "text/xml");
  server_.Start();
  // An address on a port other than the test server's: port 1, or port 2 should the server itself
  // have been given port 1.
  const std::string dead = "http://127.0.0.1:" + std::to_string(server_.port() == 1 ? 2 : 1) + "/feed.xml";
  // Failures at three stages: no connection, an HTTP error, and an answer that is no feed. The
  // first two share a message and differ in the reason in brackets; the third has its own.
  struct Case {
    std::string address;
    const char* status;
  } cases[] = {
      {dead, "连接失败！请查看网络连接稍后再试。(无法连接服务器)"},
      {server_.Url("/missing.xml"), "连接失败！请查看网络连接稍后再试。(HTTP 404)"},
      {server_.Url("/broken.xml"), "不是有效RSS文件格式。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    OpenSheet(c.address);
    EXPECT_FALSE(Press());
    EXPECT_EQ(Status(), QString::fromUtf8(c.status));
    // After a failure the controls must be back as they were, so that the user can correct the
    // address and try again in the same sheet.
    EXPECT_TRUE(sheet_->addressPage()->progressBar()->isHidden());
    EXPECT_TRUE(sheet_->addressPage()->addressField()->isEnabled());
    EXPECT_TRUE(sheet_->button(QWizard::NextButton)->isEnabled());
    EXPECT_TRUE(sheet_->button(QWizard::FinishButton)->isEnabled());
    EXPECT_EQ(sheet_->currentId(), CNewChSheet::kAddressPage);
  }
}

TEST_F(AddChannelWizardTest, AFeedThatIsDownCanBeAddedAnywayAndStartsEmpty) {
  server_.Start();
  const std::string missing = server_.Url("/down.xml");
  OpenSheet(missing);
  QCheckBox* anyway = sheet_->addressPage()->addAnywayBox();
  EXPECT_TRUE(anyway->isHidden());
  EXPECT_FALSE(Press(true));
  EXPECT_EQ(Status(), "连接失败！请查看网络连接稍后再试。(HTTP 404)");
  ASSERT_FALSE(anyway->isHidden());
  EXPECT_EQ(sheet_->result(), 0);  // Finish alone fetches again
  // Another address takes the offer back; a parse error never makes it.
  QTest::keyClicks(sheet_->addressPage()->addressField(), "x");
  EXPECT_TRUE(anyway->isHidden());
  // The old address alone is not relied on to bring the offer back: the fetch is repeated and
  // fails again before the box is ticked.
  sheet_->addressPage()->addressField()->setText(QString::fromStdString(missing));
  EXPECT_FALSE(Press());
  anyway->setChecked(true);
  // Next goes to the properties with the address as the name, no fetch again.
  sheet_->next();
  EXPECT_FALSE(sheet_->addressPage()->downloading());
  ASSERT_EQ(sheet_->currentId(), CNewChSheet::kPropertiesPage);
  EXPECT_EQ(sheet_->propertiesPage()->nameField()->text(), QString::fromStdString(missing));
  sheet_->accept();
  ASSERT_EQ(sheet_->result(), QDialog::Accepted);
  const model::NodeId node = FinishAddChannel(*sheet_, session_, lock_);
  const model::ChannelInfo& added = Added(node);
  EXPECT_EQ(added.link, missing);
  EXPECT_EQ(added.TTU, 120);  // updated on its schedule
  EXPECT_EQ(tree_->treeModel().IndexOf(node).data().toString(), QString::fromStdString(missing) + "(0/0)");
  EXPECT_EQ(ReadDoc(missing).TotalCount(), 0);

  // Finish on the first page adds it at once after the failure.
  const std::string second = server_.Url("/down2.xml");
  OpenSheet(second);
  EXPECT_FALSE(Press(true));
  sheet_->addressPage()->addAnywayBox()->setChecked(true);
  sheet_->accept();
  ASSERT_EQ(sheet_->result(), QDialog::Accepted);
  EXPECT_EQ(Added(FinishAddChannel(*sheet_, session_, lock_)).link, second);
}

TEST_F(AddChannelWizardTest, FinishOnTheFirstPageWaitsForTheFeedAndKeepsTheMaximum) {
  Serve("/big.xml", Feed("大频道", 800));
  server_.Start();
  // Set before OpenSheet, which passes the settings on. The wizard still parses all 800 items; the
  // limit takes effect when the channel is stored, where 300 of them are dropped.
  context_.settings.MaxSave = 500;
  OpenSheet(server_.Url("/big.xml"));
  ASSERT_TRUE(Press(true));
  ASSERT_EQ(sheet_->result(), QDialog::Accepted);
  EXPECT_EQ(sheet_->values().itemCount, 800);  // parsed with no limit
  const model::NodeId node = FinishAddChannel(*sheet_, session_, lock_);
  EXPECT_EQ(tree_->list().Parent(node), model::kTopLevel);
  EXPECT_EQ(tree_->treeModel().IndexOf(node).data().toString(), "大频道(500/500)");
  const model::RssDoc stored = ReadDoc(server_.Url("/big.xml"));
  ASSERT_EQ(stored.TotalCount(), 500);
  EXPECT_EQ(stored.items.back().title, "item 0");  // the newest kept
}

TEST_F(AddChannelWizardTest, TypedGroupNameMakesAUniqueTopLevelGroup) {
  Serve("/feed.xml", Feed("频道", 1));
  server_.Start();
  OpenSheet(server_.Url("/feed.xml"));
  ASSERT_TRUE(Press());
  QLineEdit* typed = sheet_->propertiesPage()->groupBox()->lineEdit();
  typed->selectAll();
  // The event is sent straight to the field, and its text replaces the selection made just before.
  QInputMethodEvent typing;  // as an input method types Chinese
  typing.setCommitString(QStringLiteral("科技"));
  QApplication::sendEvent(typed, &typing);
  ASSERT_EQ(typed->text(), "科技");
  sheet_->accept();
  const model::NodeId node = FinishAddChannel(*sheet_, session_, lock_);
  const model::NodeId group = tree_->list().Parent(node);
  EXPECT_EQ(tree_->list().Parent(group), model::kTopLevel);
  // SetUp's group already has this name at the top level. A typed name asks for a new group even
  // when it equals an existing one, so the new group gets a number.
  EXPECT_EQ(tree_->list().Label(group), CP("科技(1)"));
}

TEST_F(AddChannelWizardTest, BackThenNextFetchesAgainAndRangeIsChecked) {
  int requests = 0;
  server_.server().Get("/feed.xml", [&requests](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content(Feed("频道", 1), "application/rss+xml");
  });
  server_.Start();
  OpenSheet(server_.Url("/feed.xml"));
  ASSERT_TRUE(Press());
  sheet_->back();
  ASSERT_TRUE(Press());
  // One request for each Next: going back discards the first result, and the feed is fetched anew.
  EXPECT_EQ(requests, 2);
  // One above the allowed 1000. The field lets the value stand and the check comes on accept,
  // which warns and leaves the sheet open.
  sheet_->propertiesPage()->maximumField()->setValue(1001);
  sheet_->accept();
  EXPECT_TRUE(sheet_->isVisible());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "提示|默认保存条目在10-1000条之间，请您正确输入。");
}

TEST_F(AddChannelWizardTest, ClipboardAddressFillsAnEmptyField) {
  struct Case {
    const char* clip;
    const char* field;
  } cases[] = {
      {"  http://127.0.0.1/a.xml \n", "http://127.0.0.1/a.xml"},
      {"https://127.0.0.1/b.xml", "https://127.0.0.1/b.xml"},
      {"HTTP://127.0.0.1/c.xml", ""},
      {"ftp://127.0.0.1/d.xml", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    // The clipboard must be filled first, as it is looked at when the sheet opens.
    QApplication::clipboard()->setText(QString::fromUtf8(c.clip));
    OpenSheet("");
    EXPECT_EQ(sheet_->addressPage()->addressField()->text(), QString::fromUtf8(c.field));
  }
}

// Pages that announce their feeds instead of being one.
TEST_F(AddChannelWizardTest, DiscoveryFollowsOneFeedLinkLetsThePickOfTwoAndRefusesNone) {
  // The stylesheet link has to be passed over. The feed's address is relative to the page, so
  // feeds/one.xml on /site/index.html means /site/feeds/one.xml.
  const std::string one =
      R"(<html><head><link rel="stylesheet" href="/s.css"><link rel="alternate" type="application/rss+xml" )"
      R"(title="唯一" href="feeds/one.xml"></head><body></body></html>)";
  // Capital letters and single quotes in the second link show that it is found however the tag is
  // written.
  const std::string two = R"(<html><head><link rel="alternate" type="application/atom+xml" href="/a.xml">)"
                          R"(<LINK REL='alternate' TYPE='application/feed+json' HREF='/j.json'></head></html>)";
  Serve("/site/index.html", one, "text/html");
  Serve("/two.html", two, "text/html");
  Serve("/none.html", "<html><head><title>x</title></head><body>no feeds</body></html>", "text/html");
  Serve("/site/feeds/one.xml", Feed("一", 2));
  Serve("/j.json", R"({"version":"https://jsonfeed.org/version/1.1","title":"J","items":[]})", "application/feed+json");
  Serve("/a.xml", Feed("A", 1));
  server_.Start();

  OpenSheet(server_.Url("/site/index.html"));
  ASSERT_TRUE(Press());
  EXPECT_EQ(sheet_->values().address, server_.Url("/site/feeds/one.xml"));
  EXPECT_EQ(sheet_->propertiesPage()->nameField()->text(), "一");

  OpenSheet(server_.Url("/two.html"));
  Press();
  // The feeds are offered in the order of the page. The last is picked, so the sheet ends up with
  // /j.json and its title "J", although that feed has no items.
  ASSERT_EQ(offered_.size(), 2u);
  EXPECT_EQ(offered_[0].address, server_.Url("/a.xml"));
  EXPECT_EQ(offered_[1].address, server_.Url("/j.json"));
  EXPECT_EQ(sheet_->values().address, server_.Url("/j.json"));
  EXPECT_EQ(sheet_->propertiesPage()->nameField()->text(), "J");
  EXPECT_EQ(sheet_->currentId(), CNewChSheet::kPropertiesPage);

  OpenSheet(server_.Url("/none.html"));
  EXPECT_FALSE(Press());
  EXPECT_EQ(Status(), "不是有效RSS文件格式。");
}

TEST_F(AddChannelWizardTest, DiscoveredAddressIsCheckedForDuplicates) {
  // The page's own address is new and passes the first check; its link leads to the channel from
  // SetUp. The address therefore has to be checked again after discovery.
  Serve("/page.html", R"(<link rel="alternate" type="application/rss+xml" href="http://127.0.0.1/0.xml">)",
        "text/html");
  server_.Start();
  OpenSheet(server_.Url("/page.html"));
  EXPECT_FALSE(Press());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], QString::fromUtf8(kExists));
  EXPECT_EQ(sheet_->currentId(), CNewChSheet::kAddressPage);
}

TEST_F(AddChannelWizardTest, AResultArrivingAfterCancelIsDropped) {
  // Holds back the server's answer until the sheet is gone. It is atomic because the handler runs
  // on another thread.
  std::atomic<bool> release{false};
  server_.server().Get("/slow.xml", [&release](const httplib::Request&, httplib::Response& res) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    res.set_content(Feed("慢", 1), "application/rss+xml");
  });
  server_.Start();
  OpenSheet(server_.Url("/slow.xml"));
  // next() is called directly because Press would wait for the download to end, and it cannot end
  // before release is set.
  sheet_->next();
  ASSERT_TRUE(sheet_->addressPage()->downloading());
  EXPECT_FALSE(sheet_->button(QWizard::NextButton)->isEnabled());
  EXPECT_FALSE(sheet_->addressPage()->addressField()->isEnabled());
  sheet_->reject();
  // The sheet is destroyed before the answer is released, so the result is sure to come too late.
  sheet_.reset();
  release = true;
  QTest::qWait(300);  // the late result reaches nobody
  // The one record is the channel from SetUp.
  EXPECT_EQ(tree_->list().RecordCount(), 1);
}

TEST_F(AddChannelWizardTest, ASecondWizardCascades) {
  OpenSheet("");
  // Moved out so that the next OpenSheet does not destroy it: the second sheet is placed 20 pixels
  // right of and below a first one that is still open.
  auto first = std::move(sheet_);
  OpenSheet("");
  EXPECT_EQ(sheet_->pos(), first->pos() + QPoint(20, 20));
}

}  // namespace
}  // namespace lanternix::ui
