// Reading a state_save body of 1 MiB and 10 MiB (a state document of tasks with Chinese titles,
// sent as the JSON text it is, so every quote of it is escaped) with each candidate reader:
// nlohmann's parser as the host used it, an iterative depth pre-scan followed by that parser, the
// portable reader (nlohmann's parser with a depth check, moving strings), and read_json (simdjson
// on Linux). The floor is one copy of the body.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/json_reader.h"

namespace {

using hm::Json;

// A state document of at least `bytes`, as a state_save body.
std::string state_save_body(std::size_t bytes) {
  Json tasks = Json::array();
  std::size_t size = 0;
  for (int i = 0; size < bytes; ++i) {
    Json task = {{"id", "t_" + std::to_string(i)},
                 {"title", "整理第" + std::to_string(i) + "周的周报并发给组长"},
                 {"status", "todo"},
                 {"priority", 2},
                 {"spentMin", 12.5},
                 {"subtasks", Json::array({{{"id", "s1"}, {"title", "写提纲"}, {"done", false}}})}};
    size += task.dump().size() + 1;
    tasks.push_back(std::move(task));
  }
  return Json{{"key", "app_state"}, {"value", Json{{"tasks", tasks}}.dump()}}.dump();
}

const std::string& body_of(std::int64_t mib) {
  static const std::string one = state_save_body(1u << 20);
  static const std::string ten = state_save_body(10u << 20);
  return mib == 1 ? one : ten;
}

// The deepest nesting of a JSON text, strings skipped; no tree.
std::size_t max_depth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

void check(benchmark::State& state, const Json& body) {
  if (body["value"].get_ref<const std::string&>().size() < (1u << 20)) {
    state.SkipWithError("the value was not read");
  }
}

void BM_Nlohmann(benchmark::State& state) {
  const std::string& body = body_of(state.range(0));
  for (auto _ : state) {
    Json read = Json::parse(body, nullptr, false);
    check(state, read);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

void BM_PrescanThenNlohmann(benchmark::State& state) {
  const std::string& body = body_of(state.range(0));
  for (auto _ : state) {
    if (max_depth(body) > hm::kMaxJsonDepth) state.SkipWithError("too deep");
    Json read = Json::parse(body, nullptr, false);
    check(state, read);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

void BM_PortableReader(benchmark::State& state) {
  const std::string& body = body_of(state.range(0));
  for (auto _ : state) {
    auto read = hm::read_json_portable(body);
    check(state, read.value());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

void BM_ReadJson(benchmark::State& state) {
  const std::string& body = body_of(state.range(0));
  for (auto _ : state) {
    auto read = hm::read_json(body);
    check(state, read.value());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

void BM_CopyFloor(benchmark::State& state) {
  const std::string& body = body_of(state.range(0));
  for (auto _ : state) {
    std::string copy(body);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

BENCHMARK(BM_Nlohmann)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrescanThenNlohmann)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortableReader)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFloor)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::printf("state_save bodies: %zu bytes (1 MiB document), %zu bytes (10 MiB document)\n",
              body_of(1).size(), body_of(10).size());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
