// ReadingSession: the one owner of the reader's data while the window runs —
// the channel list, the favorites, the reading state (shown channel, shown
// document, search-results flag) — and the reading rules that change them:
// showing a channel, taking an update's new items, marking read, deleting
// items, clearing a channel, deleting a node, applying channel properties,
// importing and exporting the channel list.
//
// The lists announce their own changes to their observers (the window's tree
// models); what only the shown document knows goes to the host. Qt-free; GUI
// thread only. The application context and the host outlive the session.
// File errors are not reported, as the files' writers say: an unreadable data
// file is never written over with what was read of it.
//
//   ReadingSession session(context, host);
//   session.LoadChannels();
//   if (session.ShowChannel(node) == ShowOutcome::Loaded) fill rows from session.shownDoc();
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/reading_state.h"
#include "app/session/update_failures.h"
#include "model/channel_list.h"
#include "model/favorite_list.h"
#include "model/list_file_safety.h"
#include "model/rss_doc.h"

namespace lanternix::app {

class ReadingSessionHost {
 public:
  virtual ~ReadingSessionHost() = default;
  // The shown document took new items at its end, from index `first` on.
  virtual void ShownItemsAdded(int first) = 0;
  // The shown document was read anew from its file: every row is to be shown again.
  virtual void ShownDocumentReloaded() = 0;
  // The shown channel lost every item (cleared), or its node went.
  virtual void ShownChannelCleared() = 0;
};

// What showing a node gave.
enum class ShowOutcome {
  NoChannel,  // no node, or a node that is gone: nothing is shown
  Group,      // a group: the shown document is empty
  Loaded,     // the channel's items are in the shown document
  Empty,      // the channel has no items, or its file could not be read
};

// A channel's properties as the properties dialog gives them; texts are
// code-page bytes.
struct ChannelProperties {
  std::string name;
  std::string link;
  std::int32_t TTU = 60;
  std::int32_t MaxNewsNum = 500;
};

class ReadingSession {
 public:
  ReadingSession(AppContext& context, ReadingSessionHost& host);
  ReadingSession(const ReadingSession&) = delete;
  ReadingSession& operator=(const ReadingSession&) = delete;

  model::ChannelList& channels() { return channels_; }
  const model::ChannelList& channels() const { return channels_; }
  model::FavoriteList& favorites() { return favorites_; }
  ReadingState& state() { return state_; }
  model::RssDoc& shownDoc() { return state_.shownDoc; }
  model::NodeId shownNode() const { return state_.shownNode; }
  AppContext& context() { return state_.app; }
  // Channels whose last update failed, and the current run's failures.
  UpdateFailures& failures() { return failures_; }
  const UpdateFailures& failures() const { return failures_; }

  // config.xml and favorite.xml, read into the lists (each change heard as a
  // clear) and written back; a save is false when its file was not written.
  model::ListFileState LoadChannels();
  bool SaveChannels() const;
  model::ListFileState LoadFavorites();
  bool SaveFavorites();
  // Both list files written (at exit): the ones that could not be, so that
  // the user hears of them and may try again before the edits are lost.
  std::vector<std::filesystem::path> SaveLists();

  // True while the node is shown (not search results): showing it again
  // keeps what the list holds.
  bool ShowsAlready(model::NodeId node) const;
  // Shows the node: the shown channel's document is saved (unless its channel
  // went) and the node's read; its counts are stored. The node already shown
  // is read again too; see ShowsAlready. Leaves search results.
  ShowOutcome ShowChannel(model::NodeId node);
  // Forgets the shown channel (its document saved first): nothing is shown.
  void ForgetShownChannel();
  // The new items an update's merge wrote to the channel's file. The shown
  // channel's document takes them at its end (or reads the file when it held
  // nothing); other channels' reports change nothing here.
  void TakeNewItems(const std::vector<model::RssItem>& added, model::NodeId node);

  // Counts of the node's channel from the document; without a node, of every
  // live channel whose link is the document's address.
  void Recount(const model::RssDoc& doc, model::NodeId node = model::kNoNode);
  // Counts of the node's channel, as an update reports them.
  void RecountNode(model::NodeId node, model::ItemCounts counts);
  // Marks items of the shown document (indices), recounts and saves it.
  void MarkShownItems(const std::vector<int>& items, bool read);
  // Marks items of another channel's stored document (search results): loaded,
  // marked, recounted and saved. The loaded document's item count, or -1 when
  // the channel is gone or its file cannot be read (nothing is written).
  int MarkStoredItems(int channel, const std::vector<int>& items, bool read);
  // An item opened from elsewhere (the new-item popup) is read: found by its
  // link in the channel's document (the shown one, or its file), marked,
  // recounted and saved. False when the channel or the item is not there.
  bool MarkReadByLink(int channel, const std::string& link);
  // Removes items of the shown document, remembers their links as deleted,
  // saves and recounts. Indices out of range are skipped. The removed items
  // become the session's last deletion, which UndoDeletion brings back.
  void DeleteShownItems(std::vector<int> items);
  // True while the last deletion can come back: its channel still exists.
  bool CanUndoDeletion() const;
  // The last deletion's items return to their channel's file (the shown
  // document when shown) with their read state, after what it holds now, and
  // their links leave the deleted-links record. An item whose link the
  // channel holds again is not added twice. False when there is nothing to undo.
  bool UndoDeletion();

  // Empties every live channel in the node's subtree (every channel for a
  // missing node): their links are remembered as deleted, the files saved
  // empty and the counts set to 0.
  void ClearContent(model::NodeId node);
  // Removes the node with its subtree, their data files and deleted-links
  // records; a shown channel among them is forgotten without a save.
  void DeleteNode(model::NodeId node);
  // A group under the parent, its name made unique there.
  model::NodeId AddGroup(const std::string& name, model::NodeId parent);

  // Carries new properties over to the channel: see ApplyChannelProperties.
  // True when the shown channel was trimmed: it is no longer shown, and the
  // caller shows it anew.
  bool ApplyProperties(int index, const ChannelProperties& values);

  // The list becomes a copy of the working list and is saved; the shown
  // channel is forgotten first (its nodes go). Returns the slots of the live
  // channels whose address the list did not hold before: they have no items
  // yet and are to be updated at once.
  std::vector<int> ImportList(const model::ChannelList& working);
  // The node's subtree (or the whole list) as an OPML file.
  bool ExportList(model::NodeId node, bool wholeList, const std::filesystem::path& file) const;
  // A list was replaced behind its observers' back (a backup restored).
  void ListsReplaced(bool channels, bool favorites);

 private:
  void ClearChannel(int index);
  // What the last DeleteShownItems removed, and from which channel.
  struct Deletion {
    model::NodeId node = model::kNoNode;
    std::string address;
    std::vector<model::RssItem> items;
  };

  ReadingState state_;
  ReadingSessionHost& host_;
  model::ChannelList channels_;
  model::FavoriteList favorites_;
  Deletion lastDeletion_;
  UpdateFailures failures_;
};

// The apply steps, in order: with the address unchanged, the document's oldest
// items go until it holds the new maximum; the document takes the maximum; a
// new address moves the data file (never over an existing one) and its
// deleted-items record to the new address's names; the document is saved;
// the record takes the values and the node its label (old counts, or the
// trimmed document's). The channel list file is not written. True when items
// were trimmed.
bool ApplyChannelProperties(model::ChannelList& list, int index, const ChannelProperties& values, model::RssDoc& doc,
                            model::DataFileLocks& dataFileLock);

// Copies every top-level node of `from`, in order, last under the parent.
void CopyTopLevel(const model::ChannelList& from, model::ChannelList& to, model::NodeId parent);

}  // namespace lanternix::app
