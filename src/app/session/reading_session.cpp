#include "app/session/reading_session.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>

#include "fetch/update_engine.h"
#include "model/channel_list_file.h"
#include "model/data_file.h"
#include "model/deleted_links.h"
#include "model/favorites_file.h"
#include "model/opml.h"

namespace lanternix::app {
namespace {

// A document read after the merge was saved holds the new items already, last.
bool EndsWith(const std::vector<model::RssItem>& items, const std::vector<model::RssItem>& added) {
  if (added.size() > items.size()) return false;
  return std::equal(
      added.begin(), added.end(), items.end() - static_cast<std::ptrdiff_t>(added.size()),
      [](const model::RssItem& a, const model::RssItem& b) { return a.link == b.link && a.linkHash == b.linkHash; });
}

}  // namespace

ReadingSession::ReadingSession(AppContext& context, ReadingSessionHost& host) : state_(context), host_(host) {}

model::ListFileState ReadingSession::LoadChannels() {
  model::ListFileState loaded{};
  channels_.Reshape([&] {
    channels_.Clear();
    loaded = model::LoadChannelList(channels_);
  });
  return loaded;
}

bool ReadingSession::SaveChannels() const { return model::SaveChannelList(channels_); }

model::ListFileState ReadingSession::LoadFavorites() {
  model::ListFileState loaded{};
  favorites_.Reshape([&] {
    favorites_ = model::FavoriteList();
    loaded = model::LoadFavorites(favorites_);
  });
  return loaded;
}

bool ReadingSession::SaveFavorites() { return model::SaveFavorites(favorites_); }

std::vector<std::filesystem::path> ReadingSession::SaveLists() {
  std::vector<std::filesystem::path> failed;
  if (!SaveChannels()) failed.push_back(model::ChannelListFilePath());
  if (!SaveFavorites()) failed.push_back(model::FavoritesFilePath());
  return failed;
}

bool ReadingSession::ShowsAlready(model::NodeId node) const {
  return !state_.searchResults && node == state_.shownNode && node != model::kNoNode;
}

ShowOutcome ReadingSession::ShowChannel(model::NodeId node) {
  state_.searchResults = false;
  if (!channels_.Contains(node)) {
    state_.shownNode = model::kNoNode;
    return ShowOutcome::NoChannel;
  }
  model::RssDoc& doc = state_.shownDoc;
  if (channels_.IsGroup(node)) {
    doc.ClearDocument();
    state_.shownNode = node;
    return ShowOutcome::Group;
  }
  const model::NodeId shown = state_.shownNode;
  if (channels_.Contains(shown) && !channels_.IsGroup(shown) && !channels_.Record(channels_.Payload(shown)).Deleted) {
    state_.SaveShownDocument();
  }
  const model::ChannelInfo& record = channels_.Record(channels_.Payload(node));
  doc.ClearDocument();
  const std::string result = doc.LoadDocument(record.link, record.MaxNewsNum, state_.DataFileLock());
  if (result.empty()) {
    Recount(doc, node);
  } else if (result != model::kResultEmpty) {
    doc.ClearDocument();  // an unreadable file is not written over with what was read of it
  }
  state_.shownNode = node;
  return result.empty() ? ShowOutcome::Loaded : ShowOutcome::Empty;
}

void ReadingSession::ForgetShownChannel() {
  if (!state_.shownDoc.address.empty()) state_.SaveShownDocument();
  state_.shownDoc.ClearDocument();
  state_.shownNode = model::kNoNode;
  host_.ShownChannelCleared();
}

void ReadingSession::TakeNewItems(const std::vector<model::RssItem>& added, model::NodeId node) {
  if (node != state_.shownNode || !channels_.Contains(node) || channels_.IsGroup(node)) return;
  model::RssDoc& doc = state_.shownDoc;
  if (doc.items.empty()) {
    // Nothing shown yet: the file holds the merge.
    const model::ChannelInfo& record = channels_.Record(channels_.Payload(node));
    doc.ClearDocument();
    if (doc.LoadDocument(record.link, record.MaxNewsNum, state_.DataFileLock()).empty()) {
      host_.ShownDocumentReloaded();
    } else {
      doc.items.clear();
    }
    Recount(doc, node);
    return;
  }
  if (added.empty() || EndsWith(doc.items, added)) return;
  const int first = doc.TotalCount();
  doc.items.insert(doc.items.end(), added.begin(), added.end());
  host_.ShownItemsAdded(first);
}

void ReadingSession::Recount(const model::RssDoc& doc, model::NodeId node) {
  if (node != model::kNoNode) {
    RecountNode(node, doc.Counts());
    return;
  }
  for (int index = 0; index < channels_.RecordCount(); ++index) {
    const model::ChannelInfo& record = channels_.Record(index);
    if (record.Deleted || record.link != doc.address) continue;
    channels_.SetCounts(index, doc.TotalCount(), doc.UnreadCount());
  }
}

void ReadingSession::RecountNode(model::NodeId node, model::ItemCounts counts) {
  fetch::RecountNode(channels_, node, counts);
}

void ReadingSession::MarkShownItems(const std::vector<int>& items, bool read) {
  model::RssDoc& doc = state_.shownDoc;
  bool marked = false;
  for (int index : items) {
    if (index < 0 || index >= doc.TotalCount()) continue;
    doc.SetItemRead(index, read ? 1 : 0);
    marked = true;
  }
  if (marked) Recount(doc);
  state_.SaveShownDocument();
}

int ReadingSession::MarkStoredItems(int channel, const std::vector<int>& items, bool read) {
  if (channel < 0 || channel >= channels_.RecordCount() || channels_.Record(channel).Deleted) return -1;
  const model::ChannelInfo& record = channels_.Record(channel);
  model::RssDoc doc;
  if (!doc.LoadDocument(record.link, record.MaxNewsNum, state_.DataFileLock()).empty()) return -1;
  for (int index : items) doc.SetItemRead(index, read ? 1 : 0);
  Recount(doc);
  doc.SaveDocument(state_.DataFileLock());
  return doc.TotalCount();
}

namespace {

int IndexOfLink(const model::RssDoc& doc, const std::string& link) {
  for (std::size_t i = 0; i < doc.items.size(); ++i) {
    if (doc.items[i].link == link) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool ReadingSession::MarkReadByLink(int channel, const std::string& link) {
  if (channel < 0 || channel >= channels_.RecordCount() || channels_.Record(channel).Deleted) return false;
  const model::NodeId node = channels_.Record(channel).item;
  if (!state_.searchResults && node == state_.shownNode) {
    const int index = IndexOfLink(state_.shownDoc, link);
    if (index < 0) return false;
    MarkShownItems({index}, true);
    host_.ShownDocumentReloaded();
    return true;
  }
  const model::ChannelInfo& record = channels_.Record(channel);
  model::RssDoc doc;
  if (!doc.LoadDocument(record.link, record.MaxNewsNum, state_.DataFileLock()).empty()) return false;
  const int index = IndexOfLink(doc, link);
  if (index < 0) return false;
  doc.SetItemRead(index, 1);
  Recount(doc);
  doc.SaveDocument(state_.DataFileLock());
  return true;
}

void ReadingSession::DeleteShownItems(std::vector<int> items) {
  model::RssDoc& doc = state_.shownDoc;
  std::sort(items.begin(), items.end(), std::greater<>());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  std::vector<model::RssItem> removed;
  for (int item : items) {
    if (item < 0 || item >= doc.TotalCount()) continue;
    removed.push_back(doc.items[static_cast<std::size_t>(item)]);
    doc.RemoveItem(item);
  }
  model::DataFileLocks& lock = state_.DataFileLock();
  // The next update must not bring them back as new.
  model::RecordDeletedItems(doc.address, removed, lock);
  doc.SaveDocument(lock);
  Recount(doc);
  if (removed.empty()) return;
  // Removed last first; they come back in the document's order.
  std::reverse(removed.begin(), removed.end());
  lastDeletion_ = {state_.shownNode, doc.address, std::move(removed)};
}

bool ReadingSession::CanUndoDeletion() const {
  const Deletion& last = lastDeletion_;
  return !last.items.empty() && channels_.Contains(last.node) && !channels_.IsGroup(last.node) &&
         channels_.Record(channels_.Payload(last.node)).link == last.address;
}

bool ReadingSession::UndoDeletion() {
  if (!CanUndoDeletion()) {
    lastDeletion_ = {};
    return false;
  }
  Deletion last = std::move(lastDeletion_);
  lastDeletion_ = {};
  model::DataFileLocks& lock = state_.DataFileLock();
  const bool shown = !state_.searchResults && state_.shownNode == last.node;
  const model::ChannelInfo& record = channels_.Record(channels_.Payload(last.node));
  model::RssDoc loaded;
  if (!shown) {
    const std::string result = loaded.LoadDocument(record.link, record.MaxNewsNum, lock);
    // An unreadable file is not written over; the items stay deleted.
    if (!result.empty() && result != model::kResultEmpty) return false;
    if (!result.empty()) {
      loaded.ClearDocument();
      loaded.address = record.link;
      loaded.SetMaxItems(record.MaxNewsNum);
    }
  }
  model::RssDoc& doc = shown ? state_.shownDoc : loaded;
  std::vector<std::string> links;
  for (model::RssItem& item : last.items) {
    links.push_back(item.link);
    const bool held = std::any_of(doc.items.begin(), doc.items.end(),
                                  [&item](const model::RssItem& kept) { return kept.link == item.link; });
    if (!held) doc.items.push_back(std::move(item));
  }
  model::ForgetDeletedLinksOf(last.address, links, lock);
  doc.SaveDocument(lock);
  Recount(doc, last.node);
  if (shown) host_.ShownDocumentReloaded();
  return true;
}

void ReadingSession::ClearContent(model::NodeId node) {
  const model::NodeId scope = channels_.Contains(node) ? node : model::kTopLevel;
  for (int index : channels_.ChannelsInSubtree(scope)) ClearChannel(index);
}

void ReadingSession::ClearChannel(int index) {
  const model::ChannelInfo& record = channels_.Record(index);
  if (record.Deleted) return;
  model::DataFileLocks& lock = state_.DataFileLock();
  // Cleared items stay cleared: their links are remembered as deleted. The
  // shown channel is cleared through its document, so that a later save does
  // not bring the items back.
  if (state_.shownNode == record.item) {
    model::RssDoc& doc = state_.shownDoc;
    model::RecordDeletedItems(record.link, doc.items, lock);
    doc.items.clear();
    doc.SaveDocument(lock);
    host_.ShownChannelCleared();
  } else {
    model::RssDoc doc;
    if (doc.LoadDocument(record.link, record.MaxNewsNum, lock).empty()) {
      model::RecordDeletedItems(record.link, doc.items, lock);
      doc.items.clear();
      doc.SaveDocument(lock);
    }
  }
  channels_.SetCounts(index, 0, 0);
}

void ReadingSession::DeleteNode(model::NodeId node) {
  if (!channels_.Contains(node)) return;
  // The deleted-items records go with the channels' data files.
  for (int index : channels_.ChannelsInSubtree(node)) {
    model::ForgetDeletedLinks(channels_.Record(index).link, state_.DataFileLock());
    failures_.Forget(channels_.Record(index).item);
  }
  // A shown channel that goes must not be written back to its deleted file.
  const model::NodeId shown = state_.shownNode;
  if (shown != model::kNoNode && (shown == node || channels_.tree().IsInSubtree(shown, node))) {
    state_.shownDoc.ClearDocument();
    state_.shownNode = model::kNoNode;
    host_.ShownChannelCleared();
  }
  channels_.RemoveSubtree(node, true, state_.DataFileLock());
}

model::NodeId ReadingSession::AddGroup(const std::string& name, model::NodeId parent) {
  return channels_.AddGroup(name, true, parent);
}

bool ReadingSession::ApplyProperties(int index, const ChannelProperties& values) {
  if (index < 0 || index >= channels_.RecordCount() || channels_.Record(index).Deleted) return false;
  const model::ChannelInfo& record = channels_.Record(index);
  const bool shown = state_.shownNode == record.item;
  model::RssDoc loaded;
  if (!shown) loaded.LoadDocument(record.link, record.MaxNewsNum, state_.DataFileLock());
  model::RssDoc& doc = shown ? state_.shownDoc : loaded;
  const bool trimmed = ApplyChannelProperties(channels_, index, values, doc, state_.DataFileLock());
  if (!trimmed || !shown) return false;
  state_.shownNode = model::kNoNode;  // shown anew from the trimmed file
  return true;
}

std::vector<int> ReadingSession::ImportList(const model::ChannelList& working) {
  std::unordered_set<std::string> known;
  for (const int index : channels_.ChannelsInSubtree(model::kTopLevel)) known.insert(channels_.Record(index).link);
  ForgetShownChannel();
  channels_.Reshape([&] {
    channels_.Clear();
    CopyTopLevel(working, channels_, model::kTopLevel);
  });
  SaveChannels();
  std::vector<int> added;
  for (const int index : channels_.ChannelsInSubtree(model::kTopLevel)) {
    if (known.insert(channels_.Record(index).link).second) added.push_back(index);
  }
  return added;
}

bool ReadingSession::ExportList(model::NodeId node, bool wholeList, const std::filesystem::path& file) const {
  return model::WriteOpml(channels_, node, wholeList, file);
}

void ReadingSession::ListsReplaced(bool channels, bool favorites) {
  if (channels) channels_.Reshape([] {});
  if (favorites) favorites_.Reshape([] {});
}

bool ApplyChannelProperties(model::ChannelList& list, int index, const ChannelProperties& values, model::RssDoc& doc,
                            model::DataFileLocks& dataFileLock) {
  model::ChannelInfo& record = list.Record(index);
  const bool sameAddress = values.link == record.link;
  bool trimmed = false;
  if (sameAddress && values.MaxNewsNum < doc.TotalCount()) {
    while (doc.TotalCount() > values.MaxNewsNum) doc.RemoveItem(0);
    list.SetCounts(index, doc.TotalCount(), doc.UnreadCount());
    trimmed = true;
  }
  doc.SetMaxItems(values.MaxNewsNum);
  if (!sameAddress) {
    // Never over an existing file: the channel that owns it keeps it.
    if (!model::DataFileExists(values.link)) model::RenameDataFile(record.link, values.link, dataFileLock);
    model::MoveDeletedLinks(record.link, values.link, dataFileLock);
    doc.address = values.link;
  }
  doc.SaveDocument(dataFileLock);
  record.name = values.name;
  record.link = values.link;
  record.MaxNewsNum = values.MaxNewsNum;
  record.TTU = values.TTU;
  list.RecordChanged(index);
  return trimmed;
}

void CopyTopLevel(const model::ChannelList& from, model::ChannelList& to, model::NodeId parent) {
  for (model::NodeId node : from.Children(model::kTopLevel)) to.CopySubtree(from, node, parent);
}

}  // namespace lanternix::app
