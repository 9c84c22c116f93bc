// The pages' messages: a command goes to the command runner and a bridge operation is answered
// here; every answer goes back to the page on the main thread.
#include <webkit2/webkit2.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "shell/desktop/desktop_rules.h"
#include "shell/desktop/desktop_shell.h"

namespace hm::desktop {

namespace {

// Messages longer than this are read on the command worker: reading one of several megabytes
// would hold the windows.
constexpr std::size_t kReadOnMainLimit = 64 * 1024;

// A page's pending answer. Created and answered on the main thread; the command thread only
// carries it, so every WebKit reference is released on the main thread by answer().
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(context != nullptr ? JSC_CONTEXT(g_object_ref(context)) : nullptr) {}
  ~PendingReply() { release(); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // `text` is the answer as JSON text (answer_text).
  void answer(const std::string& text) {
    if (reply_ == nullptr) return;
    JSCValue* js = context_ != nullptr ? jsc_value_new_from_json(context_, text.c_str()) : nullptr;
    if (js != nullptr) {
      webkit_script_message_reply_return_value(reply_, js);
      g_object_unref(js);
    } else {
      webkit_script_message_reply_return_error_message(reply_, text.c_str());
    }
    release();
  }

 private:
  void release() {
    if (reply_ != nullptr) webkit_script_message_reply_unref(reply_);
    if (context_ != nullptr) g_object_unref(context_);
    reply_ = nullptr;
    context_ = nullptr;
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

std::string answer_text(const Result<Json>& outcome) {
  return answer_json(outcome).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Answers on the main loop; the answer's text is made on the thread that ran the command.
CommandRunner::Reply answer_on_main(std::shared_ptr<PendingReply> pending) {
  return [pending = std::move(pending)](const Result<Json>& outcome) {
    post_to_main([pending, text = answer_text(outcome)] { pending->answer(text); });
  };
}

// {kind: "cmd", ...}, looked at without reading the rest of the message.
bool is_command_message(JSCValue* value) {
  if (!jsc_value_is_object(value)) return false;
  JSCValue* kind = jsc_value_object_get_property(value, "kind");
  bool command = false;
  if (kind != nullptr && jsc_value_is_string(kind)) {
    gchar* text = jsc_value_to_string(kind);
    command = text != nullptr && std::strcmp(text, "cmd") == 0;
    g_free(text);
  }
  if (kind != nullptr) g_object_unref(kind);
  return command;
}

}  // namespace

gboolean DesktopShell::on_message(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer window) {
  auto* w = static_cast<ShellWindow*>(window);
  w->shell->handle_message(*w, value, reply);
  return TRUE;
}

void DesktopShell::handle_message(ShellWindow& window, JSCValue* value,
                                  WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  const char* page = webkit_web_view_get_uri(window.view);
  if (page == nullptr || !is_app_page(page)) {
    pending->answer(answer_text(Failure{"只有本程序的页面可以调用宿主"}));
    return;
  }
  // NULL when the value cannot be written as JSON (a cycle, or nesting past the engine's limit).
  gchar* raw = jsc_value_to_json(value, 0);
  std::string text = raw != nullptr ? raw : "null";
  g_free(raw);
  if (text.size() > kReadOnMainLimit && is_command_message(value)) {
    // Read on the worker in its place among the commands, so that a save and a later load
    // still meet the disk in the order they were sent.
    app_.runner().submit_unread(
        [text = std::move(text)]() -> Result<CommandRunner::Call> {
          auto request = read_bridge_message(text);
          if (!request) return Failure{request.error()};
          if (request.value().kind != BridgeRequest::Kind::kCommand) {
            return Failure{"消息格式不对：kind 应为 cmd"};
          }
          return CommandRunner::Call{std::move(request.value().name),
                                     std::move(request.value().args)};
        },
        answer_on_main(pending));
    return;
  }
  auto request = read_bridge_message(text);
  if (!request) {
    pending->answer(answer_text(Failure{request.error()}));
    return;
  }
  if (request.value().kind == BridgeRequest::Kind::kBridge) {
    pending->answer(
        answer_text(bridge_operation(window, request.value().name, request.value().args)));
    return;
  }
  app_.runner().submit(request.value().name, std::move(request.value().args),
                       answer_on_main(pending));
}

Result<Json> DesktopShell::bridge_operation(const ShellWindow& window, const std::string& name,
                                            const Json& args) {
  if (name == "window_label") return Json(std::string(window.spec->label));
  if (name == "tray_shown") return Json(tray_shown());
  return bridge_.call(name, args);
}

}  // namespace hm::desktop
