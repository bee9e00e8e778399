// What the management dialogs' tests share: the reader's files in a folder of
// the test's own, a local HTTP server, a reading session and a channel tree
// over real files (its model checked by QAbstractItemModelTester), and prompts
// that record the warnings and questions and answer as told.
#pragma once

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "../reading_files.h"
#include "app/app_context.h"
#include "fetch/http_fetcher.h"
#include "local_http_server.h"
#include "ui/frame/session_signals.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/prompts.h"

namespace lanternix::ui::testing {

class ToolsTest : public ReadingFilesTest {
 protected:
  void SetUp() override {
    ReadingFilesTest::SetUp();
    prompts_.ask = [this](QWidget*, const QString& title, const QString& text) {
      questions_.push_back(title + "|" + text);
      return answer_;
    };
    prompts_.warn = [this](QWidget*, const QString& title, const QString& text) {
      warnings_.push_back(title + "|" + text);
    };
  }

  // Loads config.xml (as the test left it) into the session, under a fresh channel tree.
  CChannelTree& LoadTree() {
    tester_.reset();
    tree_ = std::make_unique<CChannelTree>(nullptr, session_, prompts_);
    tester_ = std::make_unique<QAbstractItemModelTester>(&tree_->treeModel(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    session_.LoadChannels();
    return *tree_;
  }

  // An RSS 2.0 feed titled `title` with `count` items, the oldest last.
  static std::string Feed(const std::string& title, int count) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>" + title +
                       "</title><link>http://127.0.0.1/</link><description>d</description>";
    for (int i = count - 1; i >= 0; --i) {
      text += "<item><title>item " + std::to_string(i) + "</title><link>http://127.0.0.1/item/" + std::to_string(i) +
              "</link><description>text</description></item>";
    }
    return text + "</channel></rss>";
  }

  void Serve(const std::string& path, std::string body, const std::string& type = "application/rss+xml") {
    server_.server().Get(path, [body = std::move(body), type](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, type);
    });
  }

  app::AppContext context_;
  SessionSignals host_;
  app::ReadingSession session_{context_, host_};
  app::ReadingState& state_ = session_.state();
  fetch::HttpFetcher fetcher_{context_.updateStopFlag, context_.updateStopEvent};
  lanternix::testing::LocalHttpServer server_;
  Prompts prompts_;
  bool answer_ = true;
  std::vector<QString> questions_, warnings_;
  std::unique_ptr<CChannelTree> tree_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
};

}  // namespace lanternix::ui::testing
