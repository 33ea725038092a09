# wardrobe_run_needs(<program> <target>...): the program needs what these targets build (the built
# resources, the game binary, the jars) when it runs, not to compile. add_dependencies would hold
# back compiling the program's files until all of them are built, which in a clean build keeps
# every test file waiting for the art pipeline and the tool; here only the program's link step
# waits for them, so compiling overlaps with the art. (The stamp is made once: it only orders the
# first link after the targets; later builds rebuild the targets themselves, as every target does.)
# That overlap is Ninja's alone; see below.
function(wardrobe_run_needs program)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/run-inputs/${program}.stamp)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/run-inputs)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    VERBATIM)
  add_custom_target(${program}_run_inputs DEPENDS ${stamp})
  add_dependencies(${program}_run_inputs ${ARGN})
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${stamp})
  else()
    # Other generators write one build file per target, and a program's file knows no rule for a
    # stamp that another target makes: there the whole program waits for the targets instead.
    add_dependencies(${program} ${program}_run_inputs)
  endif()
endfunction()
