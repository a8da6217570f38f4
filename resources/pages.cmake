# The profile, photo and editor pages of the resource pack (resources/pages),
# built at build time by resources/pages/build.sh with their fonts, style
# sheets and icons inlined, and the self-tests' phase scripts beside them.
set(ZUNA_PAGES_DIR ${CMAKE_BINARY_DIR}/pages)
set(zuna_pages_root ${CMAKE_CURRENT_LIST_DIR})
file(GLOB zuna_pages_inputs CONFIGURE_DEPENDS
  ${zuna_pages_root}/pages/*.html ${zuna_pages_root}/pages/*.css ${zuna_pages_root}/pages/*.js
  ${zuna_pages_root}/pages/*.mjs ${zuna_pages_root}/pages/*.sh)
list(APPEND zuna_pages_inputs ${zuna_pages_root}/art/npm.sh ${zuna_pages_root}/art/package.json
  ${zuna_pages_root}/art/package-lock.json)
set(zuna_pages_outputs ${ZUNA_PAGES_DIR}/profile_android.html ${ZUNA_PAGES_DIR}/photo.html
  ${ZUNA_PAGES_DIR}/profile.html)
add_custom_command(OUTPUT ${zuna_pages_outputs}
  COMMAND ${ZUNA_BASH} ${zuna_pages_root}/pages/build.sh ${ZUNA_PAGES_DIR}
  DEPENDS ${zuna_pages_inputs}
  COMMENT "Building the profile and photo pages"
  VERBATIM)
# The viewer's document is also the photo page and the editor's page.
foreach(name PROFILE_ANDROID PHOTO_ANDROID PROFILE_EDITOR_ANDROID)
  zuna_pack_file(H:${name} ${ZUNA_PAGES_DIR}/profile_android.html)
endforeach()
zuna_pack_file(H:PHOTO ${ZUNA_PAGES_DIR}/photo.html)
zuna_pack_file(H:PROFILE ${ZUNA_PAGES_DIR}/profile.html)
zuna_pack_file(J:ANDROID_PROFILE_CHECK ${zuna_pages_root}/pages/android_check.js)
zuna_pack_file(J:PHOTO_PAGE_CHECK ${zuna_pages_root}/pages/photo_check.js)
