// Crash safety: the host and its file writers are killed with SIGKILL at random moments, many
// times; after every kill each file must hold a whole value, the last acknowledged one or one
// sent after it. HM_CRASH_KILLS sets the number of kills per case (200 by default; `make crash`
// uses 1000).
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "child_process.h"
#include "core/testing/test_folder.h"
#include "desktop/usage_store.h"
#include "host_process.h"
#include "storage/placement_files.h"

namespace hm::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int kills_per_case() {
  const char* text = std::getenv("HM_CRASH_KILLS");
  const int kills = text != nullptr ? std::atoi(text) : 0;
  return kills > 0 ? kills : 200;
}

// Random moments, reproducible from the seed printed with a failure.
class Moments {
 public:
  Moments() : seed_(std::random_device{}()), engine_(seed_) {}
  unsigned seed() const { return seed_; }
  std::chrono::microseconds up_to(std::chrono::microseconds limit) {
    return std::chrono::microseconds(
        std::uniform_int_distribution<std::int64_t>(0, limit.count())(engine_));
  }

 private:
  unsigned seed_;
  std::mt19937 engine_;
};

// ---- the database ------------------------------------------------------------------------

// Document number n: its number and a body whose size runs from 1 KB to 2 MB and back, so saves
// span one page or many. Every byte depends on n, so a torn value never passes as whole.
std::string document(long n) {
  const std::size_t size = 1000 + static_cast<std::size_t>(n % 64) * 32'000;
  const std::string unit = "禾苗" + std::to_string(n) + ";";
  std::string body;
  body.reserve(size + unit.size());
  while (body.size() < size) body += unit;
  return nlohmann::json{{"seq", n}, {"body", body}}.dump();
}

// The number of a whole document, nothing for anything else.
std::optional<long> document_number(const std::string& value) {
  auto parsed = nlohmann::json::parse(value, nullptr, false);
  if (!parsed.is_object() || !parsed["seq"].is_number_integer()) return std::nullopt;
  const long n = parsed["seq"].get<long>();
  if (value != document(n)) return std::nullopt;
  return n;
}

struct StoredState {
  std::string integrity;      // PRAGMA integrity_check's first row
  std::optional<long> value;  // the number of the whole document under "app_state"
  bool has_row = false;
};

// Reads a copy of `database` (with its rollback journal, when `with_journal` and there is one),
// so the files themselves stay as the killed process left them for the next start.
StoredState read_copy(const fs::path& database, const fs::path& scratch, bool with_journal) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const fs::path copy = scratch / "copy.db";
  fs::copy_file(database, copy);
  const fs::path journal = database.string() + "-journal";
  if (with_journal && fs::exists(journal)) fs::copy_file(journal, copy.string() + "-journal");

  StoredState state;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    state.integrity = sqlite3_errmsg(db);
    sqlite3_close(db);
    return state;
  }
  auto first_text = [db](const char* sql, bool& has_row) -> std::string {
    sqlite3_stmt* statement = nullptr;
    std::string text;
    has_row = false;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
      return sqlite3_errmsg(db);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      has_row = true;
      const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      text.assign(chars != nullptr ? chars : "",
                  static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    } else if (rc != SQLITE_DONE) {
      text = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return text;
  };
  bool row = false;
  state.integrity = first_text("PRAGMA integrity_check", row);
  if (state.integrity == "ok") {
    const std::string value = first_text("SELECT v FROM kv WHERE k = 'app_state'", row);
    state.has_row = row;
    if (row) state.value = document_number(value);
  }
  sqlite3_close(db);
  return state;
}

// Saves documents one after the other until the host goes away; `acked` is the number of the
// last save the host answered, `sent` the number of the last one sent.
class Saver {
 public:
  Saver(int port, std::string token, long next)
      : sent_(next - 1), acked_(next - 1), thread_([this, port, token = std::move(token), next] {
          httplib::Client client("127.0.0.1", port);
          client.set_read_timeout(20, 0);
          client.set_tcp_nodelay(true);
          const httplib::Headers headers = {{"X-HM-Token", token}};
          for (long n = next;; ++n) {
            const std::string body =
                nlohmann::json{{"key", "app_state"}, {"value", document(n)}}.dump();
            sent_.store(n);
            auto res = client.Post("/api/cmd/state_save", headers, body, "application/json");
            if (!res || res->status != 200 || res->body != R"({"ok":true,"value":null})") return;
            acked_.store(n);
          }
        }) {}
  ~Saver() {
    if (thread_.joinable()) thread_.join();
  }
  // Call after the host was killed.
  void finish() { thread_.join(); }
  long sent() const { return sent_.load(); }
  long acked() const { return acked_.load(); }

 private:
  std::atomic<long> sent_;
  std::atomic<long> acked_;
  std::thread thread_;
};

class DatabaseCrash : public ::testing::Test {
 protected:
  fs::path root() const { return folder_.path() / "install"; }
  fs::path database() const { return root() / "app" / "data" / "hemiao.db"; }
  fs::path scratch() const { return folder_.path() / "scratch"; }

  // Starts the host, saves until a random moment within `run`, kills it, and checks the
  // database: whole, holding the last acknowledged document or the one sent after it.
  // Answers the time the host took to print its address.
  std::chrono::microseconds kill_while_saving(std::chrono::microseconds run) {
    const auto started = std::chrono::steady_clock::now();
    ServedHost host(HM_BINARY, root());
    const auto ready = std::chrono::steady_clock::now() - started;
    Saver saver(host.port(), host.token(), acked_ + 1);
    std::this_thread::sleep_for(moments_.up_to(run));
    host.kill_now();
    saver.finish();

    const StoredState state = read_copy(database(), scratch(), /*with_journal=*/true);
    EXPECT_EQ(state.integrity, "ok");
    // Until a save is acknowledged there may be no document yet; once there is a row, it is whole.
    if (state.has_row || saver.acked() > 0) {
      EXPECT_TRUE(state.value.has_value()) << "the stored document is torn or missing";
      if (state.value) {
        EXPECT_GE(*state.value, saver.acked()) << "an acknowledged save was lost";
        EXPECT_LE(*state.value, saver.sent());
        acked_ = *state.value;
      }
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(ready);
  }

  // A start-up copy must be a whole database holding a whole document no newer than any sent.
  void expect_whole_copy(const fs::path& copy, const char* what) {
    if (!fs::exists(copy)) return;
    const StoredState state = read_copy(copy, scratch(), /*with_journal=*/false);
    EXPECT_EQ(state.integrity, "ok") << what;
    if (state.has_row) {
      EXPECT_TRUE(state.value.has_value()) << what << " holds a torn document";
      if (state.value) {
        EXPECT_LE(*state.value, acked_ + 1) << what;
      }
    }
  }

  TestFolder folder_;
  Moments moments_;
  long acked_ = 0;
};

TEST_F(DatabaseCrash, KilledWhileSavingKeepsTheLastAcknowledgedDocument) {
  SCOPED_TRACE("random seed " + std::to_string(moments_.seed()));
  for (int kill = 0; kill < kills_per_case() && !HasFailure(); ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    (void)kill_while_saving(300ms);
  }
  EXPECT_GT(acked_, 0) << "no save was ever acknowledged";
}

TEST_F(DatabaseCrash, KilledDuringStartUpLeavesWholeBackupCopies) {
  SCOPED_TRACE("random seed " + std::to_string(moments_.seed()));
  const fs::path bak = database().parent_path() / "hemiao.db.bak";
  const fs::path backups = database().parent_path() / "backups";
  for (int kill = 0; kill < kills_per_case() && !HasFailure(); ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    // A kill in the middle of a save can leave an interrupted write behind for the next start.
    const auto start_up = kill_while_saving(200ms);
    {
      auto starting = ServedHost::start(HM_BINARY, root());
      std::this_thread::sleep_for(moments_.up_to(start_up + start_up / 2));
    }
    const StoredState state = read_copy(database(), scratch(), /*with_journal=*/true);
    EXPECT_EQ(state.integrity, "ok");
    if (state.has_row || acked_ > 0) {
      EXPECT_TRUE(state.value.has_value() && *state.value >= acked_);
    }
    expect_whole_copy(bak, "hemiao.db.bak");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(backups, ec)) {
      if (entry.path().extension() == ".db") expect_whole_copy(entry.path(), "dated copy");
    }
  }
}

// ---- the host's own files ------------------------------------------------------------------

struct WriterCase {
  const char* mode;
  const char* file;  // under the writer's folder
  // Checks the file's text after a kill; answers the number of the write it holds.
  std::optional<long> (*written)(const std::string& text);
};

void PrintTo(const WriterCase& writer, std::ostream* out) { *out << writer.mode; }

std::optional<long> usage_written(const std::string& text) {
  auto slices = desktop::slices_from_json(text);
  if (!slices || slices->empty()) return std::nullopt;
  const std::string& title = slices->back().title;
  if (title.size() < 2 || title[0] != 't') return std::nullopt;
  return std::stol(title.substr(1));
}

std::optional<long> placement_written(const std::string& text) {
  auto pet = storage::position_from_text(text, "pet");
  if (!pet || pet->y != -pet->x) return std::nullopt;
  auto card = storage::position_from_text(text, "deskcard");
  // The card is written after the pet, so it never holds a later write.
  if (card && (card->x != card->y || card->x > pet->x)) return std::nullopt;
  return pet->x;
}

std::optional<long> on_off_written(const std::string& text) {
  // Only the pet changes; the file must be one of the two whole texts.
  if (text == storage::on_off_text(true, true)) return 1;
  if (text == storage::on_off_text(false, true)) return 0;
  return std::nullopt;
}

const WriterCase kWriters[] = {
    {"usage", "usage.json", usage_written},
    {"placement", "cn.hemiao.hmdesktop/windows.json", placement_written},
    {"onoff", "cn.hemiao.hmdesktop/windows.cfg", on_off_written},
};

class WriterCrash : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterCrash, EveryKillLeavesTheFileWholeAndNoOlderThanTheLastAcknowledgedWrite) {
  const WriterCase& writer = GetParam();
  TestFolder folder;
  Moments moments;
  SCOPED_TRACE("random seed " + std::to_string(moments.seed()));
  const fs::path file = folder.path() / writer.file;
  const bool parity_only = std::string(writer.mode) == "onoff";
  long verified = 0;  // the write the file was last seen to hold
  for (int kill = 0; kill < kills_per_case() && !HasFailure(); ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    ChildProcess child(
        {HM_CRASH_WRITER, writer.mode, folder.path().string(), std::to_string(verified + 1)},
        environment_without({}, {}));
    ASSERT_EQ(child.read_line(10s), "ready");
    std::this_thread::sleep_for(moments.up_to(20ms));
    child.kill_now();
    long acked = verified;
    while (auto line = child.read_line(1s)) acked = std::stol(line->substr(4));
    if (!fs::exists(file)) {
      EXPECT_EQ(verified, 0) << "the file disappeared";
      continue;
    }
    const std::string text = read_file(file);
    ASSERT_FALSE(text.empty()) << "the file is empty";
    auto held = writer.written(text);
    ASSERT_TRUE(held.has_value()) << "torn file: " << text.substr(0, 200);
    if (parity_only) {
      EXPECT_TRUE(*held == acked % 2 || *held == (acked + 1) % 2);
      verified = acked;
    } else {
      EXPECT_GE(*held, acked) << "an acknowledged write was lost";
      EXPECT_LE(*held, acked + 1);
      verified = *held;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterCrash, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
}  // namespace hm::testing
