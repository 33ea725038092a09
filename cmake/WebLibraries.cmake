# The browser build's libraries: built by scripts/web.sh from Debian's source packages into
# WARDROBE_WEB_DEPS, and presented under the same target names the desktop gets from pkg-config,
# so the rest of the build does not know which platform it builds for.
if(NOT WARDROBE_WEB_DEPS OR NOT EXISTS ${WARDROBE_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "WARDROBE_WEB_DEPS must name the prefix scripts/web.sh builds the libraries into")
endif()
set(_deps ${WARDROBE_WEB_DEPS})

function(wardrobe_web_target name)
  cmake_parse_arguments(T "" "" "LIBS;INCLUDES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${T_LIBS})
    # By full path: emcc reads -lSDL2_mixer and the like as requests for its own ports.
    if(NOT EXISTS ${_deps}/lib/${l})
      message(FATAL_ERROR "${_deps}/lib/${l} is missing: run scripts/web.sh")
    endif()
    list(APPEND libs ${_deps}/lib/${l})
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include;${T_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${libs}"
    INTERFACE_COMPILE_OPTIONS "${T_OPTIONS}")
endfunction()

wardrobe_web_target(PkgConfig::SDL2 LIBS libSDL2_mixer.a libSDL2.a INCLUDES ${_deps}/include/SDL2)
set(SDL2_MIXER_INCLUDE_DIRS ${_deps}/include/SDL2)
wardrobe_web_target(PkgConfig::FONTCONFIG)  # no fontconfig: the game's fonts ship with it
# Line breaking: Debian's libunibreak source is not fetchable; the engine's own rules serve.
wardrobe_web_target(PkgConfig::UNIBREAK)
wardrobe_web_target(PkgConfig::TEXTSHAPE LIBS libharfbuzz.a libfreetype.a INCLUDES ${_deps}/include/freetype2 ${_deps}/include/harfbuzz)
wardrobe_web_target(PkgConfig::SQLITE LIBS libsqlite3.a)
wardrobe_web_target(PkgConfig::ZSTD LIBS libzstd.a)
wardrobe_web_target(PkgConfig::PNG LIBS libpng16.a libz.a)
wardrobe_web_target(nlohmann_json::nlohmann_json)
wardrobe_web_target(Threads::Threads)  # one thread: background work runs inline
# jni.h (copied from the host's JDK) keeps the Java bridge's headers building; there is no Java
# machine in a browser, and the bridge reports it unavailable.
set(WARDROBE_JNI_INCLUDE ${_deps}/include/jni)
add_compile_options(-fexceptions)
# libc++ 13 has coroutines only under std::experimental (src/engine/Compat.h brings the names into
# std); clang reads them from there and says that it will stop doing so in a later version.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
