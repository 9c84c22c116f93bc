#include "platform/win32/autostart_run_key.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "core/utf8_path.h"
#include "platform/fake/fake_platform.h"

namespace hm {
namespace {

// A key of the test's own under HKCU in place of the Run key, removed at the end.
class RunKeyAutostartTest : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestRoot); }
  std::wstring value() const {
    wchar_t text[1024];
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), L"cn.hemiao.hmdesktop", RRF_RT_REG_SZ,
                     nullptr, text, &size) != ERROR_SUCCESS) {
      return L"(none)";
    }
    return text;
  }

  static constexpr const wchar_t* kTestRoot = L"Software\\hm-autostart-test";
  std::wstring key_ = std::wstring(kTestRoot) + L"\\Run";
  fake::FakeSystemPaths paths_;
};

TEST_F(RunKeyAutostartTest, WritesAndRemovesTheValue) {
  paths_.executable = utf8_path("C:\\Program Files\\禾苗 app\\hmdesktop.exe");
  RunKeyAutostart autostart(paths_, key_);
  EXPECT_FALSE(autostart.is_enabled());
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_TRUE(autostart.is_enabled());
  EXPECT_EQ(value(), L"\"C:\\Program Files\\禾苗 app\\hmdesktop.exe\" --autostart");
  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(autostart.is_enabled());
  EXPECT_TRUE(autostart.disable().ok()) << "switching off twice is no error";
}

TEST_F(RunKeyAutostartTest, WithoutAnExecutablePathNothingIsWritten) {
  RunKeyAutostart autostart(paths_, key_);
  auto enabled = autostart.enable();
  ASSERT_FALSE(enabled.ok());
  EXPECT_EQ(enabled.error(), "找不到程序路径");
  EXPECT_FALSE(autostart.is_enabled());
}

}  // namespace
}  // namespace hm
