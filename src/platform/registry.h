// Settings store: the stand-in for the platform's registry.
//
// Keys live in three hives and are addressed by backslash paths such as
// "Software\\Tolu\\Lanternix\\Config"; key and value names compare
// case-insensitively (ASCII), as on the original platform, and keep the spelling
// of their first creation. Values are 32-bit numbers, strings (bytes as given,
// usually code-page text) or binary data.
//
// Storage: one SQLite database per user, $XDG_CONFIG_HOME/Tolu/registry.sqlite
// (falling back to ~/.config), in WAL mode with a busy timeout, so that several
// processes and threads may read and write at once; every write is one
// transaction. A damaged database is moved aside and a fresh one started; a
// database that cannot be written is still read.
//
// Waiting: no call waits for another process's lock for longer than the wait
// limit (1 s unless set), so a GUI thread never stalls. A value write or
// deletion that cannot be made in that time (or at all: a read-only store) is
// kept in memory, seen by later reads, and tried again before later writes, by
// FlushPending and when the store is destroyed. After a write gave up on a
// busy store, the writes of the next wait limit are kept at once, so that a
// run of writes waits the limit once in all.
//
// Trouble the user should hear of (a damaged store moved aside, a read-only or
// unwritable store) is noted once; TakeNotice hands each kind over once, and
// StoreNoticeText makes the message.
//
// Thread safety: every member may be called from any thread.
// Errors: reads give std::nullopt (callers use their default); writes give false
// (a value write kept for later also gives false).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternix::platform {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };

enum class ValueType { Number, String, Binary };

struct RegistryValue {
  ValueType type = ValueType::String;
  std::int32_t number = 0;
  std::string text;                 // for String
  std::vector<std::uint8_t> bytes;  // for Binary
};

enum class StoreTrouble {
  Damaged,     // the damaged database was moved aside to keptAs; defaults are used
  ReadOnly,    // the database can be read but not written
  Unwritable,  // a write failed for another reason than a busy lock (disk full, I/O)
};

struct StoreNotice {
  StoreTrouble trouble;
  std::filesystem::path store;   // the database file
  std::filesystem::path keptAs;  // for Damaged
};

// The user's message (UTF-8) for a notice.
std::string StoreNoticeText(const StoreNotice& notice);

class Registry {
 public:
  // Opens (creating when needed) the database file.
  explicit Registry(std::filesystem::path databaseFile);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The store of the current user at its standard place; created on first use.
  static Registry& User();
  // That store when some call has opened it already, else null (tools report
  // its trouble at their end without opening it for nothing).
  static Registry* UserIfOpened();

  bool CreateKey(Hive hive, std::string_view keyPath);
  bool KeyExists(Hive hive, std::string_view keyPath) const;
  // Deletes the key with all its subkeys and values.
  bool DeleteKey(Hive hive, std::string_view keyPath);
  std::vector<std::string> SubKeys(Hive hive, std::string_view keyPath) const;
  std::vector<std::string> ValueNames(Hive hive, std::string_view keyPath) const;

  std::optional<RegistryValue> ReadValue(Hive hive, std::string_view keyPath, std::string_view name) const;
  // Typed reads: nullopt when the value is missing or of another type.
  std::optional<std::int32_t> ReadNumber(Hive hive, std::string_view keyPath, std::string_view name) const;
  std::optional<std::string> ReadString(Hive hive, std::string_view keyPath, std::string_view name) const;
  std::optional<std::vector<std::uint8_t>> ReadBinary(Hive hive, std::string_view keyPath, std::string_view name) const;

  // Writes create the key (and its parents) when missing.
  bool WriteValue(Hive hive, std::string_view keyPath, std::string_view name, const RegistryValue& value);
  bool WriteNumber(Hive hive, std::string_view keyPath, std::string_view name, std::int32_t value);
  bool WriteString(Hive hive, std::string_view keyPath, std::string_view name, std::string_view value);
  bool WriteBinary(Hive hive, std::string_view keyPath, std::string_view name, const std::vector<std::uint8_t>& value);
  bool DeleteValue(Hive hive, std::string_view keyPath, std::string_view name);

  const std::filesystem::path& databaseFile() const;

  // The longest wait for another process's lock in one call (default 1 s).
  void SetWaitLimit(std::chrono::milliseconds limit);
  // Tries the kept writes again (waiting up to the limit); true when none is left.
  bool FlushPending();
  std::size_t PendingWrites() const;
  // The oldest trouble not yet handed over; each kind is handed over once.
  std::optional<StoreNotice> TakeNotice();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lanternix::platform
