// hmsync while hostile clients work on it: how long an honest client waits for its pull and its
// update check, under each attack alone and under all of them at once. The aim is every honest
// request answered within 1 s. Prints figures only; every client is on 127.0.0.1.
//
//   ./build/bench/sync/hmsync_attack_bench [seconds per attack, 5]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/testing/test_folder.h"
#include "raw_connection.h"
#include "server/testing/hostile_clients.h"
#include "server/testing/served_hmsync.h"

namespace {

using namespace std::chrono;
using hm::sync::testing::HostileClients;
using hm::sync::testing::HostileCounts;
using hm::sync::testing::ServedHmsync;
using Json = nlohmann::json;

const std::string kApi = "/index.php/api/hm/";
constexpr const char* kVictim = "13812345678";

double at(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

void measure(const char* name, ServedHmsync& served, const std::string& token,
             const HostileCounts& counts, seconds length) {
  HostileClients hostile(served.port(), counts);
  hostile.wait_until_connected(seconds(10));
  std::vector<double> waits;
  int unanswered = 0;
  for (const auto until = steady_clock::now() + length; steady_clock::now() < until;) {
    httplib::Client client("127.0.0.1", served.port());
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(10, 0);
    client.set_keep_alive(false);
    // Each request on a connection of its own, so that each waits for a place like a new client.
    auto timed = [&](auto request) {
      const auto started = steady_clock::now();
      const bool answered = request();
      waits.push_back(duration<double, std::milli>(steady_clock::now() - started).count());
      if (!answered) ++unanswered;
    };
    timed([&] {
      auto r =
          client.Post(kApi + "pull", {{"X-Token", token}}, R"({"since":0})", "application/json");
      return r && r->status == 200;
    });
    timed([&] {
      auto r = client.Get("/index.php/admin/license.api/ver?channel=paid");
      return r && r->status == 200;
    });
  }
  std::sort(waits.begin(), waits.end());
  const auto slow = std::count_if(waits.begin(), waits.end(), [](double w) { return w > 1000; });
  std::printf(
      "%-28s %6zu honest requests: p50 %7.2f ms, p99 %7.2f ms, max %8.2f ms; "
      "over 1 s: %ld, unanswered: %d\n",
      name, 2 * waits.size(), at(waits, 0.5), at(waits, 0.99), waits.back(),
      static_cast<long>(2 * slow), 2 * unanswered);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const seconds length(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
  hm::testing::TestFolder folder;
  ServedHmsync served(HMSYNC_BINARY, "sqlite:" + (folder.path() / "attack.db").string());
  auto registered = served.client().Post(kApi + "register",
                                         Json{{"phone", kVictim}, {"password", "honest-1"}}.dump(),
                                         "application/json");
  if (!registered || registered->status != 200) {
    std::fprintf(stderr, "cannot register the honest account\n");
    return 1;
  }
  const std::string token = Json::parse(registered->body)["data"]["token"];

  // The honest client's own figures with nobody else there, then under each attack.
  measure("no attack", served, token, {}, length);
  measure("40 slow heads", served, token, {.slow_heads = 40}, length);
  measure("40 kept-alive hogs", served, token, {.kept_alive = 40}, length);
  measure("100 idle connections", served, token, {.idle = 100}, length);
  measure("4 endless heads", served, token, {.big_heads = 4}, length);
  measure("40 parallel guessers", served, token, {.guessers = 40, .guessed_phone = kVictim},
          length);
  measure("all of them at once", served, token,
          {.slow_heads = 40,
           .kept_alive = 40,
           .idle = 100,
           .big_heads = 4,
           .guessers = 40,
           .guessed_phone = kVictim},
          length);
  std::printf("hmsync peak memory: %.1f MiB\n",
              static_cast<double>(hm::testing::peak_memory_of(served.process().pid())) / (1 << 20));
  return 0;
}
