// PostgreSQL behind the SqlConnection surface, through libpq. Each SQL text is prepared once per
// connection; parameters go as text, blobs as binary bytea; bytea cells are unescaped.
#include <libpq-fe.h>

#include <map>

#include "server/sql.h"

namespace hm::sync {

namespace {

constexpr Oid kByteaOid = 17;

struct ConnectionCloser {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ResultClearer {
  void operator()(PGresult* result) const { PQclear(result); }
};
using ConnectionPtr = std::unique_ptr<PGconn, ConnectionCloser>;
using ResultPtr = std::unique_ptr<PGresult, ResultClearer>;

std::string error_of(PGconn* connection, const PGresult* result) {
  std::string text = result ? PQresultErrorMessage(result) : "";
  if (text.empty()) text = PQerrorMessage(connection);
  // libpq's messages run over several lines; the service reports them as one.
  std::string line;
  for (char c : text) {
    bool space = c == '\n' || c == '\t' || c == '\r' || c == ' ';
    if (!space)
      line += c;
    else if (!line.empty() && line.back() != ' ')
      line += ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line.empty() ? "PostgreSQL error" : line;
}

bool succeeded(const PGresult* result) {
  auto status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

class PostgresConnection final : public SqlConnection {
 public:
  explicit PostgresConnection(ConnectionPtr connection) : connection_(std::move(connection)) {}

  Dialect dialect() const override { return Dialect::kPostgres; }
  std::string_view begin_statement() const override { return "BEGIN"; }
  bool healthy() const override { return PQstatus(connection_.get()) == CONNECTION_OK; }

  Result<SqlRows> run(std::string_view sql, std::span<const SqlValue> params) override {
    auto name = prepared_name(sql, params.size());
    if (!name) return Failure{name.error()};

    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0);
    std::vector<int> formats(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (auto* number = std::get_if<std::int64_t>(&params[i])) {
        texts[i] = std::to_string(*number);
      } else if (auto* text = std::get_if<std::string>(&params[i])) {
        texts[i] = *text;
      } else if (auto* blob = std::get_if<Blob>(&params[i])) {
        texts[i] = blob->bytes;
        formats[i] = 1;
      } else {
        continue;  // null
      }
      values[i] = texts[i].data();
      lengths[i] = static_cast<int>(texts[i].size());
    }
    ResultPtr result(PQexecPrepared(connection_.get(), name.value().c_str(),
                                    static_cast<int>(params.size()), values.data(), lengths.data(),
                                    formats.data(), 0));
    if (!result || !succeeded(result.get()))
      return Failure{error_of(connection_.get(), result.get())};

    SqlRows rows;
    const int count = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
      SqlRow row;
      row.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result.get(), r, c)) {
          row.emplace_back(std::nullopt);
        } else if (PQftype(result.get(), c) == kByteaOid) {
          row.emplace_back(unescape_bytea(PQgetvalue(result.get(), r, c)));
        } else {
          row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                       static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  Result<void> run_script(std::string_view sql) override {
    ResultPtr result(PQexec(connection_.get(), std::string(sql).c_str()));
    if (!result || !succeeded(result.get()))
      return Failure{error_of(connection_.get(), result.get())};
    return {};
  }

 private:
  static std::string unescape_bytea(const char* text) {
    std::size_t length = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
    if (!bytes) return {};
    std::string out(reinterpret_cast<const char*>(bytes), length);
    PQfreemem(bytes);
    return out;
  }

  Result<std::string> prepared_name(std::string_view sql, std::size_t param_count) {
    auto it = prepared_.find(sql);
    if (it != prepared_.end()) return it->second;
    std::string name = "hm" + std::to_string(prepared_.size() + 1);
    ResultPtr result(PQprepare(connection_.get(), name.c_str(), std::string(sql).c_str(),
                               static_cast<int>(param_count), nullptr));
    if (!result || !succeeded(result.get()))
      return Failure{error_of(connection_.get(), result.get())};
    prepared_.emplace(std::string(sql), name);
    return name;
  }

  ConnectionPtr connection_;
  std::map<std::string, std::string, std::less<>> prepared_;
};

}  // namespace

Result<std::unique_ptr<SqlConnection>> open_postgres(const std::string& conninfo) {
  ConnectionPtr connection(PQconnectdb(conninfo.c_str()));
  if (!connection) return Failure{"out of memory"};
  if (PQstatus(connection.get()) != CONNECTION_OK)
    return Failure{error_of(connection.get(), nullptr)};
  // Server notices (such as "relation already exists, skipping") are not errors; keep them quiet.
  PQsetNoticeProcessor(
      connection.get(), [](void*, const char*) {}, nullptr);
  return std::unique_ptr<SqlConnection>(
      std::make_unique<PostgresConnection>(std::move(connection)));
}

}  // namespace hm::sync
