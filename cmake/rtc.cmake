# The real-time transport layer (media/rtc and its folders) as a library of
# its own, with OpenSSL and libsrtp2: Debian's natively, the cross-built ones
# for Windows and for the 32-bit Linux build. In media/rtc a file ending in
# "_win.cpp" is built for Windows only and one ending in "_posix.cpp" for
# Linux only.
file(GLOB_RECURSE _rtc_all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/media/rtc/*.cpp)
set(ZUNA_RTC_SOURCES "")
foreach(f ${_rtc_all})
  if(WIN32 AND f MATCHES "_posix\\.cpp$")
    continue()
  elseif(NOT WIN32 AND f MATCHES "_win\\.cpp$")
    continue()
  endif()
  list(APPEND ZUNA_RTC_SOURCES ${f})
endforeach()

add_library(zuna_rtc STATIC ${ZUNA_RTC_SOURCES})
target_include_directories(zuna_rtc PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(zuna_rtc PRIVATE ${ZUNA_WARNINGS})

if(WIN32)
  target_link_libraries(zuna_rtc PUBLIC zuna_dep::srtp2 zuna_dep::ssl iphlpapi ws2_32)
elseif(ZUNA_M32)
  # The static 32-bit link needs static libraries built for it (scripts/build-deps).
  if(DEFINED ENV{ZUNA_CACHE})
    set(_rtc_cache "$ENV{ZUNA_CACHE}")
  else()
    set(_rtc_cache "$ENV{HOME}/.cache/zuna")
  endif()
  set(ZUNA_LINUX32_DEPS "${_rtc_cache}/deps/i686-linux-gnu" CACHE PATH "Prefix of the 32-bit Linux dependencies")
  foreach(lib srtp2 ssl crypto)
    if(NOT EXISTS "${ZUNA_LINUX32_DEPS}/lib/lib${lib}.a")
      message(FATAL_ERROR "lib${lib}.a is missing from ${ZUNA_LINUX32_DEPS}: run scripts/setup")
    endif()
  endforeach()
  target_include_directories(zuna_rtc SYSTEM PUBLIC "${ZUNA_LINUX32_DEPS}/include")
  target_link_libraries(zuna_rtc PUBLIC "${ZUNA_LINUX32_DEPS}/lib/libsrtp2.a"
    "${ZUNA_LINUX32_DEPS}/lib/libssl.a" "${ZUNA_LINUX32_DEPS}/lib/libcrypto.a" pthread)
else()
  find_package(OpenSSL 3 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZUNA_SRTP REQUIRED IMPORTED_TARGET libsrtp2)
  target_link_libraries(zuna_rtc PUBLIC PkgConfig::ZUNA_SRTP OpenSSL::SSL OpenSSL::Crypto pthread)
endif()
