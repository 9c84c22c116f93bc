#pragma once

// The small SQL surface the store needs, with one implementation per database (SQLite, PostgreSQL).
// Statements use positional parameters $1, $2 … in both; every cell comes back as text (or bytes
// for a blob column), null as std::nullopt.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace hm::sync {

// Bytes bound as a blob (SQLite) or bytea (PostgreSQL) rather than as text.
struct Blob {
  std::string bytes;
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string, Blob>;
using SqlRow = std::vector<std::optional<std::string>>;
using SqlRows = std::vector<SqlRow>;

enum class Dialect { kSqlite, kPostgres };

// One connection, used by one thread at a time.
class SqlConnection {
 public:
  virtual ~SqlConnection() = default;

  virtual Dialect dialect() const = 0;
  // Runs one statement and answers its rows (none for statements without a result).
  virtual Result<SqlRows> run(std::string_view sql, std::span<const SqlValue> params = {}) = 0;
  // Runs a script of several statements without parameters (the schema).
  virtual Result<void> run_script(std::string_view sql) = 0;
  // The statement that opens a write transaction.
  virtual std::string_view begin_statement() const = 0;
  // False once the connection is broken, so the pool drops it instead of handing it out again.
  virtual bool healthy() const = 0;
};

using ConnectionOpener = std::function<Result<std::unique_ptr<SqlConnection>>()>;

// Connections for many threads: each caller leases one and hands it back when done. At most
// `max_open` are open at once, leased or idle: a caller past that waits for one to come back
// (up to `wait`), so a burst of requests queues here instead of opening a database connection
// each (which costs the database far more than the request, and can run past its connection
// limit when several processes share it). A lease is held for one statement or transaction and
// never while leasing another. Thread-safe; holds `mutex_` only while moving connections in and
// out of the idle list.
class ConnectionPool {
 public:
  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> connection)
        : pool_(&pool), connection_(std::move(connection)) {}
    ~Lease() {
      if (connection_) pool_->give_back(std::move(connection_));
    }
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    SqlConnection* operator->() const { return connection_.get(); }
    SqlConnection& operator*() const { return *connection_; }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<SqlConnection> connection_;
  };

  ConnectionPool(ConnectionOpener opener, std::size_t max_open,
                 std::chrono::milliseconds wait = std::chrono::seconds(30))
      : opener_(std::move(opener)), max_open_(max_open < 1 ? 1 : max_open), wait_(wait) {}

  Result<Lease> lease();

 private:
  void give_back(std::unique_ptr<SqlConnection> connection);

  ConnectionOpener opener_;
  const std::size_t max_open_;
  const std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::size_t open_ = 0;  // leased and idle
  std::vector<std::unique_ptr<SqlConnection>> idle_;
};

// A write transaction on one connection: rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(SqlConnection& connection) : connection_(connection) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Result<void> begin();
  Result<void> commit();

 private:
  SqlConnection& connection_;
  bool open_ = false;
};

// Opens SQLite at `path` (created when missing, readable by its owner only) in WAL mode with a
// 5 s busy timeout.
Result<std::unique_ptr<SqlConnection>> open_sqlite(const std::string& path);
// Opens a PostgreSQL connection with a libpq connection string.
Result<std::unique_ptr<SqlConnection>> open_postgres(const std::string& conninfo);

// Reads an integer cell; 0 for null or text that is not a number.
std::int64_t integer_cell(const std::optional<std::string>& cell);

}  // namespace hm::sync
