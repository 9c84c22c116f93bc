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

// "apply-update.ps1": UTF-8 with a byte order mark, CR LF line ends, each path inside single
// quotes with every "'" doubled.
std::string compose_powershell_script(const InstallPaths& paths);

// `text` as one single-quoted word for a POSIX shell: nothing inside is interpreted.
std::string sh_quote(std::string_view text);

// "apply-update.sh": the same steps for a POSIX shell. `script` is the script's own path, which
// it removes at the end. A failed copy puts the old program back instead of losing it.
std::string compose_sh_script(const InstallPaths& paths, const std::filesystem::path& script);

// How one platform runs its installer script: the file name in the staging folder, the text,
// and the argument vector that starts it.
struct InstallerScript {
  std::string file_name;
  std::string (*compose)(const InstallPaths& paths, const std::filesystem::path& script);
  std::vector<std::string> (*command)(const std::filesystem::path& script);
};

InstallerScript powershell_installer();
InstallerScript sh_installer();
// The installer script of the platform this program was built for.
InstallerScript native_installer();

}  // namespace hm::net
