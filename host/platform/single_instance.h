#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

// How a copy of the program runs.
enum class InstanceMode { kDesktop, kServe };

// What the copy running on a data folder tells a later launch.
enum class CopyAnswer { kDesktop, kServe, kQuitting };

// The copy that holds a data folder, as a later launch finds it.
struct RunningCopy {
  std::optional<CopyAnswer> answer;  // nothing: it did not answer in time
  std::uint32_t pid = 0;             // 0 when unknown
};

// Hears the later launches on the data folder of the copy that holds it. Runs on a thread of the
// claim's own, once per launch, and answers what this copy is.
using LaunchListener = std::function<CopyAnswer(InstanceMode asking)>;

// This process's claim on a data folder, held for as long as the process runs. The operating
// system ends it with the process however that ends, so a copy that crashed never blocks the next
// start. Dropping it also ends the claim and stops hearing later launches.
class InstanceClaim {
 public:
  virtual ~InstanceClaim() = default;
};

// One running copy per data folder: a claim that the system holds for the process, and a local
// channel on which a later launch asks the copy that holds it. Only processes of the same user
// are heard and answered.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // Claims `data_dir` for this process and from then on hears later launches with `listener`.
  // Nothing when another process holds it. Never waits. When the system cannot lock at all the
  // claim holds nothing, so such a system still starts the program.
  virtual std::unique_ptr<InstanceClaim> claim(const std::filesystem::path& data_dir,
                                               LaunchListener listener) = 0;
  // Asks the copy that holds `data_dir`, waiting at most `limit` for its answer.
  virtual RunningCopy ask(const std::filesystem::path& data_dir, InstanceMode asking,
                          std::chrono::milliseconds limit) = 0;
};

// The name under which both sides of one data folder meet: 16 hexadecimal digits of the 64-bit
// FNV-1a hash of the folder's path as the back end spells it (the same across versions, so a new
// version finds an old one).
inline std::string instance_key(std::string_view path) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) key[static_cast<std::size_t>(i)] = kHex[hash & 15];
  return key;
}

}  // namespace hm
