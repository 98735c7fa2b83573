# Runs raiders on a broken solution SCRIPT and fails unless it exits with an error, prints the
# message of the script's "# expect: " line, and leaves no page in its output folder, even where
# an earlier page of that level stood.
file(STRINGS ${SCRIPT} expected REGEX "^# expect: " LIMIT_COUNT 1)
string(REGEX REPLACE "^# expect: " "" expected "${expected}")
if(expected STREQUAL "")
  message(FATAL_ERROR "${SCRIPT} has no \"# expect: \" line")
endif()
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/out/1)
file(WRITE ${WORKDIR}/out/1.html "an earlier page")
file(WRITE ${WORKDIR}/out/1/1.png "an earlier picture")
execute_process(COMMAND ${RAIDERS} --game ${GAME} --assets ${ASSETS} --catalogue ${CATALOGUE}
                        --template ${TEMPLATE} --script ${SCRIPT} --work ${WORKDIR}/work --out ${WORKDIR}/out
                RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "the page build accepted the broken script:\n${output}")
elseif(NOT status EQUAL 1)
  message(FATAL_ERROR "the page build did not exit with a plain error but with: ${status}\n${errors}")
endif()
string(FIND "${errors}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "expected the message\n  ${expected}\nbut the page build said\n  ${errors}")
endif()
file(GLOB left LIST_DIRECTORIES true ${WORKDIR}/out/*)
if(left)
  message(FATAL_ERROR "a failed build left a page behind: ${left}")
endif()
message(STATUS "rejected as expected: ${errors}")
