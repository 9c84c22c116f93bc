#include "storage/kv_store.h"

#include <sqlite3.h>

#include <memory>
#include <string>

#include "core/utf8_path.h"

namespace hm::storage {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY, v TEXT NOT NULL, updated_at INTEGER NOT "
    "NULL)";
constexpr const char* kSelect = "SELECT v FROM kv WHERE k = ?1";
constexpr const char* kSelectRevision =
    "SELECT updated_at, length(CAST(v AS BLOB)) FROM kv WHERE k = ?1";
constexpr const char* kUpsert =
    "INSERT INTO kv (k, v, updated_at) VALUES (?1, ?2, ?3)\n"
    "         ON CONFLICT(k) DO UPDATE SET v = ?2, updated_at = ?3";
constexpr int kBusyTimeoutMs = 5000;

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Failure library_error(sqlite3* db) { return Failure{sqlite3_errmsg(db)}; }

// Large pages, a cache that holds a whole save of the largest document (so no page spills to
// the file before the commit), the rollback journal and a sync at every commit.
constexpr const char* kTuning =
    "PRAGMA cache_size=-131072; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL";

int page_size(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &raw, nullptr) != SQLITE_OK) return 0;
  Statement statement(raw);
  return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : 0;
}

// A new file takes the page size with its first write; an older one is rebuilt in it. A rebuild
// that fails (a full disk, another process writing) leaves the file as it was, to be tried again
// at the next opening.
void use_large_pages(sqlite3* db) {
  if (page_size(db) == kKvPageSize) return;
  const std::string set = "PRAGMA page_size=" + std::to_string(kKvPageSize);
  (void)sqlite3_exec(db, set.c_str(), nullptr, nullptr, nullptr);
  (void)sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
}

// Opens (creating if missing) with the busy timeout and makes sure the table exists.
Result<Database> open_database(const std::filesystem::path& database) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(utf8_text(database).c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Database db(raw);  // sqlite3_open_v2 hands out a handle even when it fails
  if (rc != SQLITE_OK) {
    if (!db) return Failure{sqlite3_errstr(rc)};
    return library_error(db.get());
  }
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  if (sqlite3_exec(db.get(), kTuning, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return library_error(db.get());
  }
  use_large_pages(db.get());
  if (sqlite3_exec(db.get(), kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return library_error(db.get());
  }
  return db;
}

Result<Statement> prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
    return library_error(db);
  }
  return Statement(raw);
}

// Binds a text without copying it; the caller keeps `text` alive until the statement is done.
bool bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8) == SQLITE_OK;
}

// Ends a statement's run and lets go of its bound texts, so the connection holds no lock and no
// pointer into the caller's values between calls.
class StatementRun {
 public:
  explicit StatementRun(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementRun() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;

 private:
  sqlite3_stmt* statement_;
};

bool has_moved(sqlite3* db) {
  int moved = 0;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
         moved != 0;
}

}  // namespace

struct KvStore::Connection {
  std::filesystem::path path;
  Database db;
  Statement select;
  Statement upsert;
  Statement revision;
};

KvStore::KvStore() = default;
KvStore::~KvStore() = default;

Result<KvStore::Connection*> KvStore::connection(const std::filesystem::path& database) {
  if (open_ && (open_->path != database || has_moved(open_->db.get()))) open_.reset();
  if (open_) return open_.get();
  auto db = open_database(database);
  if (!db) return Failure{db.error()};
  auto select = prepare(db.value().get(), kSelect);
  if (!select) return Failure{select.error()};
  auto upsert = prepare(db.value().get(), kUpsert);
  if (!upsert) return Failure{upsert.error()};
  auto revision = prepare(db.value().get(), kSelectRevision);
  if (!revision) return Failure{revision.error()};
  open_ = std::make_unique<Connection>(
      Connection{database, std::move(db).value(), std::move(select).value(),
                 std::move(upsert).value(), std::move(revision).value()});
  return open_.get();
}

namespace {

// One row by key from a prepared statement: nothing when there is none, else `row` of it.
Result<std::optional<std::string>> read_keyed_row(sqlite3* db, sqlite3_stmt* s,
                                                  const std::string& key,
                                                  std::string (*row)(sqlite3_stmt*)) {
  StatementRun run(s);
  if (!bind_text(s, 1, key)) return library_error(db);
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return library_error(db);
  return std::optional<std::string>(row(s));
}

std::string value_of_row(sqlite3_stmt* s) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  if (text == nullptr) return std::string();
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
}

std::string revision_of_row(sqlite3_stmt* s) {
  return std::to_string(sqlite3_column_int64(s, 0)) + ":" +
         std::to_string(sqlite3_column_int64(s, 1));
}

}  // namespace

Result<std::optional<std::string>> KvStore::load(const std::filesystem::path& database,
                                                 const std::string& key) {
  std::lock_guard lock(mutex_);
  auto open = connection(database);
  if (!open) return Failure{open.error()};
  auto result =
      read_keyed_row(open.value()->db.get(), open.value()->select.get(), key, value_of_row);
  if (!result) open_.reset();
  return result;
}

Result<std::optional<std::string>> KvStore::revision(const std::filesystem::path& database,
                                                     const std::string& key) {
  std::lock_guard lock(mutex_);
  auto open = connection(database);
  if (!open) return Failure{open.error()};
  auto result =
      read_keyed_row(open.value()->db.get(), open.value()->revision.get(), key, revision_of_row);
  if (!result) open_.reset();
  return result;
}

Result<void> KvStore::save(const std::filesystem::path& database, const std::string& key,
                           const std::string& value, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  auto open = connection(database);
  if (!open) return Failure{open.error()};
  sqlite3* db = open.value()->db.get();
  sqlite3_stmt* s = open.value()->upsert.get();
  Result<void> result = [&]() -> Result<void> {
    StatementRun run(s);
    if (!bind_text(s, 1, key) || !bind_text(s, 2, value) ||
        sqlite3_bind_int64(s, 3, now_ms) != SQLITE_OK) {
      return library_error(db);
    }
    if (sqlite3_step(s) != SQLITE_DONE) return library_error(db);
    return {};
  }();
  if (!result) open_.reset();
  return result;
}

void KvStore::close() {
  std::lock_guard lock(mutex_);
  open_.reset();
}

Result<std::optional<std::string>> kv_load(const std::filesystem::path& database,
                                           const std::string& key) {
  return KvStore().load(database, key);
}

Result<std::optional<std::string>> kv_revision(const std::filesystem::path& database,
                                               const std::string& key) {
  return KvStore().revision(database, key);
}

Result<void> kv_save(const std::filesystem::path& database, const std::string& key,
                     const std::string& value, std::int64_t now_ms) {
  return KvStore().save(database, key, value, now_ms);
}

void settle_interrupted_write(const std::filesystem::path& database) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(utf8_text(database).c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Database db(raw);
  if (rc != SQLITE_OK) return;
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // The first read takes a shared lock, and taking it rolls a hot journal back.
  (void)sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

}  // namespace hm::storage
