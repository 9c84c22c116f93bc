#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "shell/host_app.h"
#include "shell/serve_transport.h"

namespace hm {

// The program's arguments, the same on every platform.
struct Options {
  bool version = false;
  bool serve = false;
  int port = kDefaultServePort;
  std::string error;  // set when an argument is not understood
  // The token serve mode keeps (HM_SERVE_TOKEN, set by the restart after an update).
  std::optional<std::string> kept_token;
};

// Reads the arguments, and takes the kept token out of the environment: call before any thread
// starts.
Options parse_options(int argc, char** argv);

// For arguments that end the program before it starts (one not understood, --version): prints
// what they ask for and answers the exit code. Nothing for a normal start.
std::optional<int> answer_early_options(const Options& options);

// Ends the process at once with code 0. Nothing is flushed by design: the UI has written every
// change already.
[[noreturn]] void exit_now();

// Serve mode: the host without windows of its own, serving the UI and the command layer on the
// loopback interface; prints "HM_URL=…" and serves until the process ends. After an update the
// new program starts the same way, on the same port with the same token. Answers the exit code.
int run_serve(HostApp& app, NativePlatform& native, const Options& options);

}  // namespace hm
