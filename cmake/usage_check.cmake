# cmake -DPROG=path -DNAME=name "-DBAD=arg;..." -P usage_check.cmake
# A program prints its usage (which names it) on "--help" and ends with status 0; given an option it does
# not know (BAD) it prints the usage too and ends with status 2.
function(expect_usage status)
  execute_process(COMMAND ${PROG} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 20)
  if(NOT rc STREQUAL "${status}" OR NOT out MATCHES "${NAME}")
    message(FATAL_ERROR "${NAME} ${ARGN}: exit status ${rc} (wanted ${status} and a usage naming the program)\n${out}")
  endif()
endfunction()
expect_usage(0 --help)
expect_usage(2 ${BAD})
