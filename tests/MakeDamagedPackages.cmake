# Makes the damaged installs the damaged-package scenarios play on, as links to the parts of the
cmake_minimum_required(VERSION 3.20)
# good package, with one part of each damaged:
#   OUT/libraries: level 1's symbol data missing, level 2's atlas page cut in half;
#   OUT/nocatalogue: no level.xml.
# Usage: cmake -DPACKAGE=<package> -DOUT=<folder> -P MakeDamagedPackages.cmake
file(REMOVE_RECURSE ${OUT})

function(link_all from to)
  file(MAKE_DIRECTORY ${to})
  file(GLOB entries RELATIVE ${from} ${from}/*)
  foreach(entry ${entries})
    if(NOT entry IN_LIST ARGN)
      file(CREATE_LINK ${from}/${entry} ${to}/${entry} SYMBOLIC)
    endif()
  endforeach()
endfunction()

link_all(${PACKAGE} ${OUT}/libraries GameSceneHorse GameScenePrecog)
link_all(${PACKAGE}/GameSceneHorse ${OUT}/libraries/GameSceneHorse GameSceneHorse.bytes)
link_all(${PACKAGE}/GameScenePrecog ${OUT}/libraries/GameScenePrecog GameScenePrecog.png)
file(SIZE ${PACKAGE}/GameScenePrecog/GameScenePrecog.png size)
math(EXPR half "${size} / 2")
execute_process(COMMAND head -c ${half} ${PACKAGE}/GameScenePrecog/GameScenePrecog.png
  OUTPUT_FILE ${OUT}/libraries/GameScenePrecog/GameScenePrecog.png RESULT_VARIABLE cut)
if(NOT cut EQUAL 0)
  message(FATAL_ERROR "cannot cut the atlas page")
endif()

link_all(${PACKAGE} ${OUT}/nocatalogue level.xml)
