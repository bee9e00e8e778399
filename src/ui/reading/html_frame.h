// CHtmlFrame: the browser pane. A browser toolbar with the address box, a tab
// toolbar with the tab strip (shown only with two or more tabs), and the tab
// views, of which the current one is shown. It opens the introduction page
// first, shows newspaper pages in the current tab, opens links and pages'
// new windows in tabs, intercepts "window.close", "rssfeed://" and ".xml"
// addresses, and carries the page scripting bridge for the views' pages.
//
// Owns its views (one per tab, always at least one) and the external object.
// Reports to the main window through signals. GUI thread only; the frame posts
// the close requests of its own pages, so that no view is destroyed inside one
// of its browser's events.
//
// Usage (main window):
//   auto* browser = new CHtmlFrame(parent, true);
//   connect(browser, &CHtmlFrame::addChannelRequested, ...);      // wizard
//   connect(browser->external(), &CExternalObject::setReadRequested, ...);
//   browser->ShowChannelPage(rows, pageTitle);                    // newspaper
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "model/newspaper_page.h"
#include "ui/reading/html_view_ex.h"

class QAction;
class QComboBox;
class QMenu;
class QProgressBar;
class QStackedLayout;
class QTabBar;
class QToolBar;
class QToolButton;

namespace lanternix::ui {

class CExternalObject;

// What the newspaper pages take from the settings.
struct PaperSettings {
  int style = 0;            // CssStyle
  int maxItems = 100;       // nShowMemo
  bool scrollRead = false;  // ScrollRead
};

class CHtmlFrame : public QWidget {
  Q_OBJECT

 public:
  // withBrowser: views host the browser engine; otherwise blank pages that
  // only remember their address (tests of other panes).
  CHtmlFrame(QWidget* parent, bool withBrowser);
  ~CHtmlFrame() override;

  // --- views and tabs
  CHtmlViewEx* currentView() const;
  int tabCount() const { return static_cast<int>(views_.size()); }
  int currentTab() const { return current_; }
  CHtmlViewEx* viewAt(int index) const;
  QString tabCaption(int index) const;
  QString tabToolTip(int index) const;
  bool tabStripVisible() const;
  // Appends a tab showing the address; returns its view, or null.
  CHtmlViewEx* NewWindow(const QString& address, bool activate);
  // Navigates the current tab.
  void NavigateUrl(const QString& address);
  void ActivateTab(int index);
  void NextTab();
  void PreviousTab();

  // --- close commands; `clicked` is the tab of the context menu
  void CloseWindow();
  void CloseThisWindow(int clicked);
  void CloseOtherWindows(int clicked);
  void CloseLeftWindows(int clicked);
  void CloseRightWindows(int clicked);
  void CloseAllWindows();
  // The tab context menu for a tab (no menu for -1), and the page menu.
  QMenu* TabContextMenu(int clicked);
  QMenu* PageMenu();

  // --- newspaper pages in the current tab; "" or the file error's text.
  // rows: the item list's rows in display order.
  QString ShowChannelPage(const std::vector<model::PaperRow>& rows, const std::string& pageTitle);
  // True while the current tab shows the channel page written last.
  bool ShowsChannelPage() const;
  // Writes the channel page again into the tab that shows it, keeping its
  // scroll position.
  QString RebuildChannelPage(const std::vector<model::PaperRow>& rows, const std::string& pageTitle);
  QString ShowItemPage(const model::PaperRow& row);
  void SetPaperSettings(const PaperSettings& settings) { paper_ = settings; }
  // NewViewAtBack: pages' new windows open behind the current tab.
  void SetNewViewAtBack(bool atBack) { newViewAtBack_ = atBack; }

  // --- the main window's pieces
  bool maximised() const { return maximised_; }
  void SetMaximised(bool on);
  void SetProgressBar(QProgressBar* bar) { progress_ = bar; }
  CExternalObject* external() const { return external_; }
  // The host of the Servers\WebSite setting, whose pages may call external.
  void SetWebSiteHost(const QString& host);
  QComboBox* addressBox() const { return address_; }
  QAction* styleAction() const { return styleAction_; }
  QAction* favoritesAction() const { return favoritesAction_; }

  // --- called by the views
  void SetAddressText(CHtmlViewEx* view, const QString& text);
  void SetViewCaption(CHtmlViewEx* view, const QString& title);
  // True cancels the navigation (the address was taken by the frame). Feed
  // links are taken only when the user clicked or typed them (userInitiated);
  // an address holding "window.close" closes the view's own tab.
  bool InterceptNavigation(CHtmlViewEx* view, const QUrl& url, bool userInitiated);
  void ShowStatusText(const QString& text);
  void ShowProgress(CHtmlViewEx* view, int progress, int maximum);
  void RefreshButtons();
  CHtmlViewEx* NewWindowForPage(const CHtmlViewEx& opener);
  void ViewLoaded(CHtmlViewEx* view);
  void PostCloseView(CHtmlViewEx* view);

 signals:
  void statusTextChanged(const QString& text);
  // An "rssfeed://" or ".xml" address, for the add-channel wizard.
  void addChannelRequested(const QString& address);
  void previousItemRequested();
  void nextItemRequested();
  void maximiseRequested();
  void addFavoriteRequested(const QString& title, const QString& address);
  // A style of the style menu (0 to 9): the owner stores CssStyle and rebuilds.
  void styleChosen(int style);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateBrowserBar();
  void CreateTabBar();
  void RemoveTab(int index);
  void UpdateTabStrip();
  void UpdateAddressBox();
  void GoToAddressBox();
  int IndexOf(const CHtmlViewEx* view) const;
  QString WritePage(CHtmlViewEx& view, const std::string& text);
  QString ShowPaper(bool channelPage, const std::vector<model::PaperRow>& rows, const std::string& pageTitle);

  bool withBrowser_;
  std::vector<CHtmlViewEx*> views_;
  int current_ = -1;
  bool maximised_ = false;
  bool newViewAtBack_ = true;
  PaperSettings paper_;
  // The channel page written last and its tab.
  const CHtmlViewEx* channelPageView_ = nullptr;
  QUrl channelPageUrl_;
  QProgressBar* progress_ = nullptr;
  CExternalObject* external_ = nullptr;
  QToolBar* browserBar_ = nullptr;
  QToolBar* tabBarHolder_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QComboBox* address_ = nullptr;
  QStackedLayout* viewArea_ = nullptr;
  QMenu* styleMenu_ = nullptr;
  QAction* backAction_ = nullptr;
  QAction* forwardAction_ = nullptr;
  QAction* styleAction_ = nullptr;
  QAction* favoritesAction_ = nullptr;
  QAction* maximiseAction_ = nullptr;
  QToolButton* pageMenuButton_ = nullptr;
};

}  // namespace lanternix::ui
