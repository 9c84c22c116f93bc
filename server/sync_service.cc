#include "server/sync_service.h"

#include <array>
#include <chrono>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include "core/json_reader.h"

namespace hm::sync {

namespace {

constexpr std::size_t kMaxIdLength = 128;
constexpr std::size_t kMaxNicknameLength = 20;
constexpr std::size_t kMinPasswordLength = 6;
constexpr std::size_t kMaxPasswordLength = 128;
constexpr std::size_t kMaxActionShown = 40;

// Record types and the key of each in the pull result, in the order the result lists them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes{{
    {"group", "groups"},
    {"project", "projects"},
    {"task", "tasks"},
    {"log", "logs"},
    {"note", "notes"},
    {"sticky", "stickies"},
    {"session", "sessions"},
    {"week", "weeks"},
}};

bool known_type(std::string_view type) {
  for (const auto& [name, key] : kTypes)
    if (name == type) return true;
  return false;
}

// Characters of a UTF-8 text (the parser has already rejected ill-formed UTF-8).
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

std::string trimmed(std::string_view text) {
  const char* space = " \t\r\n\f\v";
  auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

// Holds one of the hashing slots for its lifetime.
class HashingSlot {
 public:
  explicit HashingSlot(std::counting_semaphore<>& slots) : slots_(slots) { slots_.acquire(); }
  ~HashingSlot() { slots_.release(); }
  HashingSlot(const HashingSlot&) = delete;
  HashingSlot& operator=(const HashingSlot&) = delete;

 private:
  std::counting_semaphore<>& slots_;
};

Reply bad_request(const std::string& msg) { return failure(400, msg); }

// Whole seconds of a wait, rounded up.
std::string seconds_of(std::int64_t wait_ms) { return std::to_string((wait_ms + 999) / 1000); }

// A required text field, or the reply that says what is wrong with it.
std::optional<Reply> read_text(const Json& body, const char* key, std::string& out) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return bad_request(std::string("缺少参数：") + key);
  if (!it->is_string()) return bad_request(std::string("参数类型不对：") + key + " 应为文本");
  out = it->get<std::string>();
  return std::nullopt;
}

// An optional text field: empty when missing or null.
std::optional<Reply> read_optional_text(const Json& body, const char* key, std::string& out) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) {
    out.clear();
    return std::nullopt;
  }
  return read_text(body, key, out);
}

Json user_json(const Account& account) {
  return Json{{"id", account.id}, {"nickname", account.nickname}, {"phone", account.phone}};
}

std::optional<Reply> check_record_id(const std::string& id) {
  if (id.empty()) return bad_request("数据缺少 id");
  if (characters(id) > kMaxIdLength) return bad_request("id 太长（最多 128 个字符）");
  return std::nullopt;
}

// A `since` time in milliseconds: a number (a fraction is cut off) within the 64-bit range;
// nothing for one outside it, which no conversion to an integer could hold. Below 0 counts as 0.
std::optional<std::int64_t> since_time(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto whole = value.get<std::uint64_t>();
    if (whole > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  const double d = value.get<double>();
  // 2^63 is the first double past the int64 range; NaN fails both tests.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

}  // namespace

bool valid_phone(std::string_view phone) {
  if (phone.size() != 11 || phone[0] != '1' || phone[1] < '3' || phone[1] > '9') return false;
  for (char c : phone)
    if (c < '0' || c > '9') return false;
  return true;
}

SyncService::SyncService(SyncStore& store, ServiceOptions options)
    : store_(store),
      options_(std::move(options)),
      throttle_(store_, options_.registrations_per_hour) {
  if (!options_.clock) {
    options_.clock = [] {
      using namespace std::chrono;
      return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
  }
  if (!options_.log) options_.log = [](const std::string& line) { std::cerr << line << std::endl; };
  // Without a stand-in an unknown number would answer at once; a failure here is a broken
  // random source or crypto library, which nothing after it would survive either.
  auto random = new_token();
  auto stand_in = random ? hash_password(random.value(), options_.scrypt) : Failure{random.error()};
  if (!stand_in)
    throw std::runtime_error("cannot make the stand-in password hash: " + stand_in.error());
  stand_in_hash_ = std::move(stand_in).value();
}

std::int64_t SyncService::now() const { return options_.clock(); }

Reply SyncService::trouble(const std::string& what) {
  options_.log("hmsync: store error: " + what);
  return failure(503, kStoreTrouble);
}

Reply SyncService::call(std::string_view action, std::string_view body_text, std::string_view token,
                        std::string_view client) {
  struct Route {
    Handler handler;
    bool needs_account;
  };
  static const std::map<std::string_view, Route> kRoutes = {
      {"register", {&SyncService::sign_up, false}}, {"login", {&SyncService::sign_in, false}},
      {"logout", {&SyncService::sign_out, false}},  {"profile", {&SyncService::profile, true}},
      {"nickname", {&SyncService::rename, true}},   {"save", {&SyncService::save, true}},
      {"del", {&SyncService::remove, true}},        {"pull", {&SyncService::pull, true}},
  };
  auto route = kRoutes.find(action);
  if (route == kRoutes.end()) {
    return failure(404, "未知的接口：" + std::string(action.substr(0, kMaxActionShown)));
  }

  auto read = read_json(body_text);
  if (!read && read.error() == kJsonTooDeep) {
    return bad_request("请求格式不对：正文嵌套超过 " + std::to_string(kMaxJsonDepth) + " 层");
  }
  if (!read) return bad_request("请求格式不对：正文不是 JSON");
  const Json body = std::move(read).value();
  if (!body.is_object()) return bad_request("请求格式不对：正文应是 JSON 对象");

  std::optional<Account> account;
  if (route->second.needs_account) {
    if (token.empty()) return failure(401, "请先登录");
    auto found = store_.account_for_token(sha256_hex(token), now());
    if (!found) return trouble(found.error());
    if (!found.value()) return failure(401, "登录已失效，请重新登录");
    account = std::move(found).value();
  }
  return (this->*route->second.handler)(
      Context{body, token, client, account ? &*account : nullptr});
}

Reply SyncService::issue_token(const Account& account) {
  auto token = new_token();
  if (!token) return trouble(token.error());
  const std::int64_t at = now();
  if (auto r = store_.add_token(sha256_hex(token.value()), account.id, at,
                                at + options_.token_lifetime_ms);
      !r)
    return trouble(r.error());
  return success(Json{{"token", token.value()}, {"user", user_json(account)}});
}

Reply SyncService::sign_up(const Context& c) {
  std::string phone, password, nickname;
  if (auto bad = read_text(c.body, "phone", phone)) return *bad;
  if (auto bad = read_text(c.body, "password", password)) return *bad;
  if (auto bad = read_optional_text(c.body, "nickname", nickname)) return *bad;
  phone = trimmed(phone);
  nickname = trimmed(nickname);
  if (!valid_phone(phone)) return bad_request("手机号填 11 位");
  if (characters(password) < kMinPasswordLength) return bad_request("密码至少 6 位");
  if (characters(password) > kMaxPasswordLength) return bad_request("密码太长（最多 128 位）");
  if (characters(nickname) > kMaxNicknameLength) return bad_request("昵称最多 20 个字");

  auto wait = throttle_.take_registration(c.client, now());
  if (!wait) return trouble(wait.error());
  if (wait.value() > 0)
    return failure(429, "注册太频繁，请 " + seconds_of(wait.value()) + " 秒后再试");

  auto hash = [&] {
    HashingSlot slot(hashing_);
    return hash_password(password, options_.scrypt);
  }();
  if (!hash) return trouble(hash.error());
  auto created = store_.create_account(phone, nickname, hash.value(), now());
  if (!created) return trouble(created.error());
  if (!created.value()) return failure(409, "这个手机号已经注册过了，直接登录吧");
  return issue_token(*created.value());
}

Reply SyncService::sign_in(const Context& c) {
  std::string phone, password;
  if (auto bad = read_text(c.body, "phone", phone)) return *bad;
  if (auto bad = read_text(c.body, "password", password)) return *bad;
  phone = trimmed(phone);
  if (!valid_phone(phone)) return bad_request("手机号填 11 位");
  if (password.size() > 4 * kMaxPasswordLength) return failure(403, "手机号或密码不对");

  // Counted before the hash runs, so parallel guesses get no more checks than sequential ones.
  auto wait = throttle_.take_sign_in(phone, c.client, now());
  if (!wait) return trouble(wait.error());
  if (wait.value() > 0) {
    return failure(429, "登录失败次数太多，请 " + seconds_of(wait.value()) + " 秒后再试");
  }

  auto found = store_.account_by_phone(phone);
  if (!found) return trouble(found.error());
  bool matches = false;
  {
    // An unknown number is checked against the stand-in, so that it takes as long to refuse as
    // a wrong password; its tries are counted too, so the waits say nothing of which numbers exist.
    HashingSlot slot(hashing_);
    matches = verify_password(password, found.value() ? found.value()->second : stand_in_hash_) &&
              found.value();
  }
  if (!matches) return failure(403, "手机号或密码不对");
  if (auto r = throttle_.sign_in_succeeded(phone, c.client); !r) return trouble(r.error());
  return issue_token(found.value()->first);
}

Reply SyncService::sign_out(const Context& c) {
  if (!c.token.empty()) {
    if (auto r = store_.remove_token(sha256_hex(c.token)); !r) return trouble(r.error());
  }
  return success();
}

Reply SyncService::profile(const Context& c) {
  return success(Json{{"user", user_json(*c.account)}});
}

Reply SyncService::rename(const Context& c) {
  std::string nickname;
  if (auto bad = read_text(c.body, "nickname", nickname)) return *bad;
  nickname = trimmed(nickname);
  if (nickname.empty()) return bad_request("昵称不能为空");
  if (characters(nickname) > kMaxNicknameLength) return bad_request("昵称最多 20 个字");
  if (auto r = store_.set_nickname(c.account->id, nickname); !r) return trouble(r.error());
  Account renamed = *c.account;
  renamed.nickname = nickname;
  return success(Json{{"user", user_json(renamed)}});
}

Reply SyncService::save(const Context& c) {
  std::string type;
  if (auto bad = read_text(c.body, "type", type)) return *bad;
  if (!known_type(type)) return bad_request("未知的数据类型：" + type.substr(0, kMaxActionShown));
  auto data = c.body.find("data");
  if (data == c.body.end() || data->is_null()) return bad_request("缺少参数：data");
  if (!data->is_object()) return bad_request("参数类型不对：data 应为对象");
  std::string id;
  auto id_field = data->find("id");
  if (id_field == data->end() || id_field->is_null()) return bad_request("数据缺少 id");
  if (!id_field->is_string()) return bad_request("参数类型不对：id 应为文本");
  id = id_field->get<std::string>();
  if (auto bad = check_record_id(id)) return *bad;

  // The times and the deletion mark belong to the server.
  Json record = *data;
  record.erase("create_time");
  record.erase("update_time");
  record.erase("deleted");
  auto at = store_.save_record(c.account->id, type, id, record.dump(), now());
  if (!at) return trouble(at.error());
  // The time the version is stored under, which a later pull shows as its `update_time`.
  return success(Json{{"update_time", at.value()}});
}

Reply SyncService::remove(const Context& c) {
  std::string type, id;
  if (auto bad = read_text(c.body, "type", type)) return *bad;
  if (!known_type(type)) return bad_request("未知的数据类型：" + type.substr(0, kMaxActionShown));
  if (auto bad = read_text(c.body, "id", id)) return *bad;
  if (auto bad = check_record_id(id)) return *bad;
  // When the client deleted the record (its own field, on this server's clock): kept with the
  // tombstone, so clients can tell a deletion from an edit made after it.
  Json tombstone = Json::object();
  if (auto edit = c.body.find("edit_time"); edit != c.body.end() && !edit->is_null()) {
    if (!edit->is_number()) return bad_request("参数类型不对：edit_time 应为数字");
    tombstone["edit_time"] = *edit;
  }
  auto at = store_.delete_record(c.account->id, type, id, tombstone.empty() ? "" : tombstone.dump(),
                                 now());
  if (!at) return trouble(at.error());
  return success(Json{{"update_time", at.value()}});
}

Reply SyncService::pull(const Context& c) {
  auto since_field = c.body.find("since");
  std::int64_t since = 0;
  if (since_field != c.body.end() && !since_field->is_null()) {
    if (!since_field->is_number()) return bad_request("参数类型不对：since 应为数字");
    if (auto whole = since_time(*since_field)) {
      since = *whole;
    } else {
      return bad_request("参数不对：since 应是毫秒时间");
    }
  }
  const std::int64_t at = now();
  auto records = store_.records_since(c.account->id, std::max<std::int64_t>(since, 0));
  if (!records) return trouble(records.error());

  Json result = Json::object();
  for (const auto& [type, key] : kTypes) result[std::string(key)] = Json::array();
  for (const auto& stored : records.value()) {
    Json record = Json::object();
    // Written by save and del from bodies the reader took, so within its depth. A tombstone
    // shows only when its record was deleted.
    if (!stored.data.empty()) {
      auto data = read_json(stored.data);
      if (data && data.value().is_object() && !stored.deleted) {
        record = std::move(data).value();
      } else if (data && data.value().is_object()) {
        if (auto edit = data.value().find("edit_time"); edit != data.value().end())
          record["edit_time"] = *edit;
      }
    }
    record["id"] = stored.id;
    record["create_time"] = stored.create_time;
    record["update_time"] = stored.update_time;
    record["deleted"] = stored.deleted;
    for (const auto& [type, key] : kTypes) {
      if (type == stored.type) result[std::string(key)].push_back(std::move(record));
    }
  }
  return success(Json{{"data", std::move(result)}, {"server_time", at}});
}

}  // namespace hm::sync
