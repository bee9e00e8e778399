// CNewChPage1, "添加频道": the address of the new channel. Next (or Finish)
// checks it (not empty, not subscribed already), completes it with "http://",
// and downloads it in the background with a progress bar; a page that
// announces feeds instead of being one is followed to its feed. Only a feed
// fetched and parsed lets the wizard go on, or, after a download failed (its
// cause named in the status line), the user's choice to add the address
// anyway: the channel then starts empty and is updated on its schedule.
// GUI thread only.
#pragma once

#include <QWizardPage>
#include <string>

#include "ui/tools/background_download.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace lanternix::ui {

class CNewChSheet;

class CNewChPage1 : public QWizardPage {
  Q_OBJECT

 public:
  CNewChPage1(CNewChSheet& sheet, const QString& address);

  QLineEdit* addressField() const { return address_; }
  QProgressBar* progressBar() const { return progress_; }
  QLabel* statusLine() const { return status_; }
  // "仍然添加": offered after a failed download of the address in the field.
  QCheckBox* addAnywayBox() const { return addAnyway_; }
  bool fetched() const { return fetched_; }
  // The wizard may go on: the feed was fetched, or is to be added anyway.
  bool ready() const;
  bool downloading() const { return downloading_; }

  // The page became the current one.
  void Activate();
  // Finish pressed on this page: fetch, then finish.
  void RequestFinish();

  bool validatePage() override;
  bool isComplete() const override { return !downloading_; }

 signals:
  // A download ended (fetched or not); for those who wait on it.
  void downloadEnded(bool fetched);

 private:
  // Step 2 of Next: false when a check stopped it.
  bool StartFetch();
  void Download(const std::string& address);
  void OnDownloaded(const DownloadResult& result);
  // A page instead of a feed: true when a feed link was followed.
  bool FollowDiscoveredFeed(const DownloadResult& result);
  void Fetched();
  void Failed(const QString& status);
  // The values of a channel added without its feed.
  void TakeUnfetched();
  void SetBusy(bool busy);
  void Warn(const QString& text);

  CNewChSheet& sheet_;
  QLineEdit* address_;
  QProgressBar* progress_;
  QLabel* status_;
  QCheckBox* addAnyway_;
  bool fetched_ = false;
  bool finishRequested_ = false;
  bool downloading_ = false;
  bool followedLink_ = false;
};

}  // namespace lanternix::ui
