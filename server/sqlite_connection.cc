// SQLite behind the SqlConnection surface. Prepared statements are kept per SQL text, so the
// store's few statements are parsed once per connection.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "server/sql.h"

namespace hm::sync {

namespace {

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DatabasePtr = std::unique_ptr<sqlite3, DatabaseCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Resets a statement after use, whatever happened, so the cached one is ready for the next run.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
  ~ResetOnExit() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// SQLite reads "$1" as a parameter *named* "1", numbered by first appearance; "?1" is parameter 1
// wherever it stands. The store's SQL contains no "$" other than its parameters.
std::string numbered_parameters(std::string_view sql) {
  std::string out(sql);
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
  }
  return out;
}

class SqliteConnection final : public SqlConnection {
 public:
  explicit SqliteConnection(DatabasePtr db) : db_(std::move(db)) {}

  Dialect dialect() const override { return Dialect::kSqlite; }
  std::string_view begin_statement() const override { return "BEGIN IMMEDIATE"; }
  bool healthy() const override { return true; }

  Result<SqlRows> run(std::string_view sql, std::span<const SqlValue> params) override {
    auto prepared = statement_for(sql);
    if (!prepared) return Failure{prepared.error()};
    sqlite3_stmt* statement = prepared.value();
    ResetOnExit reset(statement);
    for (std::size_t i = 0; i < params.size(); ++i) {
      int index = static_cast<int>(i + 1);
      int rc = std::visit(
          [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
              return sqlite3_bind_null(statement, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
              return sqlite3_bind_int64(statement, index, value);
            } else if constexpr (std::is_same_v<T, std::string>) {
              return sqlite3_bind_text64(statement, index, value.data(), value.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            } else {
              return sqlite3_bind_blob64(statement, index, value.bytes.data(), value.bytes.size(),
                                         SQLITE_TRANSIENT);
            }
          },
          params[i]);
      if (rc != SQLITE_OK) return Failure{sqlite3_errmsg(db_.get())};
    }
    SqlRows rows;
    const int columns = sqlite3_column_count(statement);
    for (;;) {
      int rc = sqlite3_step(statement);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return Failure{sqlite3_errmsg(db_.get())};
      SqlRow row;
      row.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
          row.emplace_back(std::nullopt);
          continue;
        }
        const void* data = sqlite3_column_blob(statement, c);
        int size = sqlite3_column_bytes(statement, c);
        row.emplace_back(
            std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  Result<void> run_script(std::string_view sql) override {
    char* message = nullptr;
    if (sqlite3_exec(db_.get(), std::string(sql).c_str(), nullptr, nullptr, &message) !=
        SQLITE_OK) {
      std::string text = message ? message : sqlite3_errmsg(db_.get());
      sqlite3_free(message);
      return Failure{text};
    }
    return {};
  }

 private:
  Result<sqlite3_stmt*> statement_for(std::string_view sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second.get();
    const std::string numbered = numbered_parameters(sql);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db_.get(), numbered.data(), static_cast<int>(numbered.size()),
                           SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
      return Failure{sqlite3_errmsg(db_.get())};
    }
    StatementPtr statement(raw);
    sqlite3_stmt* handle = statement.get();
    statements_.emplace(std::string(sql), std::move(statement));
    return handle;
  }

  // Statements are finalized before the database is closed (members die in reverse order).
  DatabasePtr db_;
  std::map<std::string, StatementPtr, std::less<>> statements_;
};

// The store holds phone numbers, password hashes and every synced record: only its owner may
// read it. A new database file is made 0600 before SQLite opens it, and SQLite gives its
// journal, WAL and shared-memory files the database's mode. Files of a store made before this
// (or by hand) lose the group's and others' rights; where that is not allowed they stay as
// they are, which is no worse than before.
void keep_store_private(const std::string& path) {
  if (path.empty() || path == ":memory:") return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const std::string file = path + suffix;
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
      (void)::chmod(file.c_str(), info.st_mode & 0700);
    }
  }
}

}  // namespace

Result<std::unique_ptr<SqlConnection>> open_sqlite(const std::string& path) {
  keep_store_private(path);
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  DatabasePtr db(raw);
  if (rc != SQLITE_OK) {
    return Failure{db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)};
  }
  sqlite3_busy_timeout(db.get(), 5000);
  auto connection = std::make_unique<SqliteConnection>(std::move(db));
  // WAL lets readers run beside the one writer; NORMAL sync is safe with WAL (a crash loses at
  // most the last transactions, never the file).
  if (auto r = connection->run_script(
          "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
      !r) {
    return Failure{r.error()};
  }
  return std::unique_ptr<SqlConnection>(std::move(connection));
}

}  // namespace hm::sync
