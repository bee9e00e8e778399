// What the session's tests share: a program folder of the test's own with
// Data/, channels with real data files, a host and a list observer that keep
// what they were told as lines ("added 1 0", "cleared", "reloaded", ...).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session/reading_session.h"
#include "model/data_file.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "test_folder.h"

namespace lanternix::app::testing {

inline std::string CP(const std::string& utf8) { return platform::Utf8ToCodePage(utf8); }

// Keeps each call of the session as one line in order, so a test can compare the whole list and
// also notice a call that should not have come.
class RecordingHost : public ReadingSessionHost {
 public:
  void ShownItemsAdded(int first) override { calls.push_back("added from " + std::to_string(first)); }
  void ShownDocumentReloaded() override { calls.push_back("reloaded"); }
  void ShownChannelCleared() override { calls.push_back("cleared"); }
  std::vector<std::string> calls;
};

// Notes the calls before and after a change as separate lines, so their order can be checked:
// removing node 3 gives "will remove 3", then "removed 3".
class RecordingObserver : public model::ListObserver {
 public:
  void WillAdd(model::NodeId parent, int row) override { Say("will add " + N(parent) + " " + N(row)); }
  void Added(model::NodeId node) override { Say("added " + N(node)); }
  void WillRemove(model::NodeId node) override { Say("will remove " + N(node)); }
  void Removed(model::NodeId node) override { Say("removed " + N(node)); }
  void WillMove(model::NodeId node) override { Say("will move " + N(node)); }
  void Moved(model::NodeId node) override { Say("moved " + N(node)); }
  void Changed(model::NodeId node) override { Say("changed " + N(node)); }
  void WillClear() override { Say("will clear"); }
  void Cleared() override { Say("cleared"); }
  void ListGone() override { Say("gone"); }
  std::vector<std::string> calls;

 private:
  template <class T>
  static std::string N(T value) {
    return std::to_string(value);
  }
  void Say(std::string line) { calls.push_back(std::move(line)); }
};

class SessionTest : public lanternix::testing::FolderTest {
 protected:
  // GoogleTest constructs the fixture, session_ included, before this runs, so the session exists
  // before the program folder is redirected. Data/ has to be there before a test saves its first
  // document.
  void SetUp() override {
    FolderTest::SetUp();
    std::filesystem::create_directories(folder_ / "Data");
    platform::OverrideProgramDirectoryForTesting(folder_.string() + "/");
  }
  void TearDown() override {
    platform::OverrideProgramDirectoryForTesting("");
    FolderTest::TearDown();
  }

  // `count` items "item n" with links <address>/n, the first `read` read.
  static model::RssDoc MakeDoc(const std::string& address, int count, int read = 0, int from = 0) {
    model::RssDoc doc;
    doc.address = address;
    doc.maxItems = 1000;
    for (int i = from; i < from + count; ++i) {
      model::RssItem item;
      item.title = "item " + std::to_string(i);
      item.link = address + "/" + std::to_string(i);
      item.description = "text";
      // Counted from the first item made, not from number 0: with from 3 and read 2, items 3 and 4
      // are read.
      item.read = i - from < read ? 1 : 0;
      doc.items.push_back(item);
    }
    return doc;
  }
  // Loads a new document from disk, so it shows what has been saved and not what the session holds
  // in memory.
  model::RssDoc ReadDoc(const std::string& address) {
    model::RssDoc doc;
    doc.LoadDocument(address, 1000, lock());
    return doc;
  }
  // A channel with a data file of `count` items (none when 0).
  model::NodeId AddChannel(const std::string& name, int count, int read = 0, model::NodeId parent = model::kTopLevel) {
    model::ChannelList& list = session_.channels();
    model::ChannelInfo record;
    record.name = CP(name);
    // The record count before the append numbers the address: 0.xml, then 1.xml. Each channel thus
    // gets a data file of its own as long as the count grows between calls.
    record.link = "http://127.0.0.1/" + std::to_string(list.RecordCount()) + ".xml";
    record.MaxNewsNum = 1000;
    // With a count of 0 no file is written, which gives a test a channel that has never been
    // stored.
    if (count > 0) {
      EXPECT_EQ(MakeDoc(record.link, count, read).SaveDocument(lock()), "");
    }
    return list.AppendChannel(record, parent);
  }
  const model::ChannelInfo& Record(model::NodeId node) {
    // Payload turns the node into the index that Record expects; the two are not interchangeable.
    return session_.channels().Record(session_.channels().Payload(node));
  }
  // Returns a copy, so a test can keep the address after the node has been deleted.
  std::string Link(model::NodeId node) { return Record(node).link; }
  // The tests' own reads and writes use the lock of the context given to the session, not a second
  // one.
  model::DataFileLocks& lock() { return context_.dataFileLock; }

  // session_ is built from context_ and host_, so both must stay declared before it: members are
  // constructed in this order and destroyed in reverse.
  AppContext context_;
  RecordingHost host_;
  ReadingSession session_{context_, host_};
};

}  // namespace lanternix::app::testing
