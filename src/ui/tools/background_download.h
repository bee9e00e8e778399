// The dialogs' background download: one address fetched on a thread of its
// own, its progress and its result delivered on the GUI thread to a receiver
// object. When the receiver is gone before the result arrives (the dialog was
// cancelled), the late reports are dropped.
//
// Start on the GUI thread; the callbacks run there. The fetcher's stop flag and
// event belong to the application context and outlive every download.
#pragma once

#include <QObject>

#include <functional>
#include <string>

namespace lanternix::fetch {
class HttpFetcher;
}

namespace lanternix::ui {

// What a finished download gives: the body on success. The content type and
// the address after redirects are empty while the fetch layer does not report
// them; the address asked for stands in for the final one then.
struct DownloadResult {
  bool ok = false;
  std::string text;
  std::string contentType;
  std::string finalAddress;
};

struct DownloadCallbacks {
  std::function<void(int percent)> progress;
  std::function<void(DownloadResult result)> done;
};

void StartBackgroundDownload(const fetch::HttpFetcher& fetcher, const std::string& address,
                             QObject* receiver, DownloadCallbacks callbacks);

}  // namespace lanternix::ui
