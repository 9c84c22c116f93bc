#include "platform/win32/webview2_runtime.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <filesystem>
#include <fstream>

#include "core/utf8_path.h"

namespace hm::webview2 {
namespace {

namespace fs = std::filesystem;

// The test's own keys, in the same 32-bit view and hives as the runtime's, so the real
// installation (if any) is never read or touched.
constexpr const wchar_t* kTestKey = L"SOFTWARE\\hm-tests\\webview2-runtime";

fs::path test_folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}
// Built beside this test program by the build: the stand-in with and without its entry point.
fs::path standin_dll() {
  return test_folder() / L"webview2-standin" / L"EmbeddedBrowserWebView.dll";
}
fs::path standin_without_entry() {
  return test_folder() / L"webview2-standin-noentry" / L"EmbeddedBrowserWebView.dll";
}

void set_key(HKEY root, const fs::path& folder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, kTestKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring value = folder.wstring();
  RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}
void remove_key(HKEY root) { RegDeleteKeyExW(root, kTestKey, KEY_WOW64_32KEY, 0); }

// A runtime folder named by its version, with a client DLL copied in (or none).
fs::path runtime_folder(const fs::path& base, const std::string& version,
                        const std::optional<fs::path>& dll) {
  const fs::path folder = base / utf8_path(version);
  fs::create_directories(client_dll_in(folder).parent_path());
  if (dll) fs::copy_file(*dll, client_dll_in(folder), fs::copy_options::overwrite_existing);
  return folder;
}

class WebView2Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    base_ = fs::temp_directory_path() / ("hm-webview2-" + std::to_string(GetCurrentProcessId()));
    // What an earlier run left (its DLLs were loaded when it cleaned up) goes now.
    std::error_code ignored;
    fs::remove_all(base_, ignored);
    fs::create_directories(base_);
    record_ = base_ / "calls.txt";
    SetEnvironmentVariableW(L"HM_STANDIN_RECORD", record_.c_str());
    keys_ = {{HKEY_LOCAL_MACHINE, kTestKey, "HKLM"}, {HKEY_CURRENT_USER, kTestKey, "HKCU"}};
  }
  void TearDown() override {
    remove_key(HKEY_LOCAL_MACHINE);
    remove_key(HKEY_CURRENT_USER);
    SetEnvironmentVariableW(L"HM_STANDIN_MODE", nullptr);
    SetEnvironmentVariableW(L"HM_STANDIN_RECORD", nullptr);
    std::error_code ignored;
    fs::remove_all(base_, ignored);  // a loaded DLL stays; the rest goes
    CoUninitialize();
  }

  // Finds the runtime and makes its environment, as the program does: the text of the first
  // failure, or "ok VERSION from WHERE".
  std::string start(std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    auto runtime = find_runtime(keys_, std::nullopt);
    if (!runtime) return runtime.error();
    auto environment = create_environment(runtime.value(), base_ / "data", limit);
    if (!environment) return environment.error();
    return "ok " + runtime.value().version + " from " + runtime.value().found_in;
  }

  fs::path base_;
  fs::path record_;
  std::vector<RuntimeKey> keys_;
};

TEST_F(WebView2Runtime, EachDiscoveryCaseAnswersAsExpected) {
  const fs::path dll = standin_dll();
  const fs::path no_entry = standin_without_entry();
  ASSERT_TRUE(fs::exists(dll)) << utf8_text(dll);
  struct Case {
    const char* name;
    std::optional<std::string> machine;  // a runtime version under HKLM
    std::optional<std::string> user;     // under HKCU
    std::optional<fs::path> client;      // copied into every runtime folder
    const char* mode;                    // the stand-in's behaviour
    std::string expected;                // the start's answer, or how its failure begins
  };
  const std::vector<Case> cases = {
      {"no key", {}, {}, dll, "", "no WebView2 runtime in the registry"},
      {"machine-wide", "120.0.2210.91", {}, dll, "", "ok 120.0.2210.91 from HKLM"},
      {"per user only", {}, "121.0.2277.83", dll, "", "ok 121.0.2277.83 from HKCU"},
      {"machine-wide before per user", "120.0.2210.91", "121.0.2277.83", dll, "",
       "ok 120.0.2210.91 from HKLM"},
      {"version too old", "86.0.616.0", {}, dll, "", "runtime 86.0.616.0 is older than build 1150"},
      {"version unreadable", "latest", {}, dll, "", "unreadable runtime version \"latest\""},
      {"DLL missing", "120.0.2210.91", {}, {}, "", "no client DLL at "},
      {"entry point missing",
       "120.0.2210.91",
       {},
       no_entry,
       "",
       "no entry point CreateWebViewEnvironmentWithOptionsInternal in "},
      {"entry fails",
       "120.0.2210.91",
       {},
       dll,
       "entry_fails",
       "the entry point failed with 0x80004005"},
      {"callback fails",
       "120.0.2210.91",
       {},
       dll,
       "callback_fails",
       "the environment callback reported 0x80070002"},
      {"no callback", "120.0.2210.91", {}, dll, "no_callback", "no environment within 300 ms"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder of its own each round: a DLL once loaded stays loaded.
    const fs::path here = base_ / std::to_string(++round);
    remove_key(HKEY_LOCAL_MACHINE);
    remove_key(HKEY_CURRENT_USER);
    if (c.machine) set_key(HKEY_LOCAL_MACHINE, runtime_folder(here / "lm", *c.machine, c.client));
    if (c.user) set_key(HKEY_CURRENT_USER, runtime_folder(here / "cu", *c.user, c.client));
    SetEnvironmentVariableA("HM_STANDIN_MODE", c.mode);
    const std::string answer = start(std::chrono::milliseconds(300));
    EXPECT_EQ(answer.substr(0, c.expected.size()), c.expected) << answer;
  }
}

TEST_F(WebView2Runtime, TheEntryPointGetsTheUserDataFolderAndAChineseInterface) {
  set_key(HKEY_CURRENT_USER, runtime_folder(base_, "120.0.2210.91", standin_dll()));
  ASSERT_EQ(start(), "ok 120.0.2210.91 from HKCU");
  std::ifstream in(record_);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "entry type 0 folder " + utf8_text(base_ / "data") + " language zh-CN");
}

// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: a fixed-version runtime, its version read from the client
// DLL's file version, whatever the registry holds.
TEST_F(WebView2Runtime, AFixedVersionFolderIsUsedWithTheDllsOwnVersion) {
  set_key(HKEY_LOCAL_MACHINE, runtime_folder(base_ / "lm", "86.0.616.0", standin_dll()));
  const fs::path fixed = base_ / "fixed";
  fs::create_directories(client_dll_in(fixed).parent_path());
  fs::copy_file(standin_dll(), client_dll_in(fixed), fs::copy_options::overwrite_existing);
  auto runtime = find_runtime(keys_, fixed);
  ASSERT_TRUE(runtime) << runtime.error();
  EXPECT_EQ(runtime.value().version, "120.0.2210.91");
  EXPECT_EQ(runtime.value().runtime_type, 1);
  EXPECT_EQ(runtime.value().client_dll, client_dll_in(fixed));
  auto missing = find_runtime(keys_, base_ / "empty");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().rfind("no client DLL at ", 0), 0u) << missing.error();
}

TEST(WebView2Version, OnlyFourDotSeparatedNumbersAreAVersion) {
  EXPECT_EQ(parse_version("120.0.2210.91"), (std::array<unsigned, 4>{120, 0, 2210, 91}));
  for (const char* text : {"", "120.0.2210", "120.0.2210.91.1", "120..2210.91", "a.b.c.d",
                           "120.0.2210.91 ", "-1.0.0.0"}) {
    EXPECT_FALSE(parse_version(text)) << text;
  }
}

}  // namespace
}  // namespace hm::webview2
