# The browser build's page: wardrobe.html + wardrobe.js + wardrobe.wasm, and the resources as two
# data packages. wardrobe.data holds what the game reads before and around its first frame and is
# fetched before the game starts; wardrobe-later.data holds the CJK fonts (most of the bytes),
# fetched once the first frame is on screen, so the start screen does not wait for them.
set(WEB_PACKAGER /usr/share/emscripten/tools/file_packager)
set(WEB_LATER_PATTERNS "*NotoSansCJK*")
if(NOT IS_DIRECTORY ${WARDROBE_RES_DIR})
  message(FATAL_ERROR "WARDROBE_WEB_RES (${WARDROBE_RES_DIR}) is not a built resources folder: run scripts/web.sh")
endif()

set(WEB_OUT ${CMAKE_BINARY_DIR})
file(GLOB_RECURSE WEB_RES_FILES CONFIGURE_DEPENDS ${WARDROBE_RES_DIR}/*)
add_custom_command(
  OUTPUT ${WEB_OUT}/wardrobe.data ${WEB_OUT}/wardrobe.data.js
  COMMAND ${WEB_PACKAGER} ${WEB_OUT}/wardrobe.data --preload ${WARDROBE_RES_DIR}@/res
          --exclude ${WEB_LATER_PATTERNS} "*/java/*" --js-output=${WEB_OUT}/wardrobe.data.js --no-node
          >${WEB_OUT}/wardrobe.data.log
  DEPENDS ${WEB_RES_FILES}
  COMMENT "Packaging the resources the start screen needs"
  VERBATIM)
# The fonts folder with only the late files: file_packager takes folders, not lists.
add_custom_command(
  OUTPUT ${WEB_OUT}/wardrobe-later.data ${WEB_OUT}/wardrobe-later.data.js
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WEB_OUT}/later
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_OUT}/later/Fonts
  COMMAND sh -c "cp ${WARDROBE_RES_DIR}/Fonts/NotoSansCJK* ${WEB_OUT}/later/Fonts/"
  COMMAND ${WEB_PACKAGER} ${WEB_OUT}/wardrobe-later.data --preload ${WEB_OUT}/later@/res
          --js-output=${WEB_OUT}/wardrobe-later.data.js --no-node >${WEB_OUT}/wardrobe-later.data.log
  DEPENDS ${WEB_RES_FILES}
  COMMENT "Packaging the resources fetched after the first frame"
  VERBATIM)
add_custom_target(wardrobe_web_data DEPENDS ${WEB_OUT}/wardrobe.data ${WEB_OUT}/wardrobe-later.data)
add_dependencies(wardrobe wardrobe_web_data)

set(WEB_SHELL ${CMAKE_SOURCE_DIR}/app/wardrobe/web/shell.html)
set_target_properties(wardrobe PROPERTIES SUFFIX ".html" LINK_DEPENDS ${WEB_SHELL})
target_compile_definitions(wardrobe PRIVATE WARDROBE_DEFAULT_RES="/res")
target_link_options(wardrobe PRIVATE
  -fexceptions
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=134217728
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "SHELL:-s EXPORTED_FUNCTIONS=_main,_malloc,_free"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=FS,FS_createPath,FS_createDataFile,FS_createPreloadedFile,addRunDependency,removeRunDependency"
  "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall"
  -sMINIFY_HTML=0
  --shell-file ${WEB_SHELL})
