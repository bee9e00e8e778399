/*
 * Builds the browser pane from two toolbars above a stack of views, and routes what the views
 * report. A tab is one index shared by views_, the tab strip and the view stack, so adding or
 * removing a tab changes these together, with the strip's signals blocked while they disagree.
 * current_ holds the index on show; ActivateTab brings the strip, the stack, the address box and
 * the buttons into line with it, which is why the close commands end by calling it. Newspaper
 * pages are built as text, written to a file that belongs to the view, and then loaded like any
 * other address.
 */
#include "ui/reading/html_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "fetch/feed_date.h"
#include "ui/reading/html_view_ex.h"
#include "ui/reading/page_bridge.h"
#include "ui/reading/paper_page.h"
#include "ui/reading/res_scheme_handler.h"
#include "ui/reading/tab_caption.h"
#include "ui/reading/web_browser.h"

namespace lanternix::ui {
namespace {

// The position in this table is the style number that styleChosen emits and paper_.style is
// compared with, so reordering it changes what a stored number means. The menu loop in
// CreateBrowserBar counts to 10 and must follow the length.
const char* const kStyleNames[] = {"默认",   "冰爽H2O",  "红粉佳人", "简单印象", "黑客",
                                   "大字体", "标题突出", "标题列表", "树形显示", "分栏"};

bool StartsWithWeb(const QString& address) {
  return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A missing view yields an empty string, which counts as neither a web nor a built-in address in
// the checks below.
QString AddressOf(const CHtmlViewEx* view) { return view ? view->locationUrl().toString() : QString(); }

}  // namespace

// The order matters: external_ must exist before NewWindow attaches it to a page, and address_
// before the tab toolbar gets this frame as event filter, because eventFilter reads address_ for
// whatever object it watches. viewArea_ must also be in place before the first tab is added.
CHtmlFrame::CHtmlFrame(QWidget* parent, bool withBrowser)
    : QWidget(parent), withBrowser_(withBrowser), external_(new CExternalObject(this)) {
  setObjectName(QStringLiteral("BrowserPane"));
  external_->SetTrustedPlaces(PageFolder(), QString());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  CreateBrowserBar();
  CreateTabBar();
  layout->addWidget(browserBar_);
  layout->addWidget(tabBarHolder_);
  viewArea_ = new QStackedLayout;
  layout->addLayout(viewArea_, 1);

  // The first tab shows the introduction page.
  if (CHtmlViewEx* first = NewWindow(QString(), true); first && withBrowser_)
    first->NavigateUrl(BuiltInPageUrl(QStringLiteral("intro.html")));
}

// The toolbars, the menu and the views still in the layout are children of this widget, so Qt
// deletes them with it.
CHtmlFrame::~CHtmlFrame() = default;

void CHtmlFrame::CreateBrowserBar() {
  browserBar_ = new QToolBar(QStringLiteral("浏览"), this);
  browserBar_->setObjectName(QStringLiteral("BrowserToolBar"));
  browserBar_->setIconSize(QSize(16, 16));
  // The handlers below ask for currentView() when they run instead of capturing a view, so
  // switching or closing tabs needs no reconnecting.
  auto add = [this](const QString& text, const QString& tip, auto handler) {
    QAction* action = browserBar_->addAction(text);
    action->setToolTip(tip);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  add(QStringLiteral("新窗口"), QStringLiteral("打开新窗口(Ctrl+N)"), [this] { NewWindow(QString(), true); });
  add(QStringLiteral("保存"), QStringLiteral("保存当前网页"), [this] {
    if (CHtmlViewEx* view = currentView()) view->SaveAs();
  });
  backAction_ = add(QStringLiteral("后退"), QStringLiteral("后退"), [this] {
    if (CHtmlViewEx* view = currentView()) view->GoBack();
  });
  forwardAction_ = add(QStringLiteral("前进"), QStringLiteral("前进"), [this] {
    if (CHtmlViewEx* view = currentView()) view->GoForward();
  });
  add(QStringLiteral("刷新"), QStringLiteral("刷新"), [this] {
    if (CHtmlViewEx* view = currentView()) view->Refresh();
  });
  add(QStringLiteral("停止"), QStringLiteral("停止"), [this] {
    if (CHtmlViewEx* view = currentView()) view->Stop();
  });
  add(QStringLiteral("上一条"), QStringLiteral("上一条(Ctrl+上箭头键)"), [this] { emit previousItemRequested(); });
  add(QStringLiteral("下一条"), QStringLiteral("下一条(Ctrl+下箭头键)"), [this] { emit nextItemRequested(); });

  styleMenu_ = new QMenu(this);
  auto* group = new QActionGroup(styleMenu_);
  for (int style = 0; style < 10; ++style) {
    QAction* entry = styleMenu_->addAction(QString::fromUtf8(kStyleNames[style]));
    entry->setCheckable(true);
    group->addAction(entry);
    // A choice is only announced. paper_ stays as it is until the owner calls SetPaperSettings.
    connect(entry, &QAction::triggered, this, [this, style] { emit styleChosen(style); });
  }
  // The check mark is set from paper_.style on every opening, since a click moves the mark even if
  // the owner does not take over the style.
  connect(styleMenu_, &QMenu::aboutToShow, this, [this] {
    const QList<QAction*> entries = styleMenu_->actions();
    for (int i = 0; i < entries.size(); ++i) entries[i]->setChecked(i == paper_.style);
  });
  styleAction_ = browserBar_->addAction(QStringLiteral("样式"));
  styleAction_->setToolTip(QStringLiteral("更换简报样式"));
  styleAction_->setMenu(styleMenu_);
  if (auto* button = qobject_cast<QToolButton*>(browserBar_->widgetForAction(styleAction_))) {
    button->setPopupMode(QToolButton::InstantPopup);
    // The menu held the pointer, so the button never heard it leave: once the
    // menu is gone it is drawn up again, and hovered only under the pointer.
    connect(styleMenu_, &QMenu::aboutToHide, button, [button] {
      // The zero delay lets the closing of the menu finish before the button is reset. With the
      // button as context, the call is dropped if the button is destroyed first.
      QTimer::singleShot(0, button, [button] {
        button->setDown(false);
        if (!button->rect().contains(button->mapFromGlobal(QCursor::pos())))
          button->setAttribute(Qt::WA_UnderMouse, false);
        button->update();
      });
    });
  }

  favoritesAction_ = add(QStringLiteral("收藏"), QStringLiteral("添加当前网页到收藏夹"), [this] {
    if (CHtmlViewEx* view = currentView()) emit addFavoriteRequested(view->title(), AddressOf(view));
  });
  maximiseAction_ =
      add(QStringLiteral("最大化"), QStringLiteral("最大\\最小化(F11)"), [this] { emit maximiseRequested(); });
  maximiseAction_->setCheckable(true);
  add(QStringLiteral("外部浏览器"), QStringLiteral("在外部浏览器打开"), [this] {
    if (CHtmlViewEx* view = currentView()) QDesktopServices::openUrl(view->locationUrl());
  });
  browserBar_->addSeparator();
  QAction* go = add(QStringLiteral("地址:"), QStringLiteral("地址"), [this] { GoToAddressBox(); });
  go->setObjectName(QStringLiteral("AddressButton"));
  address_ = new QComboBox(browserBar_);
  address_->setObjectName(QStringLiteral("AddressBox"));
  address_->setEditable(true);
  // GoToAddressBox adds the entry itself; with the default policy Enter would also insert one.
  address_->setInsertPolicy(QComboBox::NoInsert);
  address_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  address_->setToolTip(QStringLiteral("地址"));
  connect(address_->lineEdit(), &QLineEdit::returnPressed, this, [this] { GoToAddressBox(); });
  // Lets eventFilter claim keys typed here before they are matched against shortcuts.
  address_->lineEdit()->installEventFilter(this);
  browserBar_->addWidget(address_);
}

void CHtmlFrame::CreateTabBar() {
  tabBarHolder_ = new QToolBar(QStringLiteral("分页"), this);
  tabBarHolder_->setObjectName(QStringLiteral("TabToolBar"));
  tabs_ = new QTabBar(tabBarHolder_);
  tabs_->setObjectName(QStringLiteral("TabStrip"));
  tabs_->setExpanding(false);
  tabs_->setElideMode(Qt::ElideNone);
  tabs_->setUsesScrollButtons(true);
  tabs_->setDrawBase(false);
  tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  tabs_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  tabBarHolder_->addWidget(tabs_);
  tabBarHolder_->addSeparator();
  QAction* pageMenu = tabBarHolder_->addAction(QStringLiteral("分页菜单"));
  pageMenuButton_ = qobject_cast<QToolButton*>(tabBarHolder_->widgetForAction(pageMenu));
  connect(pageMenu, &QAction::triggered, this, [this] {
    QMenu* menu = PageMenu();
    // The cast above can give null, in which case the menu opens under the toolbar instead of the
    // button.
    const QWidget* anchor = pageMenuButton_ ? static_cast<QWidget*>(pageMenuButton_) : tabBarHolder_;
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
  });
  connect(tabBarHolder_->addAction(QStringLiteral("上一页")), &QAction::triggered, this, [this] { PreviousTab(); });
  connect(tabBarHolder_->addAction(QStringLiteral("下一页")), &QAction::triggered, this, [this] { NextTab(); });
  connect(tabBarHolder_->addAction(QStringLiteral("关闭窗口")), &QAction::triggered, this, [this] { CloseWindow(); });
  // Starts hidden because there is no tab yet; UpdateTabStrip shows it from the second tab on.
  tabBarHolder_->hide();
  tabBarHolder_->installEventFilter(this);

  // The index is -1 for a click beside the tabs. A click on the tab that is already current still
  // runs ActivateTab and so refreshes the address box and buttons.
  connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
    if (index >= 0) ActivateTab(index);
  });
  // Catches changes the strip makes without a click, such as by wheel or keyboard. This class
  // blocks the signal around its own changes, and the comparison with current_ skips a tab that is
  // already active.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index != current_) ActivateTab(index);
  });
  // A double click on a tab closes the current tab (its first click made it
  // current); beside the tabs it opens a blank one.
  connect(tabs_, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
    if (index >= 0) {
      // Posted, so that the tab is not removed while the strip is still handling the double click.
      QTimer::singleShot(0, this, [this] { CloseWindow(); });
    } else {
      NewWindow(QString(), true);
    }
  });
  // tabAt gives -1 beside the tabs, for which TabContextMenu returns null and no menu opens.
  connect(tabs_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QMenu* menu = TabContextMenu(tabs_->tabAt(at))) menu->popup(tabs_->mapToGlobal(at));
  });
}

bool CHtmlFrame::eventFilter(QObject* watched, QEvent* event) {
  // Keys typed in the address box are the box's: no shortcut applies there.
  if (watched == address_->lineEdit() && event->type() == QEvent::ShortcutOverride) {
    // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary key press to the
    // edit line instead of triggering a shortcut.
    event->accept();
    return true;
  }
  // A double click on the tab toolbar beside the strip opens a blank tab.
  if (watched == tabBarHolder_ && event->type() == QEvent::MouseButtonDblClick) {
    NewWindow(QString(), true);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

CHtmlViewEx* CHtmlFrame::currentView() const { return viewAt(current_); }

// Any index outside the tabs gives null, including the -1 that current_ holds before the first
// tab, so callers test the pointer rather than the index.
CHtmlViewEx* CHtmlFrame::viewAt(int index) const { return index >= 0 && index < tabCount() ? views_[index] : nullptr; }

QString CHtmlFrame::tabCaption(int index) const { return tabs_->tabText(index); }
QString CHtmlFrame::tabToolTip(int index) const { return tabs_->tabToolTip(index); }
// isHidden reports the strip's own setting, even while the whole frame is not on screen; isVisible
// would be false then.
bool CHtmlFrame::tabStripVisible() const { return !tabBarHolder_->isHidden(); }

// Compares pointers without dereferencing them, so it can be asked about a view that has since
// been closed; the answer is then -1.
int CHtmlFrame::IndexOf(const CHtmlViewEx* view) const {
  for (int i = 0; i < tabCount(); ++i)
    if (views_[i] == view) return i;
  return -1;
}

// Appends the view to the vector, the strip and the stack, so the new tab is the last one. Even
// with activate false the very first tab becomes current, which keeps current_ valid from then on.
CHtmlViewEx* CHtmlFrame::NewWindow(const QString& address, bool activate) {
  auto* view = new CHtmlViewEx(*this, this, withBrowser_);
  if (view->browser()) external_->Attach(view->browser()->page());
  views_.push_back(view);
  {
    // The first tab added to an empty strip becomes current and would emit currentChanged, running
    // ActivateTab before the view is in the stack.
    const QSignalBlocker block(tabs_);
    tabs_->addTab(QString());
  }
  viewArea_->addWidget(view);
  if (current_ < 0) {
    current_ = 0;
    viewArea_->setCurrentWidget(view);
  } else if (!activate) {
    // A tab opened in the background must leave the current view on show.
    viewArea_->setCurrentWidget(currentView());
  }
  UpdateTabStrip();
  // Comes before the activation, so that ActivateTab reads the view's address and history after
  // the navigation was requested.
  view->NavigateUrl(address);
  if (activate) ActivateTab(tabCount() - 1);
  return view;
}

void CHtmlFrame::NavigateUrl(const QString& address) {
  if (CHtmlViewEx* view = currentView()) view->NavigateUrl(address);
}

// An index outside the tabs changes nothing. current_ is set first, and the strip is moved with
// its signals blocked so that its handler does not call back in here.
void CHtmlFrame::ActivateTab(int index) {
  CHtmlViewEx* view = viewAt(index);
  if (!view) return;
  current_ = index;
  {
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(index);
  }
  viewArea_->setCurrentWidget(view);
  // The bar is shared by the tabs, and its last figure belonged to the tab being left.
  if (progress_) progress_->hide();
  UpdateAddressBox();
  RefreshButtons();
}

// Both directions wrap around: with three tabs, next from index 2 goes to 0 and previous from 0
// goes to 2.
void CHtmlFrame::NextTab() { ActivateTab(current_ + 1 < tabCount() ? current_ + 1 : 0); }
void CHtmlFrame::PreviousTab() { ActivateTab(current_ > 0 ? current_ - 1 : tabCount() - 1); }

// The last remaining tab is not removed but sent to an empty address, so there is always a current
// view. This leaves the strip's selection and the address box to the caller, who must call
// ActivateTab afterwards.
void CHtmlFrame::RemoveTab(int index) {
  CHtmlViewEx* view = viewAt(index);
  if (!view) return;
  if (tabCount() == 1) {
    ActivateTab(0);
    view->NavigateUrl(QString());
  } else {
    views_.erase(views_.begin() + index);
    {
      const QSignalBlocker block(tabs_);
      tabs_->removeTab(index);
    }
    viewArea_->removeWidget(view);
    // Taking a widget out of a layout does not hide it, and the view lives on until the event loop
    // runs the deferred deletion.
    view->hide();
    view->deleteLater();
    // Keeps current_ on the same view when an earlier tab goes: with current 2, removing 1 makes
    // it 1. If the current tab itself goes, its right neighbour moves into the index, or the new
    // last tab is taken.
    if (current_ > index || current_ >= tabCount()) --current_;
    if (current_ < 0) current_ = 0;
    if (CHtmlViewEx* shown = currentView()) viewArea_->setCurrentWidget(shown);
  }
  UpdateTabStrip();
}

void CHtmlFrame::UpdateTabStrip() { tabBarHolder_->setVisible(tabCount() >= 2); }

void CHtmlFrame::CloseWindow() {
  // Saved because RemoveTab may change current_. Closing index 1 of three tabs activates the
  // former third, now at 1; closing index 2 activates 1.
  const int at = current_;
  RemoveTab(at);
  ActivateTab(at < tabCount() ? at : tabCount() - 1);
}

void CHtmlFrame::CloseThisWindow(int clicked) {
  // Also absorbs the -1 that a posted close passes when its view is already gone.
  if (clicked < 0 || clicked >= tabCount()) return;
  if (clicked == current_) {
    CloseWindow();
    return;
  }
  RemoveTab(clicked);
  // RemoveTab has already shifted current_ if needed; this brings the strip and the buttons into
  // line.
  ActivateTab(current_);
}

void CHtmlFrame::CloseOtherWindows(int clicked) {
  if (clicked < 0 || clicked >= tabCount()) return;
  // Activating the clicked tab first makes it currentView(), which RemoveTab keeps track of while
  // the others go. With tab 1 of four clicked, 3 and 2 go, then 0, and the kept tab ends at index
  // 0.
  ActivateTab(clicked);
  for (int i = tabCount() - 1; i >= 0; --i)
    if (views_[i] != currentView()) RemoveTab(i);
  ActivateTab(0);
}

void CHtmlFrame::CloseLeftWindows(int clicked) {
  if (clicked < 0 || clicked >= tabCount()) return;
  // Must be read before the loop, which changes current_. With clicked 2 and current 0, the
  // clicked tab ends at 0 and is activated; with current 3, that view stays active and is now at
  // index 1.
  const bool currentAmongThem = current_ < clicked;
  for (int i = clicked - 1; i >= 0; --i) RemoveTab(i);
  ActivateTab(currentAmongThem ? 0 : current_);
}

void CHtmlFrame::CloseRightWindows(int clicked) {
  if (clicked < 0 || clicked >= tabCount()) return;
  const bool currentAmongThem = current_ > clicked;
  // Going down from the end leaves the remaining indices alone, so clicked still names the same
  // tab afterwards.
  for (int i = tabCount() - 1; i > clicked; --i) RemoveTab(i);
  ActivateTab(currentAmongThem ? clicked : current_);
}

void CHtmlFrame::CloseAllWindows() {
  // The pass at index 0 finds a single tab left, which RemoveTab blanks instead of removing.
  for (int i = tabCount() - 1; i >= 0; --i) RemoveTab(i);
  ActivateTab(0);
}

// Each call creates a new menu that deletes itself when closed. The entries hold the tab's index,
// not its view, and the left, right and other entries appear only where there is a tab for them to
// close.
QMenu* CHtmlFrame::TabContextMenu(int clicked) {
  if (clicked < 0 || clicked >= tabCount()) return nullptr;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("关闭本窗口"), this, [this, clicked] { CloseThisWindow(clicked); });
  menu->addAction(QStringLiteral("关闭全部窗口"), this, [this] { CloseAllWindows(); });
  if (tabCount() > 1)
    menu->addAction(QStringLiteral("关闭其它窗口"), this, [this, clicked] { CloseOtherWindows(clicked); });
  if (clicked > 0)
    menu->addAction(QStringLiteral("关闭左侧窗口"), this, [this, clicked] { CloseLeftWindows(clicked); });
  if (clicked < tabCount() - 1)
    menu->addAction(QStringLiteral("关闭右侧窗口"), this, [this, clicked] { CloseRightWindows(clicked); });
  menu->addSeparator();
  menu->addAction(QStringLiteral("新建窗口"), this, [this] { NewWindow(QString(), true); });
  return menu;
}

QMenu* CHtmlFrame::PageMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("打开新窗口"), this, [this] { NewWindow(QString(), true); });
  menu->addAction(QStringLiteral("关闭全部窗口"), this, [this] { CloseAllWindows(); });
  if (tabCount() > 1) {
    menu->addSeparator();
    // Lists at most kPageMenuTabEntries tabs. The entry text counts from 1, while the captured
    // index counts from 0.
    for (int i = 0; i < tabCount() && i < kPageMenuTabEntries; ++i) {
      QAction* entry = menu->addAction(PageMenuEntry(i + 1, tabCaption(i)), this, [this, i] { ActivateTab(i); });
      entry->setCheckable(true);
      entry->setChecked(i == current_);
    }
  }
  return menu;
}

void CHtmlFrame::SetMaximised(bool on) {
  maximised_ = on;
  // setChecked does not emit triggered, so setting the state from outside does not send
  // maximiseRequested again.
  maximiseAction_->setChecked(on);
}

void CHtmlFrame::SetWebSiteHost(const QString& host) { external_->SetTrustedPlaces(PageFolder(), host); }

void CHtmlFrame::SetAddressText(CHtmlViewEx* view, const QString& text) {
  // A background tab must not overwrite the address of the tab on show.
  if (view == currentView()) address_->setEditText(text);
}

void CHtmlFrame::SetViewCaption(CHtmlViewEx* view, const QString& title) {
  const int index = IndexOf(view);
  if (index < 0) return;
  tabs_->setTabText(index, TabCaption(title));
  // Escaped because the tip may be placed inside markup below, where a title with "<" would
  // otherwise be read as a tag.
  const QString tip = TabToolTip(title).toHtmlEscaped();
  const bool wide = tabs_->fontMetrics().horizontalAdvance(tip) > kToolTipWidth;
  // A tip wider than kToolTipWidth goes into a table of that width so that it wraps. The title is
  // filled in last, so a "%1" within it is not taken for a placeholder.
  tabs_->setTabToolTip(
      index, wide ? QStringLiteral("<table width=%1><tr><td>%2</td></tr></table>").arg(kToolTipWidth).arg(tip) : tip);
}

// Web addresses are shown, while built-in pages, local files and the blank page clear the box. For
// anything else, such as an empty address, the text in the box stays as it is.
void CHtmlFrame::UpdateAddressBox() {
  const QString address = AddressOf(currentView());
  if (StartsWithWeb(address)) {
    address_->setEditText(address);
  } else if (address.startsWith(QLatin1String("res://")) || address.startsWith(QLatin1String("file://")) ||
             address == QLatin1String("about:blank")) {
    address_->setEditText(QString());
  }
}

void CHtmlFrame::GoToAddressBox() {
  const QString text = address_->currentText();
  if (text.isEmpty()) return;
  // Appends to the drop-down list on each use, repeats included.
  address_->addItem(text);
  NavigateUrl(text);
}

bool CHtmlFrame::InterceptNavigation(CHtmlViewEx* view, const QUrl& url, bool userInitiated) {
  const QString address = url.toString(QUrl::FullyEncoded);
  // Checked before userInitiated, so a script can close its own tab this way. The text may stand
  // anywhere in the address and in any case.
  if (address.toLower().contains(QLatin1String("window.close"))) {
    PostCloseView(view);
    return true;
  }
  // A script's navigation to a feed stays a navigation: only the user opens
  // the wizard. A page's source is shown, never subscribed.
  if (!userInitiated || url.scheme() == QLatin1String("view-source")) return false;
  static const QString feedScheme = QStringLiteral("rssfeed://");
  if (address.startsWith(feedScheme)) {
    QString rest = address;
    rest.remove(feedScheme);
    // An address that already has its scheme goes to the wizard too: on this
    // platform no other handler would take it.
    if (!StartsWithWeb(rest)) rest.prepend(QStringLiteral("http://"));
    emit addChannelRequested(rest);
    return true;
  }
  // Looks at the very end of the address, so one with a query after ".xml" goes on as a normal
  // navigation.
  if (address.endsWith(QLatin1String(".xml"))) {
    emit addChannelRequested(address);
    return true;
  }
  return false;
}

void CHtmlFrame::ShowStatusText(const QString& text) { emit statusTextChanged(text); }

// Reports from background tabs are dropped, as are those that come before SetProgressBar. A
// progress of -1 or 0 hides the bar.
void CHtmlFrame::ShowProgress(CHtmlViewEx* view, int progress, int maximum) {
  if (!progress_ || view != currentView()) return;
  if (progress == -1 || progress == 0) {
    progress_->hide();
    return;
  }
  progress_->show();
  // Scales to percent: 30 of 120 gives 25. A maximum of 0 shows 0 instead of dividing by it.
  progress_->setValue(maximum == 0 ? 0 : progress * 100 / maximum);
}

void CHtmlFrame::RefreshButtons() {
  const CHtmlViewEx* view = currentView();
  backAction_->setEnabled(view && view->canGoBack());
  forwardAction_->setEnabled(view && view->canGoForward());
  const QString address = AddressOf(view);
  // The two buttons are exact opposites: a web or built-in page can be a favourite, while any
  // other address, such as a newspaper file, can be restyled.
  const bool webOrBuiltIn = StartsWithWeb(address) || address.startsWith(QLatin1String("res://"));
  styleAction_->setEnabled(!webOrBuiltIn);
  favoritesAction_->setEnabled(webOrBuiltIn);
}

CHtmlViewEx* CHtmlFrame::NewWindowForPage(const CHtmlViewEx& opener) {
  // With newViewAtBack_ set, which is the default, the new tab opens without being activated.
  CHtmlViewEx* view = NewWindow(QStringLiteral("about:new"), !newViewAtBack_);
  if (view) view->SetOpenedByPage(opener);
  return view;
}

void CHtmlFrame::ViewLoaded(CHtmlViewEx* view) {
  // A background tab needs nothing here, because ActivateTab does the same refresh when it is
  // brought up.
  if (view == currentView()) {
    UpdateAddressBox();
    RefreshButtons();
  }
}

void CHtmlFrame::PostCloseView(CHtmlViewEx* view) {
  // The index is looked up when the timer fires, since tabs may have moved by then. If the view
  // was closed in the meantime, IndexOf gives -1 and CloseThisWindow ignores it.
  QTimer::singleShot(0, this, [this, view] { CloseThisWindow(IndexOf(view)); });
}

// Stops the current load, writes the view's file and only then navigates to it. If writing fails,
// the error text is returned without navigating.
QString CHtmlFrame::WritePage(CHtmlViewEx& view, const std::string& text) {
  view.Stop();
  // WritePageFile refuses an unsafe page folder itself.
  const QString path = PageFilePath(view.identity());
  const QString error = WritePageFile(path, text);
  if (!error.isEmpty()) return error;
  view.NavigateUrl(QUrl::fromLocalFile(path).toString());
  return {};
}

QString CHtmlFrame::ShowPaper(bool channelPage, const std::vector<model::PaperRow>& rows,
                              const std::string& pageTitle) {
  CHtmlViewEx* view = currentView();
  const std::optional<std::string> pageTemplate = PaperTemplate(paper_.style);
  // Without a view, or a template for the style, nothing is written and the result is empty as
  // well; an empty result means no file error, not that a page was shown.
  if (!view || !pageTemplate) return {};
  model::PaperRequest request;
  request.channelPage = channelPage;
  request.style = paper_.style;
  request.pageTitle = pageTitle;
  request.maxItems = paper_.maxItems;
  request.nonce = NewNonce();
  request.script = PaperScript(paper_.scrollRead);
  request.formatTime = [](const model::RssItem& item) { return fetch::FormatFeedDate(item.pubDate); };
  const std::optional<std::string> page = model::BuildPaperText(*pageTemplate, request, rows);
  if (!page) return {};
  const QString error = WritePage(*view, *page);
  // An item page or a failed write clears the remembered view, so RebuildChannelPage then does
  // nothing. The address stored next has no effect while the view is null.
  channelPageView_ = channelPage && error.isEmpty() ? view : nullptr;
  channelPageUrl_ = QUrl::fromLocalFile(PageFilePath(view->identity()));
  return error;
}

bool CHtmlFrame::ShowsChannelPage() const {
  const CHtmlViewEx* view = currentView();
  // Both parts are needed: the same tab may have followed a link away from the page, and the null
  // test keeps "no view" from matching a cleared channelPageView_.
  return view && view == channelPageView_ && view->locationUrl() == channelPageUrl_;
}

QString CHtmlFrame::RebuildChannelPage(const std::vector<model::PaperRow>& rows, const std::string& pageTitle) {
  if (!ShowsChannelPage()) return {};
  // Must come before ShowPaper, which starts the load that this request is meant for.
  currentView()->KeepScrollForNextLoad();
  return ShowPaper(true, rows, pageTitle);
}

QString CHtmlFrame::ShowChannelPage(const std::vector<model::PaperRow>& rows, const std::string& pageTitle) {
  return ShowPaper(true, rows, pageTitle);
}

// Passes one row and no title. As it is not a channel page, ShowsChannelPage is false afterwards.
QString CHtmlFrame::ShowItemPage(const model::PaperRow& row) { return ShowPaper(false, {row}, {}); }

}  // namespace lanternix::ui
