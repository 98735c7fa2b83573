# Compiles SOURCE twice into two folders under WORKDIR and fails unless both runs succeed and
# write the same files, byte for byte.
foreach(run a b)
  file(REMOVE_RECURSE ${WORKDIR}/${run})
  execute_process(COMMAND ${ASSETC} --source ${SOURCE} --kit ${KIT} --icons ${ICONS} --out ${WORKDIR}/${run}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "run ${run} failed (${status}): ${errors}")
  endif()
  file(GLOB_RECURSE files_${run} RELATIVE ${WORKDIR}/${run} ${WORKDIR}/${run}/*)
  list(SORT files_${run})
endforeach()

if(NOT files_a STREQUAL files_b)
  message(FATAL_ERROR "the runs wrote different files:\n  ${files_a}\n  ${files_b}")
endif()
list(LENGTH files_a count)
if(count EQUAL 0)
  message(FATAL_ERROR "the runs wrote nothing")
endif()
foreach(file IN LISTS files_a)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORKDIR}/a/${file} ${WORKDIR}/b/${file}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${file} differs between two runs")
  endif()
endforeach()
message(STATUS "${count} files, identical in both runs")
