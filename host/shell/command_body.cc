#include "shell/command_body.h"

namespace hm {

Result<Json> read_request_json(std::string_view text, const char* invalid) {
  auto read = read_json(text);
  if (read) return read;
  return Failure{read.error() == kJsonTooDeep ? kRequestTooDeep : invalid};
}

Result<Json> read_command_body(std::string_view body) {
  if (body.empty()) return Json::object();
  auto args = read_request_json(body, kBodyNotObject);
  if (args && !args.value().is_object()) return Failure{kBodyNotObject};
  return args;
}

}  // namespace hm
