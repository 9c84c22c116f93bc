#include "platform/linux/app_id_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace hm {
namespace {

namespace fs = std::filesystem;

TEST(ProgramOfExec, TakesTheFirstProgramWord) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/share/code/code --unity-launch %F", "/usr/share/code/code"},
      {"env GDK_BACKEND=x11 firefox-esr %u", "firefox-esr"},
      {"LANG=zh_CN.UTF-8 wps %U", "wps"},
      {"\"/opt/My Apps/editor\" --new", "/opt/My Apps/editor"},
      {"flatpak run org.gnome.TextEditor", ""},
      {"/usr/bin/snap run slack", ""},
      {"", ""},
  };
  for (const auto& [exec, program] : cases) {
    SCOPED_TRACE(exec);
    EXPECT_EQ(program_of_exec(exec), program);
  }
}

class AppIdProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("hm-appid-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "applications");
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "opt");
    // A program on the search path and one named by its full path.
    for (const fs::path& program : {root_ / "bin/geany", root_ / "opt/wechat"}) {
      std::ofstream(program) << "#!/bin/sh\n";
      fs::permissions(program, fs::perms::owner_all);
    }
    roots_.applications = {root_ / "applications"};
    roots_.path = {root_ / "bin"};
    entry("org.geany.Geany.desktop", "Exec=geany %F\n");
    entry("WeChat.desktop",
          "Exec=" + (root_ / "opt/wechat").string() + "\nStartupWMClass=wechat\n");
    entry("flatpak-app.desktop", "Exec=flatpak run com.example.App\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  void entry(const std::string& name, const std::string& body) {
    std::ofstream(root_ / "applications" / name) << "[Desktop Entry]\nType=Application\nName=x\n"
                                                 << body << "[Desktop Action new]\nExec=other\n";
  }

  fs::path root_;
  AppIdRoots roots_;
};

TEST_F(AppIdProgramTest, DesktopEntryThenProcessesThenTheAppIdItself) {
  const std::string own_exe = fs::read_symlink("/proc/self/exe").string();
  const std::string own_name = fs::path(own_exe).filename().string();
  struct Case {
    const char* name;
    std::string app_id;
    std::uint32_t pid;
    std::string path;
    std::uint32_t found_pid;
    // Another copy of this test binary (a sanitizer build) may run at the same time; a search by
    // name may find either, so such a case only asks for some running process of that name.
    bool any_process_of_the_name = false;
  };
  const Case cases[] = {
      {"a known process", "whatever", static_cast<std::uint32_t>(getpid()), own_exe,
       static_cast<std::uint32_t>(getpid())},
      {"the entry of the app id", "org.geany.Geany", 0, (root_ / "bin/geany").string(), 0},
      {"letter case aside", "wechat", 0, (root_ / "opt/wechat").string(), 0},
      {"by StartupWMClass, as XWayland names", "WeChat", 0, (root_ / "opt/wechat").string(), 0},
      {"a running process of that name", own_name, 0, own_exe, static_cast<std::uint32_t>(getpid()),
       true},
      {"the last part of a dotted id", "org.example." + own_name, 0, own_exe,
       static_cast<std::uint32_t>(getpid()), true},
      {"a launcher names no program", "flatpak-app", 0, "flatpak-app", 0},
      {"nothing knows it", "hm-unknown-app", 0, "hm-unknown-app", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppProgram program = program_for_app_id(c.app_id, c.pid, roots_);
    if (c.any_process_of_the_name) {
      ASSERT_NE(program.pid, 0u);
      std::error_code error;
      const fs::path exe = fs::read_symlink("/proc/" + std::to_string(program.pid) + "/exe", error);
      EXPECT_EQ(program.path, exe.string());
      EXPECT_EQ(fs::path(program.path).filename().string(), own_name);
      continue;
    }
    EXPECT_EQ(program.path, c.path);
    EXPECT_EQ(program.pid, c.found_pid);
  }
}

TEST_F(AppIdProgramTest, KeepsTheAnswersOfTheSlowSearches) {
  AppIdPrograms programs(roots_);
  EXPECT_EQ(programs.lookup("org.geany.Geany", 0).path, (root_ / "bin/geany").string());
  fs::remove(root_ / "applications/org.geany.Geany.desktop");
  EXPECT_EQ(programs.lookup("org.geany.Geany", 0).path, (root_ / "bin/geany").string());
}

}  // namespace
}  // namespace hm
