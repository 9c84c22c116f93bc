#include "server/sync_store.h"

#include <algorithm>

namespace hm::sync {

namespace {

// The tables, with the column types that differ between the two databases left as {serial},
// {integer} and {bytes}.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id {serial} PRIMARY KEY,
  phone TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  create_time {integer} NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
  token_hash TEXT PRIMARY KEY,
  account_id {integer} NOT NULL REFERENCES accounts(id),
  create_time {integer} NOT NULL,
  expire_time {integer} NOT NULL);
CREATE INDEX IF NOT EXISTS tokens_by_account ON tokens(account_id);
DROP TABLE IF EXISTS login_failures;
CREATE TABLE IF NOT EXISTS throttles (
  name TEXT PRIMARY KEY,
  tries {integer} NOT NULL,
  stamp {integer} NOT NULL);
CREATE INDEX IF NOT EXISTS throttles_by_stamp ON throttles(stamp);
CREATE TABLE IF NOT EXISTS records (
  account_id {integer} NOT NULL REFERENCES accounts(id),
  type TEXT NOT NULL,
  id TEXT NOT NULL,
  data TEXT NOT NULL,
  deleted {integer} NOT NULL,
  create_time {integer} NOT NULL,
  update_time {integer} NOT NULL,
  PRIMARY KEY (account_id, type, id));
CREATE INDEX IF NOT EXISTS records_by_change ON records(account_id, update_time);
CREATE TABLE IF NOT EXISTS releases (
  id {serial} PRIMARY KEY,
  platform TEXT NOT NULL,
  channel TEXT NOT NULL,
  version TEXT NOT NULL,
  min_version TEXT NOT NULL,
  notes TEXT NOT NULL,
  forced {integer} NOT NULL,
  sha256 TEXT NOT NULL,
  size {integer} NOT NULL,
  file_name TEXT NOT NULL,
  create_time {integer} NOT NULL,
  signature TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS installer_pieces (
  release_id {integer} NOT NULL REFERENCES releases(id),
  idx {integer} NOT NULL,
  bytes {bytes} NOT NULL,
  PRIMARY KEY (release_id, idx));
)sql";

// Columns added since the tables were first made, for stores made before them.
constexpr std::string_view kPostgresUpgrade =
    "ALTER TABLE releases ADD COLUMN IF NOT EXISTS signature TEXT NOT NULL DEFAULT '';";

Result<void> upgrade_sqlite(SqlConnection& db) {
  auto found = db.run("SELECT 1 FROM pragma_table_info('releases') WHERE name = 'signature'");
  if (!found) return Failure{found.error()};
  if (!found.value().empty()) return {};
  auto added = db.run("ALTER TABLE releases ADD COLUMN signature TEXT NOT NULL DEFAULT ''");
  if (!added) return Failure{added.error()};
  return {};
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string schema_for(Dialect dialect) {
  if (dialect == Dialect::kSqlite) {
    std::string sql = replace_all(std::string(kSchema), "{serial}", "INTEGER");
    // AUTOINCREMENT keeps the ids of removed rows from coming back.
    sql = replace_all(std::move(sql), "INTEGER PRIMARY KEY,", "INTEGER PRIMARY KEY AUTOINCREMENT,");
    sql = replace_all(std::move(sql), "{integer}", "INTEGER");
    return replace_all(std::move(sql), "{bytes}", "BLOB");
  }
  std::string sql = replace_all(std::string(kSchema), "{serial}", "BIGSERIAL");
  sql = replace_all(std::move(sql), "{integer}", "BIGINT");
  sql = replace_all(std::move(sql), "{bytes}", "BYTEA");
  // The advisory lock keeps several servers that start at once from racing on the tables.
  return "BEGIN; SELECT pg_advisory_xact_lock(7265737963);" + sql + std::string(kPostgresUpgrade) +
         "COMMIT;";
}

constexpr std::string_view kReleaseColumns =
    "id, platform, channel, version, min_version, notes, forced, sha256, size, file_name, "
    "create_time, signature";

Release release_of(const SqlRow& row) {
  Release r;
  r.id = integer_cell(row[0]);
  r.platform = row[1].value_or("");
  r.channel = row[2].value_or("");
  r.version = row[3].value_or("");
  r.min_version = row[4].value_or("");
  r.notes = row[5].value_or("");
  r.force = integer_cell(row[6]) != 0;
  r.sha256 = row[7].value_or("");
  r.size = integer_cell(row[8]);
  r.file_name = row[9].value_or("");
  r.create_time = integer_cell(row[10]);
  r.signature = row[11].value_or("");
  return r;
}

Account account_of(const SqlRow& row) {
  return Account{integer_cell(row[0]), row[1].value_or(""), row[2].value_or("")};
}

}  // namespace

Result<std::unique_ptr<SyncStore>> SyncStore::open(const std::string& spec,
                                                   std::size_t connections) {
  Dialect dialect;
  ConnectionOpener opener;
  if (spec.starts_with("sqlite:") && spec.size() > 7) {
    dialect = Dialect::kSqlite;
    opener = [path = spec.substr(7)] { return open_sqlite(path); };
  } else if (spec.starts_with("postgresql:")) {
    dialect = Dialect::kPostgres;
    opener = [conninfo = spec.substr(11)] { return open_postgres(conninfo); };
  } else {
    return Failure{"数据存储应写成 sqlite:路径 或 postgresql:连接串"};
  }
  std::unique_ptr<SyncStore> store(new SyncStore(dialect, std::move(opener), connections));
  auto connection = store->pool_.lease();
  if (!connection) return Failure{connection.error()};
  auto schema = connection.value()->run_script(schema_for(dialect));
  if (!schema) return Failure{schema.error()};
  if (dialect == Dialect::kSqlite) {
    if (auto upgraded = upgrade_sqlite(*connection.value()); !upgraded)
      return Failure{upgraded.error()};
  }
  return store;
}

SyncStore::SyncStore(Dialect dialect, ConnectionOpener opener, std::size_t connections)
    : dialect_(dialect), pool_(std::move(opener), connections) {}

std::unique_lock<std::mutex> SyncStore::write_lock() {
  return dialect_ == Dialect::kSqlite ? std::unique_lock(sqlite_writer_)
                                      : std::unique_lock<std::mutex>();
}

Result<void> SyncStore::in_write_transaction(
    const std::function<Result<void>(SqlConnection&)>& work) {
  auto lock = write_lock();
  auto connection = pool_.lease();
  if (!connection) return Failure{connection.error()};
  SqlConnection& db = *connection.value();
  Transaction transaction(db);
  if (auto r = transaction.begin(); !r) return r;
  if (auto r = work(db); !r) return r;
  return transaction.commit();
}

Result<SqlRows> SyncStore::write(std::string_view sql, std::initializer_list<SqlValue> params) {
  auto lock = write_lock();
  return run(sql, params);
}

Result<SqlRows> SyncStore::run(std::string_view sql, std::initializer_list<SqlValue> params) {
  auto connection = pool_.lease();
  if (!connection) return Failure{connection.error()};
  return connection.value()->run(sql, std::span<const SqlValue>(params.begin(), params.size()));
}

Result<std::optional<Account>> SyncStore::create_account(const std::string& phone,
                                                         const std::string& nickname,
                                                         const std::string& password_hash,
                                                         std::int64_t now) {
  auto rows = write(
      "INSERT INTO accounts (phone, nickname, password_hash, create_time) VALUES ($1, $2, $3, $4) "
      "ON CONFLICT (phone) DO NOTHING RETURNING id",
      {phone, nickname, password_hash, now});
  if (!rows) return Failure{rows.error()};
  if (rows.value().empty()) return std::optional<Account>();
  return std::optional<Account>(Account{integer_cell(rows.value()[0][0]), phone, nickname});
}

Result<std::optional<std::pair<Account, std::string>>> SyncStore::account_by_phone(
    const std::string& phone) {
  auto rows =
      run("SELECT id, phone, nickname, password_hash FROM accounts WHERE phone = $1", {phone});
  if (!rows) return Failure{rows.error()};
  using Found = std::optional<std::pair<Account, std::string>>;
  if (rows.value().empty()) return Found();
  const auto& row = rows.value()[0];
  return Found(std::pair(account_of(row), row[3].value_or("")));
}

Result<std::optional<Account>> SyncStore::account_by_id(std::int64_t id) {
  auto rows = run("SELECT id, phone, nickname FROM accounts WHERE id = $1", {id});
  if (!rows) return Failure{rows.error()};
  if (rows.value().empty()) return std::optional<Account>();
  return std::optional<Account>(account_of(rows.value()[0]));
}

Result<void> SyncStore::set_nickname(std::int64_t account, const std::string& nickname) {
  auto rows = write("UPDATE accounts SET nickname = $2 WHERE id = $1", {account, nickname});
  if (!rows) return Failure{rows.error()};
  return {};
}

Result<void> SyncStore::add_token(const std::string& token_hash, std::int64_t account,
                                  std::int64_t now, std::int64_t expire_time) {
  return in_write_transaction([&](SqlConnection& db) -> Result<void> {
    // Expired tokens of the account go when it signs in again.
    const SqlValue expired[] = {account, now};
    if (auto r = db.run("DELETE FROM tokens WHERE account_id = $1 AND expire_time <= $2", expired);
        !r)
      return Failure{r.error()};
    const SqlValue token[] = {token_hash, account, now, expire_time};
    if (auto r = db.run("INSERT INTO tokens (token_hash, account_id, create_time, expire_time) "
                        "VALUES ($1, $2, $3, $4)",
                        token);
        !r)
      return Failure{r.error()};
    return {};
  });
}

Result<std::optional<Account>> SyncStore::account_for_token(const std::string& token_hash,
                                                            std::int64_t now) {
  auto rows =
      run("SELECT a.id, a.phone, a.nickname FROM tokens t JOIN accounts a ON a.id = t.account_id "
          "WHERE t.token_hash = $1 AND t.expire_time > $2",
          {token_hash, now});
  if (!rows) return Failure{rows.error()};
  if (rows.value().empty()) return std::optional<Account>();
  return std::optional<Account>(account_of(rows.value()[0]));
}

Result<void> SyncStore::remove_token(const std::string& token_hash) {
  auto rows = write("DELETE FROM tokens WHERE token_hash = $1", {token_hash});
  if (!rows) return Failure{rows.error()};
  return {};
}

Result<void> SyncStore::change_counters(const std::vector<std::string>& names,
                                        const std::function<void(std::vector<Counter>&)>& change) {
  // Counters are taken in the order of their names, so two callers never wait for each other in
  // a circle.
  std::vector<std::size_t> order(names.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return names[a] < names[b]; });
  // SQLite's write transaction already holds the whole database; PostgreSQL locks each row, which
  // must exist for that: a counter of no tries stands in until the end.
  const std::string select = dialect_ == Dialect::kPostgres
                                 ? "SELECT tries, stamp FROM throttles WHERE name = $1 FOR UPDATE"
                                 : "SELECT tries, stamp FROM throttles WHERE name = $1";

  return in_write_transaction([&](SqlConnection& db) -> Result<void> {
    std::vector<Counter> counters(names.size());
    for (std::size_t i : order) {
      const SqlValue name[] = {names[i]};
      for (;;) {
        if (auto r = db.run("INSERT INTO throttles (name, tries, stamp) VALUES ($1, 0, 0) "
                            "ON CONFLICT (name) DO NOTHING",
                            name);
            !r)
          return Failure{r.error()};
        auto rows = db.run(select, name);
        if (!rows) return Failure{rows.error()};
        // Empty when another caller removed the row while this one waited for it: take it anew.
        if (rows.value().empty()) continue;
        counters[i] = Counter{integer_cell(rows.value()[0][0]), integer_cell(rows.value()[0][1])};
        break;
      }
    }
    std::vector<Counter> changed = counters;
    change(changed);
    for (std::size_t i : order) {
      if (changed[i].tries > 0 && changed[i] == counters[i]) continue;
      const SqlValue row[] = {names[i], changed[i].tries, changed[i].stamp};
      auto r = changed[i].tries > 0
                   ? db.run("UPDATE throttles SET tries = $2, stamp = $3 WHERE name = $1", row)
                   : db.run("DELETE FROM throttles WHERE name = $1", std::span(row, 1));
      if (!r) return Failure{r.error()};
    }
    return {};
  });
}

Result<void> SyncStore::forget_counters(std::int64_t before) {
  auto rows = write("DELETE FROM throttles WHERE stamp < $1", {before});
  if (!rows) return Failure{rows.error()};
  return {};
}

// Each version of a record is stored under a time of its own, later than the one before it even
// when two saves of the record come within one millisecond: clients tell versions apart by it
// (a pulled record whose time they have seen is passed over), so two versions under one time
// would leave one client holding the other's version unknowingly.
Result<std::int64_t> SyncStore::store_version(std::int64_t account, const std::string& type,
                                              const std::string& id, const std::string& data,
                                              bool deleted, std::int64_t now) {
  auto rows = write(
      "INSERT INTO records (account_id, type, id, data, deleted, create_time, update_time) "
      "VALUES ($1, $2, $3, $4, $5, $6, $6) "
      "ON CONFLICT (account_id, type, id) DO UPDATE SET data = excluded.data, "
      "deleted = excluded.deleted, "
      "update_time = CASE WHEN excluded.update_time > records.update_time "
      "THEN excluded.update_time ELSE records.update_time + 1 END "
      "RETURNING update_time",
      {account, type, id, data, std::int64_t{deleted ? 1 : 0}, now});
  if (!rows) return Failure{rows.error()};
  return rows.value().empty() ? now : integer_cell(rows.value()[0][0]);
}

Result<std::int64_t> SyncStore::save_record(std::int64_t account, const std::string& type,
                                            const std::string& id, const std::string& data,
                                            std::int64_t now) {
  return store_version(account, type, id, data, false, now);
}

Result<std::int64_t> SyncStore::delete_record(std::int64_t account, const std::string& type,
                                              const std::string& id, const std::string& data,
                                              std::int64_t now) {
  return store_version(account, type, id, data, true, now);
}

Result<std::vector<StoredRecord>> SyncStore::records_since(std::int64_t account,
                                                           std::int64_t since) {
  auto rows =
      run("SELECT type, id, data, deleted, create_time, update_time FROM records "
          "WHERE account_id = $1 AND update_time > $2 ORDER BY update_time, type, id",
          {account, since});
  if (!rows) return Failure{rows.error()};
  std::vector<StoredRecord> records;
  records.reserve(rows.value().size());
  for (auto& row : rows.value()) {
    records.push_back(StoredRecord{std::move(row[0]).value_or(""), std::move(row[1]).value_or(""),
                                   std::move(row[2]).value_or(""), integer_cell(row[3]) != 0,
                                   integer_cell(row[4]), integer_cell(row[5])});
  }
  return records;
}

Result<std::int64_t> SyncStore::add_release(
    const Release& release, const std::function<Result<std::string>()>& next_piece) {
  std::int64_t id = 0;
  auto added = in_write_transaction([&](SqlConnection& db) -> Result<void> {
    const SqlValue fields[] = {release.platform,    release.channel,  release.version,
                               release.min_version, release.notes,    std::int64_t{release.force},
                               release.sha256,      release.size,     release.file_name,
                               release.create_time, release.signature};
    auto inserted = db.run(
        "INSERT INTO releases (platform, channel, version, min_version, notes, forced, sha256, "
        "size, file_name, create_time, signature) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, "
        "$10, $11) RETURNING id",
        fields);
    if (!inserted) return Failure{inserted.error()};
    id = integer_cell(inserted.value().at(0).at(0));

    for (std::int64_t index = 0;; ++index) {
      auto piece = next_piece();
      if (!piece) return Failure{piece.error()};
      if (piece.value().empty()) break;
      const SqlValue row[] = {id, index, Blob{std::move(piece).value()}};
      if (auto r = db.run(
              "INSERT INTO installer_pieces (release_id, idx, bytes) VALUES ($1, $2, $3)", row);
          !r)
        return Failure{r.error()};
    }

    // Older releases of the same platform and channel beyond the newest few go, bytes first.
    const std::string older =
        "SELECT id FROM releases WHERE platform = $1 AND channel = $2 AND id NOT IN "
        "(SELECT id FROM releases WHERE platform = $1 AND channel = $2 ORDER BY id DESC LIMIT " +
        std::to_string(kReleasesKept) + ")";
    const SqlValue scope[] = {release.platform, release.channel};
    if (auto r = db.run("DELETE FROM installer_pieces WHERE release_id IN (" + older + ")", scope);
        !r)
      return Failure{r.error()};
    if (auto r = db.run("DELETE FROM releases WHERE id IN (" + older + ")", scope); !r)
      return Failure{r.error()};
    return {};
  });
  if (!added) return Failure{added.error()};
  return id;
}

Result<std::optional<Release>> SyncStore::latest_release(const std::string& platform,
                                                         const std::string& channel) {
  auto rows =
      run("SELECT " + std::string(kReleaseColumns) +
              " FROM releases WHERE platform = $1 AND channel = $2 ORDER BY id DESC LIMIT 1",
          {platform, channel});
  if (!rows) return Failure{rows.error()};
  if (rows.value().empty()) return std::optional<Release>();
  return std::optional<Release>(release_of(rows.value()[0]));
}

Result<std::optional<Release>> SyncStore::release(std::int64_t id) {
  auto rows = run("SELECT " + std::string(kReleaseColumns) + " FROM releases WHERE id = $1", {id});
  if (!rows) return Failure{rows.error()};
  if (rows.value().empty()) return std::optional<Release>();
  return std::optional<Release>(release_of(rows.value()[0]));
}

Result<std::optional<std::string>> SyncStore::installer_piece(std::int64_t release,
                                                              std::int64_t index) {
  auto rows = run("SELECT bytes FROM installer_pieces WHERE release_id = $1 AND idx = $2",
                  {release, index});
  if (!rows) return Failure{rows.error()};
  if (rows.value().empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(rows.value()[0][0]).value_or(""));
}

}  // namespace hm::sync
