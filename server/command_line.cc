#include "server/command_line.h"

#include <charconv>

namespace hm::sync {

namespace {

// Walks "--name value" pairs and bare flags.
class Arguments {
 public:
  explicit Arguments(std::span<const std::string_view> args) : args_(args) {}
  bool done() const { return at_ >= args_.size(); }
  std::string_view next() { return args_[at_++]; }
  Result<std::string> value_of(std::string_view name) {
    if (done() || args_[at_].starts_with("--"))
      return Failure{std::string(name) + " 后面要跟一个值"};
    return std::string(next());
  }

 private:
  std::span<const std::string_view> args_;
  std::size_t at_ = 0;
};

Result<int> port_of(const std::string& text) {
  int port = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
    return Failure{"--port 要写 0 到 65535 之间的数字（0 表示任选一个空闲端口）"};
  return port;
}

Result<int> count_of(std::string_view name, const std::string& text) {
  int count = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (ec != std::errc() || end != text.data() + text.size() || count < 1)
    return Failure{std::string(name) + " 要写 1 或更大的整数"};
  return count;
}

Result<Command> parse_serve(Arguments& args) {
  ServeCommand serve;
  while (!args.done()) {
    std::string_view name = args.next();
    auto value = args.value_of(name);
    if (name != "--port" && name != "--listen" && name != "--store" &&
        name != "--registrations-per-hour" && name != "--trust-proxy" &&
        name != "--store-connections" && name != "--clock-step-ms")
      return Failure{"serve 不认识参数 " + std::string(name)};
    if (!value) return Failure{value.error()};
    if (name == "--port") {
      auto port = port_of(value.value());
      if (!port) return Failure{port.error()};
      serve.port = port.value();
    } else if (name == "--listen") {
      serve.listen = value.value();
    } else if (name == "--registrations-per-hour") {
      auto count = count_of(name, value.value());
      if (!count) return Failure{count.error()};
      serve.registrations_per_hour = count.value();
    } else if (name == "--store-connections") {
      auto count = count_of(name, value.value());
      if (!count) return Failure{count.error()};
      serve.store_connections = count.value();
    } else if (name == "--clock-step-ms") {
      auto count = count_of(name, value.value());
      if (!count) return Failure{count.error()};
      serve.clock_step_ms = count.value();
    } else if (name == "--trust-proxy") {
      if (auto added = serve.trusted_proxies.add(value.value()); !added)
        return Failure{added.error()};
    } else {
      serve.store = value.value();
    }
  }
  return Command(std::move(serve));
}

Result<Command> parse_publish(Arguments& args) {
  PublishCommand publish;
  PublishRequest& r = publish.request;
  bool has_channel = false, has_version = false, has_file = false;
  while (!args.done()) {
    std::string_view name = args.next();
    if (name == "--force") {
      r.force = true;
      continue;
    }
    std::string* target = nullptr;
    if (name == "--store") target = &publish.store;
    if (name == "--channel") target = &r.channel, has_channel = true;
    if (name == "--version") target = &r.version, has_version = true;
    if (name == "--notes") target = &r.notes;
    if (name == "--min-version") target = &r.min_version;
    if (name == "--platform") target = &r.platform;
    std::string key;
    if (name == "--signing-key") target = &key;
    std::string file;
    if (name == "--file") target = &file, has_file = true;
    if (!target) return Failure{"publish 不认识参数 " + std::string(name)};
    auto value = args.value_of(name);
    if (!value) return Failure{value.error()};
    *target = value.value();
    if (name == "--file") r.file = file;
    if (name == "--signing-key") publish.signing_key = key;
  }
  if (!has_channel) return Failure{"publish 需要 --channel"};
  if (!has_version) return Failure{"publish 需要 --version"};
  if (!has_file) return Failure{"publish 需要 --file"};
  return Command(std::move(publish));
}

Result<Command> parse_keygen(Arguments& args) {
  KeygenCommand keygen;
  while (!args.done()) {
    std::string_view name = args.next();
    if (name != "--out") return Failure{"keygen 不认识参数 " + std::string(name)};
    auto value = args.value_of(name);
    if (!value) return Failure{value.error()};
    keygen.out = value.value();
  }
  if (keygen.out.empty()) return Failure{"keygen 需要 --out KEYFILE"};
  return Command(std::move(keygen));
}

}  // namespace

Result<Command> parse_command_line(std::span<const std::string_view> all) {
  if (all.empty()) return Failure{"要写 serve、publish 或 keygen"};
  Arguments args(all.subspan(1));
  if (all[0] == "serve") return parse_serve(args);
  if (all[0] == "publish") return parse_publish(args);
  if (all[0] == "keygen") return parse_keygen(args);
  if (all[0] == "--help" || all[0] == "-h" || all[0] == "help") return Command(HelpCommand{});
  return Failure{"不认识的命令 " + std::string(all[0]) + "（要写 serve、publish 或 keygen）"};
}

std::string printable_url(const std::string& listen, int port) {
  std::string host = listen;
  if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
  if (host == "::") host = "::1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(port);
}

}  // namespace hm::sync
