# Fills a seed folder per fuzz target with real inputs: the package's symbol data, atlas
# descriptions, sounds and icons, and the save file of a short headless game.
# Usage: cmake -DPACKAGE=<package> -DGAME=<wugo> -DOUT=<folder> -P FuzzSeeds.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/symbol_data ${OUT}/atlas ${OUT}/sound ${OUT}/store ${OUT}/picture)

file(GLOB libraries RELATIVE ${PACKAGE} ${PACKAGE}/*/*.bytes)
foreach(file ${libraries})
  get_filename_component(library ${file} DIRECTORY)
  file(COPY ${PACKAGE}/${file} DESTINATION ${OUT}/symbol_data)
  file(COPY ${PACKAGE}/${library}/${library}.xml DESTINATION ${OUT}/atlas)
endforeach()
# The level icons are small pictures: quick seeds.
file(GLOB pictures ${PACKAGE}/icon/*.png)
file(COPY ${pictures} DESTINATION ${OUT}/picture)
# The interface sounds are short: quick seeds.
file(GLOB sounds ${PACKAGE}/UISound/*.ogg ${PACKAGE}/UISound/*.wav)
file(COPY ${sounds} DESTINATION ${OUT}/sound)

# A save with every kind of value: a first start, a won level, volumes and hints.
set(work ${OUT}/save-run)
file(MAKE_DIRECTORY ${work})
file(WRITE ${work}/play.play "until scene=GameStart max 400
store level_GameScenePrecog true
store tipsUnlockState [1,0,3]
store bgVolume 0.5
store currentLevelClass \"GameSceneHorse\"
quit
")
execute_process(COMMAND ${GAME} --headless --data ${work}/data --assets ${PACKAGE} --script ${work}/play.play
  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
file(GLOB saves ${work}/data/*.sqlite)
if(NOT status EQUAL 0 OR NOT saves)
  message(FATAL_ERROR "the headless game wrote no save (status ${status})")
endif()
file(COPY ${saves} DESTINATION ${OUT}/store)
file(REMOVE_RECURSE ${work})
