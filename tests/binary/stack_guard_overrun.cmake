# Runs stack_guard_check with an argument, which overruns a protected buffer, and checks that the
# process ended with STATUS_STACK_BUFFER_OVERRUN (0xC0000409; a Linux shell under Wine sees its
# low byte, 9) and not by returning. Run as:
#   cmake -DPROGRAM=... [-DEMULATOR=wine] -P stack_guard_overrun.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" overrun RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT status MATCHES "^(9|-1073740791|3221226505)$")
  message(FATAL_ERROR "the overrun ended with ${status}, not STATUS_STACK_BUFFER_OVERRUN:\n${output}")
endif()
message(STATUS "the overrun ended the process with STATUS_STACK_BUFFER_OVERRUN (${status})")
