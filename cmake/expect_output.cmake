# cmake "-DCMD=prog;arg;..." "-DEXPECT=regex" -P expect_output.cmake
# Runs the command; passes when it exits with status 0 and its output matches EXPECT, so a run that never
# reached its last line fails too. The output is passed through.
execute_process(COMMAND ${CMD} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
                ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "exit status ${rc}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output lacks: ${EXPECT}")
endif()
