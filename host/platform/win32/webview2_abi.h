#pragma once

// Our own declarations of the few WebView2 COM interfaces this program uses, written from the
// runtime's published binary interface (interface ids, the order of each function table, the
// parameter types). Each interface is an object whose first member points to its table of
// functions, in slot order, as COM lays them out. Slots this program never calls are
// placeholders (`Unused`); the static_asserts below check every table's slot count and the
// slot of every function that is called, so a miscounted placeholder cannot compile.
#include <windows.h>
// After windows.h.
#include <eventtoken.h>
#include <objidl.h>

#include <cstddef>

namespace hm::webview2 {

using Unused = void*;

// Slots 0 to 2 of every table.
struct UnknownSlots {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(void* self, REFIID iid, void** object);
  ULONG(STDMETHODCALLTYPE* AddRef)(void* self);
  ULONG(STDMETHODCALLTYPE* Release)(void* self);
};

// A table whose only function of its own is slot 3, Invoke: every completion and event handler.
template <typename Self, typename... Args>
struct InvokeTable {
  UnknownSlots unknown;
  HRESULT(STDMETHODCALLTYPE* Invoke)(Self* self, Args... args);
};

struct Color {  // COREWEBVIEW2_COLOR: alpha 0 (transparent) or 255 (opaque) only
  BYTE a;
  BYTE r;
  BYTE g;
  BYTE b;
};

// COREWEBVIEW2_PROCESS_FAILED_KIND, the values used.
inline constexpr int kBrowserProcessExited = 0;
// COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC.
inline constexpr int kMoveFocusProgrammatic = 0;

struct Environment;
struct EnvironmentOptions;
struct Controller;
struct Controller2;
struct WebView;
struct Settings;
struct WebMessageReceivedArgs;
struct NavigationCompletedArgs;
struct ProcessFailedArgs;

struct EnvironmentCompletedHandler {
  using Table = InvokeTable<EnvironmentCompletedHandler, HRESULT, Environment*>;
  const Table* table;
};
struct ControllerCompletedHandler {
  using Table = InvokeTable<ControllerCompletedHandler, HRESULT, Controller*>;
  const Table* table;
};
struct WebMessageReceivedHandler {
  using Table = InvokeTable<WebMessageReceivedHandler, WebView*, WebMessageReceivedArgs*>;
  const Table* table;
};
struct NavigationCompletedHandler {
  using Table = InvokeTable<NavigationCompletedHandler, WebView*, NavigationCompletedArgs*>;
  const Table* table;
};
struct ProcessFailedHandler {
  using Table = InvokeTable<ProcessFailedHandler, WebView*, ProcessFailedArgs*>;
  const Table* table;
};
struct ExecuteScriptCompletedHandler {
  using Table = InvokeTable<ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
  const Table* table;
};

// ICoreWebView2Environment, 8 slots.
struct Environment {
  struct Table {
    UnknownSlots unknown;
    HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2Controller)
    (Environment* self, HWND parent, ControllerCompletedHandler* handler);
    Unused CreateWebResourceResponse;
    HRESULT(STDMETHODCALLTYPE* get_BrowserVersionString)(Environment* self, LPWSTR* version);
    Unused add_NewBrowserVersionAvailable;
    Unused remove_NewBrowserVersionAvailable;
  };
  const Table* table;
};

// ICoreWebView2EnvironmentOptions, 11 slots: implemented by this program, read by the runtime.
struct EnvironmentOptions {
  struct Table {
    UnknownSlots unknown;
    HRESULT(STDMETHODCALLTYPE* get_AdditionalBrowserArguments)(EnvironmentOptions*, LPWSTR*);
    HRESULT(STDMETHODCALLTYPE* put_AdditionalBrowserArguments)(EnvironmentOptions*, LPCWSTR);
    HRESULT(STDMETHODCALLTYPE* get_Language)(EnvironmentOptions*, LPWSTR*);
    HRESULT(STDMETHODCALLTYPE* put_Language)(EnvironmentOptions*, LPCWSTR);
    HRESULT(STDMETHODCALLTYPE* get_TargetCompatibleBrowserVersion)(EnvironmentOptions*, LPWSTR*);
    HRESULT(STDMETHODCALLTYPE* put_TargetCompatibleBrowserVersion)(EnvironmentOptions*, LPCWSTR);
    HRESULT(STDMETHODCALLTYPE* get_AllowSingleSignOnUsingOSPrimaryAccount)
    (EnvironmentOptions*, BOOL*);
    HRESULT(STDMETHODCALLTYPE* put_AllowSingleSignOnUsingOSPrimaryAccount)
    (EnvironmentOptions*, BOOL);
  };
  const Table* table;
};

// ICoreWebView2Controller, 26 slots, and ICoreWebView2Controller2, which adds two.
struct Controller {
  struct Table {
    UnknownSlots unknown;
    HRESULT(STDMETHODCALLTYPE* get_IsVisible)(Controller* self, BOOL* visible);
    HRESULT(STDMETHODCALLTYPE* put_IsVisible)(Controller* self, BOOL visible);
    HRESULT(STDMETHODCALLTYPE* get_Bounds)(Controller* self, RECT* bounds);
    HRESULT(STDMETHODCALLTYPE* put_Bounds)(Controller* self, RECT bounds);
    Unused get_ZoomFactor;
    Unused put_ZoomFactor;
    Unused add_ZoomFactorChanged;
    Unused remove_ZoomFactorChanged;
    Unused SetBoundsAndZoomFactor;
    HRESULT(STDMETHODCALLTYPE* MoveFocus)(Controller* self, int reason);
    Unused add_MoveFocusRequested;
    Unused remove_MoveFocusRequested;
    Unused add_GotFocus;
    Unused remove_GotFocus;
    Unused add_LostFocus;
    Unused remove_LostFocus;
    Unused add_AcceleratorKeyPressed;
    Unused remove_AcceleratorKeyPressed;
    Unused get_ParentWindow;
    Unused put_ParentWindow;
    HRESULT(STDMETHODCALLTYPE* NotifyParentWindowPositionChanged)(Controller* self);
    HRESULT(STDMETHODCALLTYPE* Close)(Controller* self);
    HRESULT(STDMETHODCALLTYPE* get_CoreWebView2)(Controller* self, WebView** view);
  };
  const Table* table;
};
struct Controller2 {
  struct Table {
    Controller::Table base;
    HRESULT(STDMETHODCALLTYPE* get_DefaultBackgroundColor)(Controller2* self, Color* color);
    HRESULT(STDMETHODCALLTYPE* put_DefaultBackgroundColor)(Controller2* self, Color color);
  };
  const Table* table;
};

// ICoreWebView2, 61 slots.
struct WebView {
  struct Table {
    UnknownSlots unknown;
    HRESULT(STDMETHODCALLTYPE* get_Settings)(WebView* self, Settings** settings);
    Unused get_Source;
    HRESULT(STDMETHODCALLTYPE* Navigate)(WebView* self, LPCWSTR uri);
    Unused NavigateToString;
    Unused navigation_starting[2];  // add_, remove_NavigationStarting
    Unused content_loading[2];
    Unused source_changed[2];
    Unused history_changed[2];
    HRESULT(STDMETHODCALLTYPE* add_NavigationCompleted)
    (WebView* self, NavigationCompletedHandler* handler, EventRegistrationToken* token);
    Unused remove_NavigationCompleted;
    Unused frame_navigation_starting[2];
    Unused frame_navigation_completed[2];
    Unused script_dialog_opening[2];
    Unused permission_requested[2];
    HRESULT(STDMETHODCALLTYPE* add_ProcessFailed)
    (WebView* self, ProcessFailedHandler* handler, EventRegistrationToken* token);
    Unused remove_ProcessFailed;
    Unused AddScriptToExecuteOnDocumentCreated;
    Unused RemoveScriptToExecuteOnDocumentCreated;
    HRESULT(STDMETHODCALLTYPE* ExecuteScript)
    (WebView* self, LPCWSTR script, ExecuteScriptCompletedHandler* handler);
    Unused CapturePreview;
    HRESULT(STDMETHODCALLTYPE* Reload)(WebView* self);
    HRESULT(STDMETHODCALLTYPE* PostWebMessageAsJson)(WebView* self, LPCWSTR json);
    Unused PostWebMessageAsString;
    HRESULT(STDMETHODCALLTYPE* add_WebMessageReceived)
    (WebView* self, WebMessageReceivedHandler* handler, EventRegistrationToken* token);
    Unused remove_WebMessageReceived;
    Unused CallDevToolsProtocolMethod;
    HRESULT(STDMETHODCALLTYPE* get_BrowserProcessId)(WebView* self, UINT32* pid);
    Unused history[4];  // get_CanGoBack, get_CanGoForward, GoBack, GoForward
    Unused GetDevToolsProtocolEventReceiver;
    Unused Stop;
    Unused new_window_requested[2];
    Unused document_title_changed[2];
    Unused get_DocumentTitle;
    Unused host_objects[2];  // AddHostObjectToScript, RemoveHostObjectFromScript
    Unused OpenDevToolsWindow;
    Unused contains_full_screen_element_changed[2];
    Unused get_ContainsFullScreenElement;
    Unused web_resource_requested[2];
    Unused web_resource_requested_filter[2];
    Unused window_close_requested[2];
  };
  const Table* table;
};

// ICoreWebView2Settings, 21 slots.
struct Settings {
  struct Table {
    UnknownSlots unknown;
    Unused get_IsScriptEnabled;
    Unused put_IsScriptEnabled;
    Unused get_IsWebMessageEnabled;
    HRESULT(STDMETHODCALLTYPE* put_IsWebMessageEnabled)(Settings* self, BOOL on);
    Unused get_AreDefaultScriptDialogsEnabled;
    Unused put_AreDefaultScriptDialogsEnabled;
    Unused get_IsStatusBarEnabled;
    HRESULT(STDMETHODCALLTYPE* put_IsStatusBarEnabled)(Settings* self, BOOL on);
    Unused get_AreDevToolsEnabled;
    HRESULT(STDMETHODCALLTYPE* put_AreDevToolsEnabled)(Settings* self, BOOL on);
    Unused get_AreDefaultContextMenusEnabled;
    HRESULT(STDMETHODCALLTYPE* put_AreDefaultContextMenusEnabled)(Settings* self, BOOL on);
    Unused get_AreHostObjectsAllowed;
    HRESULT(STDMETHODCALLTYPE* put_AreHostObjectsAllowed)(Settings* self, BOOL on);
    Unused get_IsZoomControlEnabled;
    HRESULT(STDMETHODCALLTYPE* put_IsZoomControlEnabled)(Settings* self, BOOL on);
    Unused get_IsBuiltInErrorPageEnabled;
    Unused put_IsBuiltInErrorPageEnabled;
  };
  const Table* table;
};

// ICoreWebView2WebMessageReceivedEventArgs, 6 slots.
struct WebMessageReceivedArgs {
  struct Table {
    UnknownSlots unknown;
    HRESULT(STDMETHODCALLTYPE* get_Source)(WebMessageReceivedArgs* self, LPWSTR* source);
    HRESULT(STDMETHODCALLTYPE* get_WebMessageAsJson)(WebMessageReceivedArgs* self, LPWSTR* json);
    HRESULT(STDMETHODCALLTYPE* TryGetWebMessageAsString)
    (WebMessageReceivedArgs* self, LPWSTR* text);
  };
  const Table* table;
};

// ICoreWebView2NavigationCompletedEventArgs, 6 slots.
struct NavigationCompletedArgs {
  struct Table {
    UnknownSlots unknown;
    HRESULT(STDMETHODCALLTYPE* get_IsSuccess)(NavigationCompletedArgs* self, BOOL* success);
    Unused get_WebErrorStatus;
    Unused get_NavigationId;
  };
  const Table* table;
};

// ICoreWebView2ProcessFailedEventArgs, 4 slots.
struct ProcessFailedArgs {
  struct Table {
    UnknownSlots unknown;
    HRESULT(STDMETHODCALLTYPE* get_ProcessFailedKind)(ProcessFailedArgs* self, int* kind);
  };
  const Table* table;
};

// The client DLL's entry point (EmbeddedBrowserWebView.dll): the first argument is always true,
// `runtime_type` 0 for an installed runtime and 1 for a fixed-version one.
using CreateEnvironmentEntry = HRESULT(STDMETHODCALLTYPE*)(bool, int runtime_type,
                                                           PCWSTR user_data_folder,
                                                           IUnknown* options,
                                                           EnvironmentCompletedHandler* handler);
inline constexpr const char* kEntryPointName = "CreateWebViewEnvironmentWithOptionsInternal";

// Interface ids.
inline constexpr GUID kIidUnknown = {
    0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kIidEnvironment = {
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
inline constexpr GUID kIidEnvironmentOptions = {
    0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
inline constexpr GUID kIidEnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr GUID kIidControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID kIidController = {
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
inline constexpr GUID kIidController2 = {
    0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
inline constexpr GUID kIidWebView = {
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
inline constexpr GUID kIidSettings = {
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr GUID kIidWebMessageReceivedHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr GUID kIidNavigationCompletedHandler = {
    0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
inline constexpr GUID kIidProcessFailedHandler = {
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
inline constexpr GUID kIidExecuteScriptCompletedHandler = {
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};

// The handlers' ids, found from their types.
template <typename Handler>
inline constexpr const GUID& kIidOf = kIidUnknown;
template <>
inline constexpr const GUID& kIidOf<EnvironmentCompletedHandler> = kIidEnvironmentCompletedHandler;
template <>
inline constexpr const GUID& kIidOf<ControllerCompletedHandler> = kIidControllerCompletedHandler;
template <>
inline constexpr const GUID& kIidOf<WebMessageReceivedHandler> = kIidWebMessageReceivedHandler;
template <>
inline constexpr const GUID& kIidOf<NavigationCompletedHandler> = kIidNavigationCompletedHandler;
template <>
inline constexpr const GUID& kIidOf<ProcessFailedHandler> = kIidProcessFailedHandler;
template <>
inline constexpr const GUID& kIidOf<ExecuteScriptCompletedHandler> =
    kIidExecuteScriptCompletedHandler;

// ---- the layout checks --------------------------------------------------------------------

template <typename Table>
constexpr std::size_t kSlots = sizeof(Table) / sizeof(void*);
constexpr std::size_t slot_at(std::size_t offset) { return offset / sizeof(void*); }
#define HM_WEBVIEW2_SLOT(Table, function, slot) \
  static_assert(slot_at(offsetof(Table, function)) == (slot), #Table "::" #function)

static_assert(sizeof(Color) == 4);
static_assert(sizeof(EventRegistrationToken) == 8);
static_assert(kSlots<UnknownSlots> == 3);
static_assert(kSlots<EnvironmentCompletedHandler::Table> == 4);
static_assert(kSlots<ControllerCompletedHandler::Table> == 4);
static_assert(kSlots<WebMessageReceivedHandler::Table> == 4);
static_assert(kSlots<NavigationCompletedHandler::Table> == 4);
static_assert(kSlots<ProcessFailedHandler::Table> == 4);
static_assert(kSlots<ExecuteScriptCompletedHandler::Table> == 4);

static_assert(kSlots<Environment::Table> == 8);
HM_WEBVIEW2_SLOT(Environment::Table, CreateCoreWebView2Controller, 3);
HM_WEBVIEW2_SLOT(Environment::Table, get_BrowserVersionString, 5);

static_assert(kSlots<EnvironmentOptions::Table> == 11);
HM_WEBVIEW2_SLOT(EnvironmentOptions::Table, get_AdditionalBrowserArguments, 3);
HM_WEBVIEW2_SLOT(EnvironmentOptions::Table, get_TargetCompatibleBrowserVersion, 7);
HM_WEBVIEW2_SLOT(EnvironmentOptions::Table, put_AllowSingleSignOnUsingOSPrimaryAccount, 10);

static_assert(kSlots<Controller::Table> == 26);
HM_WEBVIEW2_SLOT(Controller::Table, put_IsVisible, 4);
HM_WEBVIEW2_SLOT(Controller::Table, put_Bounds, 6);
HM_WEBVIEW2_SLOT(Controller::Table, MoveFocus, 12);
HM_WEBVIEW2_SLOT(Controller::Table, NotifyParentWindowPositionChanged, 23);
HM_WEBVIEW2_SLOT(Controller::Table, Close, 24);
HM_WEBVIEW2_SLOT(Controller::Table, get_CoreWebView2, 25);
static_assert(kSlots<Controller2::Table> == 28);
HM_WEBVIEW2_SLOT(Controller2::Table, get_DefaultBackgroundColor, 26);
HM_WEBVIEW2_SLOT(Controller2::Table, put_DefaultBackgroundColor, 27);

static_assert(kSlots<WebView::Table> == 61);
HM_WEBVIEW2_SLOT(WebView::Table, get_Settings, 3);
HM_WEBVIEW2_SLOT(WebView::Table, Navigate, 5);
HM_WEBVIEW2_SLOT(WebView::Table, add_NavigationCompleted, 15);
HM_WEBVIEW2_SLOT(WebView::Table, add_ProcessFailed, 25);
HM_WEBVIEW2_SLOT(WebView::Table, ExecuteScript, 29);
HM_WEBVIEW2_SLOT(WebView::Table, Reload, 31);
HM_WEBVIEW2_SLOT(WebView::Table, PostWebMessageAsJson, 32);
HM_WEBVIEW2_SLOT(WebView::Table, add_WebMessageReceived, 34);
HM_WEBVIEW2_SLOT(WebView::Table, get_BrowserProcessId, 37);
HM_WEBVIEW2_SLOT(WebView::Table, window_close_requested, 59);

static_assert(kSlots<Settings::Table> == 21);
HM_WEBVIEW2_SLOT(Settings::Table, put_IsWebMessageEnabled, 6);
HM_WEBVIEW2_SLOT(Settings::Table, put_IsStatusBarEnabled, 10);
HM_WEBVIEW2_SLOT(Settings::Table, put_AreDevToolsEnabled, 12);
HM_WEBVIEW2_SLOT(Settings::Table, put_AreDefaultContextMenusEnabled, 14);
HM_WEBVIEW2_SLOT(Settings::Table, put_AreHostObjectsAllowed, 16);
HM_WEBVIEW2_SLOT(Settings::Table, put_IsZoomControlEnabled, 18);

static_assert(kSlots<WebMessageReceivedArgs::Table> == 6);
HM_WEBVIEW2_SLOT(WebMessageReceivedArgs::Table, get_Source, 3);
HM_WEBVIEW2_SLOT(WebMessageReceivedArgs::Table, TryGetWebMessageAsString, 5);
static_assert(kSlots<NavigationCompletedArgs::Table> == 6);
HM_WEBVIEW2_SLOT(NavigationCompletedArgs::Table, get_IsSuccess, 3);
static_assert(kSlots<ProcessFailedArgs::Table> == 4);
HM_WEBVIEW2_SLOT(ProcessFailedArgs::Table, get_ProcessFailedKind, 3);

#undef HM_WEBVIEW2_SLOT

}  // namespace hm::webview2
