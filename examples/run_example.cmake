# Runs one example (through EMULATOR, wine for a Windows build on Linux, when set) and passes
# when it exits 0 and its last line is LAST_LINE (a regular expression). Run as:
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DLAST_LINE=... -P run_example.cmake
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REPLACE "\r" "" output "${output}")
message("${output}${errors}")
string(REGEX MATCH "[^\n]*\n?$" last "${output}")
string(STRIP "${last}" last)
if(NOT status EQUAL 0 OR NOT last MATCHES "^${LAST_LINE}$")
  message(FATAL_ERROR "${PROGRAM} exited with ${status}, last line \"${last}\", expected 0 and \"${LAST_LINE}\"")
endif()
