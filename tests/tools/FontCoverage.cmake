# Cuts the font for the texts of the SOURCES folder, one of which uses characters the font lacks,
# and fails unless the run stops with an error naming each of them (EXPECTED: one line each) and
# writes no font.
file(GLOB sources ${SOURCES}/*)
file(REMOVE_RECURSE ${WORKDIR})
execute_process(COMMAND ${PYTHON} ${SCRIPT} --font ${FONT} --index ${INDEX} --output ${WORKDIR}/font.otf ${sources}
                RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "the font was cut although texts use characters it lacks:\n${output}")
endif()
file(STRINGS ${EXPECTED} expected_lines)
foreach(line IN LISTS expected_lines)
  string(FIND "${errors}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected the line\n  ${line}\nbut the run said\n${errors}")
  endif()
endforeach()
if(EXISTS ${WORKDIR}/font.otf)
  message(FATAL_ERROR "a failed run wrote a font")
endif()
message(STATUS "rejected as expected:\n${errors}")
