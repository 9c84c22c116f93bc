#include "platform/linux/app_id_program.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

namespace hm {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxKnown = 256;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<fs::path> split_paths(const char* value, std::string_view fallback) {
  std::string text = value != nullptr && *value != '\0' ? value : std::string(fallback);
  std::vector<fs::path> out;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t colon = std::min(text.find(':', start), text.size());
    if (colon > start) out.emplace_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  return out;
}

std::optional<std::string> exe_of(const fs::path& proc, std::uint32_t pid) {
  std::error_code error;
  const auto exe = fs::read_symlink(proc / std::to_string(pid) / "exe", error);
  if (error || exe.empty()) return std::nullopt;
  return exe.string();
}

// The [Desktop Entry] group's values of a desktop file.
std::map<std::string, std::string> desktop_entry(const fs::path& file) {
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  std::string line;
  bool in_entry = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::string value = line.substr(eq + 1);
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    values.emplace(std::move(key), std::move(value));
  }
  return values;
}

// The desktop entry for an app id: "<id>.desktop" exactly, then with letter case aside, then
// the first entry whose StartupWMClass is the id (XWayland windows name their X11 class).
std::optional<fs::path> find_desktop_entry(std::string_view app_id, const AppIdRoots& roots) {
  const std::string exact = std::string(app_id) + ".desktop";
  for (const auto& folder : roots.applications) {
    std::error_code error;
    if (fs::is_regular_file(folder / exact, error)) return folder / exact;
  }
  const std::string wanted = lower(exact);
  const std::string wanted_class = lower(app_id);
  std::optional<fs::path> by_class;
  for (const auto& folder : roots.applications) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const auto name = it->path().filename().string();
      if (name.size() < 8 || name.substr(name.size() - 8) != ".desktop") continue;
      if (lower(name) == wanted) return it->path();
      if (!by_class) {
        auto entry = desktop_entry(it->path());
        auto wm_class = entry.find("StartupWMClass");
        if (wm_class != entry.end() && lower(wm_class->second) == wanted_class) {
          by_class = it->path();
        }
      }
    }
  }
  return by_class;
}

std::optional<std::string> on_search_path(const std::string& program, const AppIdRoots& roots) {
  std::error_code error;
  if (program.find('/') != std::string::npos) {
    if (!fs::is_regular_file(program, error)) return std::nullopt;
    return fs::weakly_canonical(program, error).string();
  }
  for (const auto& folder : roots.path) {
    const fs::path candidate = folder / program;
    if (fs::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0) {
      return fs::weakly_canonical(candidate, error).string();
    }
  }
  return std::nullopt;
}

std::optional<std::string> program_from_desktop_entry(std::string_view app_id,
                                                      const AppIdRoots& roots) {
  const auto file = find_desktop_entry(app_id, roots);
  if (!file) return std::nullopt;
  const auto entry = desktop_entry(*file);
  for (const char* key : {"TryExec", "Exec"}) {
    auto value = entry.find(key);
    if (value == entry.end()) continue;
    const std::string program = program_of_exec(value->second);
    if (program.empty()) return std::nullopt;
    if (auto found = on_search_path(program, roots)) return found;
  }
  return std::nullopt;
}

// A process whose executable's file name, or whose name (at most 15 bytes), is `wanted`.
std::optional<AppProgram> program_from_processes(std::string_view app_id, const AppIdRoots& roots) {
  std::vector<std::string> wanted = {lower(app_id)};
  const auto dot = app_id.rfind('.');
  if (dot != std::string_view::npos && dot + 1 < app_id.size()) {
    wanted.push_back(lower(app_id.substr(dot + 1)));
  }
  std::error_code error;
  for (fs::directory_iterator it(roots.proc, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<std::uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
    const auto exe = exe_of(roots.proc, pid);
    if (!exe) continue;
    std::string comm;
    std::ifstream(it->path() / "comm") >> comm;
    const std::string exe_name = lower(fs::path(*exe).filename().string());
    for (const auto& w : wanted) {
      if (exe_name == w || (!comm.empty() && lower(comm) == w.substr(0, 15))) {
        return AppProgram{*exe, pid};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

AppIdRoots AppIdRoots::from_environment() {
  AppIdRoots roots;
  const char* home = std::getenv("HOME");
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && *data_home != '\0') {
    roots.applications.push_back(fs::path(data_home) / "applications");
  } else if (home != nullptr && *home != '\0') {
    roots.applications.push_back(fs::path(home) / ".local/share/applications");
  }
  for (const auto& folder :
       split_paths(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) {
    roots.applications.push_back(folder / "applications");
  }
  roots.path = split_paths(std::getenv("PATH"), "/usr/local/bin:/usr/bin:/bin");
  return roots;
}

std::string program_of_exec(std::string_view exec) {
  std::size_t i = 0;
  for (;;) {
    while (i < exec.size() && exec[i] == ' ') ++i;
    if (i >= exec.size()) return {};
    std::string word;
    if (exec[i] == '"') {
      ++i;
      while (i < exec.size() && exec[i] != '"') {
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        word.push_back(exec[i++]);
      }
      ++i;
    } else {
      while (i < exec.size() && exec[i] != ' ') word.push_back(exec[i++]);
    }
    if (word == "env" || (word.find('=') != std::string::npos && word[0] != '/')) continue;
    const std::string name = fs::path(word).filename().string();
    if (name == "flatpak" || name == "snap") return {};
    return word;
  }
}

AppProgram program_for_app_id(std::string_view app_id, std::uint32_t pid, const AppIdRoots& roots) {
  if (pid != 0) {
    if (auto exe = exe_of(roots.proc, pid)) return AppProgram{*exe, pid};
  }
  if (app_id.empty()) return AppProgram{};
  if (auto program = program_from_desktop_entry(app_id, roots)) return AppProgram{*program, 0};
  if (auto running = program_from_processes(app_id, roots)) return *running;
  return AppProgram{std::string(app_id), 0};
}

AppProgram AppIdPrograms::lookup(std::string_view app_id, std::uint32_t pid) {
  // A known process answers from /proc at once; the slower searches are kept by app id.
  if (pid != 0) return program_for_app_id(app_id, pid, roots_);
  {
    std::lock_guard lock(mutex_);
    auto it = known_.find(app_id);
    if (it != known_.end()) return it->second;
  }
  AppProgram program = program_for_app_id(app_id, 0, roots_);
  std::lock_guard lock(mutex_);
  if (known_.size() >= kMaxKnown) known_.clear();
  known_.emplace(std::string(app_id), program);
  return program;
}

}  // namespace hm
