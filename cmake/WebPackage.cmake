# The browser build's page: wardrobe.html + wardrobe.js + wardrobe.wasm, the resources in packages
# named by their content (scripts/web_pack.py: start, dress, dress-look, dress-rest, room, a CJK
# font subset per language and the whole CJK collection), packages.json listing them, the web app
# manifest with the game's icon, and the service worker that keeps all of it for offline play
# (sw.js).
if(NOT IS_DIRECTORY ${WARDROBE_RES_DIR})
  message(FATAL_ERROR "WARDROBE_WEB_RES (${WARDROBE_RES_DIR}) is not a built resources folder: run scripts/web.sh")
endif()
set(WEB_OUT ${CMAKE_BINARY_DIR})
set(WEB_PAGE ${CMAKE_SOURCE_DIR}/app/wardrobe/web)
# The icons are icon.svg drawn at 192 and 512 pixels (by Chromium, as the page shows it).
set(WEB_PAGE_FILES ${WEB_PAGE}/sw.js ${WEB_PAGE}/manifest.webmanifest ${WEB_PAGE}/icon.svg ${WEB_PAGE}/icon-192.png
    ${WEB_PAGE}/icon-512.png)
file(GLOB_RECURSE WEB_RES_FILES CONFIGURE_DEPENDS ${WARDROBE_RES_DIR}/*)
add_custom_command(
  OUTPUT ${WEB_OUT}/packages.json
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/web_pack.py --res ${WARDROBE_RES_DIR} --out ${WEB_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_PAGE_FILES} ${WEB_OUT}/
  DEPENDS ${WEB_RES_FILES} ${CMAKE_SOURCE_DIR}/scripts/web_pack.py ${WEB_PAGE_FILES}
  COMMENT "Packaging the resources by when the game needs them"
  VERBATIM)
add_custom_target(wardrobe_web_data DEPENDS ${WEB_OUT}/packages.json)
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
  "SHELL:-s EXPORTED_FUNCTIONS=_main,_malloc,_free,_wardrobe_saved_characters,_wardrobe_screen_state,_wardrobe_font_language,_wardrobe_fonts_arrived,_wardrobe_art_arrived"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=FS,UTF8ToString,FS_createPath,FS_createDataFile,FS_createPreloadedFile,addRunDependency,removeRunDependency"
  # SDL's audio needs these two, which this emscripten does not pull in by itself. Read from a file:
  # their names start with a dollar sign, which no build tool passes on unharmed.
  "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_OUT}/library-funcs.json"
  -sMINIFY_HTML=0
  --shell-file ${WEB_SHELL})
