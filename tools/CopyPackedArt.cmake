# Copies the art pipeline's outputs (the atlases and the loose sprites) from one built resources
# folder to another: cmake -DFROM=<res> -DTO=<res> -P CopyPackedArt.cmake
foreach(dir Atlas sprites/Atlas)
  if(NOT IS_DIRECTORY "${FROM}/${dir}")
    message(FATAL_ERROR "no packed art in ${FROM}/${dir}: build that tree's art first")
  endif()
endforeach()
foreach(dir Atlas sprites/Atlas)
  file(REMOVE_RECURSE "${TO}/${dir}")
  file(MAKE_DIRECTORY "${TO}/${dir}")
  file(COPY "${FROM}/${dir}/" DESTINATION "${TO}/${dir}")
endforeach()
