#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "shell/host_app.h"
#include "shell/serve_transport.h"

namespace hm {

// The program's arguments, the same on every platform.
struct Options {
  bool version = false;
  bool help = false;
  bool serve = false;
  int port = kDefaultServePort;
  std::string error;  // set when an argument is not understood
  // The token serve mode keeps (HM_SERVE_TOKEN, set by the restart after an update).
  std::optional<std::string> kept_token;
};

// Reads the arguments, and takes the kept token out of the environment: call before any thread
// starts.
Options parse_options(int argc, char** argv);

inline constexpr const char* kUsage =
    "用法：hmdesktop [--serve [--port N]] [--autostart]\n"
    "  禾苗桌面助手：计划、计时、时间轴、日报周报、打卡和桌宠。\n"
    "  有图形显示时打开桌面程序（托盘、主窗口、桌宠 zi 和桌面卡片）；没有时改用服务模式。\n"
    "  --serve         服务模式：不开窗口，只在 127.0.0.1 上提供界面，打印 HM_URL=… 地址\n"
    "  --port N        服务模式的端口（默认 17863，0 表示任选一个空闲端口）\n"
    "  --autostart     开机自启动时传入，启动方式不变\n"
    "  --version       打印版本、构建日期和提交\n"
    "  --help          打印这段说明\n"
    "数据在程序旁边的 data 文件夹里（那里不能写时放在本用户的设置文件夹里）。\n";

// "hmdesktop VERSION (DATE, COMMIT)", what --version prints.
std::string version_line();

// For arguments that end the program before it starts (one not understood, --version): prints
// what they ask for and answers the exit code. Nothing for a normal start.
std::optional<int> answer_early_options(const Options& options);

// Ends the process at once with code 0. Nothing is flushed by design: the UI has written every
// change already.
[[noreturn]] void exit_now();

// Serve mode: the host without windows of its own, serving the UI and the command layer on the
// loopback interface; prints "HM_URL=…" and serves until the process ends. After an update the
// new program starts the same way, on the same port with the same token. Answers the exit code.
int run_serve(HostApp& app, NativePlatform& native, const Options& options);

}  // namespace hm
