#include "tests/deploy/deploy_files.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace hm::deploy {

namespace fs = std::filesystem;

namespace {

std::string read_sample(const std::string& name) {
  std::ifstream in(samples_folder() / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + (samples_folder() / name).string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces every match of `pattern` in `text`; throws when there is none.
std::string replace_all(const std::string& text, const std::string& pattern,
                        const std::string& with, const char* sample) {
  const std::regex re(pattern);
  if (!std::regex_search(text, re))
    throw std::runtime_error(std::string(sample) + " has no " + pattern);
  return std::regex_replace(text, re, with);
}

}  // namespace

fs::path samples_folder() { return fs::path(HM_SOURCE_DIR) / "server" / "deploy"; }

std::vector<std::string> hmsync_command(const std::string& binary, int port,
                                        const std::string& store) {
  std::istringstream unit(read_sample("hmsync@.service"));
  std::string line;
  while (std::getline(unit, line) && !line.starts_with("ExecStart=")) {
  }
  if (!line.starts_with("ExecStart=")) throw std::runtime_error("hmsync@.service has no ExecStart");
  std::istringstream words(line.substr(line.find('=') + 1));
  std::vector<std::string> argv;
  bool has_port = false, has_store = false;
  for (std::string word; words >> word;) {
    if (argv.empty()) {
      if (word != "/usr/bin/hmsync")
        throw std::runtime_error("hmsync@.service starts " + word + ", not /usr/bin/hmsync");
      word = binary;
    } else if (word == "%i") {
      word = std::to_string(port), has_port = true;
    } else if (word == "${HMSYNC_STORE}") {
      word = store, has_store = true;
    }
    argv.push_back(word);
  }
  if (!has_port || !has_store)
    throw std::runtime_error("hmsync@.service's ExecStart lacks %i or ${HMSYNC_STORE}");
  return argv;
}

std::string nginx_site(const SiteFill& fill) {
  const char* sample = "nginx-hmsync.conf";
  std::string site = read_sample(sample);
  // The sample's upstream servers become this run's, with the sample's options for each.
  const std::regex server(R"(server 127\.0\.0\.1:\d+ ([^;\n]*);\n\s*)");
  std::string filled, options;
  std::size_t copied = 0;
  for (auto m = std::sregex_iterator(site.begin(), site.end(), server); m != std::sregex_iterator();
       ++m) {
    filled += site.substr(copied, static_cast<std::size_t>(m->position()) - copied);
    copied = static_cast<std::size_t>(m->position() + m->length());
    if (!options.empty()) continue;
    options = (*m)[1].str();
    for (int port : fill.process_ports)
      filled += "server 127.0.0.1:" + std::to_string(port) + " " + options + ";\n    ";
  }
  if (options.empty()) throw std::runtime_error("nginx-hmsync.conf has no upstream server");
  site = filled + site.substr(copied);
  site = replace_all(site, R"(listen 443 )",
                     "listen 127.0.0.1:" + std::to_string(fill.listen_port) + " ", sample);
  site = replace_all(site, R"(ssl_certificate [^;]+;)",
                     "ssl_certificate " + fill.certificate.string() + ";", sample);
  return replace_all(site, R"(ssl_certificate_key [^;]+;)",
                     "ssl_certificate_key " + fill.key.string() + ";", sample);
}

}  // namespace hm::deploy
