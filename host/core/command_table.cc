#include "core/command_table.h"

#include <limits>
#include <stdexcept>

namespace hm {

namespace {

std::string missing_text(std::string_view key, std::string_view command) {
  return "参数缺失：" + std::string(key) + "（命令 " + std::string(command) + "）";
}

std::string type_text(std::string_view key, std::string_view command, std::string_view expected) {
  return "参数类型错误：" + std::string(key) + " 应为" + std::string(expected) + "（命令 " +
         std::string(command) + "）";
}

// An integer is a JSON number without fraction that fits a signed 64-bit integer.
std::optional<std::int64_t> as_integer(const Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    // 2^63 is the first double past the int64 range.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
    auto whole = static_cast<std::int64_t>(d);
    if (static_cast<double>(whole) != d) return std::nullopt;
    return whole;
  }
  return std::nullopt;
}

// Kept out of line: GCC 12 warns falsely (free-nonheap-object) when this is inlined.
[[gnu::noinline]] Result<Args::Value> text_value(const Json& value) {
  Args::Value out(std::in_place_type<std::string>, value.get_ref<const std::string&>());
  return out;
}

}  // namespace

Result<Args::Value> read_argument(const Json& args, const ArgSpec& spec, std::string_view command) {
  auto it = args.is_object() ? args.find(spec.key) : args.end();
  bool present = args.is_object() && it != args.end();
  switch (spec.type) {
    case ArgType::kText:
      if (!present) return Failure{missing_text(spec.key, command)};
      if (!it->is_string()) return Failure{type_text(spec.key, command, "文本")};
      return text_value(*it);
    case ArgType::kOptionalText:
      if (!present || it->is_null()) return Args::Value{std::monostate{}};
      if (!it->is_string()) return Failure{type_text(spec.key, command, "文本或 null")};
      return text_value(*it);
    case ArgType::kInteger: {
      if (!present) return Failure{missing_text(spec.key, command)};
      auto number = as_integer(*it);
      if (!number) return Failure{type_text(spec.key, command, "整数")};
      return Args::Value{*number};
    }
    case ArgType::kBytes: {
      if (!present) return Failure{missing_text(spec.key, command)};
      if (!it->is_array()) return Failure{type_text(spec.key, command, "字节数组")};
      std::vector<std::uint8_t> bytes;
      bytes.reserve(it->size());
      for (const auto& element : *it) {
        auto number = as_integer(element);
        if (!number || *number < 0 || *number > 255) {
          return Failure{type_text(spec.key, command, "字节数组")};
        }
        bytes.push_back(static_cast<std::uint8_t>(*number));
      }
      return Args::Value{std::move(bytes)};
    }
  }
  return Failure{type_text(spec.key, command, "?")};
}

const Args::Value& Args::find(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) throw std::logic_error("argument not in schema: " + std::string(key));
  return it->second;
}

const std::string& Args::text(std::string_view key) const {
  return std::get<std::string>(find(key));
}

std::optional<std::string> Args::optional_text(std::string_view key) const {
  const auto& value = find(key);
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  return std::get<std::string>(value);
}

std::int64_t Args::integer(std::string_view key) const { return std::get<std::int64_t>(find(key)); }

const std::vector<std::uint8_t>& Args::bytes(std::string_view key) const {
  return std::get<std::vector<std::uint8_t>>(find(key));
}

Result<void> CommandTable::add(std::string name, std::vector<ArgSpec> schema,
                               CommandHandler handler, CommandThread thread) {
  if (name.empty()) return Failure{"command name is empty"};
  if (rows_.count(name) != 0) return Failure{"duplicate command: " + name};
  rows_.emplace(std::move(name), Row{std::move(schema), std::move(handler), thread});
  return {};
}

bool CommandTable::runs_on_main(std::string_view name) const {
  auto it = rows_.find(name);
  return it != rows_.end() && it->second.thread == CommandThread::kMain;
}

Result<void> CommandTable::set_handler(std::string_view name, CommandHandler handler) {
  auto it = rows_.find(name);
  if (it == rows_.end()) return Failure{"unknown command: " + std::string(name)};
  it->second.handler = std::move(handler);
  return {};
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(rows_.size());
  for (const auto& [name, row] : rows_) out.push_back(name);
  return out;
}

const std::vector<ArgSpec>* CommandTable::schema(std::string_view name) const {
  auto it = rows_.find(name);
  return it == rows_.end() ? nullptr : &it->second.schema;
}

namespace {

// Like read_argument, but a valid text is moved out of `args` instead of copied.
Result<Args::Value> take_argument(Json& args, const ArgSpec& spec, std::string_view command) {
  bool text_kind = spec.type == ArgType::kText || spec.type == ArgType::kOptionalText;
  if (text_kind && args.is_object()) {
    auto it = args.find(spec.key);
    if (it != args.end() && it->is_string()) {
      return Args::Value(std::in_place_type<std::string>, std::move(it->get_ref<std::string&>()));
    }
  }
  return read_argument(args, spec, command);
}

}  // namespace

Result<Json> CommandTable::dispatch(std::string_view name, Json args) const {
  auto it = rows_.find(name);
  if (it == rows_.end()) return Failure{"未知命令：" + std::string(name)};
  const Row& row = it->second;
  Args checked;
  for (const auto& spec : row.schema) {
    auto value = take_argument(args, spec, name);
    if (!value) return Failure{value.error()};
    checked.set(spec.key, std::move(value).value());
  }
  if (!row.handler) return Failure{"尚未实现：" + std::string(name)};
  try {
    return row.handler(checked);
  } catch (const std::exception& e) {
    return Failure{"命令 " + std::string(name) + " 出错：" + e.what()};
  } catch (...) {
    return Failure{"命令 " + std::string(name) + " 出错"};
  }
}

}  // namespace hm
