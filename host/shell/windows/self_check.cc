#include "shell/windows/self_check.h"

#include <windows.h>
// After windows.h.
#include <psapi.h>
#include <tlhelp32.h>

#include <memory>
#include <set>
#include <sstream>

#include "core/atomic_file.h"
#include "core/build_info.h"
#include "platform/system_paths.h"

namespace hm::windows {

namespace {

constexpr std::chrono::milliseconds kLookEvery{200};
constexpr std::chrono::milliseconds kMainWait{20000};
constexpr std::chrono::milliseconds kSettle{1500};
constexpr std::chrono::milliseconds kBridgeWait{5000};
constexpr std::chrono::milliseconds kIdleWindow{10000};

std::string moment(const StartTimes::Moment& at) {
  return at ? std::to_string(at->count()) + " ms" : "not seen";
}

std::string windows_version() {
  // RtlGetVersion tells the truth where GetVersionEx answers by the manifest.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    if (auto get = reinterpret_cast<RtlGetVersionFn>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))) {
      get(&info);
    }
  }
  return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) +
         " build " + std::to_string(info.dwBuildNumber);
}

// This process and every process below the web view's browser process.
std::set<DWORD> program_processes(DWORD browser) {
  std::set<DWORD> found{GetCurrentProcessId()};
  if (browser == 0 || browser == GetCurrentProcessId()) return found;
  found.insert(browser);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  std::vector<PROCESSENTRY32W> all;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    all.push_back(entry);
  }
  CloseHandle(snapshot);
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& process : all) {
      if (found.contains(process.th32ParentProcessID) &&
          found.insert(process.th32ProcessID).second) {
        grew = true;
      }
    }
  }
  return found;
}

struct Usage {
  double cpu_seconds = 0;
  double private_mib = 0;
  double working_set_mib = 0;
};

Usage usage_of(DWORD pid) {
  Usage usage;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return usage;
  FILETIME created, exited, kernel, user;
  if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    auto seconds = [](FILETIME t) {
      return ((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    usage.cpu_seconds = seconds(kernel) + seconds(user);
  }
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof memory)) {
    usage.private_mib = memory.PrivateUsage / 1048576.0;
    usage.working_set_mib = memory.WorkingSetSize / 1048576.0;
  }
  CloseHandle(process);
  return usage;
}

std::string fixed(double value, int digits) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(digits);
  text << value;
  return text.str();
}

// One screen pixel as the desktop shows it (composited), or nothing.
std::optional<COLORREF> screen_pixel(POINT at) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return std::nullopt;
  const COLORREF colour = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  if (colour == CLR_INVALID) return std::nullopt;
  return colour;
}

// The checks, one after the other, each scheduled on the main thread.
class SelfCheck : public std::enable_shared_from_this<SelfCheck> {
 public:
  SelfCheck(WebViewWindows& windows, MainThread& main, std::filesystem::path report,
            std::function<void()> done)
      : windows_(windows), main_(main), report_(std::move(report)), done_(std::move(done)) {}

  SelfCheckFindings findings;

  void wait_for_main(std::chrono::milliseconds waited = {}) {
    if (windows_.times().main_shown || waited >= kMainWait) {
      later(kSettle, [](SelfCheck& self) { self.check_transparency(); });
      return;
    }
    later(kLookEvery, [waited](SelfCheck& self) { self.wait_for_main(waited + kLookEvery); });
  }

 private:
  template <typename Step>
  void later(std::chrono::milliseconds delay, Step step) {
    main_.post([self = shared_from_this(), step] { step(*self); }, delay);
  }

  // The pixel 3 px inside the pet's top-left corner, where the figure never reaches: with the
  // pet shown it must be what the desktop shows there with the pet hidden.
  void check_transparency() {
    std::string asked = "background not readable";
    if (webview2::View* pet = windows_.view("pet")) {
      if (auto colour = pet->background()) {
        asked = colour->a == 0 ? "transparent background taken" : "background stayed opaque";
      }
    }
    HWND pet = windows_.window("pet");
    RECT area{};
    if (pet == nullptr || !GetWindowRect(pet, &area)) {
      findings.transparency = asked + "; no pet window to look at";
      check_bridge();
      return;
    }
    // Shown and hidden directly: the pet's on/off setting stays as the user left it.
    const bool was_visible = IsWindowVisible(pet) != FALSE;
    const POINT probe{area.left + 3, area.top + 3};
    SetWindowPos(pet, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(pet, SW_SHOWNOACTIVATE);
    UpdateWindow(pet);
    const auto shown = screen_pixel(probe);
    ShowWindow(pet, SW_HIDE);
    later(std::chrono::milliseconds(500), [asked, probe, shown, pet, was_visible](SelfCheck& self) {
      const auto hidden = screen_pixel(probe);
      if (was_visible) ShowWindow(pet, SW_SHOWNOACTIVATE);
      std::string seen = "the screen could not be read";
      if (shown && hidden) {
        seen = *shown == *hidden ? "the desktop shows through around the pet"
                                 : "the pet's window covers the desktop around the figure";
      }
      self.findings.transparency = asked + "; " + seen;
      self.check_bridge();
    });
  }

  // A command from the main page to the host and back, timed in the page.
  void check_bridge() {
    webview2::View* main = windows_.view("main");
    if (main == nullptr) {
      findings.bridge = "no main view";
      measure_idle();
      return;
    }
    windows_.on_message = [this](std::string_view label, const std::string& json) {
      if (label != "main" || !findings.bridge.empty()) return;
      const auto at = json.find("\"bridgeMs\":");
      if (at == std::string::npos) return;
      findings.bridge = json.substr(at + 11, json.find_first_of(",}", at) - at - 11) + " ms";
    };
    main->run_script(
        "(async () => { const t = performance.now();"
        " const token = sessionStorage.getItem('hm.token') || '';"
        " const reply = await fetch('/api/cmd/update_current', {method: 'POST',"
        " headers: {'X-HM-Token': token, 'Content-Type': 'application/json'}, body: '{}'});"
        " await reply.json();"
        " window.chrome.webview.postMessage({bridgeMs: Math.round(performance.now() - t)}); })()");
    later(kBridgeWait, [](SelfCheck& self) {
      if (self.findings.bridge.empty()) {
        self.findings.bridge = "no answer within " + std::to_string(kBridgeWait.count()) + " ms";
      }
      self.measure_idle();
    });
  }

  void measure_idle() {
    webview2::View* main = windows_.view("main");
    const auto processes = program_processes(main != nullptr ? main->browser_process_id() : 0);
    auto sum = [processes] {
      Usage total;
      for (DWORD pid : processes) {
        const Usage one = usage_of(pid);
        total.cpu_seconds += one.cpu_seconds;
        total.private_mib += one.private_mib;
        total.working_set_mib += one.working_set_mib;
      }
      return total;
    };
    const Usage before = sum();
    const auto started = std::chrono::steady_clock::now();
    later(kIdleWindow, [sum, before, started, count = processes.size()](SelfCheck& self) {
      const Usage after = sum();
      const double minutes =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60;
      self.findings.idle = fixed((after.cpu_seconds - before.cpu_seconds) / minutes, 2) +
                           " s CPU per minute over " + std::to_string(count) +
                           " processes; private memory " + fixed(after.private_mib, 1) +
                           " MiB, working set " + fixed(after.working_set_mib, 1) + " MiB";
      self.finish();
    });
  }

  void finish() {
    findings.times = windows_.times();
    const std::string text = self_check_report(findings);
    (void)write_file_atomically(report_, text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    done_();
  }

  WebViewWindows& windows_;
  MainThread& main_;
  std::filesystem::path report_;
  std::function<void()> done_;
};

}  // namespace

std::string self_check_report(const SelfCheckFindings& f) {
  std::ostringstream text;
  text << kProductName << " self-check, version " << kVersion << "\n"
       << "Windows: " << f.windows_version << "\n"
       << "WebView2 runtime: " << f.runtime_version << "\n"
       << "browser version: " << f.browser_version << "\n"
       << "splash first frame: " << moment(f.times.splash_painted)
       << " after the process started (aim: at most 300 ms; Linux: 425-623 ms)\n"
       << "splash page loaded: " << moment(f.times.splash_page_loaded) << "\n"
       << "main page loaded: " << moment(f.times.main_page_loaded) << "\n"
       << "splash closed: " << moment(f.times.splash_closed) << "\n"
       << "main window shown: " << moment(f.times.main_shown)
       << " (no earlier than 3200 ms; Linux: 33-205 ms past it)\n"
       << "pet transparency: " << f.transparency << "\n"
       << "bridge round trip (update_current from the main page): " << f.bridge << "\n"
       << "idle, main shown: " << f.idle
       << " (Linux, main shown, pet and card open: 3.55-3.61 s CPU per minute; private memory "
          "137.5-211.7 MiB)\n";
  return text.str();
}

void start_self_check(WebViewWindows& windows, const webview2::Runtime& runtime,
                      const std::string& browser_version, MainThread& main,
                      std::filesystem::path report, std::function<void()> done) {
  auto check = std::make_shared<SelfCheck>(windows, main, std::move(report), std::move(done));
  check->findings.windows_version = windows_version();
  check->findings.runtime_version = runtime.version + " (" + runtime.found_in + ")";
  check->findings.browser_version = browser_version;
  check->wait_for_main();
}

}  // namespace hm::windows
