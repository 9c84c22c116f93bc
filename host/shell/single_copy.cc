#include "shell/single_copy.h"

#include <iostream>
#include <string>

#include "core/utf8_path.h"
#include "shell/host_app.h"
#include "storage/data_directory.h"

namespace hm {

namespace {

constexpr std::chrono::milliseconds kRetryEvery{100};

std::string process_note(const RunningCopy& copy) {
  return copy.pid != 0 ? "（进程 " + std::to_string(copy.pid) + "）" : "";
}

// The line for a launch that gives way; nothing when it hands over.
std::optional<std::string> refusal(const RunningCopy& copy, InstanceMode mode,
                                   const std::string& folder) {
  const std::string where = "这个数据文件夹（" + folder + "）";
  if (!copy.answer || *copy.answer == CopyAnswer::kQuitting) {
    return where + "已经有一份禾苗桌面助手在用" + process_note(copy) +
           "，但它没有应答。结束它之后再启动。";
  }
  if (mode == InstanceMode::kServe) {
    return where + "已经有一份禾苗桌面助手在运行" + process_note(copy) +
           "，服务模式不能再同时开一份。先退出它再启动。";
  }
  if (*copy.answer == CopyAnswer::kServe) {
    return where + "正由一份服务模式的禾苗桌面助手使用" + process_note(copy) +
           "。请在浏览器里打开它的地址，或者先结束它再启动。";
  }
  return std::nullopt;
}

}  // namespace

DataFolderClaim claim_data_folder(SingleInstance& instances, const Clock& clock,
                                  const std::filesystem::path& data_dir, InstanceMode mode,
                                  LaunchListener listener, std::ostream& err,
                                  std::chrono::milliseconds patience) {
  const auto deadline = clock.monotonic() + patience;
  RunningCopy copy;
  while (true) {
    if (auto claim = instances.claim(data_dir, listener)) return {std::move(claim), std::nullopt};
    copy = instances.ask(data_dir, mode, kAnswerLimit);
    const bool settled = copy.answer && *copy.answer != CopyAnswer::kQuitting;
    if (settled || clock.monotonic() >= deadline) break;
    clock.sleep_for(kRetryEvery);
  }
  if (auto line = refusal(copy, mode, utf8_text(data_dir))) {
    err << "hmdesktop: " << *line << "\n";
    return {nullptr, 1};
  }
  err << "hmdesktop: 禾苗桌面助手已经在运行" << process_note(copy)
      << "，已把它的主界面叫到前面。\n";
  return {nullptr, 0};
}

DataFolderClaim claim_data_folder_of(HostApp& app, SingleInstance& instances, InstanceMode mode) {
  auto data_dir = storage::data_directory(app.platform().paths);
  if (!data_dir) return {};
  return claim_data_folder(
      instances, app.platform().clock, *data_dir, mode,
      [&app, mode](InstanceMode asking) { return app.answer_later_launch(mode, asking); },
      std::cerr);
}

}  // namespace hm
