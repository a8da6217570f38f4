# Parallel ctest starts the costliest tests first. A tree tested for the
# first time (a clean clone) has no timings of its own, so every test that is
# not a case of a GoogleTest program (the whole-program, media, browser and
# service tests) costs its timeout in seconds: the long ones start first and
# the short cases fill the gaps, instead of the run ending on one long test
# that started last.
get_property(zuna_tests DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY TESTS)
foreach(t ${zuna_tests})
  if(t MATCHES "^(unit|win)\\.")
    continue()
  endif()
  get_test_property(${t} TIMEOUT timeout)
  if(timeout)
    set_tests_properties(${t} PROPERTIES COST ${timeout})
  endif()
endforeach()
