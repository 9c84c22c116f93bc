#include "net/installer_script.h"

namespace hm::net {

namespace {

// PowerShell ends a single-quoted string at the typographic single quotes too (U+2018 to
// U+201B), so each of them is doubled like the apostrophe, or a path holding one would break out
// of its string.
constexpr std::string_view kTypographicQuotes[] = {"\u2018", "\u2019", "\u201A", "\u201B"};

// `text` (UTF-8) as one single-quoted PowerShell string.
std::string powershell_quote(std::string_view text) {
  std::string out = "'";
  while (!text.empty()) {
    std::string_view quote;
    if (text.front() == '\'') quote = text.substr(0, 1);
    for (std::string_view typographic : kTypographicQuotes) {
      if (text.starts_with(typographic)) quote = typographic;
    }
    if (quote.empty()) {
      out += text.front();
      text.remove_prefix(1);
      continue;
    }
    out += quote;
    out += quote;
    text.remove_prefix(quote.size());
  }
  out += '\'';
  return out;
}

std::string powershell_path(const std::filesystem::path& path) {
  // The script is UTF-8, so the path goes in as UTF-8 whatever the system's narrow encoding.
  const std::u8string utf8 = path.u8string();
  return powershell_quote(
      std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

}  // namespace

std::string compose_powershell_script(const InstallPaths& paths, const Restart& restart) {
  const std::string exe = powershell_path(paths.executable);
  const std::string backup = powershell_path(paths.backup);
  const std::string installer = powershell_path(paths.installer);
  std::string arguments;
  for (const auto& argument : restart.arguments) {
    arguments += (arguments.empty() ? " -ArgumentList " : ",") +
                 powershell_quote(std::string_view(argument));
  }
  const std::string lines[] = {
      "$ErrorActionPreference='SilentlyContinue'",
      "Start-Sleep -Seconds 2",
      "Get-Process | Where-Object { $_.Path -eq " + exe + " } | Stop-Process -Force",
      "Start-Sleep -Milliseconds 800",
      "Remove-Item -LiteralPath " + backup + " -Force",
      "Move-Item -LiteralPath " + exe + " -Destination " + backup + " -Force",
      "Copy-Item -LiteralPath " + installer + " -Destination " + exe + " -Force",
      "Start-Sleep -Milliseconds 300",
      "if (Test-Path -LiteralPath " + exe + ") { Start-Process -FilePath " + exe + arguments + " }",
      "Start-Sleep -Seconds 2",
      "Remove-Item -LiteralPath " + backup + " -Force",
      "Remove-Item -LiteralPath $PSCommandPath -Force",
  };
  std::string script = "\xEF\xBB\xBF";
  for (const auto& line : lines) script += line + "\r\n";
  return script;
}

std::string sh_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string compose_sh_script(const InstallPaths& paths, const std::filesystem::path& script,
                              const Restart& restart) {
  std::string text;
  text += "#!/bin/sh\n";
  text += "exe=" + sh_quote(paths.executable.string()) + "\n";
  text += "backup=" + sh_quote(paths.backup.string()) + "\n";
  text += "installer=" + sh_quote(paths.installer.string()) + "\n";
  text += "script=" + sh_quote(script.string()) + "\n";
  text += "sleep 2\n";
  // Stop every process still running from the executable's path.
  text +=
      "for proc in /proc/[0-9]*; do\n"
      "  if [ \"$(readlink \"$proc/exe\" 2>/dev/null)\" = \"$exe\" ]; then\n"
      "    kill -9 \"${proc#/proc/}\" 2>/dev/null\n"
      "  fi\n"
      "done\n";
  text += "sleep 1\n";
  text += "rm -f -- \"$backup\"\n";
  // The old program is put back when the new one cannot be copied into place.
  text +=
      "if mv -f -- \"$exe\" \"$backup\"; then\n"
      "  if ! { cp -f -- \"$installer\" \"$exe\" && chmod 755 -- \"$exe\"; }; then\n"
      "    rm -f -- \"$exe\"\n"
      "    mv -f -- \"$backup\" \"$exe\"\n"
      "  fi\n"
      "fi\n";
  std::string arguments;
  for (const auto& argument : restart.arguments) arguments += " " + sh_quote(argument);
  text += "if [ -f \"$exe\" ]; then\n";
  text += "  \"$exe\"" + arguments +
          (restart.keep_output ? " </dev/null &\n" : " </dev/null >/dev/null 2>&1 &\n");
  text += "fi\n";
  text += "sleep 2\n";
  text += "rm -f -- \"$backup\"\n";
  text += "rm -f -- \"$script\"\n";
  return text;
}

InstallerScript powershell_installer() {
  return {"windows", "apply-update.ps1",
          [](const InstallPaths& paths, const std::filesystem::path&, const Restart& restart) {
            return compose_powershell_script(paths, restart);
          },
          [](const std::filesystem::path& script) {
            return std::vector<std::string>{"powershell",   "-NoProfile", "-NonInteractive",
                                            "-WindowStyle", "Hidden",     "-ExecutionPolicy",
                                            "Bypass",       "-File",      script.string()};
          }};
}

InstallerScript sh_installer() {
  return {"linux", "apply-update.sh", compose_sh_script, [](const std::filesystem::path& script) {
            return std::vector<std::string>{"sh", script.string()};
          }};
}

InstallerScript native_installer() {
#ifdef _WIN32
  return powershell_installer();
#else
  return sh_installer();
#endif
}

}  // namespace hm::net
