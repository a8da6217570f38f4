# The media client against the local service's media double (tests/media):
# natively all its cases but the browser page's; under Wine (the 64-bit
# Windows build) all of them with the page, as a program test,
# push-to-talk between programs and watching cameras. Natively also the signalling coder against
# the double's protobuf code and the double's own media path, with Node.
# The page case (with the browser page in the room) makes and checks real
# media with the interop driver's Opus and libvpx helpers. The *_world runs do
# the same in the network of tests/media/world.bash (a server, routed clients
# with a second interface, a NAT, a TURN relay) instead of loopback.
add_executable(lk_client_cases ${CMAKE_SOURCE_DIR}/tests/media/lk_client_cases.cpp
  ${CMAKE_SOURCE_DIR}/tests/media/case_support.cpp ${CMAKE_SOURCE_DIR}/tests/media/page_case.cpp
  ${CMAKE_SOURCE_DIR}/tests/rtc/media_codec.cpp)
target_compile_options(lk_client_cases PRIVATE ${ZUNA_WARNINGS})
target_link_libraries(lk_client_cases PRIVATE zuna_pure)
set(_media_cases ${CMAKE_SOURCE_DIR}/tests/media/client_cases.sh)
if(WIN32)
  target_link_libraries(lk_client_cases PRIVATE ws2_32 zuna_dep::opus zuna_dep::vpx)
  # Under Wine the cases run with the browser page, in tests/program/media_interop.sh.
  set_tests_properties(program.media_interop PROPERTIES TIMEOUT 400 FAIL_REGULAR_EXPRESSION "FAILED")
  add_test(NAME program.media_interop_world COMMAND bash ${CMAKE_SOURCE_DIR}/tests/program/media_interop.sh
    $<TARGET_FILE:zuna>)
  set_tests_properties(program.media_interop_world PROPERTIES TIMEOUT 400 FAIL_REGULAR_EXPRESSION "FAILED"
    ENVIRONMENT "MEDIA_WORLD=1")
  # Push-to-talk between programs in voice test mode (tests/media/voice_talk.sh).
  foreach(c two-clients leave-live never-join no-microphone rig-speaker browser-tone lost-publication
      subscriber-failed world-two-clients world-two-clients-v6 world-relay world-browser-tone)
    add_test(NAME media.voice_${c} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/media/voice_talk.sh $<TARGET_FILE:zuna> ${c})
    set_tests_properties(media.voice_${c} PROPERTIES TIMEOUT 180 FAIL_REGULAR_EXPRESSION "FAILED")
  endforeach()
  # The own camera published (tests/media/cam_publish.sh).
  foreach(c window browser)
    add_test(NAME media.cam_${c} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/media/cam_publish.sh $<TARGET_FILE:zuna> ${c})
    set_tests_properties(media.cam_${c} PROPERTIES TIMEOUT 240 FAIL_REGULAR_EXPRESSION "FAILED")
  endforeach()
  # Watching cameras between programs and a browser (tests/media/camera_view.sh).
  foreach(c browser browser-loss two-programs)
    add_test(NAME media.camera_${c} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/media/camera_view.sh $<TARGET_FILE:zuna> ${c})
    set_tests_properties(media.camera_${c} PROPERTIES TIMEOUT 180 FAIL_REGULAR_EXPRESSION "FAILED")
  endforeach()
  return()
endif()
target_link_libraries(lk_client_cases PRIVATE PkgConfig::ZUNA_INTEROP_CODECS)
add_test(NAME media.client COMMAND bash ${_media_cases} $<TARGET_FILE:lk_client_cases>)
set_tests_properties(media.client PROPERTIES TIMEOUT 200 FAIL_REGULAR_EXPRESSION "FAILED")
add_test(NAME media.client_world COMMAND bash ${_media_cases} $<TARGET_FILE:lk_client_cases>)
set_tests_properties(media.client_world PROPERTIES TIMEOUT 200 FAIL_REGULAR_EXPRESSION "FAILED"
  ENVIRONMENT "MEDIA_WORLD=1")
add_test(NAME media.client_log_folder_missing COMMAND bash ${_media_cases} $<TARGET_FILE:lk_client_cases> join)
set_tests_properties(media.client_log_folder_missing PROPERTIES TIMEOUT 60 FAIL_REGULAR_EXPRESSION "FAILED"
  ENVIRONMENT "MEDIA_RTC_LOG=${CMAKE_BINARY_DIR}/no-such-folder/rtc.log")

add_executable(lk_codec_probe ${CMAKE_SOURCE_DIR}/tests/media/lk_codec_probe.cpp)
target_compile_options(lk_codec_probe PRIVATE ${ZUNA_WARNINGS})
target_link_libraries(lk_codec_probe PRIVATE zuna_pure)
add_test(NAME media.codec COMMAND node --test ${CMAKE_SOURCE_DIR}/tests/media/codec.test.js)
set_tests_properties(media.codec PROPERTIES TIMEOUT 120
  ENVIRONMENT "LK_CODEC_PROBE=$<TARGET_FILE:lk_codec_probe>")
# The double's own media path is Node's alone: the thread sanitizer has nothing to see in it.
if(NOT ZUNA_SANITIZE STREQUAL "thread")
  add_test(NAME media.double COMMAND bash ${CMAKE_SOURCE_DIR}/tests/media/netns.sh
    node --test --test-force-exit ${CMAKE_SOURCE_DIR}/tests/media/double_media.test.js)
  set_tests_properties(media.double PROPERTIES TIMEOUT 180)
endif()
# The /tmp of their own that the Windows programs' tests get in their network
# still shows a tree lying under the outside /tmp (run by the plain build).
if(NOT ZUNA_SANITIZE)
  add_test(NAME media.netns_tmp COMMAND bash ${CMAKE_SOURCE_DIR}/tests/media/netns_tmp.sh)
  set_tests_properties(media.netns_tmp PROPERTIES TIMEOUT 30 FAIL_REGULAR_EXPRESSION "FAILED")
endif()
