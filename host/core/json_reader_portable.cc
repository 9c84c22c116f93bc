#include <string>
#include <utility>
#include <vector>

#include "core/json_reader.h"

namespace hm {

namespace {

// Builds the tree as nlohmann's own DOM builder does, but refuses to open a container past the
// depth limit (which stops the parser at once) and moves every string out of the lexer instead of
// copying it.
class BoundedBuilder final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t&) override { return put(value); }
  bool string(string_t& value) override { return put(std::move(value)); }
  bool binary(binary_t&) override { return false; }  // JSON text has none
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& value) override {
    key_ = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  bool too_deep() const { return too_deep_; }
  Json take() { return std::move(root_); }

 private:
  // Places a value in the innermost open container (under the last key read, for an object)
  // and answers where it went.
  Json* place(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    Json& slot = container[std::move(key_)];
    slot = std::move(value);
    return &slot;
  }
  bool put(Json&& value) {
    place(std::move(value));
    return true;
  }
  bool open(Json&& container) {
    if (open_.size() >= kMaxJsonDepth) {
      too_deep_ = true;
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  Json root_;
  // The open containers, outermost first. Only the last one grows, so the pointers stay good.
  std::vector<Json*> open_;
  string_t key_;
  bool too_deep_ = false;
};

}  // namespace

Result<Json> read_json_portable(std::string_view text) {
  BoundedBuilder builder;
  const bool read = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
  if (builder.too_deep()) return Failure{kJsonTooDeep};
  if (!read) return Failure{kJsonInvalid};
  return builder.take();
}

}  // namespace hm
