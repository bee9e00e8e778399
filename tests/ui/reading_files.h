// Real reader files for the reading panes' tests: a program folder of the
// test's own with Data/, channel data files written through the model, and
// config.xml. Texts are given in UTF-8 and stored in the code page.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "model/channel_list.h"
#include "model/channel_list_file.h"
#include "model/data_file.h"
#include "model/rss_doc.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace lanternix::ui::testing {

inline std::string CP(const std::string& utf8) { return platform::Utf8ToCodePage(utf8); }

class ReadingFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::path(std::getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "Data");
    platform::OverrideProgramDirectoryForTesting(folder_.string() + "/");
  }
  void TearDown() override {
    platform::OverrideProgramDirectoryForTesting("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // A document of `count` items titled "<prefix> n" with links <address>/n;
  // the first `read` of them read.
  model::RssDoc MakeDoc(const std::string& address, int count, int read = 0, const std::string& prefix = "item") {
    model::RssDoc doc;
    doc.address = address;
    doc.maxItems = 1000;
    for (int i = 0; i < count; ++i) {
      model::RssItem item;
      item.title = CP(prefix + " " + std::to_string(i));
      item.link = address + "/" + std::to_string(i);
      item.pubDate = "2026/12/" + std::string(i < 9 ? "0" : "") + std::to_string(i % 28 + 1) + " 10:00";
      item.author = CP("作者" + std::to_string(count - i));
      item.description = "text " + std::to_string(i);
      item.read = i < read ? 1 : 0;
      doc.items.push_back(item);
    }
    return doc;
  }
  void WriteDoc(const model::RssDoc& doc) { ASSERT_EQ(doc.SaveDocument(lock_), ""); }
  model::RssDoc ReadDoc(const std::string& address) {
    model::RssDoc doc;
    doc.LoadDocument(address, 1000, lock_);
    return doc;
  }
  // A channel with a data file of `count` items and matching counts.
  model::NodeId AddChannel(model::ChannelList& list, const std::string& name, int count, int read = 0,
                           model::NodeId parent = model::kTopLevel) {
    model::ChannelInfo record;
    record.name = CP(name);
    record.link = "http://127.0.0.1/" + std::to_string(list.RecordCount()) + ".xml";
    record.AllNewsNum = count;
    record.UnReadNewsNum = count - read;
    record.MaxNewsNum = 1000;
    if (count > 0) WriteDoc(MakeDoc(record.link, count, read));
    const model::NodeId node = list.AppendChannel(record, parent);
    list.SetBold(node, count - read != 0);
    return node;
  }
  std::filesystem::path ConfigFile() const { return folder_ / "config.xml"; }

  std::filesystem::path folder_;
  model::DataFileLocks lock_;
};

}  // namespace lanternix::ui::testing
