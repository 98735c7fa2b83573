# Runs PROGRAM --headless --script SCRIPT [ARGS, separated by |] twice in WORKDIR and compares
# what they print.
string(REPLACE "|" ";" args "${ARGS}")
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/first ${WORKDIR}/second)
foreach(run first second)
  execute_process(COMMAND ${PROGRAM} --headless --script ${SCRIPT} ${args}
    WORKING_DIRECTORY ${WORKDIR}/${run}
    OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err_${run} RESULT_VARIABLE status_${run})
  if(NOT status_${run} EQUAL 0)
    message(FATAL_ERROR "${run} run exited with ${status_${run}}\n${out_${run}}\n${err_${run}}")
  endif()
endforeach()
message("${out_first}")
if(NOT out_first STREQUAL out_second)
  message(FATAL_ERROR "two runs of the same script printed different lines:\n${out_second}")
endif()
file(STRINGS ${SCRIPT} shots REGEX "^[ \t]*screenshot[ \t]+")
foreach(line ${shots})
  string(REGEX REPLACE "^[ \t]*screenshot[ \t]+([^ \t]+).*" "\\1" shot "${line}")
  if(NOT EXISTS ${WORKDIR}/first/${shot})
    message(FATAL_ERROR "the screenshot ${shot} was not written")
  endif()
endforeach()
