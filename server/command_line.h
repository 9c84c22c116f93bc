#pragma once

// hmsync's command line:
//   hmsync serve [--port N] [--listen ADDR] [--store STORE] [--registrations-per-hour N]
//                [--trust-proxy ADDR]... [--store-connections N] [--clock-step-ms N]
//   hmsync publish [--store STORE] --channel C --version V [--notes TEXT] --file INSTALLER
//                  [--force] [--min-version V] [--platform P] [--signing-key KEYFILE]
//   hmsync keygen --out KEYFILE
// STORE is sqlite:PATH (default sqlite:hmsync.db in the working folder) or postgresql:CONNINFO.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"
#include "server/client_address.h"
#include "server/releases.h"

namespace hm::sync {

inline constexpr int kDefaultPort = 17864;
inline constexpr const char* kDefaultStore = "sqlite:hmsync.db";
inline constexpr int kDefaultRegistrationsPerHour = 10;

struct ServeCommand {
  int port = kDefaultPort;
  std::string listen = "127.0.0.1";
  std::string store = kDefaultStore;
  // Per client address; more answer "注册太频繁" until the address's hour is over.
  int registrations_per_hour = kDefaultRegistrationsPerHour;
  // Reverse proxies whose X-Forwarded-For names the client (see client_address.h); may repeat.
  TrustedProxies trusted_proxies;
  // Database connections open at most at once (SyncStore::open).
  int store_connections = static_cast<int>(kDefaultConnections);
  // The service's clock counts in steps of this many milliseconds: a coarse clock, as some
  // systems have, under which saves of one record often meet within one step (for tests).
  int clock_step_ms = 1;
};

struct PublishCommand {
  std::string store = kDefaultStore;
  PublishRequest request;
  std::filesystem::path signing_key;  // empty: published unsigned
};

struct KeygenCommand {
  std::filesystem::path out;
};

struct HelpCommand {};

using Command = std::variant<ServeCommand, PublishCommand, KeygenCommand, HelpCommand>;

// The arguments after the program name. Fails with one line that says what is wrong.
Result<Command> parse_command_line(std::span<const std::string_view> args);

// The address to print for a listening address: the wildcard addresses are reached locally.
std::string printable_url(const std::string& listen, int port);

inline constexpr const char* kUsage =
    "用法：\n"
    "  hmsync serve [--port N] [--listen ADDR] [--store STORE] [--registrations-per-hour N]\n"
    "               [--trust-proxy ADDR]... [--store-connections N] [--clock-step-ms N]\n"
    "  hmsync publish [--store STORE] --channel C --version V [--notes TEXT] --file INSTALLER\n"
    "                 [--force] [--min-version V] [--platform P] [--signing-key KEYFILE]\n"
    "  hmsync keygen --out KEYFILE\n"
    "STORE：sqlite:PATH（默认 sqlite:hmsync.db）或 postgresql:CONNINFO\n"
    "--registrations-per-hour：每个来源地址每小时最多注册几次（默认 10）\n"
    "--trust-proxy：反向代理的地址；只有从这个地址来的请求，才按 X-Forwarded-For\n"
    "               最后一项认来源地址（可写多次）\n"
    "--store-connections：最多同时开几个数据库连接（默认 24），更多的请求排队等\n"
    "--clock-step-ms：服务的时钟几毫秒走一步（默认 1），测试时用来模拟粗的时钟\n"
    "keygen 生成发布签名用的密钥对：私钥写进 KEYFILE（只有自己能读），公钥写进 KEYFILE.pub；\n"
    "publish --signing-key KEYFILE 用它给安装包签名，程序构建时用 -DHM_UPDATE_KEYS=公钥 信任它。\n";

}  // namespace hm::sync
