// A stand-in for the WebView2 runtime's client DLL (EmbeddedBrowserWebView.dll), built for the
// tests: Wine has no WebView2 runtime. It exports the entry point the host looks for, answers
// through the same interfaces, calls back on the caller's thread from its message loop as the
// runtime does, and appends every call the host makes on its controllers and views to a file.
//   HM_STANDIN_RECORD        the file the calls are appended to, one line each
//   HM_STANDIN_MODE          "entry_fails", "callback_fails", "no_callback", "controller_fails";
//                            anything else answers normally
//   HM_STANDIN_FAIL_RENDERER a piece of an address: the first page loaded from an address with
//                            it reports a render process that exited, once
// Built without HM_STANDIN_ENTRY it exports no entry point.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/webview2_abi.h"

namespace hm::webview2 {
namespace {

// Read from the process at each call (not the C runtime's copy), so a test may change it.
std::string environment(const char* name) {
  char value[1024];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

void record(const std::string& line) {
  const std::string file = environment("HM_STANDIN_RECORD");
  if (file.empty()) return;
  if (FILE* out = std::fopen(file.c_str(), "ab")) {
    std::fputs((line + "\n").c_str(), out);
    std::fclose(out);
  }
}

// Later, from the calling thread's message loop, as the runtime's callbacks come.
std::map<UINT_PTR, std::function<void()>>& later_tasks() {
  thread_local std::map<UINT_PTR, std::function<void()>> tasks;
  return tasks;
}
void CALLBACK run_later(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto& tasks = later_tasks();
  auto found = tasks.find(id);
  if (found == tasks.end()) return;
  std::function<void()> task = std::move(found->second);
  tasks.erase(found);
  task();
}
void later(std::function<void()> task) {
  const UINT_PTR id = SetTimer(nullptr, 0, 1, run_later);
  if (id != 0) later_tasks()[id] = std::move(task);
}

template <typename T>
void add_ref(T* object) {
  reinterpret_cast<const UnknownSlots*>(object->table)->AddRef(object);
}
template <typename T>
void release(T* object) {
  reinterpret_cast<const UnknownSlots*>(object->table)->Release(object);
}

// A counted object answering the given interface ids with its one face.
template <typename Face>
struct Object {
  Face face;
  std::atomic<ULONG> count{1};
  std::vector<GUID> ids;

  static Object* of(void* face) { return reinterpret_cast<Object*>(face); }
  static HRESULT STDMETHODCALLTYPE query(void* face, REFIID iid, void** out) {
    Object* self = of(face);
    if (IsEqualGUID(iid, kIidUnknown)) {
      ++self->count;
      *out = face;
      return S_OK;
    }
    for (const GUID& id : self->ids) {
      if (IsEqualGUID(iid, id)) {
        ++self->count;
        *out = face;
        return S_OK;
      }
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE add(void* face) { return ++of(face)->count; }
  static ULONG STDMETHODCALLTYPE drop(void* face) {
    const ULONG left = --of(face)->count;
    if (left == 0) delete of(face);
    return left;
  }
};
// A new object with one reference.
template <typename Face>
Face* make(const typename Face::Table* table, std::vector<GUID> ids = {}) {
  return &(new Object<Face>{{table}, 1, std::move(ids)})->face;
}
template <typename Face>
constexpr UnknownSlots kUnknown{Object<Face>::query, Object<Face>::add, Object<Face>::drop};

// ---- event arguments ------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE navigation_success(NavigationCompletedArgs*, BOOL* success) {
  *success = TRUE;
  return S_OK;
}
constexpr NavigationCompletedArgs::Table kNavigationArgs{kUnknown<NavigationCompletedArgs>,
                                                         navigation_success, nullptr, nullptr};

HRESULT STDMETHODCALLTYPE render_exited(ProcessFailedArgs*, int* kind) {
  *kind = 1;  // COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED
  return S_OK;
}
constexpr ProcessFailedArgs::Table kProcessFailedArgs{kUnknown<ProcessFailedArgs>, render_exited};

// ---- settings -------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE setting(Settings*, BOOL) { return S_OK; }
constexpr Settings::Table kSettings{kUnknown<Settings>,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    setting,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    setting,
                                    nullptr,
                                    setting,
                                    nullptr,
                                    setting,
                                    nullptr,
                                    setting,
                                    nullptr,
                                    setting,
                                    nullptr,
                                    nullptr};

// ---- the view and its controller ------------------------------------------------------------

struct ViewState {
  int number = 0;
  std::vector<NavigationCompletedHandler*> navigated;
  std::vector<ProcessFailedHandler*> failed;
  std::vector<WebMessageReceivedHandler*> messages;
  std::wstring last_address;
};
std::map<void*, ViewState>& states() {
  thread_local std::map<void*, ViewState> known;  // by the view's face
  return known;
}
bool renderer_failed = false;  // once per process

ViewState& state_of(WebView* view) { return states()[view]; }
std::string prefix(WebView* view) { return "view " + std::to_string(state_of(view).number) + " "; }

void complete_navigation(WebView* view) {
  for (NavigationCompletedHandler* handler : state_of(view).navigated) {
    NavigationCompletedArgs* args = make<NavigationCompletedArgs>(&kNavigationArgs);
    handler->table->Invoke(handler, view, args);
    release(args);
  }
}

HRESULT STDMETHODCALLTYPE get_settings(WebView*, Settings** out) {
  *out = make<Settings>(&kSettings);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE navigate(WebView* view, LPCWSTR address) {
  const std::string text = narrow(address);
  record(prefix(view) + "navigate " + text);
  state_of(view).last_address = address;
  add_ref(view);
  later([view, text] {
    complete_navigation(view);
    const std::string fail_renderer = environment("HM_STANDIN_FAIL_RENDERER");
    if (!renderer_failed && !fail_renderer.empty() &&
        text.find(fail_renderer) != std::string::npos) {
      renderer_failed = true;
      for (ProcessFailedHandler* handler : state_of(view).failed) {
        ProcessFailedArgs* args = make<ProcessFailedArgs>(&kProcessFailedArgs);
        handler->table->Invoke(handler, view, args);
        release(args);
      }
    }
    release(view);
  });
  return S_OK;
}
template <typename Handler>
HRESULT STDMETHODCALLTYPE add_handler(std::vector<Handler*>& list, Handler* handler,
                                      EventRegistrationToken* token) {
  add_ref(handler);
  list.push_back(handler);
  token->value = static_cast<INT64>(list.size());
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_navigation_completed(WebView* view, NavigationCompletedHandler* h,
                                                   EventRegistrationToken* token) {
  return add_handler(state_of(view).navigated, h, token);
}
HRESULT STDMETHODCALLTYPE add_process_failed(WebView* view, ProcessFailedHandler* h,
                                             EventRegistrationToken* token) {
  return add_handler(state_of(view).failed, h, token);
}
HRESULT STDMETHODCALLTYPE add_web_message(WebView* view, WebMessageReceivedHandler* h,
                                          EventRegistrationToken* token) {
  return add_handler(state_of(view).messages, h, token);
}
HRESULT STDMETHODCALLTYPE execute_script(WebView* view, LPCWSTR, ExecuteScriptCompletedHandler* h) {
  record(prefix(view) + "script");
  if (h != nullptr) {
    add_ref(h);
    later([h] {
      h->table->Invoke(h, S_OK, L"null");
      release(h);
    });
  }
  return S_OK;
}
HRESULT STDMETHODCALLTYPE reload(WebView* view) {
  record(prefix(view) + "reload");
  add_ref(view);
  later([view] {
    complete_navigation(view);
    release(view);
  });
  return S_OK;
}
HRESULT STDMETHODCALLTYPE post_json(WebView* view, LPCWSTR json) {
  record(prefix(view) + "post " + narrow(json));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE browser_pid(WebView*, UINT32* pid) {
  *pid = GetCurrentProcessId();
  return S_OK;
}

WebView::Table make_view_table() {
  WebView::Table table{};
  table.unknown = kUnknown<WebView>;
  table.get_Settings = get_settings;
  table.Navigate = navigate;
  table.add_NavigationCompleted = add_navigation_completed;
  table.add_ProcessFailed = add_process_failed;
  table.ExecuteScript = execute_script;
  table.Reload = reload;
  table.PostWebMessageAsJson = post_json;
  table.add_WebMessageReceived = add_web_message;
  table.get_BrowserProcessId = browser_pid;
  return table;
}
const WebView::Table kView = make_view_table();

struct ControllerState {
  int number = 0;
  WebView* view = nullptr;
  Color background{255, 255, 255, 255};
};
std::map<void*, ControllerState>& controllers() {
  thread_local std::map<void*, ControllerState> known;
  return known;
}
std::string prefix(Controller* controller) {
  return "controller " + std::to_string(controllers()[controller].number) + " ";
}

HRESULT STDMETHODCALLTYPE get_visible(Controller*, BOOL* visible) {
  *visible = TRUE;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_visible(Controller* controller, BOOL visible) {
  record(prefix(controller) + "visible " + std::to_string(visible));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE get_bounds(Controller*, RECT* bounds) {
  *bounds = RECT{};
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_bounds(Controller* controller, RECT bounds) {
  record(prefix(controller) + "bounds " + std::to_string(bounds.left) + "," +
         std::to_string(bounds.top) + "," + std::to_string(bounds.right) + "," +
         std::to_string(bounds.bottom));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE move_focus(Controller* controller, int) {
  record(prefix(controller) + "focus");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE notify_moved(Controller*) { return S_OK; }
HRESULT STDMETHODCALLTYPE close_controller(Controller* controller) {
  record(prefix(controller) + "close");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE get_view(Controller* controller, WebView** view) {
  *view = controllers()[controller].view;
  add_ref(*view);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE get_background(Controller2* controller, Color* color) {
  *color = controllers()[controller].background;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_background(Controller2* controller, Color color) {
  if (color.a != 0 && color.a != 255) return E_INVALIDARG;
  controllers()[controller].background = color;
  record(prefix(reinterpret_cast<Controller*>(controller)) + "background " +
         std::to_string(color.a) + "," + std::to_string(color.r) + "," + std::to_string(color.g) +
         "," + std::to_string(color.b));
  return S_OK;
}

Controller2::Table make_controller_table() {
  Controller2::Table table{};
  table.base.unknown = kUnknown<Controller2>;
  table.base.get_IsVisible = get_visible;
  table.base.put_IsVisible = put_visible;
  table.base.get_Bounds = get_bounds;
  table.base.put_Bounds = put_bounds;
  table.base.MoveFocus = move_focus;
  table.base.NotifyParentWindowPositionChanged = notify_moved;
  table.base.Close = close_controller;
  table.base.get_CoreWebView2 = get_view;
  table.get_DefaultBackgroundColor = get_background;
  table.put_DefaultBackgroundColor = put_background;
  return table;
}
const Controller2::Table kController = make_controller_table();

// ---- the environment ------------------------------------------------------------------------

int controllers_made = 0;

HRESULT STDMETHODCALLTYPE create_controller(Environment*, HWND parent,
                                            ControllerCompletedHandler* handler) {
  wchar_t title[256] = L"";
  GetWindowTextW(parent, title, 256);
  const int number = ++controllers_made;
  record("controller " + std::to_string(number) + " parent " + narrow(title));
  add_ref(handler);
  later([handler, number] {
    if (environment("HM_STANDIN_MODE") == "controller_fails") {
      handler->table->Invoke(handler, E_FAIL, nullptr);
      release(handler);
      return;
    }
    WebView* view = make<WebView>(&kView, {kIidWebView});
    states()[view].number = number;
    Controller2* controller = make<Controller2>(&kController, {kIidController, kIidController2});
    controllers()[controller] = {number, view, {255, 255, 255, 255}};
    handler->table->Invoke(handler, S_OK, reinterpret_cast<Controller*>(controller));
    release(controller);
    release(handler);
  });
  return S_OK;
}
HRESULT STDMETHODCALLTYPE version_string(Environment*, LPWSTR* version) {
  const wchar_t text[] = L"120.0.2210.91 (stand-in)";
  *version = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof text));
  std::memcpy(*version, text, sizeof text);
  return S_OK;
}
constexpr Environment::Table kEnvironment{kUnknown<Environment>, create_controller, nullptr,
                                          version_string,        nullptr,           nullptr};

}  // namespace
}  // namespace hm::webview2

using namespace hm::webview2;

extern "C" {

#ifdef HM_STANDIN_ENTRY
__declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool, int runtime_type, PCWSTR user_data_folder,
                                                IUnknown* options,
                                                EnvironmentCompletedHandler* handler) {
  std::string language;
  if (options != nullptr) {
    EnvironmentOptions* face = nullptr;
    if (SUCCEEDED(
            options->QueryInterface(kIidEnvironmentOptions, reinterpret_cast<void**>(&face)))) {
      LPWSTR text = nullptr;
      if (SUCCEEDED(face->table->get_Language(face, &text))) language = narrow(text);
      CoTaskMemFree(text);
      release(face);
    }
  }
  record("entry type " + std::to_string(runtime_type) + " folder " +
         narrow(user_data_folder != nullptr ? user_data_folder : L"") + " language " + language);
  const std::string mode = environment("HM_STANDIN_MODE");
  if (mode == "entry_fails") return E_FAIL;
  if (mode == "no_callback") return S_OK;
  add_ref(handler);
  later([handler, mode] {
    if (mode == "callback_fails") {
      handler->table->Invoke(handler, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
    } else {
      Environment* created = make<Environment>(&kEnvironment, {kIidEnvironment});
      handler->table->Invoke(handler, S_OK, created);
      release(created);
    }
    release(handler);
  });
  return S_OK;
}
#endif

__declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return S_FALSE; }

}  // extern "C"
