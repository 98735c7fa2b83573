# The whole catalogue as one player on one save: from the start screen, every level of
# CATALOGUE (level.xml) in order, each started from its intro card and won by its solution
# script SOLUTIONS/<LevelTag>.play, each win paying its coins and opening the next card; then the
# all-cleared screen, and after a restart the save still holds every level cleared.
# Writes WORKDIR.play and plays it as a scenario (RunScenario.cmake: PROGRAM, ARGS).
# While a level of the catalogue has no solution script yet, it says so and plays nothing
# (the test counts that as skipped).
file(READ ${CATALOGUE} catalogue)
string(REGEX MATCHALL "<level [^>]*>" rows "${catalogue}")
set(tags)
set(names)
set(missing)
foreach(row IN LISTS rows)
  string(REGEX REPLACE ".* class=\"([^\"]*)\".*" "\\1" tag "${row}")
  string(REGEX REPLACE ".* name=\"([^\"]*)\".*" "\\1" name "${row}")
  list(APPEND tags ${tag})
  list(APPEND names ${name})
  if(NOT EXISTS ${SOLUTIONS}/${tag}.play)
    list(APPEND missing ${tag})
  endif()
endforeach()
if(NOT tags)
  message(FATAL_ERROR "no level in ${CATALOGUE}")
endif()
if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  message("the whole catalogue waits for the solution scripts of: ${missing}")
  return()
endif()

set(open)
foreach(tag IN LISTS tags)
  list(APPEND open "\"${tag}\"")
endforeach()
string(REPLACE ";" "," open "[${open}]")

list(GET tags 0 first)
set(play "until scene=GameStart max 600
until curtain=idle max 300
expect gold 100
tap playBtn
until scene=GameSelect max 300
until curtain=idle max 300
tap ${first}
")
list(LENGTH tags count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET tags ${i} tag)
  list(GET names ${i} name)
  math(EXPR number "${i} + 1")
  # A win pays as it opens the next level; the last one opens the all-cleared screen instead.
  set(paid ${number})
  if(number EQUAL count)
    math(EXPR paid "${count} - 1")
  endif()
  math(EXPR gold "100 + 10 * ${paid}")
  file(STRINGS ${SOLUTIONS}/${tag}.play solution ENCODING UTF-8)
  set(commands)
  foreach(line IN LISTS solution)
    # Captions ("## ") and comments are for the page; the rest is what the player does.
    if(NOT line MATCHES "^[ \t]*(#|$)")
      string(APPEND commands "${line}\n")
    endif()
  endforeach()
  string(APPEND play "# ${number}. ${name}
until scene=GameReady max 300
until curtain=idle max 300
until text=levelName:${number}、${name} max 1
tap start
until scene=${tag} max 600
until top=GameState max 600
until curtain=idle max 300
${commands}until outcome max 1800
expect gameState \"gameWin\"
expect gold ${gold}
until top=GameOverLayer max 120
seconds 1.2
tap next
")
endforeach()
string(APPEND play "until scene=GameAllPass max 300
until curtain=idle max 300
seconds 1
until text=lossTimes:0 max 1
expect open ${open}
expect allPass true
screenshot allpass.png
restart
until scene=GameStart max 600
expect open ${open}
expect allPass true
expect gold ${gold}
")
set(SCRIPT ${WORKDIR}.play)
file(WRITE ${SCRIPT} "${play}")
include(${CMAKE_CURRENT_LIST_DIR}/RunScenario.cmake)
