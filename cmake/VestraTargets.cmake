# Warnings and sanitizers for every target of our own.
add_library(vestra_options INTERFACE)
target_compile_options(vestra_options INTERFACE -Wall -Wextra)
# VESTRA_SANITIZE: ON (or any true value) builds with AddressSanitizer and
# UndefinedBehaviorSanitizer; "thread" builds with ThreadSanitizer, which cannot be combined with
# them.
string(TOLOWER "${VESTRA_SANITIZE}" vestra_sanitize)
if(vestra_sanitize STREQUAL "thread")
  # GCC warns at every memory fence, which the sanitizer does not model (Asio's handler
  # invocation has them); the locks that order Asio's queues are modelled.
  target_compile_options(vestra_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
  target_link_options(vestra_options INTERFACE -fsanitize=thread)
elseif(VESTRA_SANITIZE)
  target_compile_options(vestra_options INTERFACE -fsanitize=address,undefined
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # Sanitized programs are linked position-dependent: a position-independent one spends about half
  # a second at every start relocating its instrumented globals, and the tests start thousands.
  target_link_options(vestra_options INTERFACE -fsanitize=address,undefined -no-pie)
endif()

# vestra_lean_start: link options for our programs so that they start quickly. Not position
# independent (no relocations of their own at start), the C++ runtime linked in (the loader maps
# and relocates only the C library), only the shared libraries really used. The sanitizers want
# the shared C++ runtime, and Google Benchmark is a shared C++ library that uses it, so the
# sanitized and fuzzing builds and the benchmark programs keep the usual link.
add_library(vestra_lean_start INTERFACE)
if(NOT VESTRA_SANITIZE AND NOT VESTRA_FUZZ)
  target_link_options(vestra_lean_start INTERFACE -no-pie -static-libstdc++ -static-libgcc
                      LINKER:-O1,--as-needed,--hash-style=gnu)
endif()

# Precompiled headers. The standard library, fmt and spdlog are parsed by nearly every file, and
# GoogleTest by every test file: they are compiled once per tree into a header that our libraries
# (or, with GoogleTest, our test programs) reuse. Every library and program of ours is compiled
# with the same flags, which reuse needs; a file compiled with other flags parses the headers as
# usual. Boost.Asio and Beast stay out of the shared header: loading them costs more in the files
# that do not use them than parsing them costs in the few that do.
option(VESTRA_PCH "Precompiled headers for the standard library, fmt, spdlog and GoogleTest" ON)
option(VESTRA_UNITY_TESTS "Compile the files of each test program a few at a time" ON)
set(VESTRA_TEST_CXX_FLAGS "" CACHE STRING
    "Compile options of the test programs' own files, after the build type's (the test script's Release pass: -O1)")
set(vestra_pch_headers <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <functional>
    <map> <memory> <mutex> <optional> <stdexcept> <string> <string_view> <utility> <vector>
    <fmt/format.h> <spdlog/logger.h>)

# vestra_reuse_pch(<target> <donor>): <target>'s C++ files use <donor>'s precompiled header.
function(vestra_reuse_pch target donor)
  if(NOT VESTRA_PCH)
    return()
  endif()
  if(NOT TARGET ${donor})
    # The donors link what every library links, so their flags are the libraries' own.
    add_library(${donor} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/pch_anchor.cpp)
    target_include_directories(${donor} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${donor} PUBLIC vestra_options vestra_boost vestra_spdlog)
    set(headers ${vestra_pch_headers})
    if(donor STREQUAL "vestra_pch_test")
      target_link_libraries(${donor} PUBLIC GTest::gtest GTest::gmock)
      target_compile_options(${donor} PRIVATE ${VESTRA_TEST_CXX_FLAGS})
      # Most tests reach the simulator over loopback TCP, or speak JSON: Asio's socket and
      # Boost.JSON are parsed by most test files, unlike most library files.
      list(APPEND headers <gtest/gtest.h> <gmock/gmock.h> <boost/asio/io_context.hpp>
           <boost/asio/ip/tcp.hpp> <boost/json/value.hpp>)
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# vestra_library(<name> [NO_PCH] DEPS ...): one static library from the sources of one folder.
# NO_PCH: the library is built without spdlog (whose compiled-library form the shared header
# assumes).
function(vestra_library name)
  cmake_parse_arguments(ARG "NO_PCH" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC vestra_options ${ARG_DEPS})
    if(NOT ARG_NO_PCH)
      vestra_reuse_pch(${name} vestra_pch_lib)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE vestra_options ${ARG_DEPS})
  endif()
endfunction()

# vestra_test(<name> [NO_PCH] DEPS ...): one GoogleTest program from the sources of one test folder.
function(vestra_test name)
  cmake_parse_arguments(ARG "NO_PCH" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
                        vestra_lean_start)
  target_compile_options(${name} PRIVATE ${VESTRA_TEST_CXX_FLAGS})
  if(NOT ARG_NO_PCH)
    vestra_reuse_pch(${name} vestra_pch_test)
  endif()
  # Test files share most of what they include and instantiate: compiled a few at a time they
  # cost about half as much. Names of a test file's own (in its anonymous namespace) must
  # therefore differ from those of the other files of its program.
  if(VESTRA_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  endif()
  vestra_discover_tests(${name})
endfunction()

# VESTRA_TEST_SHARDS: 0 registers every case of a test program as a CTest test of its own; N > 0
# runs each program as N shards instead (GoogleTest's own sharding), which saves a process start
# per case: under the sanitizers a start costs most of a second.
set(VESTRA_TEST_SHARDS 0 CACHE STRING "Shards per test program (0: one CTest test per case)")

# vestra_discover_tests(<target>): registers a test program's cases with CTest, each run with the
# pinned test environment. The discovery script splits a property value at every ';', so an
# ENVIRONMENT list handed to it would keep only its first variable: a script run after discovery
# sets the whole list instead.
function(vestra_discover_tests target)
  set(env "VESTRA_LANG=en;TZ=Europe/Moscow;VESTRA_LOG_PATH=${CMAKE_CURRENT_BINARY_DIR}/${target}.log")
  list(APPEND env "VESTRA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VESTRA_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(VESTRA_TEST_SHARDS GREATER 0)
    math(EXPR last "${VESTRA_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}/${shard} COMMAND ${target} --gtest_brief=1)
      set_tests_properties(${target}/${shard} PROPERTIES ENVIRONMENT
        "${env};GTEST_TOTAL_SHARDS=${VESTRA_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
    return()
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST ${target}_TESTS)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_env.cmake
       "set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
               ${CMAKE_CURRENT_BINARY_DIR}/${target}_env.cmake)
endfunction()
