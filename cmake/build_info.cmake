# The version comes from one place, the VERSION file; the build date and the commit are taken at
# every build (tools/build_info.cmake). Every program links hm_build_info, which holds the values
# of the program as released; a program built for a test links a build information of its own
# first (hm_build_info_source), whose definitions then take the place of the library's.
file(STRINGS ${CMAKE_SOURCE_DIR}/VERSION HM_VERSION LIMIT_COUNT 1)
string(STRIP "${HM_VERSION}" HM_VERSION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/VERSION)
set(HM_UPDATE_KEYS "" CACHE STRING
  "Ed25519 public keys (64 hexadecimal digits each, comma-separated) that updates must be signed with; empty: updates are checked by their SHA-256 alone")

# hm_build_info_source(VAR NAME [VERSION V] [KEYS HEX,…] [KEYS_FILE FILE] [DEPENDS …]): the
# source file of one build information, made at every build by the target hm_build_info_NAME.
function(hm_build_info_source var name)
  cmake_parse_arguments(ARG "" "VERSION;KEYS;KEYS_FILE" "DEPENDS" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${HM_VERSION})
  endif()
  set(out ${CMAKE_BINARY_DIR}/build-info/${name}.cc)
  add_custom_target(hm_build_info_${name}
    BYPRODUCTS ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/build-info
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${out} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DVERSION=${ARG_VERSION} -DKEYS=${ARG_KEYS} -DKEYS_FILE=${ARG_KEYS_FILE}
      -P ${CMAKE_SOURCE_DIR}/tools/build_info.cmake
    DEPENDS ${ARG_DEPENDS}
    VERBATIM)
  set(${var} ${out} PARENT_SCOPE)
endfunction()

hm_build_info_source(HM_PROGRAM_BUILD_INFO program KEYS "${HM_UPDATE_KEYS}")
add_library(hm_build_info STATIC ${HM_PROGRAM_BUILD_INFO})
target_include_directories(hm_build_info PUBLIC ${CMAKE_SOURCE_DIR}/host)
add_dependencies(hm_build_info hm_build_info_program)
