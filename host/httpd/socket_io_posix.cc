#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "httpd/socket_io.h"

namespace hm::sockets {

const short kPeerHungUp = POLLRDHUP;

int poll(PollEntry* entries, std::size_t count, int timeout_ms) {
  return ::poll(entries, static_cast<nfds_t>(count), timeout_ms);
}

int last_error() { return errno; }

bool try_again(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

std::string error_text(int error) { return std::system_category().message(error); }

socket_t open_stream(int family) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd < 0 ? INVALID_SOCKET : fd;
}

socket_t accept_connection(socket_t listener) {
  const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  return fd < 0 ? INVALID_SOCKET : fd;
}

bool accept_failed_softly(int error) {
  return error == EINTR || error == EAGAIN || error == ECONNABORTED;
}

void close(socket_t socket) { ::close(socket); }
void shutdown_sending(socket_t socket) { ::shutdown(socket, SHUT_WR); }
void shutdown_both(socket_t socket) { ::shutdown(socket, SHUT_RDWR); }

long long receive(socket_t socket, char* data, std::size_t size) {
  return ::recv(socket, data, size, 0);
}

long long send(socket_t socket, const char* data, std::size_t size) {
  return ::send(socket, data, size, MSG_NOSIGNAL);
}

Waker::Waker() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_ = ends[0];
    write_ = ends[1];
  }
}

Waker::~Waker() {
  if (read_ != INVALID_SOCKET) ::close(read_);
  if (write_ != INVALID_SOCKET) ::close(write_);
}

void Waker::wake() {
  if (write_ != INVALID_SOCKET) (void)!::write(write_, "x", 1);
}

}  // namespace hm::sockets
