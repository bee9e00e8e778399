// CSearchView: the search pane below the tab window. It offers the local
// search over stored items (keyword and field, scope, read state, dates) and
// the web news search channel.
//
// The pane owns both commands. The local search checks the fields, takes the
// channels it covers from the channel list and runs on a thread of its own
// (never the update pool), so the window stays responsive; the rows come back
// on the GUI thread through resultsReady. The web search asks for a channel
// through webSearchChannelWanted. Enter in the keyword field searches, in the
// web keyword field adds the channel, and goes no further than the pane. The
// pane's minimum width keeps its fields readable. GUI thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "app/local_search.h"
#include "model/channel_list.h"
#include "model/data_file_locks.h"
#include "ui/tools/prompts.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace lanternix::ui {

struct SearchPaneContext {
  model::ChannelList& channels;
  model::DataFileLocks& dataFileLocks;
  // The channel tree's selected node (kNoNode for none).
  std::function<model::NodeId()> selectedNode;
  // Called before a search reads the data files (the shown document is saved).
  std::function<void()> beforeSearch;
  Prompts prompts = Prompts::MessageBoxes();
};

class CSearchView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kResultLimit = 1000;

  CSearchView(QWidget* parent, SearchPaneContext context);
  ~CSearchView() override;

  QLineEdit* searchText() const { return keyword_; }
  // Takes the pane's values, checks them and starts the search; false when a
  // check refused it (its message shown) or a search still runs.
  bool RunLocalSearch();
  void AddWebSearchChannel();
  bool searching() const { return running_.valid(); }
  // Waits for a running search (shut-down, tests).
  void WaitForSearch();

 signals:
  // Matching rows in channel order; limitReached when the search stopped past the limit.
  void resultsReady(const std::vector<lanternix::app::SearchHit>& hits, int total, bool limitReached);
  // The keyword of a web news search, in the code page.
  void webSearchChannelWanted(const std::string& keyword);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  app::SearchQuery QueryOfFields() const;
  struct ScopedChannel {
    int slot;
    model::ChannelInfo record;
  };
  std::vector<ScopedChannel> ChannelsInScope(bool allChannels) const;
  void Warn(const QString& text, QWidget* focus);
  void Finish();

  SearchPaneContext context_;
  QLineEdit* keyword_ = nullptr;
  QComboBox* field_ = nullptr;
  QComboBox* scope_ = nullptr;
  QComboBox* readFilter_ = nullptr;
  QCheckBox* useStart_ = nullptr;
  QDateEdit* start_ = nullptr;
  QCheckBox* useEnd_ = nullptr;
  QDateEdit* end_ = nullptr;
  QPushButton* search_ = nullptr;
  QLineEdit* webKeyword_ = nullptr;
  QPushButton* webSearch_ = nullptr;

  std::future<void> running_;
  std::shared_ptr<app::SearchOutcome> outcome_;
};

}  // namespace lanternix::ui
