// state_save over serve mode, the whole path (HTTP, the JSON reader, the command worker, the
// kept database connection), against its floor: the same bytes POSTed to an echo route of the
// same hardened HTTP server over loopback, plus the bare upsert of changed bytes on an open
// connection in the host's settings. Each save sends a document that differs from the last.
//
//   hm_serve_bench [MiB ...]      (default: 1 10)
#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "httpd/bounded_http_server.h"
#include "support/floors.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using hm::bench::Spread;

// A state_save body of about `bytes` whose document differs in every byte from the last.
std::string body_of(std::size_t bytes, int round) {
  return nlohmann::json{{"key", "app_state"}, {"value", hm::bench::changed_text(bytes, round)}}
      .dump();
}

Spread time_posts(httplib::Client& client, const httplib::Headers& headers, const char* path,
                  std::size_t bytes, int runs, const char* expected) {
  std::vector<double> times;
  for (int round = -1; round < runs; ++round) {  // the first warms the connection and the row
    const std::string body = body_of(bytes, round + 1);
    const auto start = Clock::now();
    auto res = client.Post(path, headers, body, "application/json");
    const auto end = Clock::now();
    if (!res || res->status != 200 || (expected != nullptr && res->body != expected) ||
        (expected == nullptr && res->body.size() != body.size())) {
      std::fprintf(stderr, "%s failed\n", path);
      std::exit(1);
    }
    if (round >= 0) times.push_back(hm::bench::ms_between(start, end));
  }
  return hm::bench::spread(times);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {1, 10};

  const fs::path root = hm::testing::fresh_folder("hm-serve-bench");
  hm::testing::ServedHost host(HM_BINARY, root / "host");
  hm::BoundedHttpServer echo;
  echo.post_with_body("/echo",
                      [](const httplib::Request&, const std::string& body, httplib::Response& res) {
                        res.set_content(body, "application/json");
                      });
  const int echo_port = echo.bind("127.0.0.1", 0).value();
  std::thread echo_thread([&echo] { echo.run(); });

  httplib::Client to_host("127.0.0.1", host.port());
  httplib::Client to_echo("127.0.0.1", echo_port);
  for (auto* client : {&to_host, &to_echo}) {
    client->set_read_timeout(60, 0);
    client->set_tcp_nodelay(true);
    client->set_keep_alive(true);
  }
  const httplib::Headers headers = {{"X-HM-Token", host.token()}};
  std::printf("state_save over serve mode beside its floor (median, range)\n");
  for (std::size_t mib : sizes) {
    const std::size_t bytes = mib << 20;
    const int runs = mib <= 1 ? 15 : 7;
    const Spread save = time_posts(to_host, headers, "/api/cmd/state_save", bytes, runs,
                                   R"({"ok":true,"value":null})");
    const Spread echoed = time_posts(to_echo, {}, "/echo", bytes, runs, nullptr);
    const Spread upsert = hm::bench::bare_upsert_floor(root, bytes, runs);
    const Spread synced = hm::bench::write_and_sync_floor(root, bytes, runs);
    std::printf("%zu MiB document, %d saves\n", mib, runs);
    hm::bench::print_figure("state_save over serve mode", save);
    hm::bench::print_figure("floor: echo of the same bytes over loopback", echoed);
    hm::bench::print_figure("floor: bare upsert of changed bytes", upsert);
    hm::bench::print_figure("floor: write + fsync + rename of the bytes", synced);
    const double floor = echoed.median_ms + upsert.median_ms;
    std::printf("  ratio to echo + upsert %.2f; to the bare upsert alone %.2f\n",
                save.median_ms / floor, save.median_ms / upsert.median_ms);
  }
  echo.stop();
  echo_thread.join();
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
