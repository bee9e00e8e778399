/*
 * Carries the reports of a fetch from its own thread to callbacks on the GUI thread.
 * StartBackgroundDownload wraps the receiver, the callbacks and the address in a QueuedReceiver,
 * which turns each report into a closure and queues it on the application object. The closures run
 * from the GUI event loop in the order they were posted.
 */
#include "ui/tools/background_download.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <memory>

#include "fetch/failure_cause.h"
#include "fetch/http_fetcher.h"

namespace lanternix::ui {
namespace {

// Runs on the download's thread and hands each report to the GUI thread,
// where the receiver's guard (made and read there only) says whether anyone
// still waits.
class QueuedReceiver : public fetch::DownloadReceiver {
 public:
  QueuedReceiver(QObject* receiver, DownloadCallbacks callbacks, std::string address)
      : receiver_(std::make_shared<QPointer<QObject>>(receiver)),
        callbacks_(std::move(callbacks)),
        address_(std::move(address)) {}

  void OnDownloadProgress(int percent) override {
    Post([callbacks = callbacks_, percent] {
      if (callbacks.progress) callbacks.progress(percent);
    });
  }
  void OnDownloadFinished(fetch::FetchResult fetched) override {
    DownloadResult result{fetched.ok,
                          std::move(fetched.text),
                          std::move(fetched.contentType),
                          fetched.finalUrl.empty() ? address_ : fetched.finalUrl,
                          fetched.charset,
                          {}};
    // With a failure, done gets an empty text, so an error page or half a body is not taken for
    // the document.
    if (!result.ok) {
      result.text.clear();
      result.cause = fetch::FailureCauseText(fetched);
    }
    Post([callbacks = callbacks_, result = std::move(result)] {
      if (callbacks.done) callbacks.done(result);
    });
  }

 private:
  template <class Call>
  void Post(Call call) {
    QMetaObject::invokeMethod(
        qApp,
        [receiver = receiver_, call = std::move(call)] {
          // Tested on delivery, not when posting, so a receiver deleted while the call sat in the
          // queue is noticed.
          if (!receiver->isNull()) call();
        },
        Qt::QueuedConnection);
  }

  // The closures copy the shared pointer, so the download's thread does not read the QPointer
  // inside it.
  std::shared_ptr<QPointer<QObject>> receiver_;
  DownloadCallbacks callbacks_;
  std::string address_;
};

}  // namespace

void StartBackgroundDownload(const fetch::HttpFetcher& fetcher, const std::string& address, QObject* receiver,
                             DownloadCallbacks callbacks) {
  fetcher.StartDownload(address, std::make_shared<QueuedReceiver>(receiver, std::move(callbacks), address));
}

}  // namespace lanternix::ui
