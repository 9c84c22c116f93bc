#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hm::testing {

// A TCP connection to 127.0.0.1 that sends exactly the bytes a test gives it, however malformed,
// slow or endless, and reads whatever comes back.
class RawConnection {
 public:
  explicit RawConnection(int port);  // throws when it cannot connect
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Sends all of `bytes`; false when the connection broke first.
  bool send(std::string_view bytes);
  // Keeps sending the pieces `next_piece` makes until an answer starts to arrive, the connection
  // breaks or `limit` bytes are sent. Answers how many bytes were sent.
  std::uint64_t send_until_answered(const std::function<std::string()>& next_piece,
                                    std::uint64_t limit);
  // Reads until `marker` has arrived, the peer closes or `timeout` passes; all that came.
  std::string read_until(std::string_view marker, std::chrono::milliseconds timeout);
  // Reads until the peer closes or `timeout` passes; all that came.
  std::string read_all(std::chrono::milliseconds timeout) { return read_until("", timeout); }
  // Forgets what has arrived so far, so that the next read_until waits for its marker anew.
  void forget_received() { received_.clear(); }
  // Whether the peer has closed the connection (waits up to `timeout` to see it).
  bool closed_by_peer(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
  std::string received_;
};

// The status code of an HTTP answer's first line, 0 when there is none.
int status_of(std::string_view answer);

// The body of a whole HTTP answer with a Content-Length: what follows the blank line.
std::string body_of(std::string_view answer);

// The peak resident memory of process `pid` in bytes (VmHWM), 0 when it cannot be read.
std::uint64_t peak_memory_of(pid_t pid);

}  // namespace hm::testing
