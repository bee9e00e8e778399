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

// What a finished download gives: the body on success, its media type (lower
// case, no parameters), the address after redirects (the address asked for
// when the fetch layer reports none) and the answer's charset.
struct DownloadResult {
  bool ok = false;
  std::string text;
  std::string contentType;
  std::string finalAddress;
  std::string charset;  // of the answer's Content-Type, lower case; may be empty
  // A failure's cause as the update messages name it ("(HTTP 404)"), code-page
  // text; empty when there is none to name.
  std::string cause;
};

struct DownloadCallbacks {
  std::function<void(int percent)> progress;
  std::function<void(DownloadResult result)> done;
};

void StartBackgroundDownload(const fetch::HttpFetcher& fetcher, const std::string& address, QObject* receiver,
                             DownloadCallbacks callbacks);

}  // namespace lanternix::ui
