// HTTP through WinHTTP, the system's own client: no libcurl or OpenSSL in the Windows program.
#include <windows.h>
// After windows.h.
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/win32_text.h"
#include "net/http_client.h"
#include "net/http_transfer.h"

namespace hm::net {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct InternetCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

Failure winhttp_failure(DWORD code = GetLastError()) {
  return Failure{win32::error_text(code, L"winhttp.dll")};
}

int milliseconds_left(SteadyClock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 0x7FFFFFFF));
}

// Every phase (name resolution, connecting, sending, the wait for the reply's head, each wait for
// data) gets at most what is left of the whole exchange's time.
bool limit_to(HINTERNET request, SteadyClock::time_point deadline) {
  const int left = milliseconds_left(deadline);
  if (left == 0) return false;
  DWORD wait = static_cast<DWORD>(left);
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof wait);
  return WinHttpSetTimeouts(request, left, left, left, left) != FALSE;
}

std::wstring header_lines(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::wstring lines;
  for (const auto& [name, value] : headers) lines += win32::widen(name + ": " + value + "\r\n");
  return lines;
}

// Ends the exchange at its deadline, whatever call it is blocked in: WinHTTP's own time-outs
// are per step (a server that sends one byte a second never trips them), so at the deadline the
// request handle is closed, which makes the blocked call fail. Owns the request handle.
class Deadline {
 public:
  Deadline(HINTERNET request, SteadyClock::time_point at)
      : request_(request), thread_([this, at] {
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_until(lock, at, [this] { return done_; })) {
            fired_ = true;
            WinHttpCloseHandle(request_);
          }
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    thread_.join();
    if (!fired_) WinHttpCloseHandle(request_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  HINTERNET request() const { return request_; }
  bool fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  HINTERNET request_;
  mutable std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

HINTERNET open_session() {
  // The system's proxy settings where the system has them (Windows 8.1 and later).
  HINTERNET session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session == nullptr) {
    session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  }
  return session;
}

// One request and its reply's head, on its own connection, ended at the deadline.
class Exchange {
 public:
  static Result<std::unique_ptr<Exchange>> start(HINTERNET session, const std::string& url,
                                                 const wchar_t* method, const std::string* body,
                                                 const std::wstring& headers,
                                                 SteadyClock::time_point deadline) {
    std::wstring wide = win32::widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
        parts.dwHostNameLength == 0) {
      return winhttp_failure(ERROR_WINHTTP_INVALID_URL);
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (target.empty()) target = L"/";

    Internet connection(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
    if (!connection) return winhttp_failure();
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    HINTERNET request =
        WinHttpOpenRequest(connection.get(), method, target.c_str(), nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
    if (request == nullptr) return winhttp_failure();
    std::unique_ptr<Exchange> exchange(new Exchange(std::move(connection), request, deadline));
    if (auto sent = exchange->send(body, headers); !sent) return Failure{sent.error()};
    return exchange;
  }

  HINTERNET handle() const { return deadline_.request(); }
  long status() const { return status_; }
  // A call that failed because the deadline closed the handle is a time-out.
  Failure failure(DWORD code = GetLastError()) const {
    return winhttp_failure(deadline_.fired() ? ERROR_WINHTTP_TIMEOUT : code);
  }
  bool limit() const { return limit_to(handle(), deadline_at_); }

  std::optional<std::string> header(DWORD query) const {
    DWORD size = 0;
    WinHttpQueryHeaders(handle(), query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(handle(), query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return std::nullopt;
    }
    value.resize(size / sizeof(wchar_t));
    return win32::narrow(value);
  }

 private:
  Exchange(Internet connection, HINTERNET request, SteadyClock::time_point deadline)
      : connection_(std::move(connection)), deadline_(request, deadline), deadline_at_(deadline) {}

  Result<void> send(const std::string* body, const std::wstring& headers) {
    HINTERNET h = handle();
    // Redirects are followed by perform_streamed, which checks every address they lead to.
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);
    if (!limit()) return failure(ERROR_WINHTTP_TIMEOUT);
    if (!headers.empty() &&
        !WinHttpAddRequestHeaders(h, headers.c_str(), static_cast<DWORD>(headers.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return failure();
    }
    const DWORD body_size = body != nullptr ? static_cast<DWORD>(body->size()) : 0;
    if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            body != nullptr ? const_cast<char*>(body->data()) : nullptr, body_size,
                            body_size, 0) ||
        !WinHttpReceiveResponse(h, nullptr)) {
      return failure();
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return failure();
    }
    status_ = static_cast<long>(status);
    return {};
  }

  Internet connection_;
  Deadline deadline_;  // after connection_: the request closes first
  SteadyClock::time_point deadline_at_;
  long status_ = 0;
};

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The body length a "Content-Length" value promises; nothing when it is not plain digits.
std::optional<std::uint64_t> promised_length(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  if (text.size() > 19) return std::nullopt;
  return std::stoull(text);
}

constexpr int kMaxRedirects = 10;

}  // namespace

Result<HttpHead> perform_streamed(const HttpRequest& request, BodySink& sink) {
  if (!is_web_address(request.url)) return winhttp_failure(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
  const auto deadline = SteadyClock::now() + request.time_limit;
  Internet session(open_session());
  if (!session) return winhttp_failure();

  const std::wstring headers = header_lines(request.headers);
  std::string url = request.url;
  bool get = request.method == HttpMethod::kGet;
  const std::string* body = request.body ? &*request.body : nullptr;
  std::unique_ptr<Exchange> exchange;
  for (int hop = 0;; ++hop) {
    auto started =
        Exchange::start(session.get(), url, get ? L"GET" : L"POST", body, headers, deadline);
    if (!started) return Failure{started.error()};
    exchange = std::move(started).value();
    const long status = exchange->status();
    auto location = is_redirect(status) ? exchange->header(WINHTTP_QUERY_LOCATION) : std::nullopt;
    if (!location) break;
    if (hop == kMaxRedirects) return Failure{"more than 10 redirects"};
    url = resolve_redirect(url, *location);
    if (!is_web_address(url)) {
      return Failure{"redirect to a \"" + scheme_of(url) + "\" address refused"};
    }
    // As browsers and libcurl do: 303, and 301 or 302 after a POST, go on as GET without a body.
    if (status == 303 || ((status == 301 || status == 302) && !get)) {
      get = true;
      body = nullptr;
    }
  }

  HttpHead head;
  head.status = exchange->status();
  head.content_length = exchange->header(WINHTTP_QUERY_CONTENT_LENGTH).value_or("");
  if (!sink.on_head(head)) return Failure{"transfer stopped"};

  BlockCutter blocks(sink);
  std::string buffer(kBodyBlockSize, '\0');
  std::uint64_t received = 0;
  for (;;) {
    if (!exchange->limit()) return exchange->failure(ERROR_WINHTTP_TIMEOUT);
    DWORD got = 0;
    if (!WinHttpReadData(exchange->handle(), buffer.data(), static_cast<DWORD>(buffer.size()),
                         &got)) {
      return exchange->failure();
    }
    if (got == 0) break;
    received += got;
    if (!blocks.add(std::string_view(buffer.data(), got))) return Failure{"transfer stopped"};
  }
  // A connection that closes early ends the body without an error of WinHTTP's own.
  if (auto promised = promised_length(head.content_length); promised && received < *promised) {
    return winhttp_failure(ERROR_WINHTTP_CONNECTION_ERROR);
  }
  if (!blocks.finish()) return Failure{"transfer stopped"};
  return head;
}

}  // namespace hm::net
