#include "shell/diagnostic_log.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

namespace hm {

namespace {

constexpr const char* kLogName = "debug.log";

// Held around each append, process-wide, so overlapping calls never lose a line.
std::mutex& log_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void log_message(const SystemPaths& paths, const Clock& clock, std::string_view message) {
  auto folder = paths.per_user_folder();
  if (!folder) return;
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);

  std::lock_guard lock(log_mutex());
  std::string line = "[" + std::to_string(clock.now_ms()) + "] ";
  line += message;
  line += '\n';
  // Appending leaves the old content followed by the new line, as a rewrite would.
  std::ofstream out(*folder / kLogName, std::ios::binary | std::ios::app);
  if (!out) return;
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void install_log_command(CommandTable& table, const SystemPaths& paths, const Clock& clock) {
  (void)table.set_handler("hm_log", [&paths, &clock](const Args& args) -> Result<Json> {
    log_message(paths, clock, "[js] " + args.text("msg"));
    return Json(nullptr);
  });
}

}  // namespace hm
