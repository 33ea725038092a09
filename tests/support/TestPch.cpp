// Compiles the test programs' shared precompiled header (tests/CMakeLists.txt); nothing of its own.
