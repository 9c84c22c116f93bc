#include "net/net_commands.h"

#include <chrono>
#include <thread>

#include "core/build_info.h"
#include "core/utf8_path.h"
#include "net/installer_script.h"
#include "net/release_trust.h"
#include "net/request_relay.h"
#include "net/update_client.h"

namespace hm {

namespace {

constexpr std::chrono::milliseconds kExitDelay{400};

}  // namespace

void install_net_commands(CommandTable& table, Platform& platform, EventBus& events,
                          const HostConfig& config, std::function<void()> exit_process,
                          RestartPlan restart) {
  (void)table.set_handler("update_current",
                          [](const Args&) -> Result<Json> { return Json(kVersion); });
  // The about page's line: version, build day and commit.
  (void)table.set_handler("build_info", [](const Args&) -> Result<Json> {
    const BuildInfo& info = build_info();
    return Json{{"version", info.version}, {"date", info.date}, {"commit", info.commit}};
  });

  // A copy the user cannot replace still tells what is new, and says who updates it
  // (`managed`), but never downloads or runs an installer.
  (void)table.set_handler("update_check", [&config, &platform](const Args& args) -> Result<Json> {
    auto result = net::check_for_update(config.service_base, args.optional_text("channel"),
                                        kVersion, net::native_installer().platform);
    if (!result) return Failure{result.error()};
    Json answer = std::move(result).value();
    answer["managed"] = net::is_system_managed(platform.paths);
    return answer;
  });

  (void)table.set_handler(
      "update_download", [&platform, &events](const Args& args) -> Result<Json> {
        if (net::is_system_managed(platform.paths)) return Failure{net::kSystemManagedText};
        net::DownloadRequest request{args.text("url"), args.text("sha256"), args.text("version")};
        const std::string signature = args.optional_text("signature").value_or("");
        auto trusted = net::check_release_trust(trusted_update_keys(), kVersion,
                                                {request.version, request.sha256, signature});
        if (!trusted) return Failure{trusted.error()};
        auto path = net::download_update(
            request, platform.paths.temp_dir(), platform.clock,
            [&events](const Json& payload) { events.broadcast("update-progress", payload); });
        if (!path) return Failure{path.error()};
        return Json(path.value().string());
      });

  (void)table.set_handler("update_install",
                          [&platform, exit_process = std::move(exit_process),
                           restart = std::move(restart)](const Args& args) -> Result<Json> {
                            if (net::is_system_managed(platform.paths)) {
                              return Failure{net::kSystemManagedText};
                            }
                            auto started = net::start_update_install(
                                utf8_path(args.text("path")), platform, net::native_installer(),
                                restart ? restart() : net::Restart{});
                            if (!started) return Failure{started.error()};
                            // Sleeps first so that the answer reaches the UI before the process
                            // ends.
                            std::thread([exit_process] {
                              std::this_thread::sleep_for(kExitDelay);
                              if (exit_process) exit_process();
                            }).detach();
                            return Json(nullptr);
                          });

  (void)table.set_handler("net_request", [](const Args& args) -> Result<Json> {
    net::RelayRequest request{args.text("url"), args.optional_text("method"),
                              args.optional_text("body"), args.optional_text("token")};
    auto result = net::relay_request(request);
    if (!result) return Failure{result.error()};
    return std::move(result).value();
  });
}

}  // namespace hm
