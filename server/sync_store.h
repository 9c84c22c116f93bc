#pragma once

// What the service keeps: accounts with their hashed passwords and tokens, the throttles' counters,
// the records of every account (with tombstones), and the published installers. One class over
// either database; every method leases a pooled connection, so all of it is thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "server/sql.h"

namespace hm::sync {

struct Account {
  std::int64_t id = 0;
  std::string phone;
  std::string nickname;
};

struct StoredRecord {
  std::string type;
  std::string id;
  std::string data;  // the record's JSON text as saved; for a tombstone what it keeps, or empty
  bool deleted = false;
  std::int64_t create_time = 0;
  std::int64_t update_time = 0;
};

// A throttle's counter: how many tries it has counted, and a time that its rule gives a meaning.
struct Counter {
  std::int64_t tries = 0;
  std::int64_t stamp = 0;
  bool operator==(const Counter&) const = default;
};

struct Release {
  std::int64_t id = 0;
  std::string platform;
  std::string channel;
  std::string version;
  std::string min_version;
  std::string notes;
  bool force = false;
  std::string sha256;
  std::int64_t size = 0;
  std::string file_name;
  std::int64_t create_time = 0;
  std::string signature;  // Ed25519, 128 hexadecimal digits; empty when published unsigned
};

// Installers are kept in the database in pieces of this size, so a download never holds one whole.
inline constexpr std::size_t kInstallerChunk = 1u << 20;

// Database connections one process keeps at most: four processes stay under PostgreSQL's
// default limit of 100, and past a few dozen the database's cores, not the connections, limit.
inline constexpr std::size_t kDefaultConnections = 24;

class SyncStore {
 public:
  // Opens "sqlite:PATH" or "postgresql:CONNINFO" and makes sure the tables exist. At most
  // `connections` database connections are open at once; requests past that wait for one.
  static Result<std::unique_ptr<SyncStore>> open(const std::string& spec,
                                                 std::size_t connections = kDefaultConnections);

  Dialect dialect() const { return dialect_; }

  // Accounts. create_account answers nothing when the phone number is taken.
  Result<std::optional<Account>> create_account(const std::string& phone,
                                                const std::string& nickname,
                                                const std::string& password_hash, std::int64_t now);
  // The account and its password hash.
  Result<std::optional<std::pair<Account, std::string>>> account_by_phone(const std::string& phone);
  Result<std::optional<Account>> account_by_id(std::int64_t id);
  Result<void> set_nickname(std::int64_t account, const std::string& nickname);

  // Tokens, by the hash of the token text.
  Result<void> add_token(const std::string& token_hash, std::int64_t account, std::int64_t now,
                         std::int64_t expire_time);
  Result<std::optional<Account>> account_for_token(const std::string& token_hash, std::int64_t now);
  Result<void> remove_token(const std::string& token_hash);

  // Reads the counters named `names` (zero for one never stored), lets `change` alter them and
  // stores what it leaves (a counter of no tries is removed), in one transaction that holds the
  // counters meanwhile: every other caller, also in another process on the same store, waits
  // for it. So a check and the try it counts are one step.
  Result<void> change_counters(const std::vector<std::string>& names,
                               const std::function<void(std::vector<Counter>&)>& change);
  // Removes the counters whose stamp is before `time`.
  Result<void> forget_counters(std::int64_t before);

  // Records of one account, keyed by (type, id). Saving keeps the first create time and sets the
  // update time; deleting leaves a tombstone that a later save revives. Both answer the update
  // time the version is stored under: `now`, or one past the record's last one when that is not
  // earlier, so no two versions of a record share a time.
  Result<std::int64_t> save_record(std::int64_t account, const std::string& type,
                                   const std::string& id, const std::string& data,
                                   std::int64_t now);
  // `data` is what the tombstone keeps (the client's deletion time), empty for nothing.
  Result<std::int64_t> delete_record(std::int64_t account, const std::string& type,
                                     const std::string& id, const std::string& data,
                                     std::int64_t now);
  // Records (tombstones included) changed after `since`, oldest change first.
  Result<std::vector<StoredRecord>> records_since(std::int64_t account, std::int64_t since);

  // Installers. add_release reads the installer's bytes from `next_piece` (an empty piece ends
  // them) and stores release and bytes in one transaction; it keeps the newest
  // `kReleasesKept` releases of the platform and channel.
  static constexpr int kReleasesKept = 3;
  Result<std::int64_t> add_release(const Release& release,
                                   const std::function<Result<std::string>()>& next_piece);
  Result<std::optional<Release>> latest_release(const std::string& platform,
                                                const std::string& channel);
  Result<std::optional<Release>> release(std::int64_t id);
  // Piece `index` of an installer (kInstallerChunk bytes, the last one shorter).
  Result<std::optional<std::string>> installer_piece(std::int64_t release, std::int64_t index);

 private:
  // One version of a record, saved or a tombstone, under its own update time (answered).
  Result<std::int64_t> store_version(std::int64_t account, const std::string& type,
                                     const std::string& id, const std::string& data, bool deleted,
                                     std::int64_t now);
  SyncStore(Dialect dialect, ConnectionOpener opener, std::size_t connections);
  Result<SqlRows> run(std::string_view sql, std::initializer_list<SqlValue> params = {});
  // Runs `work` in a write transaction (see write_lock()) and commits it when `work` succeeds.
  Result<void> in_write_transaction(const std::function<Result<void>(SqlConnection&)>& work);
  // A statement that changes data; see write_lock().
  Result<SqlRows> write(std::string_view sql, std::initializer_list<SqlValue> params = {});
  // SQLite lets one writer in at a time and makes the others sleep and retry; writers of this
  // process queue here instead, which keeps their waits short (other processes still meet the
  // busy timeout). Holds nothing for PostgreSQL.
  std::unique_lock<std::mutex> write_lock();

  Dialect dialect_;
  ConnectionPool pool_;
  std::mutex sqlite_writer_;
};

}  // namespace hm::sync
