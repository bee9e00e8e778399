/*
 * Decides at a start whether the updater library runs and reports the outcome as an UpdaterLaunch.
 * StartUpdater first checks the program folder, the installed copy and the old-installation
 * marker; each of these can return before the library is touched, so a missing library is then not
 * reported. After that it opens the library, finds its entry and starts the update.
 */
#include "app/updater_launch.h"

#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/app_context.h"
#include "app/message_boxes.h"
#include "app/old_installation.h"
#include "app/program_files.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "updater/include/yfbupdate.h"

namespace lanternix::app {

namespace {

// The library copies each text into a buffer of 260 bytes.
constexpr std::size_t kLongestLibraryText = 259;

// Refuses names that stand for the folder itself or its parent. The file is also opened, since a
// regular file may exist without being readable; a file system error counts as no file.
bool ReadableFileBesideProgram(const std::string& fileName) {
  if (fileName.empty() || fileName == "." || fileName == "..") return false;
  const std::filesystem::path file = std::filesystem::path(platform::ProgramDirectory()) / fileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  return std::ifstream(file, std::ios::binary).is_open();
}

void ShowMissingLibrary(MessageBoxes& messages, const std::string& libraryPath, const std::string& webSite) {
  messages.Show({platform::Utf8ToCodePage("警告"), MissingLibraryMessage(libraryPath, webSite), MessageIcon::Stop,
                 MessageButtons::Ok});
}

}  // namespace

std::string MissingLibraryMessage(const std::string& libraryPath, const std::string& webSite) {
  // Put together in UTF-8 and converted once at the end, so the code-page web site has to be
  // brought to UTF-8 first.
  std::string text = "缺少文件\"" + libraryPath + "\"，\r\n请重新安装拓鲁羽帆宝阅读器";
  if (!webSite.empty()) text += "\"" + platform::CodePageToUtf8(webSite) + "\"";
  text += "！";
  return platform::Utf8ToCodePage(text);
}

UpdaterLaunch StartUpdater(platform::Registry& registry, const ServerSettings& servers, MessageBoxes& messages,
                           SharedLibrary& library) {
  const std::string folder = platform::ProgramDirectory();
  if (folder.empty()) return UpdaterLaunch::ProgramNotFound;
  if (platform::IsInstalledCopy()) return UpdaterLaunch::PackageManaged;

  const std::string marker = ReadOldInstallationMarker(registry);
  if (!marker.empty() && ReadableFileBesideProgram(OldInstallationFileName(marker))) {
    return UpdaterLaunch::OldInstallation;
  }

  const std::filesystem::path libraryFile = UpdaterLibraryFile();
  StartUpdateFn startUpdate = nullptr;
  if (library.Open(libraryFile, /*keepMapped=*/true)) {
    startUpdate = library.Find<StartUpdateFn>("StartUpdate");
  }
  // A library that opens but lacks the export is treated like a missing one, and is released
  // before the message is shown.
  if (!startUpdate) {
    library.Release();
    ShowMissingLibrary(messages, libraryFile.string(), servers.webSite);
    return UpdaterLaunch::LibraryMissing;
  }

  const std::string installFolder = platform::Utf8ToCodePage(folder);
  const std::string& address = servers.updateManifestUrl;
  // Measured after the conversion, which changes the byte count: 100 Chinese characters take 300
  // bytes in UTF-8 but 200 in GB2312, and so fit. The limit of 259 leaves one byte of the buffer
  // for the closing zero.
  if (address.empty() || installFolder.size() > kLongestLibraryText || address.size() > kLongestLibraryText) {
    return UpdaterLaunch::LoadedNotStarted;
  }
  // Nobody joins the update thread, so it is detached to free its resources when it ends. A zero
  // result leaves nothing to detach and still counts as Started.
  if (pthread_t thread = startUpdate(nullptr, installFolder.c_str(), address.c_str())) {
    pthread_detach(thread);
  }
  return UpdaterLaunch::Started;
}

}  // namespace lanternix::app
