#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.h"

namespace hm::storage {

// The page size the kv table is kept in. The stored value is one document of up to 64 MiB, so
// large pages mean fewer overflow pages to chain, journal and write; an older file with smaller
// pages is rebuilt in this size the first time it is opened.
inline constexpr int kKvPageSize = 65536;

// The `kv` table of one database file, on one connection that stays open between calls (busy
// timeout 5000 ms, rollback journal, full sync, the table made once, both statements prepared
// once). Keeping the connection keeps its page cache, so a save of a large document does not
// read the old one back from the file first. It is opened again when the path changes, when the
// file was moved, replaced or deleted since, and after any failure.
// Thread-safe: calls are served one at a time.
class KvStore {
 public:
  KvStore();
  ~KvStore();
  KvStore(const KvStore&) = delete;
  KvStore& operator=(const KvStore&) = delete;

  Result<std::optional<std::string>> load(const std::filesystem::path& database,
                                          const std::string& key);
  // The stored row's revision: "UPDATED_AT:BYTES" (its save time and its length), which changes
  // with every save; nothing when the key is missing. Reads neither the text nor more than one
  // row.
  Result<std::optional<std::string>> revision(const std::filesystem::path& database,
                                              const std::string& key);
  // `value` is bound without a copy.
  Result<void> save(const std::filesystem::path& database, const std::string& key,
                    const std::string& value, std::int64_t now_ms);
  // Closes the connection; the next call opens it again.
  void close();

 private:
  struct Connection;
  Result<Connection*> connection(const std::filesystem::path& database);

  std::mutex mutex_;  // held for the whole of every call
  std::unique_ptr<Connection> open_;
};

// One call on a connection of its own, opened and closed again.
Result<std::optional<std::string>> kv_load(const std::filesystem::path& database,
                                           const std::string& key);
Result<std::optional<std::string>> kv_revision(const std::filesystem::path& database,
                                               const std::string& key);
Result<void> kv_save(const std::filesystem::path& database, const std::string& key,
                     const std::string& value, std::int64_t now_ms);

// Lets SQLite roll back a write that a killed process left half done (a hot journal beside the
// file), so the file alone holds a whole database again. Creates nothing; errors are ignored.
void settle_interrupted_write(const std::filesystem::path& database);

}  // namespace hm::storage
