# The host in the SDK archive's README.txt, taken from it as a host developer copies it: compiled
# as C89, pedantic, warnings as errors, linked against the archive's import library, and run
# beside the archive's DLL. Under Wine there is no sensor service, so the host must stop at
# HostInit with the library's log line on standard error and exit 1. Run as:
#   cmake -DSDK_DIR=... -DWORK=... -DC_COMPILER=... [-DEMULATOR=wine] -P sdk_readme_host.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${SDK_DIR}/README.txt" readme)
string(REPLACE "\r\n" "\n" readme "${readme}")
if(NOT readme MATCHES "\n---- my_host\\.c ----\n(.*)\n---- end of my_host\\.c ----\n")
  message(FATAL_ERROR "README.txt holds no my_host.c between its two marker lines")
endif()
set(source "${CMAKE_MATCH_1}\n")
foreach(call LoggerSetCallback SensorMsgInit HostInit HostSetupAccelerometer SensorMsgHandleMessage)
  if(NOT source MATCHES "${call}\\(")
    message(FATAL_ERROR "README.txt's host does not call ${call}")
  endif()
endforeach()
# Every function of the host's that the library calls is declared with the library's convention.
string(REGEX MATCHALL "static void [A-Za-z]+\\(" unmarked "${source}")
if(unmarked)
  message(FATAL_ERROR "README.txt's host declares ${unmarked} without VSN_CALL")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/my_host.c" "${source}")
file(COPY "${SDK_DIR}/bin/Vexa-Sensor-Native.dll" DESTINATION "${WORK}")
execute_process(COMMAND "${C_COMPILER}" -std=c89 -pedantic -Wall -Wextra -Werror -I "${SDK_DIR}/include"
                        my_host.c "${SDK_DIR}/lib/libVexa-Sensor-Native.dll.a" -o my_host.exe
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "README.txt's host does not compile (${status}):\n${output}")
endif()
execute_process(COMMAND ${EMULATOR} "${WORK}/my_host.exe" WORKING_DIRECTORY "${WORK}" INPUT_FILE /dev/null
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE log TIMEOUT 60)
if(NOT status EQUAL 1 OR NOT log MATCHES "HostInit")
  message(FATAL_ERROR "README.txt's host, without a sensor service, exited ${status} (not 1) or logged no HostInit line:\n${log}${output}")
endif()
message(STATUS "README.txt's host: compiles, links, runs; without a sensor: ${log}")
