// Serve mode under load: many clients sending mixed commands at once, and event streams whose
// clients never read. HM_LOAD_COMMANDS sets the commands per client (500 by default).
// Besides its checks the suite prints the memory figures it measured.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/test_folder.h"
#include "host_process.h"
#include "platform/fake/fake_platform.h"
#include "raw_connection.h"
#include "shell/bridge_ops.h"
#include "shell/host_app.h"
#include "shell/serve_transport.h"

namespace hm::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr int kClients = 16;

int commands_per_client() {
  const char* text = std::getenv("HM_LOAD_COMMANDS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : 500;
}

// Resident memory of a process in KiB (VmRSS), 0 when it cannot be read.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The document client c saves as its n-th save: 1 to 40 KB, every byte tied to (c, n).
std::string document(int client, int n) {
  const std::string unit = std::to_string(client) + "/" + std::to_string(n) + " 禾苗;";
  std::string body;
  const std::size_t size = 1000 + static_cast<std::size_t>((n * 7919) % 40) * 1000;
  while (body.size() < size) body += unit;
  return Json{{"client", client}, {"n", n}, {"body", body}}.dump();
}

// One client's mix. Each call names what a well-formed answer to it looks like.
class LoadClient {
 public:
  LoadClient(int port, std::string token, int id)
      : client_("127.0.0.1", port),
        token_(std::move(token)),
        id_(id),
        key_("load_" + std::to_string(id)) {
    client_.set_read_timeout(60, 0);
    client_.set_keep_alive(true);
  }

  // Runs `count` commands; answers the problems found (empty when every answer was right).
  std::vector<std::string> run(int count, std::atomic<long>& done) {
    std::vector<std::string> problems;
    auto expect = [&](bool ok, const std::string& what) {
      if (!ok && problems.size() < 20) problems.push_back(key_ + ": " + what);
    };
    for (int i = 0; i < count; ++i, ++done) {
      switch (i % 10) {
        case 0: {
          const std::string value = document(id_, i);
          Json answer = command("state_save", {{"key", key_}, {"value", value}});
          expect(answer == Json::parse(R"({"ok":true,"value":null})"),
                 "state_save " + answer.dump());
          if (answer["ok"] == true) last_saved_ = value;
          break;
        }
        case 2: {
          Json answer = command("state_load", {{"key", key_}});
          expect(answer["ok"] == true && (last_saved_.empty() ? answer["value"].is_null()
                                                              : answer["value"] == last_saved_),
                 "state_load did not give the last save back");
          break;
        }
        case 3: {
          Json answer = command("usage_list", {{"since", 0}});
          expect(answer["ok"] == true && answer["value"].is_string() &&
                     Json::parse(answer["value"].get<std::string>(), nullptr, false).is_array(),
                 "usage_list " + answer.dump());
          break;
        }
        case 4: {
          Json answer = command("data_dir", Json::object());
          expect(answer["ok"] == true && answer["value"].is_string() && answer["value"] != "",
                 "data_dir " + answer.dump());
          break;
        }
        case 5: {
          Json answer = command("update_current", Json::object());
          expect(answer == Json::parse(R"({"ok":true,"value":"1.0.0"})"), answer.dump());
          break;
        }
        case 6: {
          Json answer = command("no_such_command", Json::object());
          expect(answer["ok"] == false && answer["error"].is_string(), answer.dump());
          break;
        }
        case 7: {
          Json answer = command("usage_list", {{"since", "yesterday"}});
          expect(answer["ok"] == false && answer["error"].is_string(), answer.dump());
          break;
        }
        case 1:
        case 8: {
          Json answer = command("hm_log", {{"msg", key_ + " " + std::to_string(i)}});
          expect(answer == Json::parse(R"({"ok":true,"value":null})"), answer.dump());
          break;
        }
        case 9: {
          auto res = client_.Post("/api/bridge/autostart_get", {{"X-HM-Token", token_}}, "{}",
                                  "application/json");
          expect(res && res->status == 200 &&
                     Json::parse(res->body, nullptr, false)["value"].is_boolean(),
                 "autostart_get");
          auto refused = client_.Post("/api/cmd/data_dir", "{}", "application/json");
          expect(refused && refused->status == 403, "a call without the token was not refused");
          break;
        }
      }
    }
    return problems;
  }

  const std::string& key() const { return key_; }
  const std::string& last_saved() const { return last_saved_; }

 private:
  // The parsed envelope; an object with "ok" false and a note when the answer was not one.
  Json command(const std::string& name, const Json& args) {
    auto res = client_.Post(("/api/cmd/" + name).c_str(), {{"X-HM-Token", token_}}, args.dump(),
                            "application/json");
    if (!res) return Json{{"transport", httplib::to_string(res.error())}};
    if (res->status != 200) return Json{{"status", res->status}};
    Json envelope = Json::parse(res->body, nullptr, false);
    const bool well_formed =
        envelope.is_object() && envelope["ok"].is_boolean() &&
        (envelope["ok"] == true ? envelope.size() == 2 && envelope.contains("value")
                                : envelope.size() == 2 && envelope["error"].is_string());
    if (!well_formed) return Json{{"malformed", res->body.substr(0, 200)}};
    return envelope;
  }

  httplib::Client client_;
  std::string token_;
  int id_;
  std::string key_;
  std::string last_saved_;
};

TEST(ServeLoad, SixteenClientsAtOnceGetWellFormedAnswersAndLoseNoSave) {
  TestFolder folder;
  const int per_client = commands_per_client();
  std::vector<std::unique_ptr<LoadClient>> clients;
  std::vector<long> samples;  // the host's resident memory, KiB
  {
    ServedHost host(HM_BINARY, folder.path());
    for (int c = 0; c < kClients; ++c) {
      clients.push_back(std::make_unique<LoadClient>(host.port(), host.token(), c));
    }
    std::atomic<long> done{0};
    std::vector<std::vector<std::string>> problems(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
      threads.emplace_back([&, c] { problems[c] = clients[c]->run(per_client, done); });
    }
    const long total = static_cast<long>(kClients) * per_client;
    for (long next = total / 10; next <= total;) {
      if (done.load() >= next) {
        samples.push_back(resident_kib(host.pid()));
        next += total / 10;
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    for (auto& t : threads) t.join();
    for (const auto& list : problems) {
      for (const auto& p : list) ADD_FAILURE() << p;
    }

    std::string series;
    for (long kib : samples) series += " " + std::to_string(kib / 1024);
    std::printf("serve load: %d clients x %d commands; host RSS (MiB) at each tenth:%s\n", kClients,
                per_client, series.c_str());
    ASSERT_GE(samples.size(), 2u);
    // Flat: what the host holds after a tenth of the load is what it holds at the end, give or
    // take the allocator's slack. A copy kept per request would show up here many times over.
    EXPECT_LT(samples.back() - samples.front(), 48 * 1024)
        << "the host's memory grew under a steady load";
  }  // the host is killed here, without any chance to flush

  ServedHost again(HM_BINARY, folder.path());
  httplib::Client client("127.0.0.1", again.port());
  for (const auto& c : clients) {
    auto res = client.Post("/api/cmd/state_load", {{"X-HM-Token", again.token()}},
                           Json{{"key", c->key()}}.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_TRUE(Json::parse(res->body)["value"] == c->last_saved())
        << c->key() << " lost its last acknowledged save";
  }
}

// An event stream whose client never reads: the host keeps at most a bounded queue for it and
// goes on answering everyone else.
TEST(ServeLoad, AnEventStreamThatIsNeverReadCostsBoundedMemory) {
  TestFolder folder;
  fake::FakePlatform fake;
  fake.paths.executable = folder.path() / "app" / "hmdesktop";
  fake.paths.roaming = folder.path() / "config";
  fake.paths.temp = folder.path() / "tmp";
  fake::FakeAutostart autostart;
  HostApp app(fake.platform);
  app.install_commands({});
  app.start_runner();
  BridgeOps bridge(autostart, fake.launcher);
  ServeTransport transport(app, bridge);
  auto port = transport.bind(0);
  ASSERT_TRUE(port.ok());
  std::thread server([&] { transport.run(); });

  // Raw connections that ask for the stream and then never read a byte.
  constexpr int kSilent = 4;
  std::vector<std::unique_ptr<RawConnection>> silent;
  const std::string request = "GET /api/events?hmt=" + transport.token() +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port.value()) +
                              "\r\n\r\n";
  for (int i = 0; i < kSilent; ++i) {
    silent.push_back(std::make_unique<RawConnection>(port.value()));
    ASSERT_TRUE(silent.back()->send(request));
  }
  std::this_thread::sleep_for(200ms);  // let the streams subscribe

  // 16 KiB payloads: unbounded queues would hold kSilent x 320 MB by the end.
  const long before = resident_kib(::getpid());
  const nlohmann::ordered_json payload = std::string(16 * 1024, 'x');
  constexpr int kEvents = 20'000;
  long peak = before;
  for (int i = 0; i < kEvents; ++i) {
    app.events().broadcast("update-progress", payload);
    if (i % 5000 == 0) peak = std::max(peak, resident_kib(::getpid()));
  }
  peak = std::max(peak, resident_kib(::getpid()));
  std::printf(
      "silent event streams: %d streams, %d events of 16 KiB; RSS %ld MiB before, "
      "peak %ld MiB\n",
      kSilent, kEvents, before / 1024, peak / 1024);
  EXPECT_LT(peak - before, 200 * 1024) << "the streams' queues grew with every event";

  httplib::Client client("127.0.0.1", port.value());
  auto res = client.Post("/api/cmd/update_current", {{"X-HM-Token", transport.token()}}, "{}",
                         "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"ok":true,"value":"1.0.0"})");

  silent.clear();
  transport.stop();
  server.join();
}

}  // namespace
}  // namespace hm::testing
