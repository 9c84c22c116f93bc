#include "server/client_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace hm::sync {
namespace {

TEST(TrustedProxies, BelieveTheLastForwardedHopOnlyFromANamedProxy) {
  TrustedProxies proxies;
  ASSERT_TRUE(proxies.add("127.0.0.1").ok());
  ASSERT_TRUE(proxies.add("2001:db8::7").ok());

  struct Case {
    const char* name;
    const char* peer;
    std::vector<std::string> forwarded_for;
    const char* client;
  };
  const Case cases[] = {
      {"a proxy's one hop", "127.0.0.1", {"203.0.113.9"}, "203.0.113.9"},
      {"the hop the proxy appended, after what the client sent",
       "127.0.0.1",
       {"198.51.100.1, 10.0.0.1,203.0.113.9"},
       "203.0.113.9"},
      {"the last of several headers", "127.0.0.1", {"198.51.100.1", "203.0.113.9"}, "203.0.113.9"},
      {"an IPv6 client", "127.0.0.1", {" 2001:db8:1:2::5 "}, "2001:db8:1:2::5"},
      {"the proxy seen on an IPv6 socket", "::ffff:127.0.0.1", {"203.0.113.9"}, "203.0.113.9"},
      {"an IPv6 proxy", "2001:db8:0::7", {"203.0.113.9"}, "203.0.113.9"},
      {"a proxy without the header", "127.0.0.1", {}, "127.0.0.1"},
      {"a proxy whose last hop is no address", "127.0.0.1", {"203.0.113.9, unknown"}, "127.0.0.1"},
      {"a proxy whose last hop is empty", "127.0.0.1", {"203.0.113.9,"}, "127.0.0.1"},
      {"anyone else", "127.0.0.2", {"203.0.113.9"}, "127.0.0.2"},
      {"anyone else on IPv6", "::1", {"203.0.113.9"}, "::1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(proxies.client_of(c.peer, c.forwarded_for), c.client);
  }

  const std::vector<std::string> forged = {"203.0.113.9"};
  EXPECT_EQ(TrustedProxies().client_of("127.0.0.1", forged), "127.0.0.1")
      << "no proxy trusted unless named";
}

TEST(TrustedProxies, TakeOnlyNumericAddresses) {
  for (const char* address : {"127.0.0.1", "::1", "2001:db8::1", "::ffff:10.0.0.1"}) {
    EXPECT_TRUE(TrustedProxies().add(address).ok()) << address;
  }
  for (const char* address : {"localhost", "", "10.0.0.0/8", "127.0.0.1:80", "fe80::1%eth0"}) {
    auto added = TrustedProxies().add(address);
    ASSERT_FALSE(added.ok()) << address;
    EXPECT_EQ(added.error(), "--trust-proxy 要写代理的 IP 地址（如 127.0.0.1 或 ::1），不是 " +
                                 std::string(address));
  }
}

}  // namespace
}  // namespace hm::sync
