#include "shell/desktop/desktop_rules.h"

#include <gtest/gtest.h>

#include "core/testing/deep_json.h"
#include "shell/command_body.h"
#include "shell/desktop/window_table.h"

namespace hm::desktop {
namespace {

TEST(OpenWindows, KeepsExactTrimmedNamesInOrder) {
  struct Case {
    const char* value;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {" pet , card ", {"pet", "card"}},
      {"card,pet", {"card", "pet"}},
      {"\tpet\n", {"pet"}},
      {"Pet", {}},
      {"CARD, pet", {"pet"}},
      {"pets,cards,main", {}},
      {"", {}},
      {",,pet,,", {"pet"}},
      {"pet,pet", {"pet", "pet"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parse_open_windows(c.value), c.names);
  }
}

TEST(LinkRule, TakesOverOnlyPrimaryClicksToOutsideSchemes) {
  struct Case {
    const char* what;
    LinkClick click;
    bool taken;
  };
  const Case cases[] = {
      {"blank https", {"https://example.test/", 1, true, false, false}, true},
      {"blank http upper-case scheme", {"HTTP://example.test/", 1, true, false, false}, true},
      {"blank mailto", {"mailto:a@example.test", 1, true, false, false}, true},
      {"blank tel", {"tel:+861234", 1, true, false, false}, true},
      {"ctrl on same-frame link", {"https://example.test/", 1, false, true, false}, true},
      {"plain same-frame link navigates", {"https://example.test/", 1, false, false, false}, false},
      {"alt or meta held", {"https://example.test/", 1, true, false, true}, false},
      {"middle button", {"https://example.test/", 2, true, false, false}, false},
      {"app page in new window", {"hm://app/index.html", 1, true, false, false}, false},
      {"file address", {"file:///etc/passwd", 1, true, true, false}, false},
      {"javascript address", {"javascript:alert(1)", 1, true, false, false}, false},
      {"no scheme", {"relative/page.html", 1, true, false, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(takes_over_link(c.click), c.taken);
  }
}

TEST(AppPage, OnlyPagesOfTheOwnSchemeMaySendCommands) {
  struct Case {
    const char* uri;
    bool app;
  };
  const Case cases[] = {
      {"hm://app/index.html", true},
      {"hm://app/index.html?pet=1#x", true},
      {"hm://application/index.html", false},
      {"https://example.com/hm://app/", false},
      {"http://127.0.0.1:17863/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(is_app_page(c.uri), c.app);
  }
}

TEST(CloseRule, HidesUntilQuittingExceptTheSplash) {
  struct Case {
    const char* label;
    bool quitting;
    CloseAction action;
  };
  const Case cases[] = {
      {"main", false, CloseAction::kHide},     {"pet", false, CloseAction::kHide},
      {"deskcard", false, CloseAction::kHide}, {"splash", false, CloseAction::kClose},
      {"main", true, CloseAction::kClose},     {"deskcard", true, CloseAction::kClose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (c.quitting ? " quitting" : ""));
    EXPECT_EQ(close_action(c.label, c.quitting), c.action);
  }
  // Without a tray host nothing would bring a hidden main window back: it is minimised. The
  // desk windows still hide (the main window shows them again), and quitting still closes.
  EXPECT_EQ(close_action("main", false, false), CloseAction::kMinimise);
  EXPECT_EQ(close_action("pet", false, false), CloseAction::kHide);
  EXPECT_EQ(close_action("main", true, false), CloseAction::kClose);
  EXPECT_EQ(close_action("splash", false, false), CloseAction::kClose);
}

TEST(EventScript, EncodesNameAndPayloadAsJson) {
  EXPECT_EQ(event_script("open-desk-card", nullptr),
            "window.__hmEvent && window.__hmEvent(\"open-desk-card\", null);");
  // A payload that tries to close the call reads back as the same text, so it stayed inside its
  // string literal; the line separator, which older engines end a literal at, is escaped.
  std::string hostile = "\"); alert(1); (\"\u2028</script>";
  std::string script = event_script("x", Json{{"text", hostile}});
  EXPECT_EQ(script.find("\u2028"), std::string::npos);
  auto open = script.find('(');
  auto json_text = script.substr(open + 1, script.size() - open - 3);
  auto args = Json::parse("[" + json_text + "]");
  EXPECT_EQ(args[0], "x");
  EXPECT_EQ(args[1]["text"], hostile);
}

TEST(BridgeMessage, ParsesKindNameAndArgs) {
  struct Case {
    const char* message;
    bool ok;
    BridgeRequest::Kind kind;
    const char* name;
    const char* args;
  };
  using K = BridgeRequest::Kind;
  const Case cases[] = {
      {R"({"kind":"cmd","name":"state_load","args":{"key":"app_state"}})", true, K::kCommand,
       "state_load", R"({"key":"app_state"})"},
      {R"({"kind":"bridge","name":"window_label","args":{}})", true, K::kBridge, "window_label",
       "{}"},
      {R"({"kind":"cmd","name":"app_ready"})", true, K::kCommand, "app_ready", "{}"},
      {R"({"kind":"cmd","name":"app_ready","args":null})", true, K::kCommand, "app_ready", "{}"},
      {R"({"kind":"cmd","name":"x","args":[1]})", false, K::kCommand, "", ""},
      {R"({"kind":"rpc","name":"x","args":{}})", false, K::kCommand, "", ""},
      {R"({"name":"x","args":{}})", false, K::kCommand, "", ""},
      {R"({"kind":"cmd","name":7})", false, K::kCommand, "", ""},
      {R"("cmd")", false, K::kCommand, "", ""},
      {"null", false, K::kCommand, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto parsed = parse_bridge_message(Json::parse(c.message));
    ASSERT_EQ(parsed.ok(), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(parsed.error().empty());
      continue;
    }
    EXPECT_EQ(parsed.value().kind, c.kind);
    EXPECT_EQ(parsed.value().name, c.name);
    EXPECT_EQ(parsed.value().args, Json::parse(c.args));
  }
}

TEST(BridgeMessage, RefusesMessagesNestedTooDeepWhereverTheDeepValueIs) {
  for (const auto& c : testing::deep_cases({"kind", "name", "args"})) {
    SCOPED_TRACE(c.label);
    auto read = read_bridge_message(c.body);
    if (c.refused) {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), kRequestTooDeep);
    } else if (read.ok()) {
      EXPECT_EQ(read.value().args.dump(), Json::parse(c.body)["args"].dump());
    }
  }
  // Deep arguments under the limit reach the command.
  const std::string args = testing::nested(kMaxJsonDepth - 2, testing::Nest::kObjects);
  auto read = read_bridge_message(R"({"kind":"cmd","name":"hm_log","args":)" + args + "}");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().args, Json::parse(args));
}

TEST(BridgeMessage, AnswersCarryValueOrError) {
  EXPECT_EQ(answer_json(Result<Json>(Json("text"))), Json::parse(R"({"ok":true,"value":"text"})"));
  EXPECT_EQ(answer_json(Result<Json>(Json(nullptr))), Json::parse(R"({"ok":true,"value":null})"));
  EXPECT_EQ(answer_json(Result<Json>(Failure{"找不到数据目录"})),
            Json::parse(R"({"ok":false,"error":"找不到数据目录"})"));
}

TEST(SplashTime, CountsDownFromStartupAndStopsAtZero) {
  using namespace std::chrono;
  steady_clock::time_point start{};
  struct Case {
    int elapsed_ms;
    int remaining_ms;
  };
  const Case cases[] = {{0, 3200}, {1000, 2200}, {3199, 1}, {3200, 0}, {5000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed_ms);
    EXPECT_EQ(remaining_splash_time(start, start + milliseconds(c.elapsed_ms)).count(),
              c.remaining_ms);
  }
}

TEST(WindowTable, TitlesAreUniqueAndFoundByLabel) {
  for (const auto& a : kWindowTable) {
    SCOPED_TRACE(std::string(a.label));
    for (const auto& b : kWindowTable) {
      if (&a != &b) {
        EXPECT_NE(a.title, b.title);
      }
    }
    EXPECT_EQ(find_window_spec(a.label), &a);
  }
  EXPECT_EQ(find_window_spec("Main"), nullptr);
}

// CSS places a linear gradient's 0 % and 100 % where the lines across the gradient line meet
// the box's corners: for 160° (down and a little right) the top left and the bottom right.
TEST(SplashPanel, MatchesThePagesInsetPanelAndGradient) {
  const SplashPanel panel = splash_panel(400, 320);
  EXPECT_EQ(panel.x, 6);
  EXPECT_EQ(panel.y, 6);
  EXPECT_EQ(panel.width, 388);
  EXPECT_EQ(panel.height, 308);
  EXPECT_EQ(panel.radius, 26);
  auto position = [&](double x, double y) {
    const double lx = panel.to.x - panel.from.x;
    const double ly = panel.to.y - panel.from.y;
    return ((x - panel.from.x) * lx + (y - panel.from.y) * ly) / (lx * lx + ly * ly);
  };
  EXPECT_NEAR(position(6, 6), 0, 1e-9);
  EXPECT_NEAR(position(394, 314), 1, 1e-9);
  EXPECT_NEAR(position(200, 160), 0.5, 1e-9);
  EXPECT_GT(panel.to.y, panel.from.y);  // lighter at the top
  EXPECT_GT(panel.to.x, panel.from.x);
  EXPECT_EQ(panel.stops[1].offset, 0.55);
  EXPECT_NEAR(panel.stops[0].green, 0xfa / 255.0, 1e-9);
}

TEST(SplashPanel, KeepsItsCornersInsideASmallWindow) {
  const SplashPanel panel = splash_panel(40, 30);
  EXPECT_EQ(panel.radius, 9);  // half the inner height
  EXPECT_EQ(splash_panel(4, 4).width, 0);
}

}  // namespace
}  // namespace hm::desktop
