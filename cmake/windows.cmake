# Windows build (mingw-w64): the program zuna.exe and, for the 64-bit build,
# the tests that run under Wine.
option(ZUNA_WIN_TESTS "Build the Windows tests (run under Wine)" OFF)
set(ZUNA_HOST_TOOLS "" CACHE PATH "Folder of the native build tools (zpack, formc)")
set(ZUNA_DEPS_PREFIX "" CACHE PATH "Prefix of the cross-built dependencies")
if(NOT ZUNA_HOST_TOOLS)
  message(FATAL_ERROR "ZUNA_HOST_TOOLS must name the native build's tools folder")
endif()

add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
  _WIN32_WINNT=0x0601 WINVER=0x0601)
set(ZUNA_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-cast-function-type -Wno-missing-field-initializers)
target_compile_options(zuna_pure PRIVATE ${ZUNA_WARNINGS})
add_link_options(-static -static-libgcc -static-libstdc++)
# Sections placed in the file at page boundaries, as in memory: Wine then
# maps the image (16 MB with its pack) instead of reading all of it into
# memory at every start; Windows maps either.
add_link_options(-Wl,--file-alignment,4096)
include(cmake/delay_imports.cmake)

include(cmake/windeps.cmake)
include(cmake/rtc.cmake)
# The media client (media/lk) builds on the real-time layer; the voice code
# needs Opus, and libcrypto for SHA-256; the video code libvpx.
target_link_libraries(zuna_pure PUBLIC zuna_rtc zuna_dep::opus zuna_dep::vpx zuna_dep::crypto)

set(ZUNA_SYSTEM_LIBS comctl32 gdiplus gdi32 usp10 msimg32 uxtheme winhttp ws2_32 crypt32
  shlwapi shell32 ole32 oleaut32 uuid winmm comdlg32 advapi32 user32 kernel32)

# The voice threads in zuna_pure reach the sound devices through
# media/voice/wave_io.h: its WinMM half belongs to that library here.
list(REMOVE_ITEM ZUNA_WIN_SOURCES ${CMAKE_SOURCE_DIR}/media/voice/wave_io_win.cpp)
target_sources(zuna_pure PRIVATE ${CMAKE_SOURCE_DIR}/media/voice/wave_io_win.cpp)
target_link_libraries(zuna_pure PUBLIC winmm)
# Likewise the camera capture reaches Media Foundation (loaded at run time)
# and decodes MJPG samples with GDI+ through media/video/sample_reader.h.
set(ZUNA_CAMERA_WIN_SOURCES ${CMAKE_SOURCE_DIR}/media/video/capture_mf_win.cpp
  ${CMAKE_SOURCE_DIR}/media/video/mjpeg_win.cpp)
list(REMOVE_ITEM ZUNA_WIN_SOURCES ${ZUNA_CAMERA_WIN_SOURCES})
target_sources(zuna_pure PRIVATE ${ZUNA_CAMERA_WIN_SOURCES})
target_link_libraries(zuna_pure PUBLIC gdiplus shlwapi ole32)

add_library(zuna_win STATIC ${ZUNA_WIN_SOURCES})
target_compile_options(zuna_win PRIVATE ${ZUNA_WARNINGS})
target_link_libraries(zuna_win PUBLIC zuna_pure zuna_dep::ssl ${ZUNA_SYSTEM_LIBS})

add_subdirectory(resources)

add_executable(zuna WIN32 ${CMAKE_SOURCE_DIR}/core/main_win.cpp ${ZUNA_RC_FILE})
target_compile_options(zuna PRIVATE ${ZUNA_WARNINGS})
# The program ships without debug symbols; the test program keeps them.
target_link_options(zuna PRIVATE -municode $<$<NOT:$<CONFIG:Debug>>:-s>)
target_link_libraries(zuna PRIVATE zuna_win)
add_dependencies(zuna zuna_pack)

if(ZUNA_WIN_TESTS)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-exec)
  file(GLOB ZUNA_WIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*_test.cpp)
  if(ZUNA_WIN_TEST_SOURCES)
    # The program's path lives in one written source (tests/win/program_path.h),
    # so that the other objects are the same in every clone.
    set(program_path ${CMAKE_BINARY_DIR}/program_path.cpp)
    file(GENERATE OUTPUT ${program_path} CONTENT [[#include "tests/win/program_path.h"

const char* const wintest::kProgramPath = "$<TARGET_FILE:zuna>";
]])
    add_executable(zuna_win_tests ${ZUNA_WIN_TEST_SOURCES} ${program_path})
    target_compile_options(zuna_win_tests PRIVATE ${ZUNA_WARNINGS})
    target_link_libraries(zuna_win_tests PRIVATE zuna_win zuna_dep::gtest_main)
    add_dependencies(zuna_win_tests zuna)
    include(GoogleTest)
    # The tests are found in the sources, not by running the program: listing
    # them under Wine would cost a Wine start at every ctest run.
    gtest_add_tests(TARGET zuna_win_tests SOURCES ${ZUNA_WIN_TEST_SOURCES}
      TEST_PREFIX "win." TEST_LIST zuna_win_test_names)
    # A name that the compiler spells otherwise (a test suite named like a
    # Windows macro) would select no test at all: that fails.
    set_tests_properties(${zuna_win_test_names} PROPERTIES TIMEOUT 120
      SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
      FAIL_REGULAR_EXPRESSION "Running 0 tests")
    # The chat page in real Chromium replays what the recording tests wrote.
    set(ZUNA_CHAT_RECORD ${CMAKE_BINARY_DIR}/chat-record)
    set(chat_record_tests ${zuna_win_test_names})
    list(FILTER chat_record_tests INCLUDE REGEX "^win\\.ChatPageRecording\\.")
    set_tests_properties(${chat_record_tests} PROPERTIES FIXTURES_SETUP chat_record
      ENVIRONMENT "ZUNA_CHAT_RECORD=${ZUNA_CHAT_RECORD}")
    add_test(NAME chromium.chat_page COMMAND node --experimental-websocket
      ${CMAKE_SOURCE_DIR}/tests/chromium/chat_page_test.mjs ${ZUNA_CHAT_RECORD}
      ${CMAKE_SOURCE_DIR}/resources/chat/chat_probes.js)
    set_tests_properties(chromium.chat_page PROPERTIES FIXTURES_REQUIRED chat_record TIMEOUT 120)
    # The profile, photo and editor pages of the pack in real Chromium, with
    # the self-tests' own phase scripts (scripts/page-check).
    add_test(NAME chromium.profile_pages COMMAND ${CMAKE_SOURCE_DIR}/scripts/page-check
      ${CMAKE_BINARY_DIR}/page-check ${CMAKE_BINARY_DIR}/zuna.pak)
    set_tests_properties(chromium.profile_pages PROPERTIES TIMEOUT 180)
    add_test(NAME chromium.profile_page_faults COMMAND bash ${CMAKE_SOURCE_DIR}/tests/chromium/page_check_faults.sh
      ${CMAKE_BINARY_DIR}/zuna.pak ${CMAKE_BINARY_DIR}/page-check-faults)
    set_tests_properties(chromium.profile_page_faults PROPERTIES TIMEOUT 300)
  endif()
  # Benchmarks that need Windows (bench/*_win.cpp), run by scripts/bench.
  file(GLOB ZUNA_WIN_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_win.cpp)
  foreach(src ${ZUNA_WIN_BENCH_SOURCES})
    get_filename_component(b ${src} NAME_WE)
    add_executable(${b} ${src})
    target_compile_options(${b} PRIVATE ${ZUNA_WARNINGS})
    target_link_options(${b} PRIVATE -municode)
    target_link_libraries(${b} PRIVATE zuna_win)
  endforeach()
  # CPU of the voice threads on the sound rig's devices (scripts/bench voice).
  add_executable(voice_cpu ${CMAKE_SOURCE_DIR}/bench/voice/voice_cpu_win.cpp)
  target_compile_options(voice_cpu PRIVATE ${ZUNA_WARNINGS})
  target_link_libraries(voice_cpu PRIVATE zuna_pure)
  # The click on the talk button of the mouth-to-ear benchmark (scripts/bench mouth).
  add_executable(talk_press ${CMAKE_SOURCE_DIR}/bench/mouth/talk_press_win.cpp)
  target_compile_options(talk_press PRIVATE ${ZUNA_WARNINGS})
  target_link_options(talk_press PRIVATE -municode)
  target_link_libraries(talk_press PRIVATE user32)
  # The floors of the start-up and idle benchmarks (scripts/bench): a blank
  # window, and one with the program's manifest and common-controls start-up.
  set(blank_rc ${CMAKE_BINARY_DIR}/blank_window_cc.rc)
  file(WRITE ${blank_rc} "1 24 \"${CMAKE_SOURCE_DIR}/resources/zuna.manifest\"\n")
  set_source_files_properties(${blank_rc} PROPERTIES OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/resources/zuna.manifest)
  add_executable(blank_window WIN32 ${CMAKE_SOURCE_DIR}/bench/startup/blank_window_win.cpp)
  add_executable(blank_window_cc WIN32 ${CMAKE_SOURCE_DIR}/bench/startup/blank_window_win.cpp ${blank_rc})
  target_compile_definitions(blank_window_cc PRIVATE ZUNA_BLANK_COMMON_CONTROLS)
  target_link_libraries(blank_window_cc PRIVATE comctl32)
  foreach(b blank_window blank_window_cc)
    target_compile_options(${b} PRIVATE ${ZUNA_WARNINGS})
    target_link_options(${b} PRIVATE -municode)
    target_link_libraries(${b} PRIVATE shell32 user32)
  endforeach()
  # Whole-program tests: each script drives zuna.exe under Wine.
  file(GLOB ZUNA_PROGRAM_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/program/*.sh)
  foreach(t ${ZUNA_PROGRAM_TESTS})
    get_filename_component(n ${t} NAME_WE)
    add_test(NAME program.${n} COMMAND bash ${t} $<TARGET_FILE:zuna>)
    set_tests_properties(program.${n} PROPERTIES TIMEOUT 120)
  endforeach()
  # The REST client's cases run one Windows process each.
  set_tests_properties(program.net PROPERTIES TIMEOUT 300)
  # The Room Manage window's live cases each log in and open the window.
  set_tests_properties(program.manage_live PROPERTIES TIMEOUT 300)
  set_tests_properties(program.profile_editor PROPERTIES TIMEOUT 300)
  # The emoticon picker hides when another window takes the activation: its
  # flow runs while no other program test shows windows.
  set_tests_properties(program.room_form_selftests PROPERTIES RUN_SERIAL TRUE)
  include(cmake/rtc_interop.cmake)
  include(cmake/media_tests.cmake)
  include(cmake/sound_tests.cmake)
endif()
