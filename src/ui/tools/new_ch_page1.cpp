/*
 * Takes an address to a parsed feed without blocking the wizard. Next enters through validatePage
 * and Finish through RequestFinish; both call StartFetch, which checks the address and starts the
 * download, and the page stays where it is meanwhile. OnDownloaded parses the answer into the
 * sheet's document or follows a feed link found in the page. Fetched then moves the wizard on by
 * itself, with next() or FinishNow() depending on finishRequested_, while Failed makes the page
 * usable again.
 */
#include "ui/tools/new_ch_page1.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include "fetch/feed_parser.h"
#include "ui/infra/code_page_text.h"
#include "ui/tools/channel_address.h"
#include "ui/tools/new_ch_sheet.h"

namespace lanternix::ui {
namespace {}  // namespace

CNewChPage1::CNewChPage1(CNewChSheet& sheet, const QString& address)
    : sheet_(sheet),
      address_(new QLineEdit(address, this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      addAnyway_(new QCheckBox(QStringLiteral("仍然添加此频道（以后按更新间隔更新）"), this)) {
  setObjectName(QStringLiteral("NewChPage1"));
  setTitle(QStringLiteral("添加频道"));
  setSubTitle(QStringLiteral("请输入您要订阅的频道地址。"));
  setFinalPage(true);
  address_->setObjectName(QStringLiteral("ChannelAddress"));
  address_->setAccessibleName(QStringLiteral("频道地址"));
  progress_->setRange(0, 100);
  status_->setObjectName(QStringLiteral("FetchStatus"));
  status_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("频道地址："), this));
  layout->addWidget(address_);
  layout->addWidget(new QLabel(QStringLiteral("例如：http://www.example.com/rss.xml"), this));
  layout->addStretch(1);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addWidget(addAnyway_);
  addAnyway_->setObjectName(QStringLiteral("AddAnyway"));
  // The choice is for the address that failed: another address fetches again.
  connect(address_, &QLineEdit::textEdited, this, [this] {
    // textEdited reports only the user's typing, so the setText calls in Activate and
    // FollowDiscoveredFeed do not come here.
    addAnyway_->setChecked(false);
    addAnyway_->hide();
  });
  Activate();
}

void CNewChPage1::Activate() {
  if (address_->text().isEmpty()) {
    const QString clip = QApplication::clipboard()->text().trimmed();
    if (IsWebAddress(clip.toStdString())) address_->setText(clip);
  }
  // Coming back from the second page forgets the fetched feed, so Next downloads again even for an
  // unchanged address.
  fetched_ = false;
  finishRequested_ = false;
  followedLink_ = false;
  progress_->hide();
  status_->hide();
  addAnyway_->setChecked(false);
  addAnyway_->hide();
  address_->setEnabled(true);
}

// isHidden asks about the box itself; isVisible would also be false whenever the wizard is not on
// screen.
bool CNewChPage1::ready() const { return fetched_ || (!addAnyway_->isHidden() && addAnyway_->isChecked()); }

void CNewChPage1::RequestFinish() {
  if (downloading_) return;
  if (ready()) {
    if (!fetched_) TakeUnfetched();
    sheet_.FinishNow();
    return;
  }
  // The wish to finish is kept only when a download really started. After a failed check it stays
  // false, so a later Next does not end the wizard.
  if (StartFetch()) finishRequested_ = true;
}

bool CNewChPage1::validatePage() {
  // Tested before ready(), which is also true for a fetched feed: TakeUnfetched would clear the
  // document just parsed.
  if (fetched_) return true;
  if (ready()) {
    TakeUnfetched();
    return true;
  }
  if (!downloading_) StartFetch();
  return false;
}

bool CNewChPage1::StartFetch() {
  const std::string text = TrimBlanks(Stored(address_->text()));
  if (text.empty()) {
    Warn(QStringLiteral("频道地址不能为空，请重新输入！"));
    return false;
  }
  if (const int index = FindLiveChannel(*sheet_.context().channels, text); index >= 0) {
    Warn(QStringLiteral("此地址对应频道\"%1\"已经存在，请重新输入！")
             .arg(Shown(sheet_.context().channels->Record(index).name)));
    return false;
  }
  followedLink_ = false;
  addAnyway_->setChecked(false);
  addAnyway_->hide();
  Download(CompleteAddress(text));
  return true;
}

void CNewChPage1::Download(const std::string& address) {
  // The requested address is kept in the sheet because OnDownloaded and TakeUnfetched read it from
  // there. After a followed link it is the feed's address, not the page's.
  sheet_.values().address = address;
  progress_->setValue(0);
  progress_->show();
  status_->setText(QStringLiteral("连接中..."));
  status_->show();
  SetBusy(true);
  StartBackgroundDownload(
      *sheet_.context().fetcher, address, this,
      {[this](int percent) { progress_->setValue(percent); }, [this](DownloadResult result) { OnDownloaded(result); }});
}

void CNewChPage1::OnDownloaded(const DownloadResult& result) {
  if (!result.ok) {
    // Shown before Failed emits downloadEnded, so that a listener already finds the choice. A page
    // that arrives but does not parse gets no such offer.
    addAnyway_->show();
    Failed(QStringLiteral("连接失败！请查看网络连接稍后再试。") + Shown(result.cause));
    return;
  }
  model::RssDoc& doc = sheet_.fetchedDoc();
  doc.ClearDocument();
  // The user's limit is set on the second page, so the whole feed is taken here.
  doc.SetMaxItems(model::kUnlimitedItems);
  // The channel keeps the requested address even after a redirect; the final one serves only the
  // parser and as the base for discovered links.
  doc.address = sheet_.values().address;
  const fetch::FeedSource source{result.finalAddress, result.charset, result.contentType};
  const std::string error = fetch::ParseFeed(result.text, doc, model::kUnlimitedItems, source);
  if (!error.empty()) {
    // One link is followed per fetch: if page A leads to B and B does not parse either, B's error
    // is shown instead of searching B for links.
    if (!followedLink_ && FollowDiscoveredFeed(result)) return;
    Failed(Shown(error));
    return;
  }
  Fetched();
}

// False means that the page announces no feeds and the caller must report the parse error. True
// means the result is dealt with, which includes a cancelled choice and a feed already subscribed.
bool CNewChPage1::FollowDiscoveredFeed(const DownloadResult& result) {
  const std::string base = result.finalAddress.empty() ? sheet_.values().address : result.finalAddress;
  const std::vector<DiscoveredFeed> feeds = DiscoverFeeds(result.text, base);
  if (feeds.empty()) return false;
  int chosen = 0;
  if (feeds.size() > 1) {
    chosen = sheet_.context().chooseFeed(this, feeds);
    if (chosen < 0 || chosen >= static_cast<int>(feeds.size())) {
      // Failed resets the page but also shows the status line, which has no text here and is
      // hidden again.
      Failed({});
      status_->hide();
      return true;
    }
  }
  const std::string address = feeds[static_cast<std::size_t>(chosen)].address;
  address_->setText(Shown(address));
  // StartFetch checked the page's address; the feed's address is another one and needs its own
  // check. Failed comes before Warn because Warn focuses the address field, which is disabled
  // while busy.
  if (const int index = FindLiveChannel(*sheet_.context().channels, address); index >= 0) {
    Failed({});
    status_->hide();
    Warn(QStringLiteral("此地址对应频道\"%1\"已经存在，请重新输入！")
             .arg(Shown(sheet_.context().channels->Record(index).name)));
    return true;
  }
  followedLink_ = true;
  Download(address);
  return true;
}

void CNewChPage1::Fetched() {
  const model::RssDoc& doc = sheet_.fetchedDoc();
  sheet_.values().name = doc.channel[model::kChannelTitle];
  sheet_.values().itemCount = doc.TotalCount();
  // Must be set before next(), which runs validatePage again: without it a second download would
  // start.
  fetched_ = true;
  SetBusy(false);
  emit downloadEnded(true);
  if (finishRequested_) {
    sheet_.FinishNow();
  } else {
    sheet_.next();
  }
}

void CNewChPage1::Failed(const QString& status) {
  progress_->hide();
  status_->setText(status);
  status_->show();
  finishRequested_ = false;
  SetBusy(false);
  emit downloadEnded(false);
}

// No feed to take the title from: the address names the channel, which holds
// nothing until its first update.
void CNewChPage1::TakeUnfetched() {
  model::RssDoc& doc = sheet_.fetchedDoc();
  doc.ClearDocument();
  doc.address = sheet_.values().address;
  sheet_.values().name = sheet_.values().address;
  sheet_.values().itemCount = 0;
}

void CNewChPage1::SetBusy(bool busy) {
  downloading_ = busy;
  address_->setEnabled(!busy);
  // Makes QWizard ask isComplete again, which disables Next and Finish during a download.
  emit completeChanged();
}

void CNewChPage1::Warn(const QString& text) {
  sheet_.context().prompts.warn(&sheet_, QStringLiteral("提示"), text);
  address_->setFocus(Qt::OtherFocusReason);
}

}  // namespace lanternix::ui
