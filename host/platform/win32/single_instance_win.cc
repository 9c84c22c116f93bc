#include "platform/win32/single_instance_win.h"

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/win32_text.h"

namespace hm {

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kWindowClass[] = L"cn.hemiao.hmdesktop.instance";
// WM_COPYDATA's dwData of a later launch's question; its one byte of data is its mode.
constexpr ULONG_PTR kAsk = 0x484d4153;  // "HMAS"

// The folder's key: the path as Windows compares it (full, letter case folded).
std::wstring key_of(const fs::path& data_dir) {
  std::error_code ec;
  fs::path full = fs::weakly_canonical(data_dir, ec);
  if (ec) full = data_dir;
  std::wstring text = full.wstring();
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return win32::widen(instance_key(win32::narrow(text)));
}

// The reply of the window procedure: 0 is "no answer", so each answer is one more than its value.
LRESULT reply_of(CopyAnswer answer) { return static_cast<LRESULT>(answer) + 1; }

std::optional<CopyAnswer> answer_of(DWORD_PTR reply) {
  for (CopyAnswer answer : {CopyAnswer::kDesktop, CopyAnswer::kServe, CopyAnswer::kQuitting}) {
    if (reply == static_cast<DWORD_PTR>(reply_of(answer))) return answer;
  }
  return std::nullopt;
}

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

class NothingHeld final : public InstanceClaim {};

// Holds the mutex; a thread of its own keeps the message-only window that later launches ask.
class WindowsClaim final : public InstanceClaim {
 public:
  WindowsClaim(Handle mutex, std::wstring key, LaunchListener listener)
      : mutex_(std::move(mutex)), key_(std::move(key)), listener_(std::move(listener)) {
    thread_ = std::thread([this] { hear(); });
    // Once the window exists (or could not be made), a launch can find it.
    std::unique_lock lock(ready_mutex_);
    ready_changed_.wait(lock, [this] { return ready_; });
  }
  ~WindowsClaim() override {
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  WindowsClaim(const WindowsClaim&) = delete;
  WindowsClaim& operator=(const WindowsClaim&) = delete;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WindowsClaim*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && self != nullptr) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (data == nullptr || data->dwData != kAsk || data->cbData != 1) return 0;
      const auto mode = static_cast<const unsigned char*>(data->lpData)[0];
      if (mode > static_cast<unsigned char>(InstanceMode::kServe)) return 0;
      return reply_of(self->listener_(static_cast<InstanceMode>(mode)));
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wparam, lparam);
  }

  void hear() {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &WindowsClaim::procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kWindowClass;
    RegisterClassExW(&type);  // fails harmlessly when an earlier claim registered it
    HWND window = CreateWindowExW(0, kWindowClass, key_.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, type.hInstance, this);
    {
      std::lock_guard lock(ready_mutex_);
      window_ = window;
      ready_ = true;
    }
    ready_changed_.notify_all();
    if (window == nullptr) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  Handle mutex_;
  std::wstring key_;
  LaunchListener listener_;
  std::mutex ready_mutex_;
  std::condition_variable ready_changed_;
  bool ready_ = false;
  HWND window_ = nullptr;  // written before ready_, then only read
  std::thread thread_;
};

}  // namespace

std::unique_ptr<InstanceClaim> WindowsSingleInstance::claim(const fs::path& data_dir,
                                                            LaunchListener listener) {
  std::wstring key = key_of(data_dir);
  const std::wstring name = L"Local\\cn.hemiao.hmdesktop-" + key;
  Handle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
  const DWORD error = GetLastError();
  if (!mutex) {
    // A mutex of that name made by a process that we may not open is held all the same.
    if (error == ERROR_ACCESS_DENIED) return nullptr;
    return std::make_unique<NothingHeld>();
  }
  if (error == ERROR_ALREADY_EXISTS) return nullptr;
  return std::make_unique<WindowsClaim>(std::move(mutex), std::move(key), std::move(listener));
}

RunningCopy WindowsSingleInstance::ask(const fs::path& data_dir, InstanceMode asking,
                                       std::chrono::milliseconds limit) {
  RunningCopy copy;
  const std::wstring key = key_of(data_dir);
  HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, key.c_str());
  if (window == nullptr) return copy;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  copy.pid = pid;
  // The launch the user just made may give the foreground away; the holder needs it to bring
  // its main window to the front.
  if (pid != 0) AllowSetForegroundWindow(pid);
  unsigned char mode = static_cast<unsigned char>(asking);
  COPYDATASTRUCT data{kAsk, 1, &mode};
  DWORD_PTR reply = 0;
  if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                          SMTO_ABORTIFHUNG | SMTO_BLOCK, static_cast<UINT>(limit.count()),
                          &reply) != 0) {
    copy.answer = answer_of(reply);
  }
  return copy;
}

}  // namespace hm
