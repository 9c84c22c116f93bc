# The project's checks beyond the main tree's own tests; `make test` builds the trees and runs
# everything through the main tree's CTest.
#
# HM_SANITIZE ("address,undefined" or "thread") makes this a sanitizer tree: the host suites
# (address) or the core suite with the command runner and event bus, and the runner with the GLib
# main loop and the storage commands (thread) are built with
# the sanitizers, collected in the target hm_checks, and listed in <tree>/checks.cmake as CTest
# tests named asan.SUITE or tsan.SUITE.
# HM_FUZZ (clang, with address) adds the libFuzzer targets of fuzz/, each listed as a test
# fuzz.TARGET that runs it once over its seed corpus.
# HM_CHECK_TREES (the main tree) names sanitizer trees whose checks.cmake its CTest includes.

set(HM_SANITIZE "" CACHE STRING "Sanitizers of this tree: address,undefined or thread")
option(HM_FUZZ "Build the libFuzzer targets of fuzz/ (clang)" OFF)
set(HM_CHECK_TREES "" CACHE STRING "Sanitizer trees whose checks this tree's CTest runs")

if(HM_SANITIZE STREQUAL "thread")
  set(HM_CHECK_PREFIX tsan)
  set(HM_SANITIZER_ENV "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
elseif(HM_SANITIZE)
  set(HM_CHECK_PREFIX asan)
  # A quarantine of 32 MiB instead of 256: freed blocks wait there before reuse, and the serve
  # tests bound the host's peak memory, which the default quarantine alone would break.
  set(HM_SANITIZER_ENV
    "ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:quarantine_size_mb=32"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

if(HM_SANITIZE)
  # A build type of its own: optimised enough to run the suites quickly, line tables for the
  # reports, every finding fatal.
  set(CMAKE_BUILD_TYPE Sanitize)
  set(CMAKE_CXX_FLAGS_SANITIZE "-O1 -gline-tables-only")
  add_compile_options(-fsanitize=${HM_SANITIZE} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${HM_SANITIZE})
endif()
if(HM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "HM_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage for the fuzzers in every library they link; the fuzz targets add libFuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Called by hm_add_tests: a sanitizer tree keeps the host suites (address) or the core suite
# (thread). The desktop end to end tests and anything outside the host stay in the main tree.
function(hm_check_suite name)
  if(NOT HM_SANITIZE)
    return()
  endif()
  if(HM_CHECK_PREFIX STREQUAL "tsan")
    if(NOT name STREQUAL "hm_core_tests" AND NOT name STREQUAL "hm_glib_main_loop_tests")
      return()
    endif()
  elseif(NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/(host|tests/host)(/|$)")
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY HM_CHECKED_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY HM_CHECK_LINES
    "add_test([==[${HM_CHECK_PREFIX}.${name}]==] [==[$<TARGET_FILE:${name}>]==])"
    "set_tests_properties([==[${HM_CHECK_PREFIX}.${name}]==] PROPERTIES TIMEOUT 900 WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] ENVIRONMENT [==[${HM_SANITIZER_ENV}]==])")
endfunction()

# Called by fuzz/: the test fuzz.NAME runs the target once over every input of its seed corpus,
# with the target's own libFuzzer flags (the arguments after `corpus`).
function(hm_check_fuzzer name target corpus)
  set_property(GLOBAL APPEND PROPERTY HM_CHECKED_TARGETS ${target})
  set(flags "")
  foreach(flag IN LISTS ARGN)
    string(APPEND flags " [==[${flag}]==]")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY HM_CHECK_LINES
    "add_test([==[fuzz.${name}]==] [==[$<TARGET_FILE:${target}>]==] -runs=0 [==[-artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/]==]${flags} [==[${corpus}]==])"
    "set_tests_properties([==[fuzz.${name}]==] PROPERTIES TIMEOUT 300 WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] ENVIRONMENT [==[${HM_SANITIZER_ENV}]==])")
endfunction()

# At the end of the top-level list file.
function(hm_finish_checks)
  if(HM_SANITIZE)
    get_property(targets GLOBAL PROPERTY HM_CHECKED_TARGETS)
    get_property(lines GLOBAL PROPERTY HM_CHECK_LINES)
    add_custom_target(hm_checks DEPENDS ${targets})
    list(JOIN lines "\n" text)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/checks.cmake CONTENT "${text}\n")
  endif()
  if(HM_CHECK_TREES)
    set(text "")
    foreach(tree IN LISTS HM_CHECK_TREES)
      get_filename_component(tree_name ${tree} NAME)
      string(APPEND text
        "if(EXISTS [==[${tree}/checks.cmake]==])\n"
        "  include([==[${tree}/checks.cmake]==])\n"
        "else()\n"
        "  add_test([==[checks.${tree_name}]==] /bin/sh -c [==[echo '${tree} is not built (make test builds it)'; exit 1]==])\n"
        "endif()\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/check_trees.cmake "${text}")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
      ${CMAKE_BINARY_DIR}/check_trees.cmake)
  endif()
endfunction()
