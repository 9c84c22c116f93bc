#include "core/win32_text.h"
#include "httpd/socket_io.h"

namespace hm::sockets {

// Winsock has no half-closed report of its own; a hung-up peer shows as POLLHUP.
const short kPeerHungUp = 0;

int poll(PollEntry* entries, std::size_t count, int timeout_ms) {
  return ::WSAPoll(entries, static_cast<ULONG>(count), timeout_ms);
}

int last_error() { return ::WSAGetLastError(); }

bool try_again(int error) { return error == WSAEINTR || error == WSAEWOULDBLOCK; }

std::string error_text(int error) { return win32::error_text(static_cast<unsigned long>(error)); }

socket_t open_stream(int family) {
  return ::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

socket_t accept_connection(socket_t listener) {
  const SOCKET socket = ::accept(listener, nullptr, nullptr);
  if (socket == INVALID_SOCKET) return INVALID_SOCKET;
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  u_long non_blocking = 1;
  ::ioctlsocket(socket, FIONBIO, &non_blocking);
  return socket;
}

bool accept_failed_softly(int error) {
  return error == WSAEINTR || error == WSAEWOULDBLOCK || error == WSAECONNRESET;
}

void close(socket_t socket) { ::closesocket(socket); }
void shutdown_sending(socket_t socket) { ::shutdown(socket, SD_SEND); }
void shutdown_both(socket_t socket) { ::shutdown(socket, SD_BOTH); }

long long receive(socket_t socket, char* data, std::size_t size) {
  return ::recv(socket, data, static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), 0);
}

long long send(socket_t socket, const char* data, std::size_t size) {
  return ::send(socket, data, static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), 0);
}

// A listener on a free loopback port, one connection to it, and the listener closed again.
Waker::Waker() {
  const socket_t listener = open_stream(AF_INET);
  if (listener == INVALID_SOCKET) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(listener, 1) == 0 &&
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    write_ = open_stream(AF_INET);
    if (write_ != INVALID_SOCKET &&
        ::connect(write_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      read_ = accept_connection(listener);
    }
  }
  ::closesocket(listener);
  if (read_ == INVALID_SOCKET && write_ != INVALID_SOCKET) {
    ::closesocket(write_);
    write_ = INVALID_SOCKET;
  }
}

Waker::~Waker() {
  if (read_ != INVALID_SOCKET) ::closesocket(read_);
  if (write_ != INVALID_SOCKET) ::closesocket(write_);
}

void Waker::wake() {
  if (write_ != INVALID_SOCKET) ::send(write_, "x", 1, 0);
}

}  // namespace hm::sockets
