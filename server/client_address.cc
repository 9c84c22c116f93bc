#include "server/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace hm::sync {

namespace {

std::string_view trimmed(std::string_view text) {
  const char* space = " \t";
  auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  const std::string zero_ended(text);
  IpAddress address{};
  in_addr v4{};
  if (::inet_pton(AF_INET, zero_ended.c_str(), &v4) == 1) {
    address[10] = address[11] = 0xff;
    std::memcpy(address.data() + 12, &v4, 4);
    return address;
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, zero_ended.c_str(), &v6) != 1) return std::nullopt;
  std::memcpy(address.data(), v6.s6_addr, 16);
  return address;
}

Result<void> TrustedProxies::add(std::string_view address) {
  auto parsed = parse_ip_address(address);
  if (!parsed) {
    return Failure{"--trust-proxy 要写代理的 IP 地址（如 127.0.0.1 或 ::1），不是 " +
                   std::string(address)};
  }
  proxies_.push_back(*parsed);
  return {};
}

std::string TrustedProxies::client_of(std::string_view peer,
                                      std::span<const std::string> forwarded_for) const {
  auto from = parse_ip_address(peer);
  if (!from || forwarded_for.empty() ||
      std::find(proxies_.begin(), proxies_.end(), *from) == proxies_.end())
    return std::string(peer);
  std::string_view last = forwarded_for.back();
  if (auto comma = last.rfind(','); comma != std::string_view::npos) last = last.substr(comma + 1);
  last = trimmed(last);
  // A proxy that wrote no usable address leaves its own: its clients then share one count.
  return parse_ip_address(last) ? std::string(last) : std::string(peer);
}

}  // namespace hm::sync
