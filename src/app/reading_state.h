// What the reading panes share: the document of the channel shown in the item
// list, the tree node last shown, and whether the list shows search results
// instead. One object, owned by the main window for its whole life and handed
// by reference to the channel tree and the item list. GUI thread only.
//
// The data-file lock is reached through DataFileLock(), so that the panes do
// not depend on how the application shares it.
#pragma once

#include "app/app_context.h"
#include "model/node_tree.h"
#include "model/rss_doc.h"

namespace lanternix::app {

struct ReadingState {
  explicit ReadingState(AppContext& context) : app(context) {}

  // The locks of the data files; each file operation takes its file's own.
  model::DataFileLocks& DataFileLock() { return app.dataFileLock; }
  const AppSettings& settings() const { return app.settings; }
  // Saves the shown document to its data file; the result text of the save.
  std::string SaveShownDocument() { return shownDoc.SaveDocument(app.dataFileLock); }

  AppContext& app;
  model::RssDoc shownDoc;
  model::NodeId shownNode = model::kNoNode;
  bool searchResults = false;
};

}  // namespace lanternix::app
