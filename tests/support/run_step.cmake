# For the test scripts run with cmake -P: run(WHAT COMMAND...) runs one step, stops the script
# with the step's output when it fails, and leaves what it printed in last_output.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
  message(STATUS "${what}: done")
  set(last_output "${output}" PARENT_SCOPE)
endfunction()
