# Build-time art pipeline: SVG sources under art/ -> rendered, trimmed, packed atlases in the
# built resources folder. Included by the top-level CMakeLists.txt right after the engine, which is
# all the pipeline builds on: Ninja starts the steps that are ready in the order they were defined,
# so in a clean build the pipeline compiles and its run starts as soon as the engine is built, and
# the run overlaps with compiling the game instead of ending the build on its own.
pkg_check_modules(ARTPIPE_PNG REQUIRED IMPORTED_TARGET libpng zlib)

file(GLOB ARTPIPE_SRC CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/artpipe/*.cpp)
list(REMOVE_ITEM ARTPIPE_SRC ${CMAKE_CURRENT_LIST_DIR}/artpipe/ArtPipeMain.cpp)
add_library(ws_artpipe STATIC ${ARTPIPE_SRC})
target_include_directories(ws_artpipe PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ws_artpipe PUBLIC ws_engine PkgConfig::RSVG PkgConfig::ARTPIPE_PNG Threads::Threads)

add_executable(ws-artpipe ${CMAKE_CURRENT_LIST_DIR}/artpipe/ArtPipeMain.cpp)
target_link_libraries(ws-artpipe PRIVATE ws_artpipe)
set_target_properties(ws-artpipe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# Runs on every build; the tool itself finds what changed and leaves unchanged outputs alone, so
# a build without art changes costs a scan and a hash of the sources. Leak checking is off for
# this step: under the sanitizer build, librsvg's and fontconfig's process-lifetime allocations
# would fail the build. ThreadSanitizer reports are off for it too: the thread tests are the
# game's (ctest -L threaded), and inside librsvg, cairo and glib TSan sees only part of the locking
# (it reported a free in cairo_destroy and a glib read-write lock as faults on loaded runs).
#
# WARDROBE_ART_FROM names the built resources folder of another build of this same source tree
# (CI: build/release/res for the sanitizer builds). Its packed art is copied instead of drawn
# again: the pictures are the same whatever the compiler flags, and the pipeline's own code is
# still tested under the sanitizers on its fixtures.
set(WARDROBE_ART_FROM "" CACHE PATH "Take the packed art from this built resources folder instead of drawing it")
# The rendered sprites and encoded pages are kept per user, not per build folder: a clean build (a
# new folder, a fresh clone, another branch) of art that was built before copies its pages instead
# of drawing and encoding them again, which is most of the art's time. Entries are keyed by what
# they were made from (tools/artpipe/ArtPipeline.h); -DWARDROBE_ART_CACHE=<build>/artcache keeps
# one build's apart.
if(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
  set(art_cache_default "$ENV{XDG_CACHE_HOME}/wardrobe-studio/art")
elseif(DEFINED ENV{HOME} AND IS_DIRECTORY "$ENV{HOME}")
  set(art_cache_default "$ENV{HOME}/.cache/wardrobe-studio/art")
else()
  set(art_cache_default "${CMAKE_BINARY_DIR}/artcache")
endif()
set(WARDROBE_ART_CACHE "${art_cache_default}" CACHE PATH "Where the art pipeline keeps rendered sprites and encoded pages between builds")
if(WARDROBE_ART_FROM)
  add_custom_target(wardrobe_art
    COMMAND ${CMAKE_COMMAND} -DFROM=${WARDROBE_ART_FROM} -DTO=${WARDROBE_RES_DIR}
            -P ${CMAKE_CURRENT_LIST_DIR}/CopyPackedArt.cmake
    COMMENT "Copying the packed art from ${WARDROBE_ART_FROM}"
    VERBATIM)
else()
  set(art_run ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
      $<TARGET_FILE:ws-artpipe> --src ${CMAKE_SOURCE_DIR}/art --out ${WARDROBE_RES_DIR}
      --cache ${WARDROBE_ART_CACHE} --state ${CMAKE_BINARY_DIR}/artstate.json)
  # Also run as the pipeline's own last step whenever it is linked anew (a clean build): Ninja
  # writes custom targets after every library and program and starts ready steps in that order,
  # so the run below would wait for all of the game's compiling; as part of the link it starts as
  # soon as the pipeline is built. The run below then finds nothing to do.
  add_custom_command(TARGET ws-artpipe POST_BUILD COMMAND ${art_run}
    COMMENT "Building art atlases with the pipeline just built"
    VERBATIM)
  add_custom_target(wardrobe_art
    COMMAND ${art_run}
    COMMENT "Building art atlases"
    VERBATIM)
  add_dependencies(wardrobe_art ws-artpipe)
endif()

# ws_link_tests_later(<test program> <library>): links a test program, defined later in the tree,
# with a tool's library once the whole tree has been read (when the tests are built at all).
function(ws_link_tests_when_defined program library)
  if(TARGET ${program})
    target_link_libraries(${program} PRIVATE ${library})
  endif()
endfunction()
function(ws_link_tests_later program library)
  # A deferred call reads its arguments' variables when it runs: pass the values themselves.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL ws_link_tests_when_defined [[${program}]] [[${library}]])")
endfunction()
# The assets tests pack real fixtures through the pipeline.
ws_link_tests_later(unit_assets ws_artpipe)

