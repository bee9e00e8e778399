// The import dialog "导入频道列表": an OPML document (a local file, an http
// address, or the maker's channel directory) shown in a source tree, copied
// by the user into a working copy of the channel list ("导入->", "全部导入->",
// "全部覆盖->", or by dragging from source to working copy). Confirming
// replaces the channel list by the working copy and saves it; cancelling
// changes nothing. Channel data files are neither copied nor deleted.
//
// GUI thread only. The reading session and the fetcher outlive the dialog; a
// download still running when the dialog closes is dropped. Read failures are
// reported in the dialog and leave the working copy as it was.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/session/reading_session.h"
#include "model/channel_list.h"
#include "model/opml.h"
#include "ui/tools/background_download.h"
#include "ui/tools/file_choosers.h"
#include "ui/tools/prompts.h"

class QPushButton;

namespace lanternix::fetch {
class HttpFetcher;
}

namespace lanternix::ui {

class CChannelTree;

struct ImportChannelsContext {
  const fetch::HttpFetcher* fetcher = nullptr;
  // The maker's channel directory; empty when its host is not configured.
  std::string directoryAddress;
  model::OpmlImportDefaults defaults;
  Prompts prompts = Prompts::MessageBoxes();
  FileChoosers files = FileChoosers::Dialogs();
};

// The directory's address on the Recommend host ("" when the host is empty).
std::string ChannelDirectoryAddress(const std::string& recommendHost);

class CImportChannelsDialog : public QDialog {
  Q_OBJECT

 public:
  CImportChannelsDialog(QWidget* parent, app::ReadingSession& session, ImportChannelsContext context);

  CChannelTree* sourceTree() const { return source_; }
  CChannelTree* workingTree() const { return working_; }
  QPushButton* directoryButton() const { return directory_; }

  // "浏览...": the browse dialog, then LoadSource with its address.
  void Browse();
  // A local path, or an http(s) address fetched in the background.
  void LoadSource(const QString& address);
  // "获取更多频道".
  void FetchDirectory();
  void ImportSelected();
  void ImportAll();
  void OverwriteAll();
  // "确定": the channel list becomes the working copy and is saved (the
  // session forgets the shown channel first).
  void accept() override;
  // After "确定": the slots of the channels the import added, to be updated.
  const std::vector<int>& addedChannels() const { return added_; }

 signals:
  // A read of the source ended (for those who wait on a download).
  void sourceRead(bool ok);

 private:
  void Download(const std::string& address);
  void OnDownloaded(const DownloadResult& result);
  void SourceFilled();
  void ClearSource();
  bool SourceEmpty();
  void Warn(const QString& text);

  app::ReadingSession& session_;
  ImportChannelsContext context_;
  model::ChannelList sourceList_;
  model::ChannelList workingList_;
  CChannelTree* source_;
  CChannelTree* working_;
  QPushButton* directory_;
  std::vector<int> added_;
};

}  // namespace lanternix::ui
