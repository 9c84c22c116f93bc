// A tiny X client for the foreground probe test. Opens one window on $DISPLAY with the title
// given as argv[1], names its own pid in _NET_WM_PID, prints the window id in decimal on one
// line and stays until its standard input closes.
//   --legacy-title: set only WM_NAME (as Latin-1 STRING) instead of _NET_WM_NAME.
//   --no-pid: leave _NET_WM_PID out.
//   --until-killed: stay until killed instead (standard input may be closed from the start).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string title = argv[1];
  bool legacy_title = false;
  bool no_pid = false;
  bool until_killed = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--legacy-title") == 0) legacy_title = true;
    if (std::strcmp(argv[i], "--no-pid") == 0) no_pid = true;
    if (std::strcmp(argv[i], "--until-killed") == 0) until_killed = true;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 3;
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 80, 0, 0, 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  const int size = static_cast<int>(title.size());
  if (legacy_title) {
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, size);
  } else {
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace, bytes, size);
  }
  if (!no_pid) {
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  }
  XMapWindow(display, window);
  XSync(display, False);
  std::printf("%lu\n", static_cast<unsigned long>(window));
  std::fflush(stdout);
  char buffer[64];
  while (until_killed || read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    if (until_killed) pause();
  }
  XCloseDisplay(display);
  return 0;
}
