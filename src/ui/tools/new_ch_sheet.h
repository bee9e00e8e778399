// CNewChSheet: the add-channel wizard. Page 1 (CNewChPage1) takes the feed
// address, checks it, downloads and parses the feed in the background; page 2
// (CNewChPage2) proposes the feed's title as the name and takes the group, the
// interval and the item count. The sheet holds what both pages decide
// (NewChannelValues) and the fetched document; the caller finishes with
// FinishAddChannel (add_channel_wizard.h) once the sheet was accepted.
//
// A second wizard opened while one is open is placed 20 pixels right of and
// below the previous one (at the screen's origin when it would not fit); the
// first is centred. GUI thread only; the fetcher and the channel list must
// outlive the sheet. User errors are warnings through the prompts; download
// and parse failures show in page 1's status line.
#pragma once

#include <QWizard>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/channel_list.h"
#include "model/rss_doc.h"
#include "ui/tools/feed_discovery.h"
#include "ui/tools/prompts.h"

namespace lanternix::fetch {
class HttpFetcher;
}

namespace lanternix::ui {

class CNewChPage1;
class CNewChPage2;

// Which of several discovered feeds the user takes (-1: none).
using ChooseFeed = std::function<int(QWidget* owner, const std::vector<DiscoveredFeed>& feeds)>;
ChooseFeed ChooseFeedFromList();

struct NewChannelContext {
  const fetch::HttpFetcher* fetcher = nullptr;
  const model::ChannelList* channels = nullptr;
  Prompts prompts = Prompts::MessageBoxes();
  ChooseFeed chooseFeed = ChooseFeedFromList();
  std::int32_t TTU = 60;       // setting TTU
  std::int32_t MaxSave = 500;  // setting MaxSave
  // The group proposed on page 2 (kNoNode: the top level) and its label.
  model::NodeId initialGroup = model::kNoNode;
  std::string initialGroupText;
};

// Texts are code-page bytes.
struct NewChannelValues {
  std::string address;    // page 1's address after completion
  std::string name;       // page 2
  std::string groupText;  // the group box's text
  model::NodeId groupNode = model::kNoNode;
  std::int32_t TTU = 60;
  std::int32_t MaxNewsNum = 500;
  int itemCount = 0;  // items in the fetched feed
};

class CNewChSheet : public QWizard {
  Q_OBJECT

 public:
  enum PageId { kAddressPage = 0, kPropertiesPage = 1 };

  CNewChSheet(QWidget* parent, NewChannelContext context, const QString& address = {});
  ~CNewChSheet() override;

  const NewChannelContext& context() const { return context_; }
  NewChannelValues& values() { return values_; }
  model::RssDoc& fetchedDoc() { return doc_; }
  CNewChPage1* addressPage() const { return page1_; }
  CNewChPage2* propertiesPage() const { return page2_; }

  // Ends the wizard with Finish after page 1 fetched what Finish waited for.
  void FinishNow();
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Place();

  NewChannelContext context_;
  NewChannelValues values_;
  model::RssDoc doc_;
  CNewChPage1* page1_;
  CNewChPage2* page2_;
  bool finishing_ = false;
  bool placed_ = false;
};

}  // namespace lanternix::ui
