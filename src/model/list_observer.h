// ListObserver: what the channel list and the favorites tell whoever mirrors
// them (the window's tree models). A list calls Will* before it changes and
// the matching call after, so that a view can follow row by row: a node added,
// a node removed with its subtree, a node moved, a node's text, counts or
// flags changed, and the whole list cleared or refilled (a load, a copy).
//
// ListNotifier is the list's side: the observers it calls, none copied with
// the list. Inside a Reshape the single changes are not reported; the
// observers hear WillClear before and Cleared after the whole change.
//
// GUI thread only, like the lists. An observer detaches before it goes; a
// list that goes first says so (ListGone), and its observers must neither use
// nor detach from it afterwards (a widget's children outlive its members).
#pragma once

#include <algorithm>
#include <vector>

#include "model/node_tree.h"

namespace lanternix::model {

class ListObserver {
 public:
  virtual ~ListObserver() = default;
  // The node about to be added becomes the row-th child of the parent.
  virtual void WillAdd(NodeId parent, int row) = 0;
  virtual void Added(NodeId node) = 0;
  // The node goes with its subtree.
  virtual void WillRemove(NodeId node) = 0;
  virtual void Removed(NodeId node) = 0;
  virtual void WillMove(NodeId node) = 0;
  virtual void Moved(NodeId node) = 0;
  // Text, counts, bold or open state of the node.
  virtual void Changed(NodeId node) = 0;
  // Every node may change: a clear, a load, a copy of a subtree.
  virtual void WillClear() = 0;
  virtual void Cleared() = 0;
  // The list is being destroyed.
  virtual void ListGone() {}
};

class ListNotifier {
 public:
  ListNotifier() = default;
  // A copied list starts with no observers.
  ListNotifier(const ListNotifier&) {}
  ListNotifier& operator=(const ListNotifier&) { return *this; }
  ~ListNotifier() {
    for (ListObserver* observer : std::vector<ListObserver*>(observers_)) observer->ListGone();
  }

  void Attach(ListObserver* observer) { observers_.push_back(observer); }
  void Detach(ListObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
  }

  // Calls tell(observer) on each observer, unless a Reshape runs.
  template <class Call>
  void Tell(Call&& tell) const {
    if (reshaping_ > 0) return;
    for (ListObserver* observer : std::vector<ListObserver*>(observers_)) tell(*observer);
  }

  // Runs change() as one change that the observers hear as a clear.
  template <class Change>
  void Reshape(Change&& change) {
    Tell([](ListObserver& o) { o.WillClear(); });
    ++reshaping_;
    struct Done {
      ListNotifier& notifier;
      ~Done() {
        --notifier.reshaping_;
        notifier.Tell([](ListObserver& o) { o.Cleared(); });
      }
    } done{*this};
    change();
  }

 private:
  std::vector<ListObserver*> observers_;
  int reshaping_ = 0;
};

}  // namespace lanternix::model
