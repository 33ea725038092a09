# The browser build's page: wardrobe.html + wardrobe.js + wardrobe.wasm, and the resources as two
# data packages. wardrobe.data holds what the start screen needs and is fetched before the game
# starts; wardrobe-later.data holds the rest (most of the bytes) and is fetched once the first
# frame is on screen, so the start screen does not wait for it; the page holds taps back until it
# has arrived. The start screen draws no text (its title is art in every language), so a page in
# Chinese, Japanese or Korean starts as early as any other. Left out altogether: the Java advert network (a browser has no Java) and the
# per-sprite trees only the development loaders read (Assets/, UI/, sprites/).
set(WEB_PACKAGER /usr/share/emscripten/tools/file_packager)
# Late: the CJK fonts and the art of the dress, room and book screens (Atlas/Sources). The start screen needs only Atlas/Static and the Latin fonts.
set(WEB_LATER_PATTERNS "*/Fonts/NotoSansCJK*" "*/Atlas/Sources/*")
if(NOT IS_DIRECTORY ${WARDROBE_RES_DIR})
  message(FATAL_ERROR "WARDROBE_WEB_RES (${WARDROBE_RES_DIR}) is not a built resources folder: run scripts/web.sh")
endif()

set(WEB_LEFT_OUT "*/java/*" "*/Assets/*" "*/UI/*" "*/sprites/*")
set(WEB_OUT ${CMAKE_BINARY_DIR})
file(GLOB_RECURSE WEB_RES_FILES CONFIGURE_DEPENDS ${WARDROBE_RES_DIR}/*)
add_custom_command(
  OUTPUT ${WEB_OUT}/wardrobe.data ${WEB_OUT}/wardrobe.data.js
  COMMAND ${WEB_PACKAGER} ${WEB_OUT}/wardrobe.data --preload ${WARDROBE_RES_DIR}@/res
          --exclude ${WEB_LATER_PATTERNS} ${WEB_LEFT_OUT} --js-output=${WEB_OUT}/wardrobe.data.js --no-node
  DEPENDS ${WEB_RES_FILES}
  COMMENT "Packaging the resources the start screen needs"
  VERBATIM)
# file_packager takes folders, not lists: the late files are picked into a folder of their own.
add_custom_command(
  OUTPUT ${WEB_OUT}/wardrobe-later.data ${WEB_OUT}/wardrobe-later.data.js
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WEB_OUT}/later
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_OUT}/later/Fonts ${WEB_OUT}/later/Atlas
  COMMAND sh -c "cp ${WARDROBE_RES_DIR}/Fonts/NotoSansCJK* later/Fonts/ && cp -r ${WARDROBE_RES_DIR}/Atlas/Sources later/Atlas/"
  COMMAND ${WEB_PACKAGER} ${WEB_OUT}/wardrobe-later.data --preload ${WEB_OUT}/later@/res
          --js-output=${WEB_OUT}/wardrobe-later.data.js --no-node
  WORKING_DIRECTORY ${WEB_OUT}
  DEPENDS ${WEB_RES_FILES}
  COMMENT "Packaging the resources fetched after the first frame"
  VERBATIM)
add_custom_target(wardrobe_web_data DEPENDS ${WEB_OUT}/wardrobe.data ${WEB_OUT}/wardrobe-later.data)
add_dependencies(wardrobe wardrobe_web_data)

file(WRITE ${WEB_OUT}/library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

set(WEB_SHELL ${CMAKE_SOURCE_DIR}/app/wardrobe/web/shell.html)
set_target_properties(wardrobe PROPERTIES SUFFIX ".html" LINK_DEPENDS ${WEB_SHELL})
target_compile_definitions(wardrobe PRIVATE WARDROBE_DEFAULT_RES="/res")
target_link_options(wardrobe PRIVATE
  -fexceptions
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=134217728
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "SHELL:-s EXPORTED_FUNCTIONS=_main,_malloc,_free,_wardrobe_saved_characters,_wardrobe_screen_state"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=FS,UTF8ToString,FS_createPath,FS_createDataFile,FS_createPreloadedFile,addRunDependency,removeRunDependency"
  # SDL's audio needs these two, which this emscripten does not pull in by itself. Read from a file:
  # their names start with a dollar sign, which no build tool passes on unharmed.
  "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_OUT}/library-funcs.json"
  -sMINIFY_HTML=0
  --shell-file ${WEB_SHELL})
