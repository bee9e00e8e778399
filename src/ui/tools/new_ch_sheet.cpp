/*
 * Holds what the two pages share, namely the context, the values being collected and the fetched
 * document, which they reach through their reference to the sheet. A Finish pressed too early on
 * the first page is caught in done and handed to that page, which calls FinishNow once its feed is
 * ready. A list of the open wizards, common to all instances, lets each new one be placed a step
 * away from the latest visible one.
 */
#include "ui/tools/new_ch_sheet.h"

#include <QGuiApplication>
#include <QIcon>
#include <QInputDialog>
#include <QPointer>
#include <QScreen>

#include "platform/codepage.h"
#include "ui/tools/new_ch_page1.h"
#include "ui/tools/new_ch_page2.h"

// Q_INIT_RESOURCE declares a global function and so cannot be used inside a namespace; this
// wrapper stands outside for that reason.
static void InitWizardResources() { Q_INIT_RESOURCE(lanternix); }

namespace lanternix::ui {
namespace {

constexpr int kCascadeStep = 20;

// The wizards open now, oldest first, for the placement of the next one.
std::vector<QPointer<CNewChSheet>>& OpenSheets() {
  // A QPointer turns null when its wizard is destroyed, so readers of the list test each entry
  // first.
  static std::vector<QPointer<CNewChSheet>> sheets;
  return sheets;
}

QPixmap Picture(const char* path, QSize size) { return QIcon(QString::fromUtf8(path)).pixmap(size); }

}  // namespace

ChooseFeed ChooseFeedFromList() {
  return [](QWidget* owner, const std::vector<DiscoveredFeed>& feeds) {
    QStringList entries;
    for (const DiscoveredFeed& feed : feeds) {
      const QString address = QString::fromStdString(feed.address);
      entries << (feed.title.empty() ? address : QString::fromStdString(feed.title) + "  " + address);
    }
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(owner, QStringLiteral("选择频道"), QStringLiteral("该网页提供了多个频道，请选择一个："),
                              entries, 0, false, &ok);
    // The dialog returns the text, not the row. Each entry ends with its address, and
    // DiscoverFeeds lists an address once, so the text leads back to the right feed. Cancelling
    // gives -1.
    return ok ? static_cast<int>(entries.indexOf(chosen)) : -1;
  };
}

CNewChSheet::CNewChSheet(QWidget* parent, NewChannelContext context, const QString& address)
    : QWizard(parent), context_(std::move(context)) {
  InitWizardResources();
  setObjectName(QStringLiteral("NewChSheet"));
  setWindowTitle(QStringLiteral("添加频道"));
  setWizardStyle(QWizard::ModernStyle);
  // Finish can thus be pressed on the first page before a feed is there, the case done intercepts.
  setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
  setOption(QWizard::NoBackButtonOnStartPage, false);
  setPixmap(QWizard::LogoPixmap, Picture(":/wizard/header.svg", QSize(64, 64)));
  setPixmap(QWizard::BannerPixmap, Picture(":/wizard/banner.svg", QSize(500, 64)));
  setPixmap(QWizard::WatermarkPixmap, Picture(":/wizard/watermark.svg", QSize(164, 314)));
  setButtonText(QWizard::BackButton, QStringLiteral("< 上一步(&B)"));
  setButtonText(QWizard::NextButton, QStringLiteral("下一步(&N) >"));
  setButtonText(QWizard::FinishButton, QStringLiteral("完成"));
  setButtonText(QWizard::CancelButton, QStringLiteral("取消"));

  values_.TTU = context_.TTU;
  values_.MaxNewsNum = context_.MaxSave;
  values_.groupNode = context_.initialGroup;
  values_.groupText = context_.initialGroupText;
  page1_ = new CNewChPage1(*this, address);
  page2_ = new CNewChPage2(*this);
  setPage(kAddressPage, page1_);
  setPage(kPropertiesPage, page2_);
  // Also emitted when the wizard first shows its start page, not only on going back.
  connect(this, &QWizard::currentIdChanged, this, [this](int id) {
    if (id == kAddressPage) page1_->Activate();
  });
  OpenSheets().emplace_back(this);
}

CNewChSheet::~CNewChSheet() {
  auto& sheets = OpenSheets();
  // The pointer to this sheet is not null yet in its own destructor, so it is matched by address.
  std::erase_if(sheets, [this](const QPointer<CNewChSheet>& sheet) { return !sheet || sheet == this; });
}

void CNewChSheet::FinishNow() {
  finishing_ = true;
  // Names the base class so that the detour in done below is not taken again.
  QWizard::done(QDialog::Accepted);
  finishing_ = false;
}

void CNewChSheet::done(int result) {
  // Finish on page 1 before the feed is there: fetch first, finish afterwards.
  if (result == QDialog::Accepted && !finishing_ && currentId() == kAddressPage && !page1_->ready()) {
    page1_->RequestFinish();
    return;
  }
  // For an accepted result QWizard validates the current page first and stays open if that fails,
  // as with an item limit out of range.
  QWizard::done(result);
}

void CNewChSheet::showEvent(QShowEvent* event) {
  QWizard::showEvent(event);
  // Placed on the first showing only; later ones keep the position the user gave it.
  if (!placed_) Place();
  placed_ = true;
}

void CNewChSheet::Place() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const CNewChSheet* previous = nullptr;
  for (const QPointer<CNewChSheet>& sheet : OpenSheets()) {
    // The list runs from oldest to newest, so the last match is the latest visible wizard.
    if (sheet && sheet != this && sheet->isVisible()) previous = sheet;
  }
  const QSize size = frameGeometry().size();
  if (!previous) {
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    return;
  }
  // A previous wizard at (300, 200) puts this one at (320, 220). If it would not fit the available
  // area there, it starts over at the screen's top left corner.
  QPoint at = previous->pos() + QPoint(kCascadeStep, kCascadeStep);
  if (!area.contains(QRect(at, size))) at = (screen ? screen->geometry().topLeft() : QPoint(0, 0));
  move(at);
}

}  // namespace lanternix::ui
