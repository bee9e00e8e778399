/*
 * Offers to take over the channel list of an older installation. The registry marker leads to the
 * old folder, and only if a channel list is found there is the user asked. After a Yes the old
 * list is read whole and replaces the program's own, and a second message tells the result.
 */
#include "app/old_list_import.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "app/message_boxes.h"
#include "app/old_installation.h"
#include "app/program_files.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"

namespace lanternix::app {

namespace {

const char* const kQuestion = "本机已经装有旧版拓鲁羽帆宝阅读器，您想要使用原频道列表内容吗？";
const char* const kSucceeded = "已经成功导入，欢迎使用新版羽帆宝阅读器！";
const char* const kFailed = "对不起，导入失败。";

// An empty path stands for each way of finding nothing: no marker, a marker without a folder, or
// no regular file of that name.
std::filesystem::path OldChannelList(platform::Registry& registry) {
  const std::string marker = ReadOldInstallationMarker(registry);
  if (marker.empty()) return {};
  const std::filesystem::path folder = OldInstallationFolder(marker);
  if (folder.empty()) return {};
  std::error_code error;
  const std::filesystem::path list = folder / "config.xml";
  // The error_code form does not throw, so a folder that cannot be examined counts as having no
  // list.
  return std::filesystem::is_regular_file(list, error) ? list : std::filesystem::path();
}

// The whole old list goes through a temporary file, so a failed copy leaves the
// own list as it was (a read-only own list is made writable by the replacement).
bool CopyOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::string contents;
  // The replacement starts only after the old file was read completely.
  return platform::ReadWholeFile(from, contents) && platform::ReplaceFileContents(to, contents);
}

}  // namespace

OldListImport ImportOldChannelList(platform::Registry& registry, MessageBoxes& messages) {
  const std::filesystem::path oldList = OldChannelList(registry);
  if (oldList.empty()) return OldListImport::NoOldInstallation;
  if (ShowPrompt(messages, MessageIcon::Question, MessageButtons::YesNo, kQuestion) != MessageAnswer::Yes) {
    return OldListImport::Declined;
  }
  const bool copied = CopyOver(oldList, OwnChannelListFile());
  ShowPrompt(messages, MessageIcon::None, MessageButtons::Ok, copied ? kSucceeded : kFailed);
  return copied ? OldListImport::Imported : OldListImport::Failed;
}

}  // namespace lanternix::app
