# cmake -DPROG=path -DNAME=name "-DBAD=arg;..." -P usage_check.cmake
# A program prints its usage (which names it) on "--help" and ends with status 0; given an option it does
# not know (BAD) it prints the usage too and ends with status 2.
execute_process(COMMAND ${PROG} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 20)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${NAME} --help: exit status ${rc}\n${out}")
endif()
if(NOT out MATCHES "${NAME}")
  message(FATAL_ERROR "${NAME} --help: no usage naming the program\n${out}")
endif()
execute_process(COMMAND ${PROG} ${BAD} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 20)
if(NOT rc STREQUAL "2")
  message(FATAL_ERROR "${NAME} ${BAD}: exit status ${rc} (not 2)\n${out}")
endif()
if(NOT out MATCHES "${NAME}")
  message(FATAL_ERROR "${NAME} ${BAD}: no usage with the refusal\n${out}")
endif()
