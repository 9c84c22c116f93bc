#include "platform/win32/webview2_runtime.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <system_error>
#include <vector>

#include "core/utf8_path.h"
#include "core/win32_text.h"

namespace hm::webview2 {

namespace {

constexpr const wchar_t* kStableChannelKey =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::wstring> registry_string(HKEY root, const std::wstring& subkey,
                                            const wchar_t* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring text(1024, L'\0');
  DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  const LSTATUS status =
      RegGetValueW(key, nullptr, value, RRF_RT_REG_SZ, nullptr, text.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  text.resize(size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  if (text.empty()) return std::nullopt;
  return text;
}

// The file version of a DLL's version resource, as "a.b.c.d".
std::optional<std::string> file_version(const std::filesystem::path& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
      info == nullptr || length < sizeof *info) {
    return std::nullopt;
  }
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
}

Result<Runtime> checked(Runtime runtime) {
  const auto version = parse_version(runtime.version);
  if (!version) return Failure{"unreadable runtime version \"" + runtime.version + "\""};
  if ((*version)[2] < kMinimumBuild) {
    return Failure{"runtime " + runtime.version + " is older than build " +
                   std::to_string(kMinimumBuild)};
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(runtime.client_dll, ec)) {
    return Failure{"no client DLL at " + utf8_text(runtime.client_dll)};
  }
  return runtime;
}

// ---- the environment options object ---------------------------------------------------------

// Our ICoreWebView2EnvironmentOptions: a Chinese interface language and the version this
// program was written for; nothing else is set.
class Options {
 public:
  static ComPtr<EnvironmentOptions> make() {
    auto* object = new Options();  // owned by its own count
    return ComPtr<EnvironmentOptions>::adopt(&object->face_.options);
  }

 private:
  struct Face {
    EnvironmentOptions options;
    Options* owner;
  };
  Options() : face_{{&kTable}, this} {}

  static Options* self(void* face) { return reinterpret_cast<Face*>(face)->owner; }
  static HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr) return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE query_interface(void* face, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(iid, kIidUnknown) || IsEqualGUID(iid, kIidEnvironmentOptions)) {
      add_ref(face);
      *object = face;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE add_ref(void* face) { return ++self(face)->count_; }
  static ULONG STDMETHODCALLTYPE release(void* face) {
    const ULONG left = --self(face)->count_;
    if (left == 0) delete self(face);
    return left;
  }
  static HRESULT STDMETHODCALLTYPE get_arguments(EnvironmentOptions* face, LPWSTR* out) {
    return copy_out(self(face)->arguments_, out);
  }
  static HRESULT STDMETHODCALLTYPE put_arguments(EnvironmentOptions* face, LPCWSTR text) {
    self(face)->arguments_ = text != nullptr ? text : L"";
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE get_language(EnvironmentOptions* face, LPWSTR* out) {
    return copy_out(self(face)->language_, out);
  }
  static HRESULT STDMETHODCALLTYPE put_language(EnvironmentOptions* face, LPCWSTR text) {
    self(face)->language_ = text != nullptr ? text : L"";
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE get_target(EnvironmentOptions* face, LPWSTR* out) {
    return copy_out(self(face)->target_, out);
  }
  static HRESULT STDMETHODCALLTYPE put_target(EnvironmentOptions* face, LPCWSTR text) {
    self(face)->target_ = text != nullptr ? text : L"";
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE get_single_sign_on(EnvironmentOptions* face, BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = self(face)->single_sign_on_;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE put_single_sign_on(EnvironmentOptions* face, BOOL on) {
    self(face)->single_sign_on_ = on;
    return S_OK;
  }

  static constexpr EnvironmentOptions::Table kTable{{query_interface, add_ref, release},
                                                    get_arguments,
                                                    put_arguments,
                                                    get_language,
                                                    put_language,
                                                    get_target,
                                                    put_target,
                                                    get_single_sign_on,
                                                    put_single_sign_on};

  Face face_;
  std::atomic<ULONG> count_{1};
  std::wstring arguments_;
  std::wstring language_ = L"zh-CN";
  std::wstring target_ = kTargetVersion;
  BOOL single_sign_on_ = FALSE;
};

// What the environment callback hands back; shared with the callback, which may come late.
struct Pending {
  bool done = false;
  HRESULT result = E_PENDING;
  ComPtr<Environment> environment;
};

}  // namespace

std::vector<RuntimeKey> installed_runtime_keys() {
  return {{HKEY_LOCAL_MACHINE, kStableChannelKey, "HKLM"},
          {HKEY_CURRENT_USER, kStableChannelKey, "HKCU"}};
}

std::optional<std::array<unsigned, 4>> parse_version(std::string_view text) {
  std::array<unsigned, 4> parts{};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      if (at == end || *at != '.') return std::nullopt;
      ++at;
    }
    auto [next, error] = std::from_chars(at, end, parts[i]);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return parts;
}

std::filesystem::path client_dll_in(const std::filesystem::path& runtime_folder) {
  return runtime_folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
}

Result<Runtime> find_runtime(const std::vector<RuntimeKey>& keys,
                             const std::optional<std::filesystem::path>& fixed_folder) {
  if (fixed_folder) {
    Runtime runtime{client_dll_in(*fixed_folder), "", 1, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(runtime.client_dll, ec)) {
      return Failure{"no client DLL at " + utf8_text(runtime.client_dll)};
    }
    auto version = file_version(runtime.client_dll);
    if (!version) return Failure{"no file version in " + utf8_text(runtime.client_dll)};
    runtime.version = *version;
    return checked(std::move(runtime));
  }
  for (const RuntimeKey& key : keys) {
    auto folder = registry_string(key.root, key.subkey, L"EBWebView");
    if (!folder) continue;
    const std::filesystem::path path(*folder);
    Runtime runtime{client_dll_in(path), utf8_text(path.filename()), 0, key.name};
    return checked(std::move(runtime));
  }
  return Failure{"no WebView2 runtime in the registry"};
}

Result<ComPtr<Environment>> create_environment(const Runtime& runtime,
                                               const std::filesystem::path& user_data_folder,
                                               std::chrono::milliseconds limit) {
  HMODULE dll = LoadLibraryExW(runtime.client_dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (dll == nullptr) {
    return Failure{"cannot load " + utf8_text(runtime.client_dll) + ": " +
                   win32::error_text(GetLastError())};
  }
  auto entry = reinterpret_cast<CreateEnvironmentEntry>(
      reinterpret_cast<void*>(GetProcAddress(dll, kEntryPointName)));
  if (entry == nullptr) {
    FreeLibrary(dll);
    return Failure{std::string("no entry point ") + kEntryPointName + " in " +
                   utf8_text(runtime.client_dll)};
  }
  auto pending = std::make_shared<Pending>();
  auto handler = EnvironmentCompleted::make([pending](HRESULT result, Environment* environment) {
    if (pending->done) return S_OK;  // too late: the program has gone on without it
    pending->done = true;
    pending->result = result;
    pending->environment = ComPtr<Environment>::share(environment);
    return S_OK;
  });
  auto options = Options::make();
  const HRESULT started = entry(true, runtime.runtime_type, user_data_folder.c_str(),
                                reinterpret_cast<IUnknown*>(options.get()), handler.get());
  if (FAILED(started)) return Failure{"the entry point failed with " + hresult_text(started)};
  if (!pump_messages_until([&pending] { return pending->done; }, limit)) {
    pending->done = true;  // a late callback is ignored
    return Failure{"no environment within " + std::to_string(limit.count()) + " ms"};
  }
  if (FAILED(pending->result)) {
    return Failure{"the environment callback reported " + hresult_text(pending->result)};
  }
  if (!pending->environment) return Failure{"the environment callback gave no environment"};
  return std::move(pending->environment);
}

std::string hresult_text(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
  return text;
}

}  // namespace hm::webview2
