// What idle detection costs the sampler: one look at the idle monitor per sample, on the back
// ends the host uses, against an Xvfb of its own and a bus of its own with stand-ins for
// GNOME's Mutter and screensaver. The CPU time is this process's, all threads (the host's
// share; the X server and the bus work apart): a day of samples is 8640 looks, one per ten
// seconds, so the CPU column in microseconds times 8.64 is milliseconds a day.
#include <benchmark/benchmark.h>

#include <memory>

#include "dbus_session.h"
#include "desktop/idle_detection.h"
#include "platform/linux/dbus_bus.h"
#include "platform/linux/idle_monitor_dbus.h"
#include "platform/linux/idle_monitor_x11.h"
#include "x_session.h"

namespace hm {
namespace {

void BM_IdleLookX11(benchmark::State& state) {
  testing::XSession session;
  X11IdleMonitor monitor(session.display());
  desktop::IdleDetection idle(monitor);
  idle.set_after(std::chrono::minutes(5));
  for (auto _ : state) benchmark::DoNotOptimize(idle.away_now());
}
BENCHMARK(BM_IdleLookX11)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_IdleLookMutterAndScreensaver(benchmark::State& state) {
  testing::DbusSession session;
  const char* mutter_xml = R"(<node><interface name="org.gnome.Mutter.IdleMonitor">
    <method name="GetIdletime"><arg type="t" direction="out"/></method></interface></node>)";
  const char* saver_xml = R"(<node><interface name="org.gnome.ScreenSaver">
    <method name="GetActive"><arg type="b" direction="out"/></method></interface></node>)";
  testing::FakeService mutter(session.address(), "org.gnome.Mutter.IdleMonitor",
                              "/org/gnome/Mutter/IdleMonitor/Core", mutter_xml,
                              [](const std::string&, GVariant*) {
                                return g_variant_new("(t)", static_cast<guint64>(1000));
                              });
  testing::FakeService saver(
      session.address(), "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", saver_xml,
      [](const std::string&, GVariant*) { return g_variant_new("(b)", FALSE); });
  auto bus = std::make_shared<dbus::BusHandle>(session.address());
  PairedIdleMonitor monitor(std::make_unique<MutterIdleMonitor>(bus),
                            std::make_unique<ScreenSaverIdleMonitor>(bus));
  desktop::IdleDetection idle(monitor);
  idle.set_after(std::chrono::minutes(5));
  for (auto _ : state) benchmark::DoNotOptimize(idle.away_now());
}
BENCHMARK(BM_IdleLookMutterAndScreensaver)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Off (the default): no look at all.
void BM_IdleLookOff(benchmark::State& state) {
  NoIdleMonitor monitor;
  desktop::IdleDetection idle(monitor);
  for (auto _ : state) benchmark::DoNotOptimize(idle.away_now());
}
BENCHMARK(BM_IdleLookOff);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
