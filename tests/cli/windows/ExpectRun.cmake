# Runs COMMAND (its words separated by '|') and checks its exit status against EXIT, and its standard output and
# error against the regular expressions OUT and ERR where they are given.
#   cmake -D "COMMAND=program|arg..." -D EXIT=N [-D OUT=regex] [-D ERR=regex] -P ExpectRun.cmake
string(REPLACE "|" ";" COMMAND "${COMMAND}")
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "exit status ${status}\nstdout:\n${out}\nstderr:\n${err}")
if(NOT status STREQUAL EXIT)
  message(FATAL_ERROR "expected exit status ${EXIT}; ${report}")
endif()
if(DEFINED OUT AND NOT out MATCHES "${OUT}")
  message(FATAL_ERROR "stdout does not match ${OUT}; ${report}")
endif()
if(DEFINED ERR AND NOT err MATCHES "${ERR}")
  message(FATAL_ERROR "stderr does not match ${ERR}; ${report}")
endif()
