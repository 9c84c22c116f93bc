#include "net/update_client.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "core/atomic_file.h"
#include "core/json_reader.h"
#include "net/http_client.h"
#include "net/sha256.h"
#include "net/version.h"

namespace hm::net {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// fopen for a path of any characters (the wide-character open on Windows).
std::FILE* open_file(const std::filesystem::path& path, bool write) {
#ifdef _WIN32
  return _wfopen(path.c_str(), write ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), write ? "wb" : "rb");
#endif
}

std::string errno_text(int error) { return std::generic_category().message(error); }

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool is_http_address(std::string_view url) {
  return starts_with(url, "http://") || starts_with(url, "https://");
}

std::string string_field(const Json& data, const char* key, std::string fallback = {}) {
  auto it = data.find(key);
  return it != data.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// "Content-Length" as decimal digits with an optional leading "+"; anything else is 0.
std::uint64_t content_length_value(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

std::string trimmed_lower(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The first `count` characters of UTF-8 text (never a partial character).
std::string utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  std::size_t characters = 0;
  while (end < text.size()) {
    bool starts_character = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    if (starts_character && characters++ == count) break;
    ++end;
  }
  return std::string(text.substr(0, end));
}

// Writes the body to the target file and sends progress while it comes in.
class DownloadSink final : public BodySink {
 public:
  DownloadSink(std::filesystem::path target, const Clock& clock, const ProgressSink& progress)
      : target_(std::move(target)), clock_(clock), progress_(progress) {}

  bool on_head(const HttpHead& head) override {
    started_ = true;
    if (head.status >= 400) {
      failure_ = "下载失败：HTTP " + std::to_string(head.status);
      return false;
    }
    total_ = content_length_value(head.content_length);
    file_.reset(open_file(target_, true));
    if (!file_) {
      failure_ = "无法写入临时文件：" + errno_text(errno);
      return false;
    }
    last_event_ = clock_.monotonic();
    return true;
  }

  bool on_block(std::string_view block) override {
    if (std::fwrite(block.data(), 1, block.size(), file_.get()) != block.size()) {
      failure_ = "写入失败：" + errno_text(errno);
      return false;
    }
    done_ += block.size();
    auto now = clock_.monotonic();
    if (now - last_event_ >= kProgressInterval) {
      last_event_ = now;
      if (progress_) progress_(Json{{"done", done_}, {"total", total_}});
    }
    return true;
  }

  // Closes the file; false with the failure set when the last writes did not reach it.
  bool close() {
    if (!file_) return true;
    std::FILE* file = file_.release();
    if (std::fclose(file) != 0) {
      failure_ = "写入失败：" + errno_text(errno);
      return false;
    }
    return true;
  }

  void send_final_event() const {
    if (!progress_) return;
    progress_(Json{{"done", done_}, {"total", total_ != 0 ? total_ : done_}, {"finished", true}});
  }

  bool started() const { return started_; }
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::filesystem::path target_;
  const Clock& clock_;
  const ProgressSink& progress_;
  File file_;
  bool started_ = false;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  std::chrono::steady_clock::time_point last_event_;
  std::optional<std::string> failure_;
};

// The installer's real path when it is a regular file that a download put into the staging
// folder, under the name a download gives it; anything else (a folder, a file elsewhere, a link
// out of the folder) would be copied over the program and must never be installed.
std::optional<std::filesystem::path> staged_installer(const std::filesystem::path& installer,
                                                      const std::filesystem::path& staging) {
  std::error_code error;
  const auto real = std::filesystem::canonical(installer, error);
  if (error || !std::filesystem::is_regular_file(real, error)) return std::nullopt;
  const auto folder = std::filesystem::canonical(staging, error);
  if (error || real.parent_path() != folder) return std::nullopt;
  const std::string name = real.filename().string();
  if (!name.starts_with(kInstallerPrefix) || !name.ends_with(kInstallerSuffix)) return std::nullopt;
  return real;
}

}  // namespace

std::string update_channel(const std::optional<std::string>& requested) {
  if (requested && (*requested == "free" || *requested == "paid")) return *requested;
  return "paid";
}

std::string manifest_url(std::string_view base, std::string_view platform,
                         std::string_view channel) {
  return std::string(base) + "/index.php/admin/license.api/" + "ver" +
         "?platform=" + std::string(platform) + "&channel=" + std::string(channel);
}

std::string resolve_installer_url(std::string_view base, std::string_view url) {
  if (is_http_address(url)) return std::string(url);
  if (starts_with(url, "/")) return std::string(base) + std::string(url);
  return std::string(base) + "/" + std::string(url);
}

Result<Json> read_manifest_reply(std::string_view body, std::string_view current,
                                 std::string_view channel, std::string_view base) {
  auto read = read_json(body);
  if (!read) return Failure{std::string("服务器返回格式异常：") + read.error()};
  const Json reply = std::move(read).value();
  const Json empty = Json::object();
  auto field = [&reply](const char* key) -> const Json* {
    if (!reply.is_object()) return nullptr;
    auto it = reply.find(key);
    return it == reply.end() ? nullptr : &*it;
  };
  const Json* code = field("code");
  if (code == nullptr || !code->is_number_integer() || *code != 1) {
    // An empty message would reach the update view as a failure without any text.
    const Json* msg = field("msg");
    const bool has_msg = msg != nullptr && msg->is_string() && !msg->get<std::string>().empty();
    return Failure{has_msg ? msg->get<std::string>() : "更新接口返回异常"};
  }
  const Json* data_field = field("data");
  const Json& data = data_field != nullptr && data_field->is_object() ? *data_field : empty;

  // Keys in the order the update view lists them.
  Json result = Json::object();
  std::string version = string_field(data, "version");
  if (version.empty()) {
    result["has"] = false;
    result["version"] = "";
    result["current"] = current;
    result["notes"] = "";
    result["url"] = "";
    result["sha256"] = "";
    result["size"] = 0;
    result["force"] = false;
    result["channel"] = channel;
    result["signature"] = "";
    return result;
  }
  std::string min_version = string_field(data, "min_version");
  auto force_field = data.find("force");
  bool forced = force_field != data.end() && force_field->is_number_integer() && *force_field == 1;
  auto size_field = data.find("size");
  std::uint64_t size = size_field != data.end() && size_field->is_number_unsigned()
                           ? size_field->get<std::uint64_t>()
                           : 0;
  result["has"] = is_newer_version(version, current);
  result["version"] = version;
  result["current"] = current;
  result["notes"] = string_field(data, "notes");
  result["url"] = resolve_installer_url(base, string_field(data, "url"));
  result["sha256"] = string_field(data, "sha256");
  result["size"] = size;
  result["force"] = forced || (!min_version.empty() && is_newer_version(min_version, current));
  result["channel"] = string_field(data, "channel", std::string(channel));
  // The installer's Ed25519 signature (release_trust.h), when the service signs its releases.
  result["signature"] = string_field(data, "signature");
  return result;
}

Result<Json> check_for_update(std::string_view base, const std::optional<std::string>& channel,
                              std::string_view current, std::string_view platform,
                              std::chrono::milliseconds time_limit) {
  const std::string sent = update_channel(channel);
  HttpRequest request;
  request.method = HttpMethod::kGet;
  request.url = manifest_url(base, platform, sent);
  request.headers = {{"User-Agent", kUpdaterAgent}};
  request.time_limit = time_limit;
  auto response = perform(request);
  if (!response) return Failure{"连不上更新服务器：" + response.error()};
  if (response.value().status >= 400) {
    return Failure{"连不上更新服务器：HTTP " + std::to_string(response.value().status)};
  }
  return read_manifest_reply(response.value().body, current, sent, base);
}

bool is_system_managed(const SystemPaths& paths) {
  const auto executable = paths.executable_path();
  return executable && !paths.user_can_write(executable->parent_path());
}

std::string sanitize_version(std::string_view version) {
  std::string out;
  for (char c : version) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.';
    if (keep) out += c;
  }
  return out.empty() ? "latest" : out;
}

Result<std::string> file_sha256(const std::filesystem::path& path) {
  File file(open_file(path, false));
  if (!file) return Failure{errno_text(errno)};
  Sha256 hash;
  if (!hash.ready()) return Failure{"SHA-256 unavailable"};
  std::vector<unsigned char> block(kBodyBlockSize);
  while (true) {
    std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    if (got > 0) hash.update(block.data(), got);
    if (got < block.size()) {
      if (std::ferror(file.get())) return Failure{errno_text(errno)};
      break;
    }
  }
  return hash.hex_digest();
}

Result<std::filesystem::path> download_update(const DownloadRequest& request,
                                              const std::filesystem::path& temp_dir,
                                              const Clock& clock, const ProgressSink& progress,
                                              std::chrono::milliseconds time_limit) {
  if (!is_http_address(request.url)) return Failure{"下载地址不合法"};
  const std::filesystem::path staging = temp_dir / kStagingFolder;
  std::error_code ignored;
  std::filesystem::create_directories(staging, ignored);
  const std::filesystem::path target = std::filesystem::absolute(
      staging / (kInstallerPrefix + sanitize_version(request.version) + kInstallerSuffix), ignored);

  HttpRequest get;
  get.method = HttpMethod::kGet;
  get.url = request.url;
  get.headers = {{"User-Agent", kUpdaterAgent}};
  get.time_limit = time_limit;
  DownloadSink sink(target, clock, progress);
  auto outcome = perform_streamed(get, sink);
  bool closed = sink.close();
  if (sink.failure()) return Failure{*sink.failure()};
  if (!outcome) {
    return Failure{(sink.started() ? "下载中断：" : "下载失败：") + outcome.error()};
  }
  if (!closed) return Failure{*sink.failure()};
  sink.send_final_event();

  const std::string expected = trimmed_lower(request.sha256);
  auto actual = file_sha256(target);
  if (!actual) return Failure{actual.error()};
  if (expected.empty() || expected != actual.value()) {
    std::filesystem::remove(target, ignored);
    return Failure{"安装包校验失败（下载损坏或被篡改），请重试。期望 " + utf8_prefix(expected, 12) +
                   "… 实际 " + utf8_prefix(actual.value(), 12) + "…"};
  }
  return target;
}

Result<void> start_update_install(const std::filesystem::path& installer, Platform& platform,
                                  const InstallerScript& script, const Restart& restart) {
  const std::filesystem::path staging = platform.paths.temp_dir() / kStagingFolder;
  auto staged = staged_installer(installer, staging);
  if (!staged) return Failure{"新版本文件不存在，请重新下载"};
  auto executable = platform.paths.executable_path();
  if (!executable) return Failure{"拿不到当前程序路径：unknown executable path"};
  InstallPaths paths;
  paths.executable = *executable;
  paths.backup = *executable;
  paths.backup += ".old";
  paths.installer = *staged;

  std::error_code error;
  std::filesystem::create_directories(staging, error);
  const std::filesystem::path script_path =
      std::filesystem::absolute(staging / script.file_name, error);
  auto written = write_file_atomically(script_path, script.compose(paths, script_path, restart));
  if (!written) return Failure{"写入更新脚本失败：" + written.error()};
  if (!platform.launcher.launch_detached(script.command(script_path),
                                         {restart.environment, restart.keep_output})) {
    return Failure{"启动更新程序失败：could not start " + script.command(script_path).front()};
  }
  return {};
}

}  // namespace hm::net
