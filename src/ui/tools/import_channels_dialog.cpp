/*
 * Builds an import on two private lists: sourceList_ holds what was read from an OPML document,
 * and workingList_ starts as a copy of the session's channels. The import buttons change only the
 * working list, and the session receives it in accept. A local file is read at once in LoadSource,
 * while a web address goes through Download and ends in OnDownloaded. Both ways fill the source
 * inside one Reshape, report through SourceFilled or a message, and end by emitting sourceRead.
 */
#include "ui/tools/import_channels_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/codepage.h"
#include "ui/infra/code_page_text.h"
#include "ui/tools/browse_dialog.h"
#include "ui/tools/channel_address.h"
#include "ui/tools/channel_tree.h"

namespace lanternix::ui {
namespace {

constexpr const char* kDirectoryPath = "/home/yfb/rsschannel.opml";
constexpr const char* kReading = "正在从网络读取数据,请耐心等待...";

// Copies every top-level node of the source, in order, last under the parent,
// as one change.
void CopyLevel(const model::ChannelList& from, model::ChannelList& to, model::NodeId parent) {
  to.Reshape([&] { app::CopyTopLevel(from, to, parent); });
}

}  // namespace

// Trailing slashes go because the path brings its own leading one: "example.com//" is cut to
// "example.com" before it is completed and the path appended.
std::string ChannelDirectoryAddress(const std::string& recommendHost) {
  if (recommendHost.empty()) return {};
  std::string host = recommendHost;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return CompleteAddress(host) + kDirectoryPath;
}

// The initialisers rely on the member order in the class: the context and both lists are declared
// before the trees, which are built from them.
CImportChannelsDialog::CImportChannelsDialog(QWidget* parent, app::ReadingSession& session,
                                             ImportChannelsContext context)
    : QDialog(parent),
      session_(session),
      context_(std::move(context)),
      source_(new CChannelTree(this, sourceList_, context_.prompts)),
      working_(new CChannelTree(this, workingList_, context_.prompts)),
      directory_(new QPushButton(QStringLiteral("获取更多频道"), this)) {
  setObjectName(QStringLiteral("ImportChannelsDialog"));
  setWindowTitle(QStringLiteral("导入频道列表"));
  source_->setObjectName(QStringLiteral("ImportSource"));
  working_->setObjectName(QStringLiteral("ImportWorkingCopy"));
  source_->SetPartner(working_);
  source_->SetPicker(true);
  working_->SetPicker(true);
  // Working on a copy is what lets cancelling leave the session's list alone.
  CopyLevel(session_.channels(), workingList_, model::kTopLevel);

  auto* importOne = new QPushButton(QStringLiteral("导入->"), this);
  auto* importAll = new QPushButton(QStringLiteral("全部导入->"), this);
  auto* overwrite = new QPushButton(QStringLiteral("全部覆盖->"), this);
  auto* browse = new QPushButton(QStringLiteral("浏览..."), this);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  // An Enter that reaches the dialog then cancels instead of replacing the channel list.
  cancel->setDefault(true);
  directory_->setEnabled(!context_.directoryAddress.empty());
  connect(importOne, &QPushButton::clicked, this, &CImportChannelsDialog::ImportSelected);
  connect(importAll, &QPushButton::clicked, this, &CImportChannelsDialog::ImportAll);
  connect(overwrite, &QPushButton::clicked, this, &CImportChannelsDialog::OverwriteAll);
  connect(browse, &QPushButton::clicked, this, &CImportChannelsDialog::Browse);
  connect(directory_, &QPushButton::clicked, this, &CImportChannelsDialog::FetchDirectory);
  connect(ok, &QPushButton::clicked, this, &CImportChannelsDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CImportChannelsDialog::reject);

  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  for (QPushButton* button : {importOne, importAll, overwrite}) middle->addWidget(button);
  middle->addStretch(1);
  auto* trees = new QGridLayout;
  trees->addWidget(new QLabel(QStringLiteral("可被导入的内容:"), this), 0, 0);
  trees->addWidget(new QLabel(QStringLiteral("请选择导入位置:"), this), 0, 2);
  trees->addWidget(source_, 1, 0);
  trees->addLayout(middle, 1, 1);
  trees->addWidget(working_, 1, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(directory_);
  bottom->addWidget(browse);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(trees, 1);
  layout->addLayout(bottom);
  resize(560, 420);
}

void CImportChannelsDialog::Browse() {
  CBrowseDialog dialog(this, context_.prompts, context_.files);
  if (dialog.exec() == QDialog::Accepted) LoadSource(dialog.address());
}

// The old source is dropped before the address is examined, so it is gone even when the new read
// fails. The web branch returns without emitting sourceRead, because the read has only begun;
// OnDownloaded emits it later.
void CImportChannelsDialog::LoadSource(const QString& address) {
  ClearSource();
  const std::string text = Stored(address);
  if (IsWebAddress(text)) {
    Download(text);
    return;
  }
  bool ok = false;
  // The file name is the dialog's own text as UTF-8, not the stored form used for the web test.
  // The flag true goes with a path; OnDownloaded passes false with the document's text.
  sourceList_.Reshape(
      [&] { ok = model::ReadOpml(address.toStdString(), true, sourceList_, model::kTopLevel, context_.defaults); });
  if (ok) {
    SourceFilled();
  } else {
    Warn(QStringLiteral("导入文件不是有效的OPML文件，请您重新导入。"));
  }
  emit sourceRead(ok);
}

// The button is disabled when there is no directory address, but this method is public and can be
// called without it. Unlike LoadSource it keeps the old source until a download has succeeded.
void CImportChannelsDialog::FetchDirectory() {
  if (!context_.directoryAddress.empty()) Download(context_.directoryAddress);
}

void CImportChannelsDialog::Download(const std::string& address) {
  source_->SetEmptyText(QString::fromUtf8(kReading));
  // The context's fetcher is null by default and is dereferenced here, so the creator of the
  // dialog must set it before any web read. The empty first callback leaves progress unreported.
  StartBackgroundDownload(*context_.fetcher, address, this,
                          {{}, [this](DownloadResult result) { OnDownloaded(result); }});
}

void CImportChannelsDialog::OnDownloaded(const DownloadResult& result) {
  bool ok = false;
  if (result.ok) {
    // Clearing waits for a successful download, so a network failure leaves the source list as it
    // is. It also removes what was loaded into the source while this download was running.
    ClearSource();
    sourceList_.Reshape(
        [&] { ok = model::ReadOpml(result.text, false, sourceList_, model::kTopLevel, context_.defaults); });
    if (ok) {
      SourceFilled();
    } else {
      source_->SetEmptyText(QStringLiteral("不是有效的OPML文件，请您重新导入。"));
    }
  } else {
    source_->SetEmptyText(QStringLiteral("网络连接失败，请重试。"));
  }
  emit sourceRead(ok);
}

// Opens only the top-level nodes that have children, leaving deeper levels as they are, and brings
// the first node into view. An empty document has no first node to scroll to.
void CImportChannelsDialog::SourceFilled() {
  const auto& top = source_->list().Children(model::kTopLevel);
  for (model::NodeId node : top) {
    if (!source_->list().Children(node).empty()) source_->expand(source_->treeModel().IndexOf(node));
  }
  if (!top.empty()) source_->scrollTo(source_->treeModel().IndexOf(top.front()));
}

void CImportChannelsDialog::ClearSource() { sourceList_.Clear(); }

// Warns by itself when the source is empty, so a caller only has to return on true.
bool CImportChannelsDialog::SourceEmpty() {
  if (!source_->list().tree().Empty()) return false;
  Warn(QStringLiteral("请您选择一个导入文件。"));
  return true;
}

void CImportChannelsDialog::ImportSelected() {
  const model::NodeId node = source_->SelectedNode();
  // This check covers a missing selection as well as a node the source list does not hold.
  if (!source_->list().Contains(node)) {
    Warn(QStringLiteral("请您先选择一个要导入的频道或频道组。"));
    return;
  }
  model::ChannelList& list = workingList_;
  const model::NodeId target = working_->SelectedGroup();
  list.CopySubtree(sourceList_, node, target);
  // The children are read after the copy, since the copy changes the target's child list.
  const auto& children = list.Children(target);
  if (!children.empty()) working_->scrollTo(working_->treeModel().IndexOf(children.back()));
}

void CImportChannelsDialog::ImportAll() {
  if (SourceEmpty()) return;
  model::ChannelList& list = workingList_;
  model::NodeId group = model::kNoNode;
  // Creating the group and filling it form one change. CopyLevel calls Reshape again on the same
  // list, so Reshape has to allow nesting. The group's id is kept outside the lambda for the
  // expanding and scrolling that follow.
  list.Reshape([&] {
    group = list.AddGroup(platform::Utf8ToCodePage("导入频道"), true, model::kTopLevel);
    CopyLevel(sourceList_, list, group);
  });
  const QModelIndex index = working_->treeModel().IndexOf(group);
  working_->expand(index);
  working_->scrollTo(index);
}

void CImportChannelsDialog::OverwriteAll() {
  // An empty source is refused before the question is asked; going on would only wipe the working
  // copy.
  if (SourceEmpty()) return;
  if (!context_.prompts.ask(this, QStringLiteral("提示"),
                            QStringLiteral("此操作将覆盖当前频道列表，您确定要继续吗？"))) {
    return;
  }
  // Clearing and copying share one Reshape, so the emptied list is not a change of its own.
  workingList_.Reshape([this] {
    workingList_.Clear();
    CopyLevel(sourceList_, workingList_, model::kTopLevel);
  });
}

void CImportChannelsDialog::accept() {
  // The added channels are stored before the dialog closes, so they are there for whoever reacts
  // to its acceptance.
  added_ = session_.ImportList(workingList_);
  QDialog::accept();
}

void CImportChannelsDialog::Warn(const QString& text) { context_.prompts.warn(this, QStringLiteral("提示"), text); }

}  // namespace lanternix::ui
