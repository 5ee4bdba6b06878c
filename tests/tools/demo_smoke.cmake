# Smoke tests of vexa-sensor-demo, one case per CTest test: runs the demo (through the build's
# emulator, Wine, on the windows build) and checks its exit status, its output and its raw
# record file. Run as: cmake -DDEMO=... [-DEMULATOR=...] -DWORK=dir -DCASE=name -P demo_smoke.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs the demo with ARGN; sets exit, out and err in the caller. INPUT names a file for stdin.
function(run_demo)
  cmake_parse_arguments(RUN "" "INPUT" "ARGS" ${ARGN})
  set(input_option)
  if(RUN_INPUT)
    set(input_option INPUT_FILE "${RUN_INPUT}")
  else()
    file(TOUCH "${WORK}/no-input")
    set(input_option INPUT_FILE "${WORK}/no-input")
  endif()
  execute_process(COMMAND ${EMULATOR} "${DEMO}" ${RUN_ARGS}
                  WORKING_DIRECTORY "${WORK}" ${input_option}
                  RESULT_VARIABLE status OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr
                  TIMEOUT 120)
  string(REPLACE "\r\n" "\n" stdout "${stdout}")
  string(REPLACE "\r\n" "\n" stderr "${stderr}")
  message(STATUS "vexa-sensor-demo ${RUN_ARGS}: exit ${status}\n--- stdout\n${stdout}--- stderr\n${stderr}---")
  set(exit "${status}" PARENT_SCOPE)
  set(out "${stdout}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: no match for '${pattern}'")
  endif()
endfunction()

# How many lines of `text` match `pattern`.
function(count_lines text pattern result)
  string(REGEX MATCHALL "${pattern}" found "${text}")
  list(LENGTH found count)
  set(${result} ${count} PARENT_SCOPE)
endfunction()

set(sample "receiver <- AccelerometerEvent  handle 1  x [+-][0-9]\\.[0-9][0-9][0-9][0-9][0-9][0-9] g  y [+-][0-9]\\.[0-9]+ g  z [+-][0-9]\\.[0-9]+ g\n")
# After the demo: the sink is detached, and the simulator has every object back but the sensor
# manager and the sensor that the library keeps for its lifetime, by design.
set(balanced "simulator: [0-9]+ reports delivered at [0-9]+ ms, sink detached; alive: managers 1, collections 0, sensors 1, value sets 0, reports 0, class objects 0")

if(CASE STREQUAL "samples")
  run_demo(ARGS --simulate --samples 5 --period 20 --raw records.bin)
  if(NOT exit EQUAL 0)
    message(FATAL_ERROR "exit ${exit}, expected 0")
  endif()
  count_lines("${out}" "${sample}" samples)
  if(NOT samples EQUAL 5)
    message(FATAL_ERROR "${samples} AccelerometerEvent lines, expected 5")
  endif()
  string(REGEX REPLACE "${sample}" "" others "${out}")
  set(order "receiver -> EnableSensor        handle 1\nreceiver -> SetSensorPeriod     handle 1  period 20 ms\n"
            "receiver -> DisableSensor       handle 1\nreceiver <- Reattach            handle 1\n"
            "receiver <- StopReceiver        handle 0\n")
  string(CONCAT order ${order})
  if(NOT others STREQUAL order)
    message(FATAL_ERROR "the requests and the closing records are not as expected:\n${others}")
  endif()
  foreach(line "log: HostInit\\(\\)" "log: Found 1 sensors" "log: Minimum sample period is 16"
               "log: HostEnableSensor\\(1, 1\\)" "log: HostSetSensorPeriod\\(1, 20\\)" "log: HostEnableSensor\\(1, 0\\)"
               "demo: 5 samples received" "10 records written to records.bin" "${balanced}")
    expect_match("${err}" "${line}" "standard error")
  endforeach()
  file(SIZE "${WORK}/records.bin" size)
  if(NOT size EQUAL 360)
    message(FATAL_ERROR "records.bin has ${size} bytes, expected 10 records of 36")
  endif()
  file(READ "${WORK}/records.bin" bytes HEX LIMIT 8)
  if(NOT bytes STREQUAL "0100000081000000")
    message(FATAL_ERROR "records.bin begins ${bytes}, expected EnableSensor for handle 1")
  endif()

elseif(CASE STREQUAL "seconds")
  run_demo(ARGS --simulate --seconds 0.5 --period 50 --orientation 2)
  if(NOT exit EQUAL 0)
    message(FATAL_ERROR "exit ${exit}, expected 0")
  endif()
  count_lines("${out}" "${sample}" samples)
  if(samples LESS 2 OR samples GREATER 12)
    message(FATAL_ERROR "${samples} samples in 0.5 s at 50 ms")
  endif()
  expect_match("${err}" "${balanced}" "standard error")

elseif(CASE STREQUAL "interactive")
  file(WRITE "${WORK}/requests" "period 40\norientation 1\njump\nperiod x\n\ndisable\nenable\nquit\n")
  run_demo(ARGS --simulate --interactive INPUT "${WORK}/requests")
  if(NOT exit EQUAL 0)
    message(FATAL_ERROR "exit ${exit}, expected 0")
  endif()
  expect_match("${out}" "receiver -> SetSensorPeriod     handle 1  period 40 ms\nreceiver -> DisableSensor       handle 1\nreceiver -> EnableSensor        handle 1\n" "standard output")
  expect_match("${err}" "host: display orientation 1\n" "standard error")
  expect_match("${err}" "vexa-sensor-demo: unknown command 'jump'\ncommands: enable, disable" "standard error")
  expect_match("${err}" "vexa-sensor-demo: 'period' takes a number" "standard error")
  expect_match("${err}" "log: HostSetSensorPeriod\\(1, 40\\)" "standard error")
  expect_match("${err}" "${balanced}" "standard error")

elseif(CASE STREQUAL "bad_option")
  run_demo(ARGS --simulate --bogus)
  if(exit EQUAL 0)
    message(FATAL_ERROR "exit 0 for a bad option")
  endif()
  expect_match("${err}" "^vexa-sensor-demo: unknown option '--bogus'\nUsage: vexa-sensor-demo" "standard error")
  run_demo(ARGS --orientation 9)
  if(exit EQUAL 0)
    message(FATAL_ERROR "exit 0 for a bad value")
  endif()
  expect_match("${err}" "^vexa-sensor-demo: --orientation takes 0, 1, 2 or 3, not '9'\nUsage:" "standard error")

elseif(CASE STREQUAL "help")
  run_demo(ARGS --help)
  if(NOT exit EQUAL 0)
    message(FATAL_ERROR "exit ${exit} for --help")
  endif()
  expect_match("${out}" "^Usage: vexa-sensor-demo \\[OPTION\\]\\.\\.\\." "standard output")

elseif(CASE STREQUAL "no_sensor_service")
  # Without the simulation, the platform's service is asked: the stand-in has none, and Wine
  # none either, so HostInit says so in the log and the demo exits 1.
  run_demo(ARGS --real --samples 1)
  if(NOT exit EQUAL 1)
    message(FATAL_ERROR "exit ${exit}, expected 1")
  endif()
  expect_match("${err}" "log: Cannot create instance of SensorManager: " "standard error")
  expect_match("${err}" "vexa-sensor-demo: HostInit failed" "standard error")

elseif(CASE STREQUAL "no_library")
  run_demo(ARGS --library no-such-library.dll)
  if(NOT exit EQUAL 1)
    message(FATAL_ERROR "exit ${exit}, expected 1")
  endif()
  expect_match("${err}" "vexa-sensor-demo: cannot load the library: " "standard error")

else()
  message(FATAL_ERROR "unknown case '${CASE}'")
endif()
