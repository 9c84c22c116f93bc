#include "platform/win32/webview2_view.h"

#include <utility>

#include "core/win32_text.h"
#include "platform/win32/webview2_runtime.h"

namespace hm::webview2 {

namespace {

// An event handler's registration token; the handlers live as long as the view.
EventRegistrationToken unused_token;

}  // namespace

void View::create(const ComPtr<Environment>& environment, HWND parent, Options options,
                  Ready ready) {
  auto handler = ControllerCompleted::make(
      [parent, options, ready](HRESULT result, Controller* made) -> HRESULT {
        if (FAILED(result) || made == nullptr) {
          ready(Failure{"the controller callback reported " + hresult_text(result)});
          return S_OK;
        }
        auto controller = ComPtr<Controller>::share(made);
        ComPtr<WebView> view;
        const HRESULT got = controller->table->get_CoreWebView2(controller.get(), view.put());
        if (FAILED(got) || !view) {
          ready(Failure{"the controller has no web view: " + hresult_text(got)});
          return S_OK;
        }
        std::unique_ptr<View> owned(new View(parent, controller, view));
        if (auto second = controller.query<Controller2>(kIidController2)) {
          second->table->put_DefaultBackgroundColor(second.get(), options.background);
        }
        ComPtr<Settings> settings;
        if (SUCCEEDED(view->table->get_Settings(view.get(), settings.put())) && settings) {
          settings->table->put_IsStatusBarEnabled(settings.get(), FALSE);
          settings->table->put_IsZoomControlEnabled(settings.get(), FALSE);
          settings->table->put_AreHostObjectsAllowed(settings.get(), FALSE);
          settings->table->put_AreDefaultContextMenusEnabled(settings.get(), FALSE);
          settings->table->put_IsWebMessageEnabled(settings.get(), TRUE);
        }
        owned->listen();
        owned->fit();
        controller->table->put_IsVisible(controller.get(), TRUE);
        ready(std::move(owned));
        return S_OK;
      });
  const HRESULT started =
      environment->table->CreateCoreWebView2Controller(environment.get(), parent, handler.get());
  if (FAILED(started)) ready(Failure{"no controller: " + hresult_text(started)});
}

View::View(HWND parent, ComPtr<Controller> controller, ComPtr<WebView> view)
    : parent_(parent), controller_(std::move(controller)), view_(std::move(view)) {}

View::~View() {
  if (controller_) controller_->table->Close(controller_.get());
}

// The handlers reach this view through its address: the view closes its controller (and with
// it the events) before it goes.
void View::listen() {
  auto navigated = NavigationCompleted::make([this](WebView*, NavigationCompletedArgs* args) {
    BOOL success = FALSE;
    if (args != nullptr) args->table->get_IsSuccess(args, &success);
    if (on_navigated) on_navigated(success != FALSE);
    return S_OK;
  });
  view_->table->add_NavigationCompleted(view_.get(), navigated.get(), &unused_token);

  auto failed = ProcessFailed::make([this](WebView* view, ProcessFailedArgs* args) {
    int kind = -1;
    if (args != nullptr) args->table->get_ProcessFailedKind(args, &kind);
    if (on_process_failed) on_process_failed(kind);
    if (view != nullptr) view->table->Reload(view);
    return S_OK;
  });
  view_->table->add_ProcessFailed(view_.get(), failed.get(), &unused_token);

  auto message = WebMessageReceived::make([this](WebView*, WebMessageReceivedArgs* args) {
    if (args == nullptr || !on_message) return S_OK;
    CoTaskString json;
    CoTaskString source;
    args->table->get_WebMessageAsJson(args, json.put());
    args->table->get_Source(args, source.put());
    on_message(win32::narrow(json.wide()), win32::narrow(source.wide()));
    return S_OK;
  });
  view_->table->add_WebMessageReceived(view_.get(), message.get(), &unused_token);
}

void View::navigate(const std::string& address) {
  view_->table->Navigate(view_.get(), win32::widen(address).c_str());
}

void View::fit() {
  RECT area{};
  GetClientRect(parent_, &area);
  controller_->table->put_Bounds(controller_.get(), area);
}

void View::parent_moved() {
  controller_->table->NotifyParentWindowPositionChanged(controller_.get());
}

void View::focus() { controller_->table->MoveFocus(controller_.get(), kMoveFocusProgrammatic); }

void View::run_script(const std::string& script, std::function<void(std::string)> done) {
  auto handler = ExecuteScriptCompleted::make([done](HRESULT result, LPCWSTR json) {
    if (done) done(SUCCEEDED(result) && json != nullptr ? win32::narrow(json) : "null");
    return S_OK;
  });
  view_->table->ExecuteScript(view_.get(), win32::widen(script).c_str(), handler.get());
}

std::optional<Color> View::background() const {
  auto second = controller_.query<Controller2>(kIidController2);
  Color color{};
  if (!second || FAILED(second->table->get_DefaultBackgroundColor(second.get(), &color))) {
    return std::nullopt;
  }
  return color;
}

std::uint32_t View::browser_process_id() const {
  UINT32 pid = 0;
  view_->table->get_BrowserProcessId(view_.get(), &pid);
  return pid;
}

}  // namespace hm::webview2
