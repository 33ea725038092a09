# emcc (Emscripten gcc/clang-like replacement + linker emulating GNU ld) 3.1.6 ()
# Configure check results for sdl2-mixer (written by scripts/web.sh from a full configure).
set(HAVE_FORK "1" CACHE INTERNAL "")
