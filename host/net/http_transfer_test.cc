#include "net/http_transfer.h"

#include <gtest/gtest.h>

namespace hm::net {
namespace {

TEST(ResolveRedirect, LeadsWhereABrowserWouldGo) {
  struct Case {
    const char* url;
    const char* location;
    const char* next;
  };
  const Case cases[] = {
      {"http://a.cn/x/y?q=1", "https://b.cn/z", "https://b.cn/z"},
      {"http://a.cn/x/y?q=1", "//b.cn/z", "http://b.cn/z"},
      {"https://a.cn:8443/x/y?q=1", "/list", "https://a.cn:8443/list"},
      {"http://a.cn/x/y?q=1", "?page=2", "http://a.cn/x/y?page=2"},
      {"http://a.cn/x/y?q=1", "z.exe", "http://a.cn/x/z.exe"},
      {"http://a.cn", "z.exe", "http://a.cn/z.exe"},
      {"http://a.cn/x/", "../z#part", "http://a.cn/x/../z"},
      {"http://a.cn/x", "FILE:///etc/passwd", "FILE:///etc/passwd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " + " + c.location);
    EXPECT_EQ(resolve_redirect(c.url, c.location), c.next);
  }
}

TEST(SchemeOf, NamesTheSchemeInLowerCaseOrNothing) {
  EXPECT_EQ(scheme_of("FILE:///etc/passwd"), "file");
  EXPECT_EQ(scheme_of("svn+ssh://h/x"), "svn+ssh");
  EXPECT_EQ(scheme_of("/just/a/path"), "");
  EXPECT_EQ(scheme_of("1http://x"), "");
  EXPECT_EQ(scheme_of("a b://x"), "");
}

}  // namespace
}  // namespace hm::net
