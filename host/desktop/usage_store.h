#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm::desktop {

// Slices never cross a five-minute bucket; slices whose end is older than seven days are dropped.
inline constexpr std::int64_t kBucketMs = 300'000;
inline constexpr std::int64_t kKeepMs = 604'800'000;

// One stretch of time spent in one window.
struct UsageSlice {
  std::string id;  // "u_" + creation time in ms
  std::int64_t start = 0;
  std::int64_t end = 0;  // time of the last sample merged in
  std::string app;
  std::string title;
  std::string category;

  bool operator==(const UsageSlice&) const = default;
};

// The compact JSON array of `slices`, keys in the order id, start, end, app, title, category.
// Nothing when a text is not valid UTF-8.
std::optional<std::string> slices_to_json(const std::vector<UsageSlice>& slices);

// The slices of a "usage.json" text: a JSON array of objects that each hold all six keys with
// their types (other keys and key orders accepted). Nothing when any slice is incomplete.
std::optional<std::vector<UsageSlice>> slices_from_json(std::string_view text);

// The process-wide list of usage slices, oldest first, and its file "usage.json".
// `mutex_` guards the list and the file path and is never held while the file is written;
// `save_mutex_` orders whole saves (copy, then write) so that two saves never interleave and the
// file always ends up holding the latest copy.
class UsageStore {
 public:
  // An empty store kept in memory only, until `open` names its file.
  UsageStore() = default;
  UsageStore(const UsageStore&) = delete;
  UsageStore& operator=(const UsageStore&) = delete;

  // The start-up load: from now on saves go to `file`, and the list becomes the file's slices
  // whose end is not older than seven days before `now_ms`. A missing, unreadable or malformed
  // file leaves the store empty; the next save replaces it.
  void open(std::filesystem::path file, std::int64_t now_ms);

  // Merges one sample taken at `now_ms` into the list and drops slices older than seven days.
  void merge(std::int64_t now_ms, std::string_view app, std::string_view title,
             std::string_view category);

  // A copy of the whole list.
  std::vector<UsageSlice> slices() const;

  // The JSON array text of every slice whose end is at least `since`, in store order;
  // "[]" when the slices cannot be turned into JSON.
  std::string list_json(std::int64_t since) const;

  // Removes every slice whose end is at least `since`, then saves at once. Leaves the last save
  // time alone.
  void clear_since(std::int64_t since);

  // Files every slice whose end is at least `since` again: its category becomes what `category`
  // answers for it, except for idle slices, which stay idle. Saves at once when a category
  // changed. Answers how many slices changed. `category` runs under the store's lock.
  std::size_t recategorize(std::int64_t since,
                           const std::function<std::string_view(const UsageSlice&)>& category);

  // Copies the list under the lock and writes the copy whole to the file; a failed write is
  // ignored (the next save tries again). Does nothing before `open`.
  void save();

  // The sampler's last save time in ms, 0 at start.
  std::int64_t last_save_ms() const { return last_save_ms_.load(); }
  void set_last_save_ms(std::int64_t ms) { last_save_ms_.store(ms); }

 private:
  // Must be called with `save_mutex_` held and `mutex_` not held.
  void write_copy(const std::filesystem::path& file, const std::vector<UsageSlice>& copy);

  mutable std::mutex mutex_;
  std::mutex save_mutex_;
  std::vector<UsageSlice> slices_;
  std::filesystem::path file_;
  std::atomic<std::int64_t> last_save_ms_{0};
};

}  // namespace hm::desktop
