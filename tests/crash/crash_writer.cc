// Drives one of the host's own file writers in a loop until it is killed, for the crash tests:
//   hm_crash_writer usage|placement|onoff FOLDER FIRST
// prints "ready", then "ack N" after write N (from FIRST on) has returned.
//   usage      the usage store saves "usage.json" holding a slice titled "tN" last;
//   placement  records the pet at (N, -N), then the card at (N, N), in "windows.json";
//   onoff      sets the pet on for odd N, off for even N, in "windows.cfg".
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "desktop/usage_store.h"
#include "platform/fake/fake_platform.h"
#include "storage/placement_files.h"

namespace {

namespace fs = std::filesystem;

// One slice an hour, so the seven-day window keeps the file a few hundred slices long.
constexpr std::int64_t kFirstSampleMs = 1'700'000'000'000;
constexpr std::int64_t kStepMs = 3'600'000;

void ack(long n) {
  std::printf("ack %ld\n", n);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s usage|placement|onoff FOLDER FIRST\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const fs::path folder = argv[2];
  const long first = std::stol(argv[3]);
  hm::fake::FakeSystemPaths paths;
  paths.roaming = folder;
  const hm::storage::PlacementFiles placement(paths);
  hm::desktop::UsageStore usage;
  if (mode == "usage") {
    usage.open(folder / "usage.json", kFirstSampleMs + first * kStepMs);
  } else if (mode != "placement" && mode != "onoff") {
    std::fprintf(stderr, "unknown mode: %s\n", mode.c_str());
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (long n = first;; ++n) {
    if (mode == "usage") {
      usage.merge(kFirstSampleMs + n * kStepMs, "crash", "t" + std::to_string(n), "other");
      usage.save();
    } else if (mode == "placement") {
      const auto v = static_cast<std::int32_t>(n);
      placement.record_position("pet", {v, -v});
      placement.record_position("deskcard", {v, v});
    } else {
      placement.set_on_off("pet", n % 2 == 1);
    }
    ack(n);
  }
}
