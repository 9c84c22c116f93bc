#include "server/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace hm::sync {
namespace {

Result<Command> parse(std::vector<std::string_view> args) { return parse_command_line(args); }

TEST(CommandLine, ReadsServeWithItsDefaults) {
  auto plain = parse({"serve"});
  ASSERT_TRUE(plain.ok()) << plain.error();
  auto serve = std::get<ServeCommand>(plain.value());
  EXPECT_EQ(serve.port, kDefaultPort);
  EXPECT_EQ(serve.listen, "127.0.0.1");
  EXPECT_EQ(serve.store, "sqlite:hmsync.db");
  EXPECT_EQ(serve.registrations_per_hour, 10);
  EXPECT_EQ(serve.store_connections, 24);
  EXPECT_EQ(serve.clock_step_ms, 1);
  const std::vector<std::string> forwarded = {"203.0.113.9"};
  EXPECT_EQ(serve.trusted_proxies.client_of("127.0.0.1", forwarded), "127.0.0.1")
      << "no proxy is trusted unless named";

  auto given = parse({"serve", "--port", "0", "--listen", "0.0.0.0", "--store",
                      "postgresql:host=127.0.0.1 dbname=sync", "--registrations-per-hour", "200",
                      "--trust-proxy", "127.0.0.1", "--trust-proxy", "::1", "--store-connections",
                      "8", "--clock-step-ms", "16"});
  ASSERT_TRUE(given.ok()) << given.error();
  serve = std::get<ServeCommand>(given.value());
  EXPECT_EQ(serve.port, 0);
  EXPECT_EQ(serve.listen, "0.0.0.0");
  EXPECT_EQ(serve.store, "postgresql:host=127.0.0.1 dbname=sync");
  EXPECT_EQ(serve.registrations_per_hour, 200);
  EXPECT_EQ(serve.store_connections, 8);
  EXPECT_EQ(serve.clock_step_ms, 16);
  EXPECT_EQ(serve.trusted_proxies.client_of("127.0.0.1", forwarded), "203.0.113.9");
  EXPECT_EQ(serve.trusted_proxies.client_of("::1", forwarded), "203.0.113.9");
  EXPECT_EQ(serve.trusted_proxies.client_of("127.0.0.2", forwarded), "127.0.0.2");
}

TEST(CommandLine, ReadsPublish) {
  auto parsed = parse({"publish", "--store", "sqlite:/srv/s.db", "--channel", "paid", "--version",
                       "1.2.0", "--notes", "修好了", "--file", "/tmp/setup.exe", "--force",
                       "--min-version", "1.1", "--signing-key", "/etc/hmsync/release.key"});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const auto& publish = std::get<PublishCommand>(parsed.value());
  EXPECT_EQ(publish.store, "sqlite:/srv/s.db");
  EXPECT_EQ(publish.request.platform, "windows");
  EXPECT_EQ(publish.request.channel, "paid");
  EXPECT_EQ(publish.request.version, "1.2.0");
  EXPECT_EQ(publish.request.notes, "修好了");
  EXPECT_EQ(publish.request.file, "/tmp/setup.exe");
  EXPECT_TRUE(publish.request.force);
  EXPECT_EQ(publish.request.min_version, "1.1");
  EXPECT_EQ(publish.signing_key, "/etc/hmsync/release.key");

  auto unsigned_publish = parse({"publish", "--channel", "paid", "--version", "1", "--file", "a"});
  ASSERT_TRUE(unsigned_publish.ok()) << unsigned_publish.error();
  EXPECT_TRUE(std::get<PublishCommand>(unsigned_publish.value()).signing_key.empty());
}

TEST(CommandLine, ReadsKeygen) {
  auto parsed = parse({"keygen", "--out", "/root/release.key"});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(std::get<KeygenCommand>(parsed.value()).out, "/root/release.key");
}

TEST(CommandLine, SaysWhatIsWrong) {
  const std::pair<std::vector<std::string_view>, const char*> cases[] = {
      {{}, "要写 serve、publish 或 keygen"},
      {{"start"}, "不认识的命令 start（要写 serve、publish 或 keygen）"},
      {{"keygen"}, "keygen 需要 --out KEYFILE"},
      {{"keygen", "--out"}, "--out 后面要跟一个值"},
      {{"keygen", "--force"}, "keygen 不认识参数 --force"},
      {{"publish", "--channel", "paid", "--version", "1", "--file", "a", "--signing-key"},
       "--signing-key 后面要跟一个值"},
      {{"serve", "--port"}, "--port 后面要跟一个值"},
      {{"serve", "--port", "http"}, "--port 要写 0 到 65535 之间的数字（0 表示任选一个空闲端口）"},
      {{"serve", "--port", "70000"}, "--port 要写 0 到 65535 之间的数字（0 表示任选一个空闲端口）"},
      {{"serve", "--verbose", "1"}, "serve 不认识参数 --verbose"},
      {{"serve", "--registrations-per-hour", "0"}, "--registrations-per-hour 要写 1 或更大的整数"},
      {{"serve", "--store-connections", "many"}, "--store-connections 要写 1 或更大的整数"},
      {{"serve", "--clock-step-ms", "0"}, "--clock-step-ms 要写 1 或更大的整数"},
      {{"serve", "--trust-proxy", "proxy.lan"},
       "--trust-proxy 要写代理的 IP 地址（如 127.0.0.1 或 ::1），不是 proxy.lan"},
      {{"serve", "--trust-proxy"}, "--trust-proxy 后面要跟一个值"},
      {{"publish", "--version", "1.0", "--file", "a.exe"}, "publish 需要 --channel"},
      {{"publish", "--channel", "paid", "--file", "a.exe"}, "publish 需要 --version"},
      {{"publish", "--channel", "paid", "--version", "1.0"}, "publish 需要 --file"},
      {{"publish", "--channel", "--version", "1.0"}, "--channel 后面要跟一个值"},
  };
  for (const auto& [args, message] : cases) {
    auto parsed = parse(args);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), message);
  }
}

TEST(CommandLine, PrintsAnAddressThatWorksLocally) {
  EXPECT_EQ(printable_url("127.0.0.1", 80), "http://127.0.0.1:80");
  EXPECT_EQ(printable_url("0.0.0.0", 81), "http://127.0.0.1:81");
  EXPECT_EQ(printable_url("::", 82), "http://[::1]:82");
  EXPECT_EQ(printable_url("192.0.2.7", 83), "http://192.0.2.7:83");
}

}  // namespace
}  // namespace hm::sync
