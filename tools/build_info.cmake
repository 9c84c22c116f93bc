# Writes the build information of one program (cmake -P, at every build): its version, the build
# date and the commit, and the Ed25519 public keys its updates must be signed with.
#   -DOUTPUT=FILE.cc -DSOURCE_DIR=DIR -DVERSION=V [-DKEYS=HEX,HEX] [-DKEYS_FILE=FILE]
# KEYS_FILE holds one key a line (as `hmsync keygen` writes it beside the private key). The date
# is the day in UTC, or that of SOURCE_DATE_EPOCH when it is set. The file is rewritten only when
# its text changes, so an unchanged build links nothing again.

set(commit unknown)
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(NOT failed AND head)
  set(commit "${head}")
  execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes ERROR_QUIET)
  if(changes)
    string(APPEND commit "-dirty")
  endif()
endif()
string(TIMESTAMP date "%Y-%m-%d" UTC)

string(REPLACE "," ";" keys "${KEYS}")
if(KEYS_FILE)
  file(STRINGS "${KEYS_FILE}" file_keys)
  list(APPEND keys ${file_keys})
endif()
set(key_rows "")
foreach(key IN LISTS keys)
  string(STRIP "${key}" key)
  if(key STREQUAL "")
    continue()
  endif()
  string(TOLOWER "${key}" key)
  if(NOT key MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "An update key must be 64 hexadecimal digits: ${key}")
  endif()
  string(LENGTH "${key}" length)
  if(NOT length EQUAL 64)
    message(FATAL_ERROR "An update key must be 64 hexadecimal digits: ${key}")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${key}")
  string(APPEND key_rows "      PublicKey{${bytes}},\n")
endforeach()

foreach(text IN ITEMS "${VERSION}" "${commit}")
  if(NOT text MATCHES "^[0-9A-Za-z.+_-]+$")
    message(FATAL_ERROR "Not usable as build information: '${text}'")
  endif()
endforeach()

set(source "// Made by tools/build_info.cmake at build time.
#include \"core/build_info.h\"

namespace hm {

const BuildInfo& build_info() {
  static const BuildInfo info{\"${VERSION}\", \"${date}\", \"${commit}\"};
  return info;
}

std::span<const PublicKey> trusted_update_keys() {
  static const std::vector<PublicKey> keys{
${key_rows}  };
  return keys;
}

}  // namespace hm
")
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
