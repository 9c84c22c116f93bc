#include "net/installer_script.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/testing/test_folder.h"
#include "core/utf8_path.h"

namespace hm::net {
namespace {

namespace fs = std::filesystem;

TEST(PowershellScript, IsComposedByteForByteWithApostrophesDoubled) {
  InstallPaths paths{R"(C:\Users\O'Neil\hm\hmdesktop.exe)",
                     R"(C:\Users\O'Neil\hm\hmdesktop.exe.old)",
                     R"(C:\Users\O'Neil\AppData\Local\Temp\hm-update\hemiao-1.2.0.exe)"};
  const std::string exe = R"('C:\Users\O''Neil\hm\hmdesktop.exe')";
  const std::string backup = R"('C:\Users\O''Neil\hm\hmdesktop.exe.old')";
  const std::string installer =
      R"('C:\Users\O''Neil\AppData\Local\Temp\hm-update\hemiao-1.2.0.exe')";
  const std::string expected =
      "\xEF\xBB\xBF"
      "$ErrorActionPreference='SilentlyContinue'\r\n"
      "Start-Sleep -Seconds 2\r\n"
      "Get-Process | Where-Object { $_.Path -eq " +
      exe +
      " } | Stop-Process -Force\r\n"
      "Start-Sleep -Milliseconds 800\r\n"
      "Remove-Item -LiteralPath " +
      backup +
      " -Force\r\n"
      "Move-Item -LiteralPath " +
      exe + " -Destination " + backup +
      " -Force\r\n"
      "Copy-Item -LiteralPath " +
      installer + " -Destination " + exe +
      " -Force\r\n"
      "Start-Sleep -Milliseconds 300\r\n"
      "if (Test-Path -LiteralPath " +
      exe + ") { Start-Process -FilePath " + exe +
      " }\r\n"
      "Start-Sleep -Seconds 2\r\n"
      "Remove-Item -LiteralPath " +
      backup +
      " -Force\r\n"
      "Remove-Item -LiteralPath $PSCommandPath -Force\r\n";
  EXPECT_EQ(compose_powershell_script(paths), expected);
}

TEST(PowershellScript, EveryKindOfSingleQuoteIsDoubledInsideTheQuotes) {
  struct Case {
    const char* backup;
    const char* quoted;
  };
  // PowerShell reads ' and the typographic quotes U+2018 to U+201B alike in single-quoted text.
  const Case cases[] = {
      {R"(C:\Users\张三\hm.exe.old)", R"('C:\Users\张三\hm.exe.old')"},
      {R"(C:\Tom's\hm.exe.old)", R"('C:\Tom''s\hm.exe.old')"},
      {"C:\\Tom\u2019s\\hm.exe.old", "'C:\\Tom\u2019\u2019s\\hm.exe.old'"},
      {"C:\\\u2018a\u2019 \u201Ab\u201B\\x",
       "'C:\\\u2018\u2018a\u2019\u2019 \u201A\u201Ab\u201B\u201B\\x'"},
      {"C:\\x'\u2019\\y", "'C:\\x''\u2019\u2019\\y'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backup);
    const std::string script =
        compose_powershell_script({"C:\\hm.exe", utf8_path(c.backup), "C:\\new.exe"});
    const std::string line =
        "\r\nRemove-Item -LiteralPath " + std::string(c.quoted) + " -Force\r\n";
    EXPECT_NE(script.find(line), std::string::npos) << script;
  }
}

// Serve mode comes back as it ran; each argument is quoted like a path.
TEST(PowershellScript, StartsTheNewProgramWithTheRestartsArguments) {
  const std::string script = compose_powershell_script(
      {"C:\\hm.exe", "C:\\hm.exe.old", "C:\\new.exe"},
      {{"--serve", "--port", "17863", "it's"}, {"HM_SERVE_TOKEN=abc"}, true});
  EXPECT_NE(script.find("\r\nif (Test-Path -LiteralPath 'C:\\hm.exe') { Start-Process -FilePath "
                        "'C:\\hm.exe' -ArgumentList '--serve','--port','17863','it''s' }\r\n"),
            std::string::npos)
      << script;
  EXPECT_EQ(script.find("HM_SERVE_TOKEN"), std::string::npos) << "the token is never written down";
}

TEST(PowershellScript, StartsPowershellWithTheScriptAsOneArgument) {
  auto installer = powershell_installer();
  EXPECT_EQ(installer.file_name, "apply-update.ps1");
  EXPECT_EQ(installer.command(R"(C:\Temp\it's\apply-update.ps1)"),
            (std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive", "-WindowStyle",
                                      "Hidden", "-ExecutionPolicy", "Bypass", "-File",
                                      R"(C:\Temp\it's\apply-update.ps1)"}));
}

#ifndef _WIN32
// Linux only from here: the POSIX sh script run by a real shell.
// Runs `command` through /bin/sh and returns its standard output.
std::string shell_output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
  return out;
}

TEST(ShScript, QuotedWordsReachTheShellUnchanged) {
  const char* texts[] = {
      "plain",
      "/home/a user/My Apps/hmdesktop",
      "it's",
      "''",
      "say \"hi\"",
      "$(touch /tmp/hm-net-quote-test)",
      "`id` $HOME ${PATH} \\n; rm -rf x & | > <",
      "-starts-with-dash",
      "",
      "新版本 更新",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(shell_output("printf '%s' " + sh_quote(text)), text);
  }
  EXPECT_FALSE(fs::exists("/tmp/hm-net-quote-test"));
}

TEST(ShScript, StartsShWithTheScriptAsOneArgument) {
  auto installer = sh_installer();
  EXPECT_EQ(installer.file_name, "apply-update.sh");
  EXPECT_EQ(installer.command("/tmp/a b/$(x)/apply-update.sh"),
            (std::vector<std::string>{"sh", "/tmp/a b/$(x)/apply-update.sh"}));
}

void write_file(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the real script on paths with spaces, quotes and "$(...)": the new program replaces the old
// one, is started, and the backup and the script are gone afterwards.
TEST(ShScript, ReplacesAndStartsTheProgramOnHostilePaths) {
  const hm::testing::TestFolder scratch;
  const fs::path root = scratch.path();
  const fs::path folder = root / "My \"Apps\" it's $(touch pwned) `id`";
  fs::create_directories(folder);
  const fs::path exe = folder / "hm desktop";
  const fs::path marker = root / "started";
  InstallPaths paths{exe, fs::path(exe.string() + ".old"), folder / "hemiao-2.0.0.exe"};
  write_file(exe, "old program", fs::perms::owner_read | fs::perms::owner_write);
  write_file(paths.installer, "#!/bin/sh\necho started > " + sh_quote(marker.string()) + "\n",
             fs::perms::owner_read | fs::perms::owner_write);
  const fs::path script = folder / "apply-update.sh";
  write_file(script, compose_sh_script(paths, script), fs::perms::owner_all);

  int status = std::system(
      ("cd " + sh_quote(root.string()) + " && sh " + sh_quote(script.string())).c_str());
  ASSERT_TRUE(WIFEXITED(status));

  EXPECT_EQ(read_file(exe), read_file(paths.installer));
  EXPECT_NE(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(fs::exists(paths.backup));
  EXPECT_FALSE(fs::exists(script));
  EXPECT_TRUE(fs::exists(paths.installer));
  EXPECT_FALSE(fs::exists(root / "pwned"));
  EXPECT_FALSE(fs::exists(folder / "pwned"));
  // The started program ran detached; the script slept 2 s after starting it.
  EXPECT_EQ(read_file(marker), "started\n");
}

// The desktop program comes back with no arguments and its output discarded; serve mode with its
// arguments and its output where the script's goes (where the old program's went).
TEST(ShScript, StartsTheNewProgramAsTheRestartSays) {
  struct Case {
    const char* what;
    Restart restart;
    std::string output;
  };
  const Case cases[] = {
      {"the desktop program", {}, ""},
      {"serve mode",
       {{"--serve", "--port", "17863", "it's $(x)"}, {}, true},
       "started --serve|--port|17863|it's $(x)|\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const hm::testing::TestFolder scratch;
    const fs::path exe = scratch.path() / "hmdesktop";
    InstallPaths paths{exe, fs::path(exe.string() + ".old"), scratch.path() / "hemiao-2.0.exe"};
    write_file(exe, "old program", fs::perms::owner_read | fs::perms::owner_write);
    write_file(paths.installer, "#!/bin/sh\nprintf 'started '; printf '%s|' \"$@\"; echo\n",
               fs::perms::owner_read | fs::perms::owner_write);
    const fs::path script = scratch.path() / "apply-update.sh";
    write_file(script, compose_sh_script(paths, script, c.restart), fs::perms::owner_all);
    EXPECT_EQ(shell_output("sh " + sh_quote(script.string())), c.output);
  }
}

// When the new program cannot be copied into place, the old one stays.
TEST(ShScript, KeepsTheOldProgramWhenTheCopyFails) {
  const hm::testing::TestFolder scratch;
  const fs::path root = scratch.path();
  const fs::path exe = root / "hmdesktop";
  InstallPaths paths{exe, fs::path(exe.string() + ".old"), root / "missing-installer.exe"};
  write_file(exe, "#!/bin/sh\n", fs::perms::owner_all);
  const fs::path script = root / "apply-update.sh";
  write_file(script, compose_sh_script(paths, script), fs::perms::owner_all);

  int status = std::system(("sh " + sh_quote(script.string())).c_str());
  ASSERT_TRUE(WIFEXITED(status));

  EXPECT_EQ(read_file(exe), "#!/bin/sh\n");
  EXPECT_FALSE(fs::exists(paths.backup));
}

#endif  // Linux only

}  // namespace
}  // namespace hm::net
