#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <sqlite3.h>

#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace lanternix::platform {
namespace fs = std::filesystem;
namespace {

// A GUI thread may make any call: no call waits longer than this for a lock
// held by another process.
constexpr std::chrono::milliseconds kDefaultWaitLimit{1000};
constexpr std::chrono::milliseconds kLongestPause{20};

// Keys: one row per key, including the hive's root (path ""). `path` is the
// lower-cased full path used for lookups, `display` the full path as first
// created, `name` its last part as first created.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY,
  hive INTEGER NOT NULL,
  path BLOB NOT NULL,
  display BLOB NOT NULL,
  name BLOB NOT NULL,
  parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
  UNIQUE(hive, path));
CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent);
CREATE TABLE IF NOT EXISTS key_values(
  key_id INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
  name BLOB NOT NULL,
  display BLOB NOT NULL,
  type INTEGER NOT NULL,
  number INTEGER NOT NULL DEFAULT 0,
  data BLOB NOT NULL DEFAULT x'',
  PRIMARY KEY(key_id, name));
)sql";

constexpr const char* kFindKey = "SELECT id FROM keys WHERE hive = ?1 AND path = ?2";
constexpr const char* kInsertKey =
    "INSERT OR IGNORE INTO keys(hive, path, display, name, parent) VALUES(?1, ?2, ?3, ?4, ?5)";
constexpr const char* kDeleteKeyTree = "DELETE FROM keys WHERE hive = ?1 AND (path = ?2 OR (path >= ?3 AND path < ?4))";
constexpr const char* kSubKeys =
    "SELECT c.name FROM keys c JOIN keys p ON c.parent = p.id WHERE p.hive = ?1 AND p.path = ?2 "
    "ORDER BY c.path";
constexpr const char* kValueNames =
    "SELECT v.display FROM key_values v JOIN keys k ON v.key_id = k.id "
    "WHERE k.hive = ?1 AND k.path = ?2 ORDER BY v.name";
constexpr const char* kReadValue =
    "SELECT v.type, v.number, v.data FROM key_values v JOIN keys k ON v.key_id = k.id "
    "WHERE k.hive = ?1 AND k.path = ?2 AND v.name = ?3";
constexpr const char* kWriteValue =
    "INSERT INTO key_values(key_id, name, display, type, number, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
    "ON CONFLICT(key_id, name) DO UPDATE SET type = excluded.type, number = excluded.number, "
    "data = excluded.data";
constexpr const char* kDeleteValue =
    "DELETE FROM key_values WHERE name = ?2 AND key_id = (SELECT id FROM keys WHERE hive = ?1 AND path = ?3)";

// Lower-cases the ASCII letters of single-byte characters only: the second
// byte of a code-page character may look like a letter and must stay as it is.
std::string Folded(std::string_view text) {
  std::string result(text);
  for (std::size_t pos = 0; pos < result.size();) {
    const std::size_t length = CharacterLength(result, pos);
    if (length == 1 && result[pos] >= 'A' && result[pos] <= 'Z') result[pos] = static_cast<char>(result[pos] + 32);
    pos += length;
  }
  return result;
}

// The parts of a backslash path; empty parts (doubled or outer backslashes) are dropped.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinPath(const std::vector<std::string>& parts, std::size_t count) {
  std::string result;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) result += '\\';
    result += parts[i];
  }
  return result;
}

std::string LookupPath(std::string_view path) {
  const auto parts = SplitPath(path);
  return Folded(JoinPath(parts, parts.size()));
}

bool IsDamage(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }
bool IsBusy(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }

// An exclusive lock on a file beside the database, held by one process at a
// time; without a lock file (a read-only folder) it holds nothing.
class InitialisationLock {
 public:
  explicit InitialisationLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~InitialisationLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  InitialisationLock(const InitialisationLock&) = delete;
  InitialisationLock& operator=(const InitialisationLock&) = delete;

 private:
  int fd_;
};

// A step or statement failed; carries SQLite's result code.
struct SqlFailure {
  int code;
};

enum class WriteResult { Changed, Unchanged, Failed };

// A value write (value set) or deletion (none) that waits to be made.
struct PendingChange {
  Hive hive;
  std::string keyPath;
  std::string name;
  std::optional<RegistryValue> value;
};

std::string PendingId(Hive hive, std::string_view keyPath, std::string_view name) {
  return std::to_string(static_cast<int>(hive)) + '\0' + LookupPath(keyPath) + '\0' + Folded(name);
}

void Pause(int attempt) {
  std::this_thread::sleep_for(std::min(std::chrono::milliseconds(2 * (attempt + 1)), kLongestPause));
}

}  // namespace

std::string StoreNoticeText(const StoreNotice& notice) {
  switch (notice.trouble) {
    case StoreTrouble::Damaged:
      return "设置存储已损坏，已另存为“" + notice.keptAs.string() + "”，本次使用默认设置（代理等设置需要重新填写）。";
    case StoreTrouble::ReadOnly:
      return "设置存储“" + notice.store.string() + "”是只读的，设置的更改无法保存。";
    case StoreTrouble::Unwritable:
      return "设置无法写入“" + notice.store.string() + "”，设置的更改可能无法保存。";
  }
  return {};
}

struct Registry::Impl {
  fs::path file;
  mutable std::mutex lock;
  sqlite3* db = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements;
  std::chrono::milliseconds waitLimit = kDefaultWaitLimit;
  std::chrono::steady_clock::time_point deadline;  // of the running call
  // After a write gave up on a busy store, later writes are kept at once until
  // this moment, so that a run of writes (all the settings at shut-down) waits
  // once, not once for each value.
  std::chrono::steady_clock::time_point quietUntil;
  std::map<std::string, PendingChange> pending;
  std::vector<StoreNotice> notices;
  std::set<StoreTrouble> noticed;

  void StartWait() { deadline = std::chrono::steady_clock::now() + waitLimit; }
  bool TimeLeft() const { return std::chrono::steady_clock::now() < deadline; }
  bool Quiet() const { return std::chrono::steady_clock::now() < quietUntil; }

  void Note(StoreTrouble trouble, fs::path keptAs = {}) {
    if (noticed.insert(trouble).second) notices.push_back({trouble, file, std::move(keptAs)});
  }

  // SQLite's busy handler: waits in short pauses until the call's deadline.
  static int OnBusy(void* self, int count) {
    if (!static_cast<Impl*>(self)->TimeLeft()) return 0;
    Pause(count);
    return 1;
  }

  ~Impl() { Close(); }

  void Close() {
    for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
    statements.clear();
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  // Opens the database; a damaged file is moved aside once and a fresh one made.
  // Processes open one at a time: one that met another's half-made file or its
  // switch to WAL would take the file for damaged or fail to open it.
  void Open() {
    std::error_code ignored;
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ignored);
    const InitialisationLock serialised(file.string() + ".lock");
    const int code = TryOpen();
    if (code == SQLITE_OK && sqlite3_db_readonly(db, "main") != 1) return;
    Close();
    if (IsDamage(code)) {
      MoveDamagedAside();
      if (TryOpen() != SQLITE_OK) Close();
      return;
    }
    std::error_code missing;
    if (code == SQLITE_OK || code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM ||
        (code == SQLITE_IOERR && fs::exists(file, missing))) {
      OpenReadOnly();
    }
    if (!db) Note(StoreTrouble::Unwritable);
  }

  // A store we may not write is still read, so that the settings it holds are
  // used. Without rights to make the shared-memory file beside a WAL database,
  // it is read as a file that nobody changes meanwhile.
  void OpenReadOnly() {
    std::error_code missing;
    if (!fs::exists(file, missing)) return;
    for (const char* mode : {"mode=ro", "immutable=1"}) {
      const std::string uri = "file:" + UriPath(file.string()) + "?" + mode;
      if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) ==
              SQLITE_OK &&
          CheckIntegrity() == SQLITE_OK) {
        sqlite3_busy_handler(db, &Impl::OnBusy, this);
        sqlite3_extended_result_codes(db, 0);
        Note(StoreTrouble::ReadOnly);
        return;
      }
      Close();
    }
  }

  static std::string UriPath(const std::string& path) {
    std::string escaped;
    for (const char c : path) {
      if (c == '%' || c == '?' || c == '#') {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        escaped += hex;
      } else {
        escaped += c;
      }
    }
    return escaped;
  }

  int TryOpen() {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int code = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (code != SQLITE_OK) return code;
    sqlite3_busy_handler(db, &Impl::OnBusy, this);
    sqlite3_extended_result_codes(db, 0);
    // secure_delete zeroes freed space, so a replaced value (an old plain-text
    // password) leaves no copy behind in the file.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA synchronous=NORMAL",
                            "PRAGMA secure_delete=ON"}) {
      code = ExecuteWithRetry(sql);
      if (code != SQLITE_OK) return code;
    }
    code = ExecuteWithRetry(kSchema);
    if (code != SQLITE_OK) return code;
    return CheckIntegrity();
  }

  int ExecuteWithRetry(const char* sql) {
    int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    for (int attempt = 1; IsBusy(code) && TimeLeft(); ++attempt) {
      Pause(attempt);
      code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
    return code;
  }

  int CheckIntegrity() {
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    if (code != SQLITE_OK) return code;
    code = sqlite3_step(statement);
    const bool ok = code == SQLITE_ROW &&
                    std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
    sqlite3_finalize(statement);
    if (IsDamage(code) || IsBusy(code)) return code;
    return ok ? SQLITE_OK : SQLITE_CORRUPT;
  }

  void MoveDamagedAside() {
    std::error_code ignored;
    const std::string base = DamagedFileName(file);
    fs::path aside = base;
    for (int n = 1; fs::exists(aside, ignored); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(file, aside, ignored);
    if (!ignored) Note(StoreTrouble::Damaged, aside);
    for (const char* suffix : {"-wal", "-shm"}) {
      const fs::path companion = file.string() + suffix;
      if (fs::exists(companion, ignored)) fs::rename(companion, aside.string() + suffix, ignored);
    }
  }

  sqlite3_stmt* Statement(const char* sql) {
    auto found = statements.find(sql);
    if (found != statements.end()) return found->second;
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (code != SQLITE_OK) throw SqlFailure{code};
    statements.emplace(sql, statement);
    return statement;
  }

  // Runs work with the connection. A damaged database found on the way is
  // replaced by a fresh one and the work runs once more; work that meets a busy
  // database (rare in WAL mode) is tried again after a short pause, until the
  // call's deadline.
  template <typename Work>
  auto WithDatabase(Work work) -> std::optional<decltype(work())> {
    int damageSeen = 0;
    for (int attempt = 0;; ++attempt) {
      if (!db) Open();
      if (!db) return std::nullopt;
      try {
        return work();
      } catch (const SqlFailure& failure) {
        if (IsDamage(failure.code) && damageSeen < 2) {
          // The first time, opening again checks the file and moves it aside
          // only when the check finds it damaged; damage that the check does
          // not see moves it aside the second time.
          Close();
          if (++damageSeen == 2) {
            const InitialisationLock serialised(file.string() + ".lock");
            MoveDamagedAside();
          }
        } else if (IsBusy(failure.code) && TimeLeft()) {
          Pause(attempt);
        } else {
          return std::nullopt;
        }
      }
    }
  }

  std::int64_t EnsureKey(Hive hive, std::string_view keyPath);

  // One write transaction, retried whole while another writer holds the
  // database and the call's deadline has not passed; body returns false when
  // there is nothing to change. Under lock.
  WriteResult WriteLocked(const std::function<bool()>& body) {
    return WithDatabase([&] {
             for (int attempt = 0;; ++attempt) {
               int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
               if (code == SQLITE_OK) {
                 bool changed = false;
                 try {
                   changed = body();
                   code = sqlite3_exec(db, changed ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
                 } catch (const SqlFailure& failure) {
                   code = failure.code;
                 }
                 if (code == SQLITE_OK) return changed ? WriteResult::Changed : WriteResult::Unchanged;
                 sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
               }
               if (!IsBusy(code) || !TimeLeft()) {
                 if (IsDamage(code)) throw SqlFailure{code};
                 if (IsBusy(code)) quietUntil = std::chrono::steady_clock::now() + waitLimit;
                 if (!IsBusy(code)) Note(code == SQLITE_READONLY ? StoreTrouble::ReadOnly : StoreTrouble::Unwritable);
                 return WriteResult::Failed;
               }
               Pause(attempt);
             }
           })
        .value_or(WriteResult::Failed);
  }

  // A write of another kind than a value change: the kept changes go first.
  WriteResult Write(const std::function<bool()>& body) {
    std::lock_guard<std::mutex> guard(lock);
    StartWait();
    FlushLocked();
    return WriteLocked(body);
  }

  WriteResult Apply(const PendingChange& change);

  // A value change; one that cannot be made now is kept for later. Under lock.
  WriteResult Change(PendingChange change) {
    FlushLocked();
    const std::string id = PendingId(change.hive, change.keyPath, change.name);
    const WriteResult result = Quiet() ? WriteResult::Failed : Apply(change);
    if (result == WriteResult::Failed) {
      pending[id] = std::move(change);
    } else {
      pending.erase(id);
    }
    return result;
  }

  // Makes the kept changes, oldest first, until one fails; while quiet only
  // when forced. Under lock.
  bool FlushLocked(bool force = false) {
    if (!force && Quiet() && !pending.empty()) return false;
    while (!pending.empty()) {
      if (Apply(pending.begin()->second) == WriteResult::Failed) return false;
      pending.erase(pending.begin());
    }
    quietUntil = {};  // the store takes writes again
    return true;
  }
};

namespace {

// A prepared statement in use: bindings go in, rows come out, and it is reset
// for the next use however the scope ends.
class Query {
 public:
  explicit Query(sqlite3_stmt* statement) : statement_(statement) {}
  ~Query() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
  }
  Query& Bind(int index, std::string_view bytes) {
    Check(sqlite3_bind_blob(statement_, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Query& BindNull(int index) {
    Check(sqlite3_bind_null(statement_, index));
    return *this;
  }

  // True while there is a row; throws on failure.
  bool Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    throw SqlFailure{code};
  }
  void Run() {
    while (Step()) {
    }
  }

  std::int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Bytes(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
  }

 private:
  static void Check(int code) {
    if (code != SQLITE_OK) throw SqlFailure{code};
  }
  sqlite3_stmt* statement_;
};

}  // namespace

Registry::Registry(fs::path databaseFile) : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(databaseFile);
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->StartWait();
  impl_->Open();
}

Registry::~Registry() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->StartWait();
  impl_->FlushLocked(true);
}

void Registry::SetWaitLimit(std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->waitLimit = limit;
}

bool Registry::FlushPending() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->StartWait();
  return impl_->FlushLocked(true);
}

std::size_t Registry::PendingWrites() const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return impl_->pending.size();
}

std::optional<StoreNotice> Registry::TakeNotice() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  if (impl_->notices.empty()) return std::nullopt;
  StoreNotice notice = std::move(impl_->notices.front());
  impl_->notices.erase(impl_->notices.begin());
  return notice;
}

namespace {
std::atomic<Registry*> userStore{nullptr};
}  // namespace

Registry& Registry::User() {
  static Registry registry(ToluConfigFolder() / "registry.sqlite");
  userStore = &registry;
  return registry;
}

Registry* Registry::UserIfOpened() { return userStore.load(); }

const fs::path& Registry::databaseFile() const { return impl_->file; }

// The id of the key, creating it and its parents; inside a write transaction.
std::int64_t Registry::Impl::EnsureKey(Hive hive, std::string_view keyPath) {
  const auto parts = SplitPath(keyPath);
  std::optional<std::int64_t> parent;
  for (std::size_t depth = 0; depth <= parts.size(); ++depth) {
    const std::string display = JoinPath(parts, depth);
    const std::string path = Folded(display);
    {
      Query insert(Statement(kInsertKey));
      insert.Bind(1, static_cast<int>(hive)).Bind(2, path).Bind(3, display);
      insert.Bind(4, depth ? std::string_view(parts[depth - 1]) : std::string_view());
      if (parent)
        insert.Bind(5, *parent);
      else
        insert.BindNull(5);
      insert.Run();
    }
    Query find(Statement(kFindKey));
    find.Bind(1, static_cast<int>(hive)).Bind(2, path);
    if (!find.Step()) throw SqlFailure{SQLITE_ERROR};
    parent = find.Integer(0);
  }
  return *parent;
}

bool Registry::CreateKey(Hive hive, std::string_view keyPath) {
  return impl_->Write([&] {
    impl_->EnsureKey(hive, keyPath);
    return true;
  }) == WriteResult::Changed;
}

bool Registry::KeyExists(Hive hive, std::string_view keyPath) const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->StartWait();
  const std::string path = LookupPath(keyPath);
  return impl_
      ->WithDatabase([&] {
        Query find(impl_->Statement(kFindKey));
        find.Bind(1, static_cast<int>(hive)).Bind(2, path);
        return path.empty() || find.Step();
      })
      .value_or(false);
}

bool Registry::DeleteKey(Hive hive, std::string_view keyPath) {
  const std::string path = LookupPath(keyPath);
  if (path.empty()) return false;  // a hive itself cannot be deleted
  // Every descendant's path lies between "path\" and "path]" ('\' + 1 = ']').
  return impl_->Write([&] {
    Query remove(impl_->Statement(kDeleteKeyTree));
    remove.Bind(1, static_cast<int>(hive)).Bind(2, path).Bind(3, path + "\\").Bind(4, path + "]");
    remove.Run();
    return sqlite3_changes(impl_->db) > 0;
  }) == WriteResult::Changed;
}

std::vector<std::string> Registry::SubKeys(Hive hive, std::string_view keyPath) const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->StartWait();
  return impl_
      ->WithDatabase([&] {
        std::vector<std::string> names;
        Query list(impl_->Statement(kSubKeys));
        list.Bind(1, static_cast<int>(hive)).Bind(2, LookupPath(keyPath));
        while (list.Step()) names.push_back(list.Bytes(0));
        return names;
      })
      .value_or(std::vector<std::string>());
}

std::vector<std::string> Registry::ValueNames(Hive hive, std::string_view keyPath) const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->StartWait();
  return impl_
      ->WithDatabase([&] {
        std::vector<std::string> names;
        Query list(impl_->Statement(kValueNames));
        list.Bind(1, static_cast<int>(hive)).Bind(2, LookupPath(keyPath));
        while (list.Step()) names.push_back(list.Bytes(0));
        return names;
      })
      .value_or(std::vector<std::string>());
}

std::optional<RegistryValue> Registry::ReadValue(Hive hive, std::string_view keyPath, std::string_view name) const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->StartWait();
  // The program sees its own writes, also those still kept for later.
  if (!impl_->pending.empty()) {
    const auto kept = impl_->pending.find(PendingId(hive, keyPath, name));
    if (kept != impl_->pending.end()) return kept->second.value;
  }
  return impl_
      ->WithDatabase([&]() -> std::optional<RegistryValue> {
        Query read(impl_->Statement(kReadValue));
        read.Bind(1, static_cast<int>(hive)).Bind(2, LookupPath(keyPath)).Bind(3, Folded(name));
        if (!read.Step()) return std::nullopt;
        RegistryValue value;
        switch (read.Integer(0)) {
          case static_cast<int>(ValueType::Number):
            value.type = ValueType::Number;
            value.number = static_cast<std::int32_t>(read.Integer(1));
            break;
          case static_cast<int>(ValueType::String):
            value.type = ValueType::String;
            value.text = read.Bytes(2);
            break;
          case static_cast<int>(ValueType::Binary): {
            value.type = ValueType::Binary;
            const std::string bytes = read.Bytes(2);
            value.bytes.assign(bytes.begin(), bytes.end());
            break;
          }
          default:
            return std::nullopt;
        }
        return value;
      })
      .value_or(std::nullopt);
}

std::optional<std::int32_t> Registry::ReadNumber(Hive hive, std::string_view keyPath, std::string_view name) const {
  const auto value = ReadValue(hive, keyPath, name);
  if (!value || value->type != ValueType::Number) return std::nullopt;
  return value->number;
}

std::optional<std::string> Registry::ReadString(Hive hive, std::string_view keyPath, std::string_view name) const {
  auto value = ReadValue(hive, keyPath, name);
  if (!value || value->type != ValueType::String) return std::nullopt;
  return std::move(value->text);
}

std::optional<std::vector<std::uint8_t>> Registry::ReadBinary(Hive hive, std::string_view keyPath,
                                                              std::string_view name) const {
  auto value = ReadValue(hive, keyPath, name);
  if (!value || value->type != ValueType::Binary) return std::nullopt;
  return std::move(value->bytes);
}

WriteResult Registry::Impl::Apply(const PendingChange& change) {
  if (!change.value) {
    return WriteLocked([&] {
      Query remove(Statement(kDeleteValue));
      remove.Bind(1, static_cast<int>(change.hive)).Bind(2, Folded(change.name)).Bind(3, LookupPath(change.keyPath));
      remove.Run();
      return sqlite3_changes(db) > 0;
    });
  }
  const RegistryValue& value = *change.value;
  return WriteLocked([&] {
    const std::int64_t key = EnsureKey(change.hive, change.keyPath);
    Query write(Statement(kWriteValue));
    write.Bind(1, key).Bind(2, Folded(change.name)).Bind(3, change.name).Bind(4, static_cast<int>(value.type));
    switch (value.type) {
      case ValueType::Number:
        write.Bind(5, value.number).Bind(6, std::string_view());
        break;
      case ValueType::String:
        write.Bind(5, std::int64_t{0}).Bind(6, value.text);
        break;
      case ValueType::Binary:
        write.Bind(5, std::int64_t{0})
            .Bind(6, std::string_view(reinterpret_cast<const char*>(value.bytes.data()), value.bytes.size()));
        break;
    }
    write.Run();
    return true;
  });
}

bool Registry::WriteValue(Hive hive, std::string_view keyPath, std::string_view name, const RegistryValue& value) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->StartWait();
  return impl_->Change({hive, std::string(keyPath), std::string(name), value}) == WriteResult::Changed;
}

bool Registry::WriteNumber(Hive hive, std::string_view keyPath, std::string_view name, std::int32_t value) {
  RegistryValue stored;
  stored.type = ValueType::Number;
  stored.number = value;
  return WriteValue(hive, keyPath, name, stored);
}

bool Registry::WriteString(Hive hive, std::string_view keyPath, std::string_view name, std::string_view value) {
  RegistryValue stored;
  stored.type = ValueType::String;
  stored.text = value;
  return WriteValue(hive, keyPath, name, stored);
}

bool Registry::WriteBinary(Hive hive, std::string_view keyPath, std::string_view name,
                           const std::vector<std::uint8_t>& value) {
  RegistryValue stored;
  stored.type = ValueType::Binary;
  stored.bytes = value;
  return WriteValue(hive, keyPath, name, stored);
}

bool Registry::DeleteValue(Hive hive, std::string_view keyPath, std::string_view name) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->StartWait();
  return impl_->Change({hive, std::string(keyPath), std::string(name), std::nullopt}) == WriteResult::Changed;
}

}  // namespace lanternix::platform
