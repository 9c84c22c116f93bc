#include "core/json_reader.h"

namespace hm {

// Builds without simdjson (the Windows cross build): the portable reader is the reader.
Result<Json> read_json(std::string_view text) { return read_json_portable(text); }

}  // namespace hm
