#pragma once

// Test support: a SyncService on each store, with a clock the test moves and a cheap scrypt cost.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "server/sync_service.h"
#include "server/testing/store_fixture.h"

namespace hm::sync::testing {

inline constexpr std::int64_t kStart = 1'700'000'000'000;

class ServiceTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    service_ = std::make_unique<SyncService>(*store_, options());
  }

  // What the service is made with; tests change it and make another with make_service().
  ServiceOptions options() {
    ServiceOptions options;
    options.clock = [this] { return now_.load(); };
    options.log = [this](const std::string& line) { logged_.push_back(line); };
    options.scrypt = ScryptCost{1u << 10, 8, 1};  // cheap for tests; the format is the same
    options.token_lifetime_ms = 30 * 24 * 3600 * 1000ll;
    return options;
  }

  Reply call(std::string_view action, const Json& body, const std::string& token = "") {
    return service_->call(action, body.dump(), token);
  }

  // Registers an account and answers its token.
  std::string sign_up(const std::string& phone, const std::string& password = "secret1") {
    auto reply = call("register", {{"phone", phone}, {"password", password}, {"nickname", ""}});
    EXPECT_EQ(reply.body["code"], 1) << reply.body.dump();
    return reply.body["data"]["token"].get<std::string>();
  }

  std::atomic<std::int64_t> now_{kStart};
  std::vector<std::string> logged_;
  std::unique_ptr<SyncService> service_;
};

}  // namespace hm::sync::testing
