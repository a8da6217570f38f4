# The interop driver of the real-time layer (tests/rtc) and its test against
# the peers that tests/rtc/run.sh starts (the Windows one runs under Wine).
add_executable(rtc_interop ${CMAKE_SOURCE_DIR}/tests/rtc/rtc_interop.cpp ${CMAKE_SOURCE_DIR}/tests/rtc/ws_cases.cpp)
target_compile_options(rtc_interop PRIVATE ${ZUNA_WARNINGS})
target_link_libraries(rtc_interop PRIVATE zuna_rtc)
add_test(NAME rtc.interop COMMAND bash ${CMAKE_SOURCE_DIR}/tests/rtc/run.sh $<TARGET_FILE:rtc_interop>)
set_tests_properties(rtc.interop PROPERTIES TIMEOUT 180)
