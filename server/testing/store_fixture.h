#pragma once

// Test support: every store test runs against both stores, a fresh SQLite file and a fresh
// database of the shared PostgreSQL cluster.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/testing/test_folder.h"
#include "server/sync_store.h"
#include "server/testing/postgres_cluster.h"

namespace hm::sync::testing {

class StoreTest : public ::testing::TestWithParam<Dialect> {
 protected:
  void SetUp() override {
    if (GetParam() == Dialect::kPostgres) {
      if (auto why = PostgresCluster::impossible_here()) GTEST_SKIP() << *why;
      auto cluster = shared_cluster();
      ASSERT_TRUE(cluster.ok()) << cluster.error();
      auto conninfo = cluster.value()->create_database();
      ASSERT_TRUE(conninfo.ok()) << conninfo.error();
      spec_ = "postgresql:" + conninfo.value();
    } else {
      spec_ = "sqlite:" + (folder_.path() / "sync.db").string();
    }
    auto store = SyncStore::open(spec_);
    ASSERT_TRUE(store.ok()) << store.error();
    store_ = std::move(store).value();
  }

  // Rows of a query on a connection of its own, for looking at what the store keeps.
  SqlRows query(const std::string& sql) {
    auto connection = GetParam() == Dialect::kSqlite ? open_sqlite(spec_.substr(7))
                                                     : open_postgres(spec_.substr(11));
    EXPECT_TRUE(connection.ok()) << connection.error();
    if (!connection) return {};
    auto rows = connection.value()->run(sql);
    EXPECT_TRUE(rows.ok()) << rows.error();
    return rows ? rows.value() : SqlRows{};
  }

  hm::testing::TestFolder folder_;
  std::string spec_;
  std::unique_ptr<SyncStore> store_;
};

inline std::string store_name(const ::testing::TestParamInfo<Dialect>& info) {
  return info.param == Dialect::kSqlite ? "Sqlite" : "Postgres";
}

}  // namespace hm::sync::testing
