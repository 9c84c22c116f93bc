#include "server/sql.h"

#include <charconv>

namespace hm::sync {

Result<ConnectionPool::Lease> ConnectionPool::lease() {
  {
    std::unique_lock lock(mutex_);
    const bool free =
        returned_.wait_for(lock, wait_, [this] { return !idle_.empty() || open_ < max_open_; });
    if (!free) return Failure{"数据库太忙，稍后再试"};
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
    ++open_;  // counted before the slow open, so that others wait rather than open too
  }
  auto opened = opener_();
  if (!opened) {
    {
      std::lock_guard lock(mutex_);
      --open_;
    }
    returned_.notify_one();
    return Failure{opened.error()};
  }
  return Lease(*this, std::move(opened).value());
}

void ConnectionPool::give_back(std::unique_ptr<SqlConnection> connection) {
  {
    std::lock_guard lock(mutex_);
    if (connection->healthy()) {
      idle_.push_back(std::move(connection));
    } else {
      --open_;
    }
  }
  returned_.notify_one();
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
