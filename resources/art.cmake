# The generated pictures and sounds of the resource pack (resources/art and
# resources/sounds), made at build time by resources/art/build.sh.
# Defines:
#   ZUNA_ART_DIR       where the pictures, sounds and manifest are written; a
#                      cache variable, so that builds of one tree (win32 and
#                      win64, set by scripts/build) share one folder and make
#                      the art once
#   ZUNA_ART_MANIFEST  the manifest: one "P:NAME=/path" or "W:NAME=/path" line
#                      per pack entry, ready to be passed to zpack
#   ZUNA_ART_STAMP     a file that is renewed whenever the art is made; depend
#                      on it (or on the manifest) to follow changes
#   zuna_art           the target that makes them

set(ZUNA_ART_DIR ${CMAKE_BINARY_DIR}/art CACHE PATH "Folder of the generated art")
set(ZUNA_ART_MANIFEST ${ZUNA_ART_DIR}/entries.txt)
set(ZUNA_ART_STAMP ${ZUNA_ART_DIR}/.stamp)

set(zuna_art_root ${CMAKE_CURRENT_LIST_DIR})
file(GLOB zuna_art_inputs CONFIGURE_DEPENDS
  ${zuna_art_root}/art/gen/*.mjs
  ${zuna_art_root}/art/*.sh
  ${zuna_art_root}/art/package.json
  ${zuna_art_root}/art/package-lock.json
  ${zuna_art_root}/sounds/*.sh)
list(APPEND zuna_art_inputs ${zuna_art_root}/icon/app-icon.svg)

find_program(ZUNA_BASH bash REQUIRED)
add_custom_command(OUTPUT ${ZUNA_ART_MANIFEST} ${ZUNA_ART_STAMP}
  COMMAND ${ZUNA_BASH} ${zuna_art_root}/art/build.sh ${ZUNA_ART_DIR}
  DEPENDS ${zuna_art_inputs}
  COMMENT "Generating the pictures and sounds of the resource pack"
  VERBATIM)
add_custom_target(zuna_art DEPENDS ${ZUNA_ART_MANIFEST} ${ZUNA_ART_STAMP})
