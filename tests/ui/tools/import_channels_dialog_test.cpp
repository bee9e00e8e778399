/*
 * Covers moving channel lists in and out as OPML: the import dialog, its address dialog and the
 * export. The import dialog has a source tree, filled from a file or a local HTTP server, and a
 * working copy of the session's channels. Import commands and drags change only the working copy;
 * accept() hands it to the session and saves it, reject() drops it. Tests therefore compare three
 * states: Working(), the main tree's list and Saved().
 */
#include "ui/tools/import_channels_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <atomic>
#include <fstream>

#include "model/opml.h"
#include "tools_fixture.h"
#include "ui/tools/browse_dialog.h"
#include "ui/tools/export_channels_dialog.h"

namespace lanternix::ui {
namespace {

using testing::CP;

// Only 足球 carries an interval of its own, 720, which a test later finds in the imported record.
constexpr const char* kSourceOpml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><opml version=\"1.1\"><head/><body>"
    "<outline title=\"体育\"><outline title=\"足球\" xmlUrl=\"http://127.0.0.1/f.xml\" "
    "lanternix:ttu=\"720\"/></outline>"
    "<outline title=\"天气\" xmlUrl=\"http://127.0.0.1/w.xml\"/></body></opml>";

// Describes a list as [group:children] and {channel}, names in UTF-8.
std::string Describe(const model::ChannelList& list, model::NodeId parent = model::kTopLevel) {
  // A group's name is its label in the tree, while a channel's name sits in the record that its
  // payload points to.
  std::string out;
  for (model::NodeId node : list.Children(parent)) {
    if (list.IsGroup(node)) {
      out += "[" + platform::CodePageToUtf8(list.Label(node)) + ":" + Describe(list, node) + "]";
    } else {
      out += "{" + platform::CodePageToUtf8(list.Record(list.Payload(node)).name) + "}";
    }
  }
  return out;
}

class ImportChannelsTest : public testing::ToolsTest {
 protected:
  // 科技 { 新闻 } in config.xml; the source OPML served and on disk.
  void SetUp() override {
    ToolsTest::SetUp();
    model::ChannelList list;
    AddChannel(list, "新闻", 1, 0, list.AddGroup(CP("科技"), false));
    ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
    LoadTree();
    std::ofstream(folder_ / "list.opml") << kSourceOpml;
    // Counts the requests, so that a test can show that an address never went to the network.
    server_.server().Get("/list.opml", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.set_content(kSourceOpml, "text/xml");
    });
    // Well-formed XML that is not OPML, for the failure after a successful download.
    server_.server().Get("/feed.xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<rss><channel><title>x</title></channel></rss>", "text/xml");
    });
    server_.Start();
  }

  CImportChannelsDialog& Open(const std::string& recommendHost = {}) {
    ImportChannelsContext context;
    context.fetcher = &fetcher_;
    context.directoryAddress = ChannelDirectoryAddress(recommendHost);
    context.defaults = {30, 200};
    context.prompts = prompts_;
    // The testers watch models owned by the dialog, so they are released before a second Open()
    // replaces it.
    sourceTester_.reset();
    workingTester_.reset();
    dialog_ = std::make_unique<CImportChannelsDialog>(nullptr, session_, context);
    sourceTester_ = std::make_unique<QAbstractItemModelTester>(&dialog_->sourceTree()->treeModel(),
                                                               QAbstractItemModelTester::FailureReportingMode::Fatal);
    workingTester_ = std::make_unique<QAbstractItemModelTester>(&dialog_->workingTree()->treeModel(),
                                                                QAbstractItemModelTester::FailureReportingMode::Fatal);
    dialog_->show();
    return *dialog_;
  }
  // Loads the source and waits for a download when there is one.
  bool Load(const QString& address) {
    // The spy is in place before the load starts, since sourceRead may be emitted before
    // LoadSource() returns. Waiting after that would only run into the timeout, hence the check
    // for an empty spy.
    QSignalSpy read(dialog_.get(), &CImportChannelsDialog::sourceRead);
    dialog_->LoadSource(address);
    if (read.isEmpty()) {
      EXPECT_TRUE(read.wait(10000));
    }
    // The signal's argument says whether the read succeeded, so a failed read also ends the wait.
    return !read.isEmpty() && read.back().front().toBool();
  }
  std::string Working() { return Describe(dialog_->workingTree()->list()); }
  std::string Saved() {
    model::ChannelList saved;
    model::LoadChannelList(saved, ConfigFile());
    return Describe(saved);
  }

  std::unique_ptr<CImportChannelsDialog> dialog_;
  std::unique_ptr<QAbstractItemModelTester> sourceTester_, workingTester_;
  // Atomic because the server runs its handlers on its own threads while the test reads the count.
  std::atomic<int> requests_{0};
};

TEST_F(ImportChannelsTest, ImportAllTwiceMakesTwoUniqueGroupsAndConfirmingSavesThem) {
  Open();
  EXPECT_EQ(Working(), "[科技:{新闻}]");
  ASSERT_TRUE(Load(QString::fromStdString((folder_ / "list.opml").string())));
  CChannelTree& source = *dialog_->sourceTree();
  EXPECT_EQ(Describe(source.list()), "[体育:{足球}]{天气}");
  EXPECT_TRUE(source.isExpanded(source.treeModel().IndexOf(source.list().Children(model::kTopLevel)[0])));
  EXPECT_EQ(source.treeModel().IndexOf(source.list().Children(source.list().Children(0)[0])[0]).data().toString(),
            "足球");  // bare names in the source
  // Each call wraps the whole source in a new group. The second finds 导入频道 taken and makes
  // 导入频道(1), so importing twice merges nothing.
  dialog_->ImportAll();
  dialog_->ImportAll();
  const std::string expected = "[科技:{新闻}][导入频道:[体育:{足球}]{天气}][导入频道(1):[体育:{足球}]{天气}]";
  EXPECT_EQ(Working(), expected);
  EXPECT_EQ(Saved(), "[科技:{新闻}]");  // nothing changes before confirming
  dialog_->accept();
  EXPECT_EQ(Describe(tree_->list()), expected);
  EXPECT_EQ(Saved(), expected);
  // The interval came from the document, the maximum from the settings.
  const model::ChannelList& list = tree_->list();
  // Follows 导入频道, then 体育, then 足球 by position. The payload of that node is the key to its record.
  const int football = list.Payload(list.Children(list.Children(list.Children(model::kTopLevel)[1])[0])[0]);
  EXPECT_EQ(list.Record(football).TTU, 720);
  EXPECT_EQ(list.Record(football).MaxNewsNum, 200);
}

TEST_F(ImportChannelsTest, DraggingFromTheSourceCopiesIntoTheWorkingCopy) {
  Open();
  ASSERT_TRUE(Load(QString::fromStdString((folder_ / "list.opml").string())));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  CChannelTree& source = *dialog_->sourceTree();
  CChannelTree& working = *dialog_->workingTree();
  const model::NodeId weather = source.list().Children(model::kTopLevel)[1];
  // The point is in the coordinates of the source's viewport, like the mouse events below.
  const QPoint from = source.visualRect(source.treeModel().IndexOf(weather)).center();
  QWidget* viewport = source.viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, from);
  // Moves 12 pixels first, beyond Qt's usual start distance of 10, so that the press becomes a
  // drag.
  QTest::mouseMove(viewport, from + QPoint(0, 12));
  // The target is the empty area under the rows of the other tree. It is mapped back to the
  // source's viewport because that widget got the press and so receives the rest of the drag.
  const QPoint below =
      viewport->mapFromGlobal(working.viewport()->mapToGlobal(QPoint(20, working.viewport()->height() - 10)));
  QTest::mouseMove(viewport, below);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
  EXPECT_EQ(Working(), "[科技:{新闻}]{天气}");
  // The drag copies: 天气 is still in the source.
  EXPECT_EQ(Describe(source.list()), "[体育:{足球}]{天气}");
  EXPECT_EQ(Saved(), "[科技:{新闻}]");  // still only on confirming
}

TEST_F(ImportChannelsTest, OverwriteAllAsksFirst) {
  Open();
  // Without a source there is nothing to confirm, so a warning comes instead of the question. That
  // is why only two questions are counted after three calls.
  dialog_->OverwriteAll();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "提示|请您选择一个导入文件。");
  ASSERT_TRUE(Load(QString::fromStdString(server_.Url("/list.opml"))));
  answer_ = false;
  dialog_->OverwriteAll();
  EXPECT_EQ(Working(), "[科技:{新闻}]");
  answer_ = true;
  dialog_->OverwriteAll();
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[1], "提示|此操作将覆盖当前频道列表，您确定要继续吗？");
  EXPECT_EQ(Working(), "[体育:{足球}]{天气}");
  // Even a confirmed overwrite touches only the working copy, so rejecting the dialog leaves the
  // main list as it was.
  dialog_->reject();
  EXPECT_EQ(Describe(tree_->list()), "[科技:{新闻}]");
}

TEST_F(ImportChannelsTest, ImportSelectedGoesIntoTheSelectedChannelsGroup) {
  Open();
  // Nothing is loaded or selected in the source yet, which gives the warning and no change.
  dialog_->ImportSelected();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "提示|请您先选择一个要导入的频道或频道组。");
  ASSERT_TRUE(Load(QString::fromStdString((folder_ / "list.opml").string())));
  CChannelTree& source = *dialog_->sourceTree();
  CChannelTree& working = *dialog_->workingTree();
  source.SelectNode(source.list().Children(model::kTopLevel)[1]);  // 天气
  const model::NodeId tech = working.list().Children(model::kTopLevel)[0];
  // The selection is a channel, so the import goes to the group that holds it, after its existing
  // channels.
  working.SelectNode(working.list().Children(tech)[0]);  // 新闻
  dialog_->ImportSelected();
  EXPECT_EQ(Working(), "[科技:{新闻}{天气}]");
}

TEST_F(ImportChannelsTest, ReadFailuresAreReportedAndChangeNothing) {
  Open();
  // Capitals are no web address: a local path that does not exist.
  const QString capitals = QString::fromStdString("HTTP://127.0.0.1:" + std::to_string(server_.port()) + "/list.opml");
  // The path fails on disk, as the request count of 0 shows. A failed local file is reported in a
  // message box, while the failed downloads below show their text in the empty source tree.
  EXPECT_FALSE(Load(capitals));
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "提示|导入文件不是有效的OPML文件，请您重新导入。");
  EXPECT_EQ(requests_.load(), 0);

  EXPECT_FALSE(Load(QString::fromStdString(server_.Url("/feed.xml"))));
  EXPECT_EQ(dialog_->sourceTree()->emptyText(), "不是有效的OPML文件，请您重新导入。");
  // Port 1, or 2 should the test server itself have port 1, so the address is never that of the
  // running server.
  const std::string dead = "http://127.0.0.1:" + std::to_string(server_.port() == 1 ? 2 : 1) + "/x.opml";
  EXPECT_FALSE(Load(QString::fromStdString(dead)));
  EXPECT_EQ(dialog_->sourceTree()->emptyText(), "网络连接失败，请重试。");
  EXPECT_EQ(Working(), "[科技:{新闻}]");
  // Still the one warning from the local path: neither download added another.
  EXPECT_EQ(warnings_.size(), 1u);
}

TEST_F(ImportChannelsTest, TheChannelDirectoryComesFromTheRecommendHost) {
  EXPECT_EQ(ChannelDirectoryAddress(""), "");
  // The slash at the end of the host is not doubled in the address.
  EXPECT_EQ(ChannelDirectoryAddress("pic.example.test/"), "http://pic.example.test/home/yfb/rsschannel.opml");
  Open();
  // An empty host gives an empty directory address, and with it the button stays disabled.
  EXPECT_FALSE(dialog_->directoryButton()->isEnabled());
  server_.server().Get("/home/yfb/rsschannel.opml", [this](const httplib::Request&, httplib::Response& res) {
    ++requests_;
    res.set_content(kSourceOpml, "text/xml");
  });
  // The address is fixed when the dialog is built, so a new dialog is needed for the host to take
  // effect.
  Open("127.0.0.1:" + std::to_string(server_.port()));
  ASSERT_TRUE(dialog_->directoryButton()->isEnabled());
  QSignalSpy read(dialog_.get(), &CImportChannelsDialog::sourceRead);
  dialog_->FetchDirectory();
  // Checked before the wait, while the download is still pending, because the notice is shown only
  // until the list arrives.
  EXPECT_EQ(dialog_->sourceTree()->emptyText(), "正在从网络读取数据,请耐心等待...");
  ASSERT_TRUE(read.wait(10000));
  EXPECT_EQ(Describe(dialog_->sourceTree()->list()), "[体育:{足球}]{天气}");
}

TEST_F(ImportChannelsTest, BrowseDialogRefusesAnEmptyAddressAndTrims) {
  FileChoosers files;
  files.open = [this](QWidget*, const FileRequest&) {
    return QString::fromStdString((folder_ / "list.opml").string());
  };
  CBrowseDialog dialog(nullptr, prompts_, files);
  dialog.show();
  // Spaces alone count as empty: the dialog warns and stays open.
  dialog.field()->setText("   ");
  dialog.accept();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0], "提示|地址不能为空，请重新输入！");
  EXPECT_TRUE(dialog.isVisible());
  dialog.ChooseLocalFile();
  // The chosen path is padded by hand to show that address() returns it trimmed.
  dialog.field()->setText(" " + dialog.field()->text() + " ");
  dialog.accept();
  EXPECT_EQ(dialog.address().toStdString(), (folder_ / "list.opml").string());
}

// Confirming hands the working copy to the session; the main tree's rows,
// under the model tester, follow the session's list.
TEST_F(ImportChannelsTest, ConfirmingReplacesTheMainTreesRowsThroughTheSession) {
  Open();
  ASSERT_TRUE(Load(QString::fromStdString((folder_ / "list.opml").string())));
  dialog_->ImportAll();
  dialog_->accept();
  ChannelTreeModel& model = tree_->treeModel();
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(0, 0).data().toString(), "科技(1)");  // groups show their unread total
  EXPECT_EQ(model.index(1, 0).data().toString(), "导入频道(0)");
  // The new group holds 体育 and 天气. Rows are counted per level, so 足球 inside 体育 is not included.
  EXPECT_EQ(model.rowCount(model.index(1, 0)), 2);
  EXPECT_EQ(Saved(), Describe(tree_->list()));
  // Deletes through the session after the replacement, which shows that the model still follows
  // the session's list once its contents were exchanged.
  session_.DeleteNode(tree_->list().Children(model::kTopLevel)[0]);
  EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(ImportChannelsTest, ExportWritesTheSelectionOrTheWholeList) {
  FileChoosers files;
  const std::filesystem::path file = folder_ / "out.opml";
  files.save = [&file](QWidget*, const FileRequest& request) {
    EXPECT_EQ(request.defaultName, "拓鲁羽帆宝阅读器频道列表.opml");
    return QString::fromStdString(file.string());
  };
  // Reads the written file back through the OPML reader, so the checks compare channels and groups
  // rather than raw text.
  const auto exported = [&file] {
    model::ChannelList back;
    EXPECT_TRUE(model::ReadOpml(file.string(), true, back, model::kTopLevel, {}));
    return Describe(back);
  };
  // Nothing selected: the whole list without asking.
  EXPECT_TRUE(ExportChannelList(nullptr, session_, tree_->SelectedNode(), files, [](QWidget*) -> std::optional<bool> {
    // The question must not come up when nothing is selected, so being called at all fails the
    // test.
    ADD_FAILURE() << "asked";
    return true;
  }));
  EXPECT_EQ(exported(), "[科技:{新闻}]");
  const model::NodeId tech = tree_->list().Children(model::kTopLevel)[0];
  tree_->SelectNode(tree_->list().Children(tech)[0]);
  // The callback answers whether to export the whole list. False writes only the selected channel,
  // without the group around it.
  EXPECT_TRUE(ExportChannelList(nullptr, session_, tree_->SelectedNode(), files,
                                [](QWidget*) { return std::optional<bool>(false); }));
  EXPECT_EQ(exported(), "{新闻}");
  // An empty answer means the question was cancelled, and the export returns false.
  EXPECT_FALSE(ExportChannelList(nullptr, session_, tree_->SelectedNode(), files,
                                 [](QWidget*) { return std::optional<bool>(); }));
  CExportDialog dialog(nullptr);
  // A new dialog starts on the selected node, which wholeList() reports as false.
  EXPECT_TRUE(dialog.selectedButton()->isChecked());
  EXPECT_FALSE(dialog.wholeList());
}

}  // namespace
}  // namespace lanternix::ui
