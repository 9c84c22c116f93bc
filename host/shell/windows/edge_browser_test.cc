#include "shell/windows/edge_browser.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "core/utf8_path.h"

namespace hm::windows {
namespace {

TEST(EdgeAppArguments, OpenOneApplicationWindowOfTheProgramsOwnProfile) {
  const auto profile = utf8_path("C:\\Users\\张三\\AppData\\Roaming\\cn.hemiao.hmdesktop\\edge");
  EXPECT_EQ(edge_app_arguments({"http://127.0.0.1:17863/?pet=1#hmt=ab", 220, 250, {}}, profile),
            (std::vector<std::string>{
                "--app=http://127.0.0.1:17863/?pet=1#hmt=ab",
                "--user-data-dir=C:\\Users\\张三\\AppData\\Roaming\\cn.hemiao.hmdesktop\\edge",
                "--no-first-run", "--no-default-browser-check", "--window-size=220,250"}));
  const auto placed = edge_app_arguments({"http://127.0.0.1:1/", 372, 560, Point{-8, 40}}, profile);
  EXPECT_EQ(placed.back(), "--window-position=-8,40");
}

// Without Edge (as under Wine) the bare name is left for a search of PATH, and opening fails
// instead of hanging or owning anything.
TEST(EdgeBrowser, AProgramThatCannotBeStartedOpensNothing) {
  EdgeBrowser browser(L"C:\\no\\such\\folder\\msedge.exe", L"C:\\no\\profile");
  EXPECT_FALSE(browser.open({"http://127.0.0.1:1/", 100, 100, {}}));
  EXPECT_FALSE(browser.owns(GetCurrentProcessId()));
}

}  // namespace
}  // namespace hm::windows
