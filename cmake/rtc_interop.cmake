# The interop driver of the real-time layer (tests/rtc) and its test against
# the peers that tests/rtc/run.sh starts (the Windows one runs under Wine):
# WebSocket servers, and headless Chromium with coturn for the calls, whose
# media the driver makes and checks with Opus and libvpx.
add_executable(rtc_interop ${CMAKE_SOURCE_DIR}/tests/rtc/rtc_interop.cpp ${CMAKE_SOURCE_DIR}/tests/rtc/ws_cases.cpp
  ${CMAKE_SOURCE_DIR}/tests/rtc/browser_cases.cpp ${CMAKE_SOURCE_DIR}/tests/rtc/media_codec.cpp)
target_compile_options(rtc_interop PRIVATE ${ZUNA_WARNINGS})
target_link_libraries(rtc_interop PRIVATE zuna_rtc)
if(WIN32)
  target_link_libraries(rtc_interop PRIVATE zuna_dep::opus zuna_dep::vpx)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZUNA_INTEROP_CODECS REQUIRED IMPORTED_TARGET opus vpx)
  target_link_libraries(rtc_interop PRIVATE PkgConfig::ZUNA_INTEROP_CODECS)
endif()
add_test(NAME rtc.interop COMMAND bash ${CMAKE_SOURCE_DIR}/tests/rtc/run.sh $<TARGET_FILE:rtc_interop>)
set_tests_properties(rtc.interop PROPERTIES TIMEOUT 240)
# The browser cases again in the network of tests/media/world.bash: the
# driver and Chromium on routed networks of their own, TURN on the server's.
add_test(NAME rtc.interop_world COMMAND bash ${CMAKE_SOURCE_DIR}/tests/rtc/run.sh $<TARGET_FILE:rtc_interop>
  "offer from layer" "offer from browser" "relay by browser policy" "relay forced in layer")
set_tests_properties(rtc.interop_world PROPERTIES TIMEOUT 240 ENVIRONMENT "RTC_WORLD=1")
