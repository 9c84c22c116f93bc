#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hm::net {

// The three paths an installer script works on.
struct InstallPaths {
  std::filesystem::path executable;  // the running program, replaced
  std::filesystem::path backup;      // the old program kept while the new one is copied
  std::filesystem::path installer;   // the downloaded new program
};

// How the new program starts once it is in place: the desktop program with no arguments and its
// output discarded; serve mode again as it ran (its arguments, its token in the environment, and
// its output where the old program's went, so its address line shows where the first one did).
struct Restart {
  std::vector<std::string> arguments;    // after the program's path
  std::vector<std::string> environment;  // "NAME=value", handed to the script, which passes it on
  bool keep_output = false;
};

// "apply-update.ps1": UTF-8 with a byte order mark, CR LF line ends, each path and argument
// inside single quotes with every "'" doubled. The arguments go to Start-Process; a program
// started there has no console, so its output is never kept.
std::string compose_powershell_script(const InstallPaths& paths, const Restart& restart = {});

// `text` as one single-quoted word for a POSIX shell: nothing inside is interpreted.
std::string sh_quote(std::string_view text);

// "apply-update.sh": the same steps for a POSIX shell. `script` is the script's own path, which
// it removes at the end. A failed copy puts the old program back instead of losing it.
std::string compose_sh_script(const InstallPaths& paths, const std::filesystem::path& script,
                              const Restart& restart = {});

// How one platform runs its installer script: the platform's name at the update service (whose
// installers the script puts in place), the file name in the staging folder, the text, and the
// argument vector that starts it.
struct InstallerScript {
  std::string platform;
  std::string file_name;
  std::string (*compose)(const InstallPaths& paths, const std::filesystem::path& script,
                         const Restart& restart);
  std::vector<std::string> (*command)(const std::filesystem::path& script);
};

InstallerScript powershell_installer();
InstallerScript sh_installer();
// The installer script of the platform this program was built for: the one place that chooses
// which platform's installers the program asks for and runs.
InstallerScript native_installer();

}  // namespace hm::net
