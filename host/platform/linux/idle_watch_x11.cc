// The X11 idle monitor's watch: an alarm on the server's IDLETIME counter (the SYNC extension),
// which the server raises when the idle time passes a value or falls back below it, so the
// watch sleeps until the user's state changes.
#include <utility>

#include "platform/linux/idle_monitor_x11.h"
#include "platform/linux/x11_event_thread.h"

// After Xlib: the extension's header needs its types.
#include <X11/extensions/sync.h>

namespace hm {
namespace {

XSyncValue sync_value(std::int64_t value) {
  XSyncValue out;
  XSyncIntsToValue(&out, static_cast<unsigned int>(value & 0xffffffffU),
                   static_cast<int>(value >> 32));
  return out;
}

class X11IdleWatch final : public IdleWatch {
 public:
  // Nothing when the display or its IDLETIME counter cannot be had.
  static std::unique_ptr<X11IdleWatch> start(const std::string& display_name,
                                             std::chrono::milliseconds after,
                                             std::function<void(bool)> changed) {
    auto connection = x11::Connection::open(display_name);
    if (!connection) return nullptr;
    Display* d = connection->display();
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XSyncQueryExtension(d, &event_base, &error_base) || !XSyncInitialize(d, &major, &minor)) {
      return nullptr;
    }
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(d, &count);
    XSyncCounter idle_time = None;
    for (int i = 0; i < count; ++i) {
      if (std::string_view(counters[i].name) == "IDLETIME") idle_time = counters[i].counter;
    }
    if (counters != nullptr) XSyncFreeSystemCounterList(counters);
    if (idle_time == None) return nullptr;
    return std::unique_ptr<X11IdleWatch>(
        new X11IdleWatch(std::move(connection), idle_time, event_base, after, std::move(changed)));
  }

  ~X11IdleWatch() override { thread_.reset(); }

 private:
  X11IdleWatch(std::unique_ptr<x11::Connection> connection, XSyncCounter idle_time, int event_base,
               std::chrono::milliseconds after, std::function<void(bool)> changed)
      : idle_time_(idle_time),
        event_base_(event_base),
        after_(after.count()),
        changed_(std::move(changed)) {
    // First the alarm for "idle for `after`": a comparison, so an idle user is told at once.
    XSyncAlarmAttributes attributes{};
    arm(attributes, false);
    alarm_ = XSyncCreateAlarm(connection->display(), kAlarmMask, &attributes);
    thread_ = std::make_unique<x11::EventThread>(
        std::move(connection), [this](Display* d, XEvent& event) { handle(d, event); });
  }

  static constexpr unsigned long kAlarmMask = XSyncCACounter | XSyncCAValueType | XSyncCAValue |
                                              XSyncCATestType | XSyncCADelta | XSyncCAEvents;

  // While the user is active the alarm waits for the idle time to reach `after`; while idle, for
  // it to fall back below (the counter starts again from 0 at every input).
  void arm(XSyncAlarmAttributes& attributes, bool idle) const {
    attributes.trigger.counter = idle_time_;
    attributes.trigger.value_type = XSyncAbsolute;
    attributes.trigger.wait_value = sync_value(after_);
    attributes.trigger.test_type = idle ? XSyncNegativeComparison : XSyncPositiveComparison;
    attributes.delta = sync_value(0);
    attributes.events = True;
  }

  // On the watch's thread.
  void handle(Display* d, XEvent& event) {
    if (event.type != event_base_ + XSyncAlarmNotify) return;
    const auto& notify = reinterpret_cast<XSyncAlarmNotifyEvent&>(event);
    if (notify.alarm != alarm_ || notify.state == XSyncAlarmDestroyed) return;
    idle_ = !idle_;
    XSyncAlarmAttributes attributes{};
    arm(attributes, idle_);
    XSyncChangeAlarm(d, alarm_, kAlarmMask, &attributes);
    XFlush(d);
    changed_(idle_);
  }

  const XSyncCounter idle_time_;
  const int event_base_;
  const std::int64_t after_;
  std::function<void(bool)> changed_;
  XSyncAlarm alarm_ = None;
  bool idle_ = false;  // the watch's thread only, after the start
  std::unique_ptr<x11::EventThread> thread_;
};

}  // namespace

std::unique_ptr<IdleWatch> X11IdleMonitor::watch(std::chrono::milliseconds after,
                                                 std::function<void(bool idle)> changed) {
  return X11IdleWatch::start(display_name_, after, std::move(changed));
}

}  // namespace hm
