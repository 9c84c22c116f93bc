#include "storage/kv_store.h"

#include <sqlite3.h>

#include <memory>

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
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Failure library_error(sqlite3* db) { return Failure{sqlite3_errmsg(db)}; }

// Opens (creating if missing) with the busy timeout and makes sure the table exists.
Result<Connection> open_database(const std::filesystem::path& database) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(utf8_text(database).c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection db(raw);  // sqlite3_open_v2 hands out a handle even when it fails
  if (rc != SQLITE_OK) {
    if (!db) return Failure{sqlite3_errstr(rc)};
    return library_error(db.get());
  }
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  if (sqlite3_exec(db.get(), kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return library_error(db.get());
  }
  return db;
}

Result<Statement> prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return library_error(db);
  return Statement(raw);
}

// Binds a text without copying it; the caller keeps `text` alive until the statement is done.
bool bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8) == SQLITE_OK;
}

}  // namespace

Result<std::optional<std::string>> kv_load(const std::filesystem::path& database,
                                           const std::string& key) {
  auto db = open_database(database);
  if (!db) return Failure{db.error()};
  auto statement = prepare(db.value().get(), kSelect);
  if (!statement) return Failure{statement.error()};
  sqlite3_stmt* s = statement.value().get();
  if (!bind_text(s, 1, key)) return library_error(db.value().get());
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return library_error(db.value().get());
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  int size = sqlite3_column_bytes(s, 0);
  if (text == nullptr) return std::optional<std::string>(std::string());
  return std::optional<std::string>(std::string(text, static_cast<std::size_t>(size)));
}

Result<std::optional<std::string>> kv_revision(const std::filesystem::path& database,
                                               const std::string& key) {
  auto db = open_database(database);
  if (!db) return Failure{db.error()};
  auto statement = prepare(db.value().get(), kSelectRevision);
  if (!statement) return Failure{statement.error()};
  sqlite3_stmt* s = statement.value().get();
  if (!bind_text(s, 1, key)) return library_error(db.value().get());
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return library_error(db.value().get());
  return std::optional<std::string>(std::to_string(sqlite3_column_int64(s, 0)) + ":" +
                                    std::to_string(sqlite3_column_int64(s, 1)));
}

Result<void> kv_save(const std::filesystem::path& database, const std::string& key,
                     const std::string& value, std::int64_t now_ms) {
  auto db = open_database(database);
  if (!db) return Failure{db.error()};
  auto statement = prepare(db.value().get(), kUpsert);
  if (!statement) return Failure{statement.error()};
  sqlite3_stmt* s = statement.value().get();
  if (!bind_text(s, 1, key) || !bind_text(s, 2, value) ||
      sqlite3_bind_int64(s, 3, now_ms) != SQLITE_OK) {
    return library_error(db.value().get());
  }
  if (sqlite3_step(s) != SQLITE_DONE) return library_error(db.value().get());
  return {};
}

void settle_interrupted_write(const std::filesystem::path& database) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(utf8_text(database).c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) return;
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // The first read takes a shared lock, and taking it rolls a hot journal back.
  (void)sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

}  // namespace hm::storage
