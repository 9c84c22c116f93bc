#include "shell/page_config.h"

#include <gtest/gtest.h>

#include "core/json_reader.h"

namespace hm {
namespace {

const HostConfig kConfig{"http://127.0.0.1:17864", "http://w.example", "http://g.example",
                         "http://p.example"};

// The JSON text the page's block holds.
std::string block_text(const std::string& page) {
  const std::string open = R"(<script type="application/json" id="hm-config">)";
  const auto start = page.find(open);
  EXPECT_NE(start, std::string::npos) << page;
  if (start == std::string::npos) return "";
  const auto end = page.find("</script>", start);
  return page.substr(start + open.size(), end - start - open.size());
}

TEST(PageConfig, FillsTheBlockOfThePageWithTheAddresses) {
  const std::string page = page_with_config(
      "<head><title>禾苗</title>" + std::string(kConfigBlock) + "<link></head>", kConfig);
  EXPECT_EQ(page.rfind("<head><title>禾苗</title><script", 0), 0u);
  EXPECT_NE(page.find("</script><link></head>"), std::string::npos);
  auto value = read_json(block_text(page));
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), Json::parse(R"({"serviceBase":"http://127.0.0.1:17864",
      "weatherBase":"http://w.example","geocodeBase":"http://g.example",
      "photoBase":"http://p.example"})"));
}

TEST(PageConfig, NoAddressCanEndTheBlock) {
  HostConfig hostile = kConfig;
  hostile.service_base = "http://x/</script><script>alert(1)</script><!--&";
  const std::string page = page_with_config(kConfigBlock, hostile);
  const std::string text = block_text(page);
  EXPECT_EQ(text.find_first_of("<>&"), std::string::npos) << text;
  auto value = read_json(text);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value()["serviceBase"], hostile.service_base);
}

TEST(PageConfig, LeavesAPageWithoutTheBlockAsItIs) {
  const std::string page = "<html><script src=\"/x.js\"></script></html>";
  EXPECT_EQ(page_with_config(page, kConfig), page);
}

}  // namespace
}  // namespace hm
