# Runs a program once and checks how it ends: its exit status and what it
# wrote (standard output and standard error together).
#   -DPROGRAM=<executable> [-DARGS=<arguments, ;-separated>] -DSTATUS=<expected status>
#   [-DMATCH=<regex the output must match>] [-DREJECT=<regex it must not match>]
# A program that has not ended after 60 seconds fails (it waits for something
# it will never get).
execute_process(COMMAND "${PROGRAM}" ${ARGS}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
set(output "${out}${err}")
if(NOT "${status}" STREQUAL "${STATUS}")
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: status ${status}, expected ${STATUS}\n${output}")
endif()
if(DEFINED MATCH AND NOT output MATCHES "${MATCH}")
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: the output does not match '${MATCH}':\n${output}")
endif()
if(DEFINED REJECT AND output MATCHES "${REJECT}")
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: the output matches '${REJECT}':\n${output}")
endif()
