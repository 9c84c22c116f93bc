// The X11 foreground probe against a real X server (Xvfb) and a helper window process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/activity_sampler.h"
#include "platform/linux/foreground_probe_x11.h"

// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace hm::desktop {
namespace {

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t colon = std::min(rest.find(':', start), rest.size());
    const std::filesystem::path candidate =
        std::filesystem::path(rest.substr(start, colon - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = colon + 1;
  }
  return std::nullopt;
}

// A child process with a pipe to its standard input and one from its standard output (or from
// another descriptor number). Killed and reaped on destruction.
class Child {
 public:
  static std::unique_ptr<Child> spawn(const std::vector<std::string>& argv,
                                      const std::vector<std::string>& extra_env,
                                      int output_fd = STDOUT_FILENO) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], output_fd);
    // Nothing else of this process's output is inherited, so a child that outlives a crashed
    // test never holds the test runner's pipes open.
    if (output_fd != STDOUT_FILENO) {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env_text(extra_env);
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    std::vector<char*> env;
    for (auto& entry : env_text) env.push_back(entry.data());
    env.push_back(nullptr);
    auto child = std::unique_ptr<Child>(new Child);
    const int spawned =
        posix_spawn(&child->pid_, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    child->stdin_ = to_child[1];
    child->output_ = from_child[0];
    if (spawned != 0) child->pid_ = 0;
    return child->pid_ != 0 ? std::move(child) : nullptr;
  }

  ~Child() {
    if (stdin_ >= 0) close(stdin_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  // One line of output, waiting at most ten seconds.
  std::optional<std::string> read_line() {
    std::string line;
    for (;;) {
      pollfd ready{output_, POLLIN, 0};
      if (poll(&ready, 1, 10'000) != 1) return std::nullopt;
      char c = 0;
      if (read(output_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line.push_back(c);
    }
  }

  void kill_and_wait() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  Child() = default;
  pid_t pid_ = 0;
  int stdin_ = -1;
  int output_ = -1;
};

// Starts Xvfb on a display number it picks itself.
struct XServer {
  std::unique_ptr<Child> process;
  std::string display;

  // `display` empty: the first free number. Returns once the server accepts connections.
  static std::optional<XServer> start(const std::string& display = {}) {
    const auto xvfb = find_on_path("Xvfb");
    if (!xvfb) return std::nullopt;
    constexpr int kDisplayFd = 3;
    std::vector<std::string> argv{xvfb->string()};
    if (!display.empty()) argv.push_back(display);
    for (const char* arg : {"-displayfd", "3" /* kDisplayFd */, "-nolisten", "tcp", "-noreset",
                            "-screen", "0", "320x240x24"}) {
      argv.emplace_back(arg);
    }
    auto process = Child::spawn(argv, {}, kDisplayFd);
    if (!process) return std::nullopt;
    auto number = process->read_line();
    if (!number || number->empty()) return std::nullopt;
    return XServer{std::move(process), ":" + *number};
  }
};

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

class X11ProbeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!find_on_path("Xvfb")) return;
    server_ = new std::optional<XServer>(XServer::start());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!find_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed: X11 probe tests skipped";
    ASSERT_TRUE(server_ != nullptr && server_->has_value()) << "Xvfb did not start";
    display_.reset(XOpenDisplay((*server_)->display.c_str()));
    ASSERT_NE(display_, nullptr);
  }

  const std::string& display_name() const { return (*server_)->display; }

  // Starts the helper window and waits for its window id.
  std::pair<std::unique_ptr<Child>, unsigned long> open_window(std::vector<std::string> args) {
    args.insert(args.begin(), HM_PROBE_WINDOW);
    auto child = Child::spawn(args, {"DISPLAY=" + display_name()});
    if (!child) return {nullptr, 0};
    auto line = child->read_line();
    if (!line) return {nullptr, 0};
    return {std::move(child), std::stoul(*line)};
  }

  // Plays the window manager: names the active window on the root.
  void set_active_window(unsigned long window) {
    Display* d = display_.get();
    const long value = static_cast<long>(window);
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(d, False);
  }

  void remove_active_window() {
    Display* d = display_.get();
    XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False));
    XSync(d, False);
  }

  static std::optional<XServer>* server_;
  std::unique_ptr<Display, DisplayCloser> display_;
};

std::optional<XServer>* X11ProbeTest::server_ = nullptr;

TEST_F(X11ProbeTest, ReportsTheActiveWindowsProcessAndTitle) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool has_pid;
    std::string title;
  };
  const Case cases[] = {
      {"UTF-8 title", {"禾苗 · 探测窗口 probe"}, true, "禾苗 · 探测窗口 probe"},
      {"Latin-1 WM_NAME only", {"Caf\xE9 menu", "--legacy-title"}, true, "Café menu"},
      {"window without a pid", {"no pid here", "--no-pid"}, false, "no pid here"},
  };
  const auto helper = std::filesystem::canonical(HM_PROBE_WINDOW);
  X11ForegroundProbe probe(display_name());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [child, window] = open_window(c.args);
    ASSERT_NE(child, nullptr);
    set_active_window(window);

    const ForegroundSample sample = probe.sample();
    EXPECT_TRUE(sample.has_window);
    EXPECT_EQ(sample.title, c.title);
    UsageStore store;
    const bool recorded = sampling_step(1'709'546'400'000, sample, 1, store);
    if (!c.has_pid) {
      EXPECT_EQ(sample.pid, 0u);
      EXPECT_FALSE(recorded);
      continue;
    }
    EXPECT_EQ(sample.pid, static_cast<std::uint32_t>(child->pid()));
    ASSERT_TRUE(sample.image_path.has_value());
    EXPECT_EQ(*sample.image_path, helper.string());
    ASSERT_TRUE(recorded);
    const auto slices = store.slices();
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].app, "hm_probe_window");
    EXPECT_EQ(slices[0].title, c.title);
  }
}

TEST_F(X11ProbeTest, NoActiveOrAVanishedWindowGivesNothing) {
  X11ForegroundProbe probe(display_name());
  remove_active_window();
  EXPECT_FALSE(probe.sample().has_window);

  set_active_window(0);
  EXPECT_FALSE(probe.sample().has_window);

  // A window that closed after the window manager named it: the X error is swallowed.
  unsigned long gone = 0;
  {
    auto [child, window] = open_window({"short-lived"});
    ASSERT_NE(child, nullptr);
    gone = window;
  }
  set_active_window(gone);
  const ForegroundSample sample = probe.sample();
  EXPECT_EQ(sample.pid, 0u);
  EXPECT_EQ(sample.title, "");

  // The probe still works afterwards.
  auto [child, window] = open_window({"after the error"});
  ASSERT_NE(child, nullptr);
  set_active_window(window);
  EXPECT_EQ(probe.sample().title, "after the error");
}

TEST(X11Probe, SurvivesTheServerGoingAwayAndReconnects) {
  if (!find_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed: X11 probe tests skipped";
  auto first = XServer::start();
  ASSERT_TRUE(first.has_value());
  X11ForegroundProbe probe(first->display);
  EXPECT_FALSE(probe.sample().has_window);  // connected, nothing active yet

  first->process->kill_and_wait();
  EXPECT_FALSE(probe.sample().has_window);  // the lost connection must not end this process
  EXPECT_FALSE(probe.sample().has_window);

  // A server on the same display again: the probe connects anew and sees its windows.
  auto second = XServer::start(first->display);
  ASSERT_TRUE(second.has_value());
  std::unique_ptr<Display, DisplayCloser> wm(XOpenDisplay(second->display.c_str()));
  ASSERT_NE(wm, nullptr);
  const Window root = DefaultRootWindow(wm.get());
  const Window window = XCreateSimpleWindow(wm.get(), root, 0, 0, 10, 10, 0, 0, 0);
  XStoreName(wm.get(), window, "again");
  const long value = static_cast<long>(window);
  XChangeProperty(wm.get(), root, XInternAtom(wm.get(), "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  XSync(wm.get(), False);
  const ForegroundSample sample = probe.sample();
  EXPECT_TRUE(sample.has_window);
  EXPECT_EQ(sample.title, "again");

  X11ForegroundProbe no_display(":65000");
  EXPECT_FALSE(no_display.sample().has_window);
}

}  // namespace
}  // namespace hm::desktop
