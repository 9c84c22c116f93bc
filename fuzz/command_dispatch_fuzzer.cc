// The command-argument decoder and dispatch. Input: a command name, a line feed, then the
// argument object's JSON text. Every row of the real table gets a handler that reads each
// argument of its schema; a handler that is reached must find every argument present with its
// declared type and equal to what the decoder reads from the original object.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/command_rows.h"
#include "core/command_table.h"
#include "core/json_reader.h"

namespace {

using hm::Args;
using hm::ArgSpec;
using hm::ArgType;
using hm::Json;

// The handler's view of one argument, compared with the decoder's reading of the same key.
bool same_argument(const Args& args, const ArgSpec& spec, const Args::Value& decoded) {
  switch (spec.type) {
    case ArgType::kText:
      return std::get<std::string>(decoded) == args.text(spec.key);
    case ArgType::kOptionalText: {
      auto text = args.optional_text(spec.key);
      return std::holds_alternative<std::monostate>(decoded)
                 ? !text.has_value()
                 : text.has_value() && *text == std::get<std::string>(decoded);
    }
    case ArgType::kInteger:
      return std::get<std::int64_t>(decoded) == args.integer(spec.key);
    case ArgType::kBytes:
      return std::get<std::vector<std::uint8_t>>(decoded) == args.bytes(spec.key);
  }
  return false;
}

struct Table {
  hm::CommandTable table;
  Json original;  // the argument object of the current input, before dispatch moves from it
  std::string name;

  Table() {
    hm::add_command_rows(table);
    for (const auto& row : table.names()) {
      (void)table.set_handler(row, [this, row](const Args& args) -> hm::Result<Json> {
        for (const ArgSpec& spec : *table.schema(row)) {
          auto decoded = hm::read_argument(original, spec, row);
          if (!decoded || !same_argument(args, spec, decoded.value())) __builtin_trap();
        }
        return Json(nullptr);
      });
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Table* fixture = new Table();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  fixture->name = std::string(input.substr(0, split));
  auto read = hm::read_json(input.substr(split + 1));
  if (!read) return 0;
  Json args = std::move(read).value();
  fixture->original = args;

  auto result = fixture->table.dispatch(fixture->name, std::move(args));
  // A known row reached with an object answers null; every other outcome is a failure text.
  if (result.ok() && !result.value().is_null()) __builtin_trap();
  if (!result.ok() && result.error().empty()) __builtin_trap();
  return 0;
}
