# zuna_collect_sources(PURE_VAR WIN_VAR dir...): the portable and the
# Windows-only sources of the given folders and their subfolders. The program
# entry stays out of both lists so that test programs can link everything else.
# The real-time layer (media/rtc) is a library of its own (cmake/rtc.cmake).
function(zuna_collect_sources pure_var win_var)
  set(pure "")
  set(win "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(f ${found})
      get_filename_component(n ${f} NAME)
      if(n STREQUAL "main_win.cpp" OR f MATCHES "^${CMAKE_SOURCE_DIR}/media/rtc/")
        continue()
      elseif(n MATCHES "_win\\.cpp$")
        list(APPEND win ${f})
      else()
        list(APPEND pure ${f})
      endif()
    endforeach()
  endforeach()
  set(${pure_var} ${pure} PARENT_SCOPE)
  set(${win_var} ${win} PARENT_SCOPE)
endfunction()
