# System DLLs that the lobby never calls at its start (sound, file dialogs,
# certificates and saved logins, network interfaces) are loaded on their
# first call instead of before the program starts: with them go their own
# imports (msacm32, winspool, compstui, bcrypt, dnsapi, nsi). Each gets a
# delay-load import library made from the toolchain's own, under the same
# name in a folder searched first, so that every -lNAME of the build takes it.
set(ZUNA_DELAYED_DLLS winmm comdlg32 crypt32 iphlpapi)
set(delay_dir ${CMAKE_BINARY_DIR}/delay-imports)
file(MAKE_DIRECTORY ${delay_dir})
foreach(dll ${ZUNA_DELAYED_DLLS})
  set(delay_lib ${delay_dir}/lib${dll}.a)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=lib${dll}.a
    OUTPUT_VARIABLE import_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${import_lib}" OR NOT EXISTS "${import_lib}")
    message(FATAL_ERROR "No import library lib${dll}.a in the toolchain")
  endif()
  if(EXISTS ${delay_lib} AND NOT ${import_lib} IS_NEWER_THAN ${delay_lib})
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_NM} -g ${import_lib} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CMAKE_NM} cannot read ${import_lib}")
  endif()
  # "__imp_NAME" (x86_64) or "__imp__NAME[@N]" (i686, whose stdcall names
  # keep their decoration in the library and lose it in the DLL: --kill-at).
  string(REGEX MATCHALL " I __imp_[^\n]+" entries "${symbols}")
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  foreach(entry ${entries})
    string(REGEX REPLACE "^ I __imp_" "" name "${entry}")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      string(REGEX REPLACE "^_" "" name "${name}")
    endif()
    string(APPEND def "${name}\n")
  endforeach()
  file(WRITE ${delay_dir}/${dll}.def "${def}")
  set(kill_at)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at --kill-at)
  endif()
  execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${delay_dir}/${dll}.def --dllname ${dll}.dll
    ${kill_at} --output-delaylib ${delay_lib} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CMAKE_DLLTOOL} could not make the delay-load library of ${dll}")
  endif()
endforeach()
add_link_options(-L${delay_dir})
