# The voice capture and playback threads (tests/sound): natively without a
# sound device and in voice test mode; under Wine (the 64-bit Windows build)
# also on the devices of the sound rig, a private PulseAudio server.
add_executable(voice_io_cases ${CMAKE_SOURCE_DIR}/tests/sound/voice_io_cases.cpp)
target_compile_options(voice_io_cases PRIVATE ${ZUNA_WARNINGS})
target_link_libraries(voice_io_cases PRIVATE zuna_pure)
add_test(NAME sound.voice_io COMMAND bash ${CMAKE_SOURCE_DIR}/tests/sound/voice_io.sh
  $<TARGET_FILE:voice_io_cases>)
set_tests_properties(sound.voice_io PROPERTIES TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL")
