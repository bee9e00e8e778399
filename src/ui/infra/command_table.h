// CommandTable: the window's command map. Every command number used by a menu,
// toolbar or key maps to a handler and to rules that say whether the command is
// enabled (and checked) right now. The actions bound to a number (a menu entry,
// a toolbar button, a key) all run the same handler, and their states are
// refreshed whenever the GUI thread's event loop goes idle and before a menu
// opens.
//
// A number without a handler is shown disabled. Owned by its window; GUI
// thread only.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

namespace lanternix::ui {

class CommandTable : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void()>;
  using Rule = std::function<bool()>;

  explicit CommandTable(QObject* parent = nullptr);

  // Maps a command number; an empty enabled rule means always enabled, a
  // checked rule makes the bound actions checkable.
  void Map(int command, Handler handler, Rule enabled = {}, Rule checked = {});
  // Maps a range of numbers (inclusive) to one handler taking the number.
  void MapRange(int first, int last, std::function<void(int)> handler, std::function<bool(int)> enabled = {});

  // A new action bound to the command (parent: the table unless given).
  QAction* NewAction(int command, const QString& text, const QKeySequence& shortcut = {}, QObject* parent = nullptr);
  void Bind(int command, QAction* action);
  QList<QAction*> ActionsOf(int command) const;

  bool IsMapped(int command) const;
  bool IsEnabled(int command) const;
  bool IsChecked(int command) const;
  // Runs the handler when the command is mapped and enabled; false otherwise.
  bool Execute(int command);

  // Applies the rules to every bound action, then runs the idle hooks.
  void RefreshStates();
  // Also run on every idle refresh (the status bar's date, pane layouts).
  void AddIdleHook(std::function<void()> hook);
  // Starts refreshing whenever the event loop is about to wait (the window
  // does not: it refreshes on the signals the states depend on).
  void RefreshWhenIdle();

 private:
  struct Entry {
    Handler handler;
    Rule enabled;
    Rule checked;
  };
  struct Range {
    int first;
    int last;
    std::function<void(int)> handler;
    std::function<bool(int)> enabled;
  };

  const Entry* Find(int command) const;
  const Range* FindRange(int command) const;

  std::map<int, Entry> entries_;
  std::vector<Range> ranges_;
  std::multimap<int, QPointer<QAction>> actions_;
  std::vector<std::function<void()>> idleHooks_;
  bool refreshing_ = false;
};

// The command number an action carries (0 when none).
int CommandOf(const QAction* action);

}  // namespace lanternix::ui
