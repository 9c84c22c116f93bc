// hmsync: the sync and update service of 禾苗桌面助手.
#include <signal.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "server/command_line.h"
#include "server/http_server.h"
#include "server/release_signing.h"
#include "server/releases.h"
#include "server/sync_service.h"
#include "server/sync_store.h"

namespace {

using namespace hm::sync;
using hm::Failure;
using hm::Result;

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The store's kind and, for SQLite, its path; a PostgreSQL connection string may hold a password.
std::string shown_store(const std::string& spec) {
  return spec.starts_with("postgresql:") ? std::string("postgresql") : spec;
}

Result<std::unique_ptr<SyncStore>> open_store(const std::string& spec,
                                              std::size_t connections = kDefaultConnections) {
  auto store = SyncStore::open(spec, connections);
  if (!store) return Failure{"打不开数据存储 " + shown_store(spec) + "：" + store.error()};
  return store;
}

int serve(const ServeCommand& command) {
  auto store = open_store(command.store, static_cast<std::size_t>(command.store_connections));
  if (!store) {
    std::cerr << "hmsync: " << store.error() << std::endl;
    return 1;
  }
  ServiceOptions options;
  options.registrations_per_hour = command.registrations_per_hour;
  if (const std::int64_t step = command.clock_step_ms; step > 1)
    options.clock = [step] { return now_ms() / step * step; };
  SyncService service(*store.value(), options);
  HttpServer server(service, *store.value(), command.trusted_proxies);

  // SIGINT and SIGTERM are taken by one waiting thread, which stops the server; every other
  // thread (the server's workers included) inherits the blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto port = server.bind(command.listen, command.port);
  if (!port) {
    std::cerr << "hmsync: " << port.error() << std::endl;
    return 1;
  }
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    server.stop();
  });
  std::cout << "HMSYNC_URL=" << printable_url(command.listen, port.value()) << std::endl;
  server.run();
  // run() also returns when listening fails; wake the waiter in that case.
  kill(getpid(), SIGTERM);
  waiter.join();
  return 0;
}

int publish(const PublishCommand& command) {
  // The key first: a publish that cannot sign stores nothing.
  std::optional<SigningKey> signer;
  if (!command.signing_key.empty()) {
    auto key = SigningKey::load(command.signing_key);
    if (!key) {
      std::cerr << "hmsync: " << key.error() << std::endl;
      return 1;
    }
    signer = std::move(key).value();
  }
  auto store = open_store(command.store);
  if (!store) {
    std::cerr << "hmsync: " << store.error() << std::endl;
    return 1;
  }
  auto release =
      publish_release(*store.value(), command.request, now_ms(), signer ? &*signer : nullptr);
  if (!release) {
    std::cerr << "hmsync: " << release.error() << std::endl;
    return 1;
  }
  const Release& r = release.value();
  std::cout << "已发布 " << r.platform << "/" << r.channel << " " << r.version << "：" << r.size
            << " 字节，sha256 " << r.sha256 << "，下载地址 " << installer_path(r)
            << (signer ? "，已签名（公钥 " + signer->public_hex() + "）"
                       : std::string("，没有签名"))
            << std::endl;
  return 0;
}

int keygen(const KeygenCommand& command) {
  auto public_key = generate_signing_key(command.out);
  if (!public_key) {
    std::cerr << "hmsync: " << public_key.error() << std::endl;
    return 1;
  }
  std::cout << "私钥：" << command.out.string() << "（只有你能读；别放进代码库，丢了就换新的）\n"
            << "公钥：" << public_key.value() << "\n"
            << "构建信任它的程序：cmake -DHM_UPDATE_KEYS=" << public_key.value() << " …"
            << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto command = parse_command_line(args);
  if (!command) {
    std::cerr << "hmsync: " << command.error() << "\n" << kUsage;
    return 2;
  }
  if (std::holds_alternative<HelpCommand>(command.value())) {
    std::cout << kUsage;
    return 0;
  }
  if (auto* s = std::get_if<ServeCommand>(&command.value())) return serve(*s);
  if (auto* k = std::get_if<KeygenCommand>(&command.value())) return keygen(*k);
  return publish(std::get<PublishCommand>(command.value()));
}
