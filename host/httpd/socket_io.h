#pragma once

// The socket calls of the bounded HTTP server that differ between POSIX and Winsock
// (socket_io_posix.cc, socket_io_win.cc). httplib.h brings each platform's socket headers and
// `socket_t`; on Windows it also starts Winsock.
#include <httplib.h>
#ifndef _WIN32
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <cstddef>
#include <string>

namespace hm::sockets {

#ifdef _WIN32
using PollEntry = WSAPOLLFD;
#else
using PollEntry = pollfd;
#endif

// The poll events that say the peer has stopped sending, where the platform reports them.
extern const short kPeerHungUp;

int poll(PollEntry* entries, std::size_t count, int timeout_ms);
// The last socket error of this thread.
int last_error();
// True for the errors after which the same call is simply tried again.
bool try_again(int error);
// The system's text for a socket error.
std::string error_text(int error);

// A TCP socket of `family` (AF_INET, AF_INET6) that no child process inherits; INVALID_SOCKET
// on failure.
socket_t open_stream(int family);
// The next connection of `listener`, non-blocking and not inherited; INVALID_SOCKET when none.
socket_t accept_connection(socket_t listener);
// False when the error of a failed accept means the system is out of descriptors or memory.
bool accept_failed_softly(int error);

void close(socket_t socket);
void shutdown_sending(socket_t socket);
void shutdown_both(socket_t socket);

// recv and send; send never raises SIGPIPE.
long long receive(socket_t socket, char* data, std::size_t size);
long long send(socket_t socket, const char* data, std::size_t size);

// Wakes a thread that waits in poll(): a pipe on POSIX, a connected loopback socket pair on
// Windows (Winsock polls only sockets).
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  // What to poll for POLLIN; INVALID_SOCKET when the waker could not be made.
  socket_t readable() const { return read_; }
  void wake();

 private:
  socket_t read_ = INVALID_SOCKET;
  socket_t write_ = INVALID_SOCKET;
};

}  // namespace hm::sockets
