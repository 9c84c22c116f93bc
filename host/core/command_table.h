#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace hm {

using Json = nlohmann::ordered_json;

enum class ArgType {
  kText,          // JSON string
  kOptionalText,  // JSON string, null, or the key left out
  kInteger,       // JSON number without fraction that fits 64 bits
  kBytes,         // JSON array of integers 0..255
};

struct ArgSpec {
  std::string key;
  ArgType type;
};

// The arguments of one call after they were checked against the command's schema.
class Args {
 public:
  using Value = std::variant<std::monostate, std::string, std::int64_t, std::vector<std::uint8_t>>;

  void set(std::string key, Value value) { values_[std::move(key)] = std::move(value); }

  // Accessors for keys the schema declared. Reading an undeclared key or the wrong type is a
  // programming error in the handler and throws std::logic_error (dispatch turns it into a
  // failure).
  const std::string& text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  const std::vector<std::uint8_t>& bytes(std::string_view key) const;

 private:
  const Value& find(std::string_view key) const;
  std::map<std::string, Value, std::less<>> values_;
};

using CommandHandler = std::function<Result<Json>(const Args&)>;

// Where a command runs when the shell has a main loop: the commands that touch windows run on
// it; the rest (the disk, the network) on the command worker, in the order they arrive.
enum class CommandThread { kWorker, kMain };

// Name → argument schema → handler. Names are exact and case-sensitive.
class CommandTable {
 public:
  // Adds a row. A duplicate name is an error.
  Result<void> add(std::string name, std::vector<ArgSpec> schema, CommandHandler handler,
                   CommandThread thread = CommandThread::kWorker);
  // Replaces the handler of an existing row. An unknown name is an error.
  Result<void> set_handler(std::string_view name, CommandHandler handler);

  bool contains(std::string_view name) const { return rows_.find(name) != rows_.end(); }
  // True for a row that runs on the main loop; false for the others and for unknown names.
  bool runs_on_main(std::string_view name) const;
  std::vector<std::string> names() const;
  // The argument schema of a row; nothing for an unknown name.
  const std::vector<ArgSpec>* schema(std::string_view name) const;

  // Checks the arguments in schema order, then runs the handler. Never throws: a handler's
  // exception becomes a failure whose text names the command.
  // Texts are moved out of `args`, so a large value is not copied on its way to the handler.
  Result<Json> dispatch(std::string_view name, Json args) const;

 private:
  struct Row {
    std::vector<ArgSpec> schema;
    CommandHandler handler;
    CommandThread thread = CommandThread::kWorker;
  };
  std::map<std::string, Row, std::less<>> rows_;
};

// Reads one argument of `type` from `args[key]`; a failure text names the key and the command.
Result<Args::Value> read_argument(const Json& args, const ArgSpec& spec, std::string_view command);

}  // namespace hm
