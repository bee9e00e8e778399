/*
 * Maps command numbers to handlers and to rules that say whether a command is enabled or checked,
 * and keeps the bound QActions in step with those rules. A triggered action goes through Execute,
 * which asks the rule again, runs the handler and then refreshes the state of all actions. A
 * single entry takes precedence over a range that contains the same number.
 */
#include "ui/infra/command_table.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace lanternix::ui {

CommandTable::CommandTable(QObject* parent) : QObject(parent) {}

// Mapping a number again replaces its handler and both rules. Actions already bound to it take on
// the new rules at the next RefreshStates.
void CommandTable::Map(int command, Handler handler, Rule enabled, Rule checked) {
  entries_[command] = Entry{std::move(handler), std::move(enabled), std::move(checked)};
}

// Both ends belong to the range. Where ranges overlap, the one added first wins.
void CommandTable::MapRange(int first, int last, std::function<void(int)> handler, std::function<bool(int)> enabled) {
  ranges_.push_back(Range{first, last, std::move(handler), std::move(enabled)});
}

QAction* CommandTable::NewAction(int command, const QString& text, const QKeySequence& shortcut, QObject* parent) {
  auto* action = new QAction(text, parent ? parent : this);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  Bind(command, action);
  return action;
}

void CommandTable::Bind(int command, QAction* action) {
  action->setData(command);
  actions_.emplace(command, action);
  // Listens to triggered, not toggled: setChecked in RefreshStates emits only toggled, so a
  // refresh cannot run a command.
  connect(action, &QAction::triggered, this, [this, command] { Execute(command); });
  const Entry* entry = Find(command);
  if (entry && entry->checked) action->setCheckable(true);
  action->setEnabled(IsEnabled(command));
}

QList<QAction*> CommandTable::ActionsOf(int command) const {
  QList<QAction*> result;
  auto [begin, end] = actions_.equal_range(command);
  for (auto it = begin; it != end; ++it) {
    if (it->second) result.push_back(it->second);
  }
  return result;
}

const CommandTable::Entry* CommandTable::Find(int command) const {
  auto it = entries_.find(command);
  return it == entries_.end() ? nullptr : &it->second;
}

const CommandTable::Range* CommandTable::FindRange(int command) const {
  for (const Range& range : ranges_) {
    if (command >= range.first && command <= range.last) return &range;
  }
  return nullptr;
}

bool CommandTable::IsMapped(int command) const { return Find(command) != nullptr || FindRange(command) != nullptr; }

bool CommandTable::IsEnabled(int command) const {
  // A mapped command without a rule is enabled; an unmapped one is disabled.
  if (const Entry* entry = Find(command)) return !entry->enabled || entry->enabled();
  if (const Range* range = FindRange(command)) return !range->enabled || range->enabled(command);
  return false;
}

bool CommandTable::IsChecked(int command) const {
  const Entry* entry = Find(command);
  return entry && entry->checked && entry->checked();
}

// Returns true when the command was mapped and enabled, even if its handler is empty; the
// handler's own outcome is not reported.
bool CommandTable::Execute(int command) {
  if (!IsEnabled(command)) return false;
  // A command may change what others can do: the states follow it, unless
  // the command took the table away.
  const QPointer<CommandTable> self(this);
  if (const Entry* entry = Find(command)) {
    Handler handler = entry->handler;  // the handler may remap commands
    if (handler) handler();
    if (self) RefreshStates();
    return true;
  }
  if (const Range* range = FindRange(command)) {
    // Copied for the same reason as above: the handler may add ranges, after which the pointer
    // might no longer be valid.
    auto handler = range->handler;
    if (handler) handler(command);
    if (self) RefreshStates();
    return true;
  }
  return false;
}

void CommandTable::RefreshStates() {
  // A rule or hook that runs a command leads back here; the nested call returns at once instead of
  // recursing.
  if (refreshing_) return;
  refreshing_ = true;
  for (auto& [command, action] : actions_) {
    if (!action) continue;
    action->setEnabled(IsEnabled(command));
    const Entry* entry = Find(command);
    if (entry && entry->checked) {
      // Must precede setChecked, which Qt ignores on an action that is not checkable.
      action->setCheckable(true);
      action->setChecked(entry->checked());
    }
  }
  // Hooks run in the order they were added and see the refreshed actions. They also run after each
  // executed command, not just when idle.
  for (auto& hook : idleHooks_) hook();
  refreshing_ = false;
}

void CommandTable::AddIdleHook(std::function<void()> hook) { idleHooks_.push_back(std::move(hook)); }

// aboutToBlock is emitted just before the event loop waits, so states settle after each burst of
// events. Without a dispatcher on this thread nothing is connected. One call is enough, as each
// adds another connection.
void CommandTable::RefreshWhenIdle() {
  auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
  if (!dispatcher) return;
  connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CommandTable::RefreshStates);
}

// Gives 0 for a null action and for data that is not a number, so 0 cannot be told apart from a
// command numbered 0.
int CommandOf(const QAction* action) {
  if (!action) return 0;
  bool ok = false;
  const int command = action->data().toInt(&ok);
  return ok ? command : 0;
}

}  // namespace lanternix::ui
