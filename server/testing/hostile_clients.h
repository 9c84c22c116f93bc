#pragma once

// Test and bench support: clients that use hmsync the ways an attacker would, on 127.0.0.1:port,
// each kind on threads of its own until stop():
//   - slow heads: a request head trickled one byte every 100 ms, never finished;
//   - kept-alive hogs: one small request every 2 s on a connection kept open between them;
//   - idle connections: opened and never used;
//   - big heads: header lines sent without end, 64 KiB at a time;
//   - guessers: a wrong password for one phone number every 100 ms each, all at once.
// Whatever the server closes is opened again, as an attacker would.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hm::sync::testing {

struct HostileCounts {
  int slow_heads = 0;
  int kept_alive = 0;
  int idle = 0;
  int big_heads = 0;
  int guessers = 0;
  std::string guessed_phone = "13800000000";
};

class HostileClients {
 public:
  HostileClients(int port, HostileCounts counts);
  ~HostileClients();
  HostileClients(const HostileClients&) = delete;
  HostileClients& operator=(const HostileClients&) = delete;

  // Waits until every hostile client has its first connection open; false when `timeout` passed.
  bool wait_until_connected(std::chrono::milliseconds timeout);
  // Ends every hostile client and closes its connections.
  void stop();
  // Requests the hogs had answered so far.
  long answered_to_hogs() const { return answered_to_hogs_; }

 private:
  // Waits `interval` or until stop(); false once stopped.
  bool pause(std::chrono::milliseconds interval);
  void connected(int count);
  void trickle_heads(int count);
  void hog(int port);
  void hold_idle(int count);
  void send_big_heads();
  void guess(const std::string& phone, int guesser);

  const int port_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  int expected_ = 0;  // first connections; guarded by mutex_ like connected_
  int connected_ = 0;
  std::atomic<long> answered_to_hogs_{0};
  std::vector<std::thread> threads_;
};

}  // namespace hm::sync::testing
