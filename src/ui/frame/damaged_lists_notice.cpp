/*
 * Reports damaged list files to the user in one dialog and settles what becomes of each. The
 * damaged lists are gathered first; one pass then keeps a copy of each file, looks for a backup
 * and builds the shared message. After the single prompt, a second pass restores and reloads a
 * list or sets its file aside, using the path of the copy kept earlier.
 */
#include "ui/frame/damaged_lists_notice.h"

#include <filesystem>
#include <vector>

#include "model/channel_list_file.h"
#include "model/favorites_file.h"

namespace lanternix::ui {
namespace {

namespace fs = std::filesystem;

// One list file found damaged, once kept.
struct DamagedList {
  const char* what;  // UTF-8
  fs::path file;
  fs::path kept;  // empty when it could not be kept
  // The same check decides whether a backup is offered and whether it is restored.
  model::ListTextCheck readable;
  std::function<void()> reload;
  bool hasBackup = false;
};

QString PathText(const fs::path& path) { return QString::fromStdString(path.string()); }

QString Describe(const DamagedList& list) {
  QString text =
      QString::fromUtf8(list.what) + QStringLiteral("已损坏，无法读取：\n") + PathText(list.file) + QLatin1Char('\n');
  if (list.kept.empty()) {
    text += QStringLiteral("原文件无法另存，阅读器不会覆盖它。\n");
  } else {
    text += QStringLiteral("原文件已保存为：\n") + PathText(list.kept) + QLatin1Char('\n');
  }
  if (list.hasBackup) {
    text += QStringLiteral("上次的备份：\n") + PathText(model::BackupPathOf(list.file)) + QLatin1Char('\n');
  }
  return text;
}

}  // namespace

void HandleDamagedLists(model::ChannelList& channels, model::ListFileState channelsState,
                        model::FavoriteList& favorites, model::ListFileState favoritesState,
                        const DamagedListsPrompt& prompt) {
  std::vector<DamagedList> damaged;
  if (channelsState == model::ListFileState::kDamaged) {
    // The empty path is filled in by the first pass below; the captured reference stays valid
    // because reload runs before this call returns.
    damaged.push_back({"频道列表文件", model::ChannelListFilePath(), {}, model::ChannelListTextReadable, [&channels] {
                         model::LoadChannelList(channels);
                       }});
  }
  if (favoritesState == model::ListFileState::kDamaged) {
    damaged.push_back({"收藏夹文件", model::FavoritesFilePath(), {}, model::FavoritesTextReadable, [&favorites] {
                         model::LoadFavorites(favorites);
                       }});
  }
  if (damaged.empty()) return;

  QString text;
  bool anyBackup = false;
  for (DamagedList& list : damaged) {
    list.kept = model::KeepDamagedFile(list.file);
    list.hasBackup = model::HasReadableBackup(list.file, list.readable);
    anyBackup = anyBackup || list.hasBackup;
    text += Describe(list) + QLatin1Char('\n');
  }
  const QString title = QStringLiteral("提示");
  bool restore = false;
  // One readable backup is enough to ask, and the answer covers both lists.
  if (anyBackup) {
    restore = prompt.ask(title, text + QStringLiteral("是否恢复上次的备份？"));
  } else {
    prompt.tell(title, text + QStringLiteral("阅读器将使用空的列表。"));
  }

  for (DamagedList& list : damaged) {
    // A refusal, a missing backup and a failed restore all end in the other branch: if only the
    // channels have a backup, a yes still sets the favorites aside.
    if (restore && list.hasBackup && model::RestoreBackup(list.file, list.readable)) {
      list.reload();
    } else {
      // The kept copy holds the bytes; only then may the list save afresh.
      model::SetDamagedFileAside(list.file, list.kept);
    }
  }
}

}  // namespace lanternix::ui
