#pragma once

#include <string_view>

// "--quick" among a benchmark's arguments: it runs each case once at a tiny size. CTest runs
// every benchmark so, so one that no longer works fails the tests; the figures of such a run
// mean nothing. Takes the flag out of the arguments and answers whether it was there.
inline bool take_quick_flag(int& argc, char** argv) {
  bool quick = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--quick") {
      quick = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return quick;
}
