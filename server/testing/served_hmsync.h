#pragma once

// Test support: the built hmsync serving a store on a free loopback port, as a child process.

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/testing/child_process.h"

namespace hm::sync::testing {

class ServedHmsync {
 public:
  // Starts `binary` with "serve --port 0 --store STORE" and `more` arguments; throws when it
  // prints no address within 10 s.
  ServedHmsync(const std::string& binary, const std::string& store,
               std::vector<std::string> more = {})
      : child_(command(arguments(binary, store, std::move(more)))) {
    auto url = child_.wait_for_line("HMSYNC_URL=", std::chrono::seconds(10));
    if (!url) throw std::runtime_error("no HMSYNC_URL line; stderr: " + child_.err());
    url_ = *url;
    port_ = std::stoi(url_.substr(url_.rfind(':') + 1));
  }
  ChildProcess& process() { return child_; }
  const std::string& url() const { return url_; }
  int port() const { return port_; }
  httplib::Client client() const { return httplib::Client("127.0.0.1", port_); }

 private:
  static std::vector<std::string> arguments(const std::string& binary, const std::string& store,
                                            std::vector<std::string> more) {
    std::vector<std::string> argv = {binary, "serve", "--port", "0", "--store", store};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
  }

  ChildProcess child_;
  std::string url_;
  int port_ = 0;
};

}  // namespace hm::sync::testing
