// hmsync's request handling apart from HTTP: the action dispatch with a body, over a SQLite store
// in a folder of its own. Input: the action name, a line "1" to call with a signed-in account's
// token (anything else: without one), then the request body. Every reply must be the service's
// envelope with a status the protocol knows, success exactly when the status is 200, and never
// the store's trouble.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "server/sync_service.h"
#include "server/sync_store.h"

namespace {

namespace fs = std::filesystem;
using hm::sync::Json;

struct Service {
  Service() {
    std::string pattern = (fs::temp_directory_path() / "hm-fuzz-sync-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    auto opened = hm::sync::SyncStore::open("sqlite:" + (folder / "sync.db").string());
    if (!opened) std::abort();
    store = std::move(opened).value();
    hm::sync::ServiceOptions options;
    options.clock = [] { return std::int64_t{1'700'000'000'000}; };
    options.log = [](const std::string&) {};
    options.scrypt = hm::sync::ScryptCost{1u << 10, 8, 1};  // cheap; the format is the same
    service = std::make_unique<hm::sync::SyncService>(*store, options);
    auto signed_up = service->call(
        "register", R"({"phone":"13800138000","password":"secret1","nickname":"禾"})", "");
    if (signed_up.status != 200) std::abort();
    token = signed_up.body["data"]["token"].get<std::string>();
  }
  fs::path folder;
  std::unique_ptr<hm::sync::SyncStore> store;
  std::unique_ptr<hm::sync::SyncService> service;
  std::string token;
};

Service* service_once() {
  static Service* service = [] {
    auto* made = new Service();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(service_once()->folder, ec);
    });
    return made;
  }();
  return service;
}

bool known_status(int status) {
  for (int s : {200, 400, 401, 403, 404, 409, 429})
    if (status == s) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Service* fixture = service_once();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto first = input.find('\n');
  if (first == std::string_view::npos) return 0;
  const auto second = input.find('\n', first + 1);
  if (second == std::string_view::npos) return 0;
  const std::string_view action = input.substr(0, first);
  const bool signed_in = input.substr(first + 1, second - first - 1) == "1";
  const std::string_view body = input.substr(second + 1);
  // Logging out would end the session the other inputs use.
  if (action == "logout" && signed_in) return 0;

  auto reply = fixture->service->call(action, body, signed_in ? fixture->token : "");
  if (!known_status(reply.status)) __builtin_trap();
  const Json& envelope = reply.body;
  if (!envelope.is_object() || !envelope["code"].is_number_integer() ||
      !envelope["msg"].is_string() || !envelope.contains("data"))
    __builtin_trap();
  if ((envelope["code"] == 1) != (reply.status == 200)) __builtin_trap();
  // What the server writes out: any text of the input it repeats must not stop that.
  (void)envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
  return 0;
}
