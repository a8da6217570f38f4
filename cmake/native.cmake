# Native Linux build: the portable sources, their unit tests, the build tools,
# the benchmarks and the fuzz targets.
option(ZUNA_M32 "Build 32-bit binaries (run through qemu-i386-static)" OFF)
set(ZUNA_SANITIZE OFF CACHE STRING
  "Sanitizers: ON for address and undefined behaviour, thread for ThreadSanitizer (needs clang)")
option(ZUNA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(ZUNA_BENCH "Build the benchmarks" OFF)

# LLVM's linker: the test programs with their debug information link several
# times faster than with ld.bfd, and they are linked in four builds.
find_program(ZUNA_LLD ld.lld REQUIRED)
add_link_options(-fuse-ld=lld)

set(ZUNA_WARNINGS -Wall -Wextra -Wno-unused-parameter)
target_compile_options(zuna_pure PRIVATE ${ZUNA_WARNINGS})

set(ZUNA_NATIVE_FLAGS "")
if(ZUNA_M32)
  list(APPEND ZUNA_NATIVE_FLAGS -m32)
  add_link_options(-m32 -static)
endif()
if(ZUNA_SANITIZE STREQUAL "thread")
  list(APPEND ZUNA_NATIVE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(ZUNA_SANITIZE OR ZUNA_FUZZ)
  list(APPEND ZUNA_NATIVE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Every check carries pointers to its source place: a position-independent
  # test program spent two thirds of its start (about 0.6 s of CPU, paid by
  # each test) relocating two million of them, so these programs are linked
  # at a fixed address.
  if(NOT ZUNA_FUZZ)
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
  endif()
endif()
add_compile_options(${ZUNA_NATIVE_FLAGS})
# zuna_pure was created before these options, so it takes them explicitly; the
# fuzz build also instruments it for coverage feedback.
target_compile_options(zuna_pure PRIVATE ${ZUNA_NATIVE_FLAGS})
if(ZUNA_FUZZ)
  target_compile_options(zuna_pure PRIVATE -fsanitize=fuzzer-no-link)
endif()

include(cmake/rtc.cmake)
# The media client (media/lk) builds on the real-time layer.
target_link_libraries(zuna_pure PUBLIC zuna_rtc)
if(ZUNA_FUZZ)
  target_compile_options(zuna_rtc PRIVATE -fsanitize=fuzzer-no-link)
endif()

# The voice code in zuna_pure: Opus, and libcrypto for SHA-256; the video
# code: libvpx.
if(ZUNA_M32)
  foreach(lib opus vpx)
    if(NOT EXISTS "${ZUNA_LINUX32_DEPS}/lib/lib${lib}.a")
      message(FATAL_ERROR "lib${lib}.a is missing from ${ZUNA_LINUX32_DEPS}: run scripts/setup")
    endif()
  endforeach()
  target_include_directories(zuna_pure SYSTEM PUBLIC "${ZUNA_LINUX32_DEPS}/include"
    "${ZUNA_LINUX32_DEPS}/include/opus")
  target_link_libraries(zuna_pure PUBLIC "${ZUNA_LINUX32_DEPS}/lib/libopus.a"
    "${ZUNA_LINUX32_DEPS}/lib/libvpx.a" "${ZUNA_LINUX32_DEPS}/lib/libcrypto.a" m pthread)
else()
  pkg_check_modules(ZUNA_OPUS REQUIRED IMPORTED_TARGET opus)
  pkg_check_modules(ZUNA_VPX REQUIRED IMPORTED_TARGET vpx)
  target_link_libraries(zuna_pure PUBLIC PkgConfig::ZUNA_OPUS PkgConfig::ZUNA_VPX OpenSSL::Crypto)
endif()

# GoogleTest from Debian's sources, built with this build's own flags (so the
# 32-bit and sanitizer builds get a matching library).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Every program built from here on takes the thread sanitizer's options.
if(ZUNA_SANITIZE STREQUAL "thread")
  add_library(zuna_tsan_options OBJECT ${CMAKE_SOURCE_DIR}/tests/tsan_options.cpp)
  target_compile_definitions(zuna_tsan_options PRIVATE
    ZUNA_TSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/tsan.supp")
  link_libraries(zuna_tsan_options)
endif()

if(NOT ZUNA_M32 AND NOT ZUNA_FUZZ)
  file(GLOB ZUNA_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*.cpp)
  foreach(src ${ZUNA_TOOL_SOURCES})
    get_filename_component(tool ${src} NAME_WE)
    add_executable(${tool} ${src})
    target_link_libraries(${tool} PRIVATE zuna_pure)
    target_compile_options(${tool} PRIVATE ${ZUNA_WARNINGS})
    set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  endforeach()
endif()

file(GLOB ZUNA_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
if(ZUNA_M32)
  # The 32-bit suite is one emulated process: the tests that move their process
  # into a network namespace of its own stay native.
  list(FILTER ZUNA_UNIT_TESTS EXCLUDE REGEX "/rtc_(coturn|peer_connection)_test\\.cpp$")
endif()
if(ZUNA_UNIT_TESTS AND NOT ZUNA_FUZZ)
  # Each build's tests write their scratch files in a folder of their own, so
  # that builds tested at the same time never share a file.
  set(ZUNA_TEST_TMPDIR ${CMAKE_BINARY_DIR}/test-tmp/)
  file(MAKE_DIRECTORY ${ZUNA_TEST_TMPDIR})
  # The tree's and the tools' paths live in one written source
  # (tests/unit/build_paths.h), so that the other objects are the same in
  # every clone and a compiler cache serves them.
  set(build_paths ${CMAKE_BINARY_DIR}/build_paths.cpp)
  file(CONFIGURE OUTPUT ${build_paths} CONTENT [[#include "tests/unit/build_paths.h"

const char* const buildpaths::kSourceDir = "${CMAKE_SOURCE_DIR}";
const char* const buildpaths::kToolsDir = "${CMAKE_BINARY_DIR}/tools";
]])
  add_executable(zuna_unit_tests ${ZUNA_UNIT_TESTS} ${CMAKE_SOURCE_DIR}/tests/unit/io_thread_environment.cpp
    ${build_paths})
  target_link_libraries(zuna_unit_tests PRIVATE zuna_pure zuna_rtc GTest::gtest_main GTest::gmock)
  target_compile_options(zuna_unit_tests PRIVATE ${ZUNA_WARNINGS})
  if(ZUNA_M32)
    # One emulated process for the whole suite: qemu start-up is the slow part.
    add_test(NAME unit32 COMMAND qemu-i386-static $<TARGET_FILE:zuna_unit_tests>)
    set_tests_properties(unit32 PROPERTIES ENVIRONMENT "TEST_TMPDIR=${ZUNA_TEST_TMPDIR}")
  else()
    include(GoogleTest)
    gtest_discover_tests(zuna_unit_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "unit."
      PROPERTIES ENVIRONMENT "TEST_TMPDIR=${ZUNA_TEST_TMPDIR}")
  endif()
endif()

if(ZUNA_BENCH)
  find_package(benchmark REQUIRED)
  file(GLOB ZUNA_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  list(FILTER ZUNA_BENCH_SOURCES EXCLUDE REGEX "_win\\.cpp$")
  foreach(src ${ZUNA_BENCH_SOURCES})
    get_filename_component(b ${src} NAME_WE)
    add_executable(${b} ${src})
    target_link_libraries(${b} PRIVATE zuna_pure zuna_rtc benchmark::benchmark)
  endforeach()
endif()

if(ZUNA_FUZZ)
  file(GLOB ZUNA_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  foreach(src ${ZUNA_FUZZ_SOURCES})
    get_filename_component(f ${src} NAME_WE)
    add_executable(${f} ${src})
    target_compile_options(${f} PRIVATE -fsanitize=fuzzer)
    target_link_options(${f} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${f} PRIVATE zuna_pure zuna_rtc)
  endforeach()
endif()

# The real-time layer against real peers on loopback (tests/rtc), and the
# media client against the media double (tests/media).
if(NOT ZUNA_M32 AND NOT ZUNA_FUZZ)
  include(cmake/rtc_interop.cmake)
  include(cmake/media_tests.cmake)
  include(cmake/sound_tests.cmake)
endif()

# The local chat service's own tests (Node.js), the include rules between
# the program's folders and the readers of the session id.
if(NOT ZUNA_M32 AND NOT ZUNA_SANITIZE AND NOT ZUNA_FUZZ)
  add_test(NAME include_rules COMMAND bash ${CMAKE_SOURCE_DIR}/tests/include_rules.sh ${CMAKE_SOURCE_DIR})
  add_test(NAME session_id_readers COMMAND bash ${CMAKE_SOURCE_DIR}/tests/session_id_readers.sh ${CMAKE_SOURCE_DIR})
  find_program(ZUNA_NODE node)
  if(ZUNA_NODE)
    add_test(NAME devservice COMMAND ${ZUNA_NODE} --test ${CMAKE_SOURCE_DIR}/devservice/test/)
    set_tests_properties(devservice PROPERTIES TIMEOUT 300)
  endif()
endif()
