// The search pane's results in the item list and its web news search channel
// in the channel tree.
#include "app/news_search.h"
#include "platform/codepage.h"
#include "ui/frame/main_frame.h"
#include "ui/reading/item_list_model.h"
#include "ui/reading/lanternix_view.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/search_view.h"

namespace lanternix::ui {

void CMainFrame::ShowSearchResults(const std::vector<app::SearchHit>& hits, int total) {
  std::vector<ItemListModel::Row> rows;
  rows.reserve(hits.size());
  for (const app::SearchHit& hit : hits) {
    ItemListModel::Row row = ItemListModel::MakeRow(hit.rowKey, hit.item);
    row.author = hit.channelName;  // the fourth column names the channel
    rows.push_back(std::move(row));
  }
  channelTree_->SetNotifySelection(false);
  channelTree_->clearSelection();
  channelTree_->SetNotifySelection(true);
  itemList_->ShowSearchResults(std::move(rows));
  SetStatusText(QStringLiteral("共找到%1条符合要求的新闻").arg(total));
}

// The search channels live in one top-level group, made when it is missing.
void CMainFrame::AddWebSearchChannel(const std::string& keyword) {
  model::ChannelList& list = session_.channels();
  const std::string groupName = platform::Utf8ToCodePage(app::kNewsSearchGroup);
  model::NodeId group = model::kNoNode;
  for (model::NodeId node : list.Children(model::kTopLevel)) {
    if (list.IsGroup(node) && list.Label(node) == groupName) group = node;
  }
  if (group == model::kNoNode) {
    group = list.AddGroup(groupName, true, model::kTopLevel);
  }
  const model::ChannelInfo record = app::NewsSearchChannel(context_.servers.newsSearchHost, keyword,
                                                           context_.settings.TTU, context_.settings.MaxSave);
  const model::NodeId channel = list.AppendChannel(record, group);
  channelTree_->expand(channelTree_->treeModel().IndexOf(group));
  channelTree_->SelectNode(channel);
}

}  // namespace lanternix::ui
