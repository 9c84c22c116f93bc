#pragma once

// The sample deployment of server/deploy/, filled in for a run on this machine: the hmsync command
// line of hmsync@.service and the nginx site of nginx-hmsync.conf, with this run's ports, store,
// binary and certificate in place of the sample's. What a test starts is so what the README
// tells an operator to install; a sample that no longer has the parts replaced here throws.

#include <filesystem>
#include <string>
#include <vector>

namespace hm::deploy {

// The folder of the samples (server/deploy of the source tree).
std::filesystem::path samples_folder();

// The unit's ExecStart for instance `port`: hmsync as `binary`, serving `store`.
std::vector<std::string> hmsync_command(const std::string& binary, int port,
                                        const std::string& store);

struct SiteFill {
  int listen_port = 0;             // on 127.0.0.1
  std::vector<int> process_ports;  // the upstream's servers, on 127.0.0.1
  std::filesystem::path certificate;
  std::filesystem::path key;
};

// The nginx site with `fill` in place of the sample's listen address, upstream servers and
// certificate.
std::string nginx_site(const SiteFill& fill);

}  // namespace hm::deploy
