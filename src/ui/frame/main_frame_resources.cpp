/*
 * Turns tables of command numbers and texts into the menu bar, two toolbar descriptions and the
 * key list. Menu entries become actions through the command table, so what an entry does is
 * decided where its command is mapped, not here. The toolbars and keys are returned as plain data
 * for the caller to build from. CMainFrame::MapCommands calls BuildMainMenu before it maps its
 * handlers and makes actions of MainAccelerators at the end.
 */
#include "ui/frame/main_frame_resources.h"

#include <QActionGroup>
#include <QMenu>

#include "ui/infra/command_table.h"
#include "ui/reading/command_ids.h"

namespace lanternix::ui {
namespace {

// The text is UTF-8: "&" marks the mnemonic letter, and what follows a tab is shown as the key. A
// separator has no text, so command is tested before text is read.
struct Entry {
  int command;  // 0: separator
  const char* text;
};

void AddEntries(QMenu* menu, CommandTable& commands, std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) {
    if (entry.command == 0) {
      menu->addSeparator();
    } else {
      // The key sequence stays empty on purpose. "\tF4" only displays the key, and the working
      // shortcut comes from MainAccelerators; set here as well, it would be ambiguous to Qt and
      // neither action would fire. The menu is the parent of its actions.
      menu->addAction(commands.NewAction(entry.command, QString::fromUtf8(entry.text), {}, menu));
    }
  }
}

// "help" becomes ":/icons/help.svg", a path in the program's built-in Qt resources.
QString Icon(const char* name) { return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)); }

}  // namespace

MainMenus BuildMainMenu(QMenuBar& bar, CommandTable& commands) {
  // The menus belong to the bar; the struct only points to them, so it must not be used after the
  // bar is gone.
  MainMenus menus;
  menus.file = bar.addMenu(QStringLiteral("文件(&F)"));
  // F4 and F6 here are display text and have to be changed together with MainAccelerators.
  AddEntries(menus.file, commands,
             {{cmd::kAddChannel, "添加频道(&C)...\tF4"},
              {cmd::kNewGroup, "新增频道组(&F)...\tF6"},
              {0, nullptr},
              {cmd::kImportChannels, "导入频道列表(&I)..."},
              {cmd::kExportChannels, "导出频道列表(&E)..."},
              {cmd::kImportFavorites, "导入收藏夹(&M)..."},
              {cmd::kExportFavorites, "导出收藏夹(&O)..."},
              {0, nullptr},
              {cmd::kExit, "退出(&X)"}});

  menus.view = bar.addMenu(QStringLiteral("查看(&V)"));
  AddEntries(menus.view, commands,
             {{cmd::kUpdateAll, "全部更新(&U)"},
              {cmd::kDelete, "删除(&D)"},
              {cmd::kSearch, "搜索(&F)\tF3"},
              {cmd::kProperties, "频道属性(&A)..."},
              {0, nullptr}});
  // The view menu is filled in two parts because entries are appended in order: the list before
  // ends with a separator and the list after begins with one, which puts the submenu between two
  // lines.
  QMenu* sort = menus.view->addMenu(QStringLiteral("排序方式(&B)"));
  AddEntries(sort, commands,
             {{cmd::kSortByState, "阅读状态"},
              {cmd::kSortByTitle, "标题"},
              {cmd::kSortByDate, "发布时间"},
              {cmd::kSortByAuthor, "作者"},
              {0, nullptr},
              {cmd::kSortAscending, "升序(&A)"},
              {cmd::kSortDescending, "降序(&D)"}});
  AddEntries(menus.view, commands,
             {{0, nullptr},
              {cmd::kViewToolBar, "工具栏(&T)"},
              {cmd::kViewStatusBar, "状态栏(&S)"},
              {0, nullptr},
              {cmd::kOptions, "设置(&C)..."}});

  // The sort entries carry radio marks: one column, one direction.
  for (const auto& group :
       {std::initializer_list<int>{cmd::kSortByState, cmd::kSortByTitle, cmd::kSortByDate, cmd::kSortByAuthor},
        std::initializer_list<int>{cmd::kSortAscending, cmd::kSortDescending}}) {
    // A QActionGroup is exclusive by default, so each list needs its own: choosing the title
    // column clears the other columns but leaves ascending or descending as it was.
    auto* radio = new QActionGroup(sort);
    for (int command : group) {
      // AddEntries hands back no actions, so they are found again by command number.
      for (QAction* action : sort->actions()) {
        if (CommandOf(action) == command) {
          action->setCheckable(true);
          radio->addAction(action);
        }
      }
    }
  }

  menus.recommended = bar.addMenu(QStringLiteral("精彩频道(&R)"));

  menus.help = bar.addMenu(QStringLiteral("帮助(&H)"));
  AddEntries(menus.help, commands,
             {{cmd::kHelpPage, "帮助(&P)"},
              {cmd::kDemoPage, "功能演示(&D)"},
              {0, nullptr},
              {cmd::kOnlineAnswers, "在线答疑(&I)"},
              {cmd::kFeedback, "意见与反馈(&S)"},
              {0, nullptr},
              {cmd::kAbout, "关于拓鲁羽帆宝阅读器(&A)..."}});
  return menus;
}

ToolBarResource MainToolBarResource() {
  ToolBarResource resource;
  resource.identifier = 128;
  // Command 0 with an empty text is a separator, as in the menus.
  resource.buttons = {{cmd::kChannelDirectory, QStringLiteral("精彩频道")},
                      {cmd::kAddChannel, QStringLiteral("添加频道")},
                      {cmd::kNewGroup, QStringLiteral("新增频道组")},
                      {0, {}},
                      {cmd::kUpdateAll, QStringLiteral("全部更新")},
                      {cmd::kDelete, QStringLiteral("删除")},
                      {cmd::kSearch, QStringLiteral("搜索")},
                      {cmd::kProperties, QStringLiteral("频道属性")},
                      {0, {}},
                      {cmd::kOptions, QStringLiteral("设置")},
                      {cmd::kHelpPage, QStringLiteral("帮助")},
                      {cmd::kDemoPage, QStringLiteral("功能演示")}};
  // Images follow the buttons in order, and separators take no image. Update-all is thus entry 4
  // of the buttons but image 3, as kUpdateAllImage says. The ten buttons use images 0 to 9; the
  // eleventh image, number 10, has no button here and is kStopUpdatingImage. A button added in the
  // middle needs its image at the same place and may shift both constants.
  resource.images = QStringList({Icon("channels"), Icon("add_channel"), Icon("new_group"), Icon("update_all"),
                                 Icon("delete"), Icon("search"), Icon("properties"), Icon("options"), Icon("help"),
                                 Icon("demo"), Icon("stop_update")});
  return resource;
}

ToolBarResource HiddenToolBarResource() {
  ToolBarResource resource;
  resource.identifier = 136;
  // No separators here, so the eight buttons and eight images pair up by position. Help comes
  // before the options, the reverse of the main toolbar, and the images follow that.
  resource.buttons = {{cmd::kAddChannel, QStringLiteral("添加频道")},
                      {cmd::kNewGroup, QStringLiteral("新增频道组")},
                      {cmd::kUpdateSelected, QStringLiteral("更新频道")},
                      {cmd::kUpdateAll, QStringLiteral("全部更新")},
                      {cmd::kDelete, QStringLiteral("删除")},
                      {cmd::kProperties, QStringLiteral("频道属性")},
                      {cmd::kHelpPage, QStringLiteral("帮助")},
                      {cmd::kOptions, QStringLiteral("设置")}};
  resource.images = QStringList({Icon("add_channel"), Icon("new_group"), Icon("update"), Icon("update_all"),
                                 Icon("delete"), Icon("properties"), Icon("help"), Icon("options")});
  return resource;
}

std::vector<Accelerator> MainAccelerators() {
  using K = QKeySequence;
  // A command may have several keys, but a key may stand here only once, or Qt would treat it as
  // ambiguous. The modifiers tell neighbours apart: Delete alone deletes in the focused pane while
  // Shift+Delete cuts, and F4 adds a channel while Ctrl+F4 closes a browser window.
  return {{K(Qt::CTRL | Qt::Key_C), cmd::kEditCopy},
          {K(Qt::CTRL | Qt::Key_Insert), cmd::kEditCopy},
          {K(Qt::CTRL | Qt::Key_V), cmd::kEditPaste},
          {K(Qt::SHIFT | Qt::Key_Insert), cmd::kEditPaste},
          {K(Qt::CTRL | Qt::Key_X), cmd::kEditCut},
          {K(Qt::SHIFT | Qt::Key_Delete), cmd::kEditCut},
          {K(Qt::CTRL | Qt::Key_Z), cmd::kEditUndo},
          {K(Qt::ALT | Qt::Key_Backspace), cmd::kEditUndo},
          {K(Qt::CTRL | Qt::Key_N), cmd::kNewWindow},
          {K(Qt::Key_Delete), cmd::kDelete},
          {K(Qt::CTRL | Qt::Key_Down), cmd::kNextItem},
          {K(Qt::CTRL | Qt::Key_Up), cmd::kPreviousItem},
          {K(Qt::Key_F11), cmd::kMaximizeBrowser},
          {K(Qt::Key_F2), cmd::kRename},
          {K(Qt::Key_F3), cmd::kSearch},
          {K(Qt::Key_F4), cmd::kAddChannel},
          {K(Qt::Key_F6), cmd::kNewGroup},
          {K(Qt::CTRL | Qt::Key_F4), cmd::kCloseWindow},
          {K(Qt::CTRL | Qt::Key_Tab), cmd::kNextTab},
          {K(Qt::CTRL | Qt::Key_O), cmd::kFileOpen},
          {K(Qt::CTRL | Qt::Key_S), cmd::kFileSave}};
}

}  // namespace lanternix::ui
