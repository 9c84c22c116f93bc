#pragma once

// The address a request counts under for the sign-in and registration throttles. Behind a reverse
// proxy every connection comes from the proxy, which names the client in X-Forwarded-For: it
// appends the address it was connected from, so the header's last entry is the one the proxy
// itself wrote, and anything before it is whatever the client sent. That last entry is believed
// only on a connection from an address the operator named as a proxy (--trust-proxy); from anyone
// else the header is ignored, since a client could put any address there.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace hm::sync {

// 16 bytes of an IPv6 address; IPv4 addresses in their mapped form (::ffff:a.b.c.d), so that a
// peer that an IPv6 socket reports as ::ffff:127.0.0.1 matches a proxy named as 127.0.0.1.
using IpAddress = std::array<unsigned char, 16>;

// A numeric IPv4 or IPv6 address; nothing for any other text.
std::optional<IpAddress> parse_ip_address(std::string_view text);

class TrustedProxies {
 public:
  // Fails with a line for the operator when `address` is not a numeric IP address.
  Result<void> add(std::string_view address);
  bool empty() const { return proxies_.empty(); }

  // `peer` is the connection's address and `forwarded_for` the values of the request's
  // X-Forwarded-For headers in the order they came. Answers `peer`, unless `peer` is a trusted
  // proxy and the last entry of the last header is an IP address: then that entry.
  std::string client_of(std::string_view peer, std::span<const std::string> forwarded_for) const;

 private:
  std::vector<IpAddress> proxies_;
};

}  // namespace hm::sync
