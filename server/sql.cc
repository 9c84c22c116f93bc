#include "server/sql.h"

#include <charconv>

namespace hm::sync {

Result<ConnectionPool::Lease> ConnectionPool::lease() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
  }
  auto opened = opener_();
  if (!opened) return Failure{opened.error()};
  return Lease(*this, std::move(opened).value());
}

void ConnectionPool::give_back(std::unique_ptr<SqlConnection> connection) {
  if (!connection->healthy()) return;
  std::lock_guard lock(mutex_);
  if (idle_.size() < max_idle_) idle_.push_back(std::move(connection));
}

Transaction::~Transaction() {
  if (open_) (void)connection_.run("ROLLBACK");
}

Result<void> Transaction::begin() {
  auto r = connection_.run(connection_.begin_statement());
  if (!r) return Failure{r.error()};
  open_ = true;
  return {};
}

Result<void> Transaction::commit() {
  auto r = connection_.run("COMMIT");
  if (!r) return Failure{r.error()};
  open_ = false;
  return {};
}

std::int64_t integer_cell(const std::optional<std::string>& cell) {
  if (!cell) return 0;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(cell->data(), cell->data() + cell->size(), value);
  return ec == std::errc() ? value : 0;
}

}  // namespace hm::sync
