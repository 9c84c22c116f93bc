# The dependencies of the Windows cross build. Debian has no mingw builds of SQLite, cpp-httplib or
# GoogleTest, so they are compiled here from source: SQLite's amalgamation and cpp-httplib's header
# are fetched at configure time (tools/fetch-windows-deps.sh, into the build folder), GoogleTest
# comes from Debian's googletest package, nlohmann/json is header-only. HTTP and SHA-256 are the
# system's own (WinHTTP, BCrypt), so there is no libcurl or OpenSSL.
enable_language(C)

# -O2 for the Release build: GCC 12's -O3 warns falsely (-Wrestrict) inside std::string. The
# program is stripped: its debug information would make it ten times larger.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-s")

# Every Windows source: the wide-character Win32 API of Windows 10, without the min/max macros.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
  WINVER=0x0A00)

set(HM_THIRD_PARTY ${CMAKE_BINARY_DIR}/third_party)
execute_process(
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/fetch-windows-deps.sh ${HM_THIRD_PARTY}
  RESULT_VARIABLE HM_FETCH_RESULT)
if(NOT HM_FETCH_RESULT EQUAL 0)
  message(FATAL_ERROR "Could not fetch the Windows build's sources (tools/fetch-windows-deps.sh)")
endif()

# SQLite, built as the key-value store needs it: thread-safe, no extension loading.
add_library(hm_sqlite3 STATIC ${HM_THIRD_PARTY}/sqlite/sqlite3.c)
target_include_directories(hm_sqlite3 SYSTEM PUBLIC ${HM_THIRD_PARTY}/sqlite)
target_compile_definitions(hm_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_DQS=0
  SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_DEPRECATED)
# Not our code: its warnings are not ours to fix. -O2 whatever the build type; it is big and hot.
target_compile_options(hm_sqlite3 PRIVATE -w -O2)
add_library(hm::sqlite3 ALIAS hm_sqlite3)

add_library(hm_httplib INTERFACE)
target_include_directories(hm_httplib SYSTEM INTERFACE ${HM_THIRD_PARTY}/cpp-httplib)
target_link_libraries(hm_httplib INTERFACE ws2_32)
add_library(hm::httplib ALIAS hm_httplib)

# nlohmann/json from Debian's package, seen through a folder of its own so that no other header
# of the build machine is on the include path.
set(HM_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${HM_JSON_INCLUDE})
if(NOT EXISTS ${HM_JSON_INCLUDE}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${HM_JSON_INCLUDE}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${HM_JSON_INCLUDE})

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# GoogleTest from Debian's sources, for the test programs that run under Wine.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(library gtest gtest_main gmock gmock_main)
  target_compile_options(${library} PRIVATE -w)
endforeach()

# Ed25519 for the update signatures: libsodium's reference code, as Debian's source package carries
# it, built as a C library of its own (its version header made here, as its configure would).
set(HM_SODIUM ${HM_THIRD_PARTY}/libsodium)
file(READ ${HM_SODIUM}/include/sodium/version.h.in HM_SODIUM_VERSION_H)
string(REPLACE "@VERSION@" "1.0.18" HM_SODIUM_VERSION_H "${HM_SODIUM_VERSION_H}")
string(REPLACE "@SODIUM_LIBRARY_VERSION_MAJOR@" "10" HM_SODIUM_VERSION_H "${HM_SODIUM_VERSION_H}")
string(REPLACE "@SODIUM_LIBRARY_VERSION_MINOR@" "3" HM_SODIUM_VERSION_H "${HM_SODIUM_VERSION_H}")
string(REPLACE "@SODIUM_LIBRARY_MINIMAL_DEF@" "" HM_SODIUM_VERSION_H "${HM_SODIUM_VERSION_H}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/sodium-include/sodium/version.h
  CONTENT "${HM_SODIUM_VERSION_H}" @ONLY)
add_library(hm_ed25519 STATIC
  ${HM_SODIUM}/crypto_sign/ed25519/ref10/open.c
  ${HM_SODIUM}/crypto_sign/ed25519/ref10/sign.c
  ${HM_SODIUM}/crypto_sign/ed25519/ref10/keypair.c
  ${HM_SODIUM}/crypto_core/ed25519/ref10/ed25519_ref10.c
  ${HM_SODIUM}/crypto_hash/sha512/cp/hash_sha512_cp.c
  ${HM_SODIUM}/crypto_verify/sodium/verify.c
  ${HM_SODIUM}/sodium/utils.c
  ${CMAKE_SOURCE_DIR}/host/net/ed25519_sodium_support.c)
target_include_directories(hm_ed25519 SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/sodium-include
  ${HM_SODIUM}/include)
target_include_directories(hm_ed25519 SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/sodium-include/sodium
  ${HM_SODIUM}/include/sodium)
# What libsodium's configure finds for x86-64 with GCC: little-endian, 128-bit integers.
target_compile_definitions(hm_ed25519 PRIVATE CONFIGURED=1 NATIVE_LITTLE_ENDIAN=1 HAVE_TI_MODE=1)
target_compile_options(hm_ed25519 PRIVATE -w -O2)
target_link_libraries(hm_ed25519 PRIVATE bcrypt)
