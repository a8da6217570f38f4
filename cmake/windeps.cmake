# The cross-built dependencies that scripts/setup installs into
# $ZUNA_CACHE/deps/<triple>, as imported targets: zuna_dep::ssl (with
# zuna_dep::crypto), zuna_dep::srtp2, zuna_dep::opus, zuna_dep::vpx, zuna_dep::gtest,
# zuna_dep::gtest_main, zuna_dep::gmock, zuna_dep::gmock_main.
if(NOT ZUNA_DEPS_PREFIX)
  if(DEFINED ENV{ZUNA_CACHE})
    set(_zuna_cache "$ENV{ZUNA_CACHE}")
  else()
    set(_zuna_cache "$ENV{HOME}/.cache/zuna")
  endif()
  set(ZUNA_DEPS_PREFIX "${_zuna_cache}/deps/${ZUNA_TRIPLE}" CACHE PATH
    "Prefix of the cross-built dependencies" FORCE)
endif()

get_filename_component(_zuna_deps_dir "${ZUNA_DEPS_PREFIX}" NAME)
if(ZUNA_TRIPLE AND _zuna_deps_dir MATCHES "-w64-mingw32$"
   AND NOT _zuna_deps_dir STREQUAL ZUNA_TRIPLE)
  message(FATAL_ERROR "ZUNA_DEPS_PREFIX (${ZUNA_DEPS_PREFIX}) holds ${_zuna_deps_dir} "
    "libraries but this build is for ${ZUNA_TRIPLE}")
endif()

set(_zuna_dep_missing "")
foreach(lib ssl crypto srtp2 opus vpx gtest gtest_main gmock gmock_main)
  if(NOT EXISTS "${ZUNA_DEPS_PREFIX}/lib/lib${lib}.a")
    list(APPEND _zuna_dep_missing "lib${lib}.a")
  endif()
endforeach()
foreach(header openssl/ssl.h srtp2/srtp.h opus/opus.h vpx/vpx_encoder.h gtest/gtest.h gmock/gmock.h)
  if(NOT EXISTS "${ZUNA_DEPS_PREFIX}/include/${header}")
    list(APPEND _zuna_dep_missing "${header}")
  endif()
endforeach()
if(_zuna_dep_missing)
  list(JOIN _zuna_dep_missing " " _zuna_dep_missing)
  message(FATAL_ERROR "The Windows dependencies are missing from ${ZUNA_DEPS_PREFIX} "
    "(${_zuna_dep_missing}): run scripts/setup")
endif()

# One static library of the prefix; the rest of the arguments are what it links to.
function(zuna_dep_import name file)
  add_library(zuna_dep::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(zuna_dep::${name} PROPERTIES
    IMPORTED_LOCATION "${ZUNA_DEPS_PREFIX}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${ZUNA_DEPS_PREFIX}/include"
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

zuna_dep_import(crypto libcrypto.a ws2_32 gdi32 crypt32 advapi32 user32)
zuna_dep_import(ssl libssl.a zuna_dep::crypto)
zuna_dep_import(srtp2 libsrtp2.a zuna_dep::crypto ws2_32)
zuna_dep_import(opus libopus.a)
# Both <opus/opus.h> and, as pkg-config has it, <opus.h>.
set_property(TARGET zuna_dep::opus APPEND PROPERTY
  INTERFACE_INCLUDE_DIRECTORIES "${ZUNA_DEPS_PREFIX}/include/opus")
# libvpx is built against winpthreads (the posix thread model).
zuna_dep_import(vpx libvpx.a pthread)
zuna_dep_import(gtest libgtest.a)
zuna_dep_import(gtest_main libgtest_main.a zuna_dep::gtest)
zuna_dep_import(gmock libgmock.a zuna_dep::gtest)
zuna_dep_import(gmock_main libgmock_main.a zuna_dep::gmock)
