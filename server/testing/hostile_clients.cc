#include "server/testing/hostile_clients.h"

#include <httplib.h>

#include <memory>
#include <string>

#include "raw_connection.h"

namespace hm::sync::testing {

namespace {

using hm::testing::RawConnection;
using std::chrono::milliseconds;

// A connection, or nothing when the server's listen queue refused it for now.
std::unique_ptr<RawConnection> connect_to(int port) {
  try {
    return std::make_unique<RawConnection>(port);
  } catch (const std::exception&) {
    return nullptr;
  }
}

const std::string kSlowHead =
    "GET /index.php/admin/license.api/ver HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " +
    std::string(4096, 'a');
// A request whose whole answer ends in a known text: the JSON failure of an unknown path.
const std::string kSmallRequest = "GET /nothing-here HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
constexpr const char* kSmallAnswerEnd = "null}";

}  // namespace

HostileClients::HostileClients(int port, HostileCounts counts)
    : port_(port),
      expected_(counts.slow_heads + counts.kept_alive + counts.idle + counts.big_heads +
                counts.guessers) {
  if (counts.slow_heads > 0)
    threads_.emplace_back([this, counts] { trickle_heads(counts.slow_heads); });
  for (int i = 0; i < counts.kept_alive; ++i) threads_.emplace_back([this] { hog(port_); });
  if (counts.idle > 0) threads_.emplace_back([this, counts] { hold_idle(counts.idle); });
  for (int i = 0; i < counts.big_heads; ++i) threads_.emplace_back([this] { send_big_heads(); });
  for (int i = 0; i < counts.guessers; ++i) {
    threads_.emplace_back([this, phone = counts.guessed_phone, i] { guess(phone, i); });
  }
}

HostileClients::~HostileClients() { stop(); }

void HostileClients::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

bool HostileClients::wait_until_connected(milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return connected_ >= expected_; });
}

bool HostileClients::pause(milliseconds interval) {
  std::unique_lock lock(mutex_);
  return !changed_.wait_for(lock, interval, [this] { return stopping_; });
}

void HostileClients::connected(int count) {
  {
    std::lock_guard lock(mutex_);
    connected_ += count;
  }
  changed_.notify_all();
}

void HostileClients::trickle_heads(int count) {
  struct Slow {
    std::unique_ptr<RawConnection> connection;
    std::size_t sent = 0;
  };
  std::vector<Slow> slow(static_cast<std::size_t>(count));
  for (auto& s : slow) s.connection = connect_to(port_);
  connected(count);
  do {
    for (auto& s : slow) {
      if (s.connection && s.sent < kSlowHead.size() &&
          s.connection->send(kSlowHead.substr(s.sent, 1))) {
        ++s.sent;
        continue;
      }
      s = Slow{connect_to(port_), 0};
    }
  } while (pause(milliseconds(100)));
}

void HostileClients::hog(int port) {
  std::unique_ptr<RawConnection> connection = connect_to(port);
  connected(1);
  do {
    if (!connection) connection = connect_to(port);
    if (!connection) continue;
    connection->forget_received();
    const bool sent = connection->send(kSmallRequest);
    if (sent &&
        connection->read_until(kSmallAnswerEnd, milliseconds(1000)).ends_with(kSmallAnswerEnd)) {
      ++answered_to_hogs_;
    } else {
      connection.reset();
    }
  } while (pause(milliseconds(2000)));
}

void HostileClients::hold_idle(int count) {
  std::vector<std::unique_ptr<RawConnection>> idle(static_cast<std::size_t>(count));
  for (auto& connection : idle) connection = connect_to(port_);
  connected(count);
  do {
    for (auto& connection : idle) {
      if (!connection || connection->closed_by_peer(milliseconds(0)))
        connection = connect_to(port_);
    }
  } while (pause(milliseconds(200)));
}

void HostileClients::send_big_heads() {
  std::string lines;
  for (int i = 0; lines.size() < 64 * 1024; ++i) {
    lines += "X-Pad-" + std::to_string(i) + ": " + std::string(48, 'a') + "\r\n";
  }
  connected(1);
  do {
    auto connection = connect_to(port_);
    if (!connection || !connection->send(kSlowHead.substr(0, kSlowHead.find("X-Pad")))) continue;
    connection->send_until_answered([&] { return lines; }, 1u << 30);
  } while (pause(milliseconds(10)));
}

void HostileClients::guess(const std::string& phone, int guesser) {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(10, 0);
  const std::string body =
      R"({"phone":")" + phone + R"(","password":"guess-)" + std::to_string(guesser) + R"("})";
  connected(1);
  do {
    (void)client.Post("/index.php/api/hm/login", body, "application/json");
  } while (pause(milliseconds(100)));
}

}  // namespace hm::sync::testing
