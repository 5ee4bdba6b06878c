# Smoke tests of vexa-sensor-demo, one case per CTest test: runs the demo (through the build's
# emulator, Wine, on the windows build) and checks its exit status, its output and its raw
# record file. DATA is the folder of the committed traces. Run as:
#   cmake -DDEMO=... [-DEMULATOR=...] -DWORK=dir -DDATA=dir -DCASE=name -P demo_smoke.cmake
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

function(expect_exit expected)
  if(NOT exit EQUAL expected)
    message(FATAL_ERROR "exit ${exit}, expected ${expected}")
  endif()
endfunction()

# Each of ARGN must match `text`, in any order.
function(expect_lines text what)
  foreach(line IN LISTS ARGN)
    expect_match("${text}" "${line}" "${what}")
  endforeach()
endfunction()

# The AccelerometerEvent lines of `text`, as a list.
function(sample_lines text result)
  string(REGEX MATCHALL "receiver <- AccelerometerEvent[^\n]*" found "${text}")
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# The AccelerometerEvent line of one sample, x, y and z as the demo prints them.
function(sample_line x y z result)
  set(${result} "receiver <- AccelerometerEvent  handle 1  x ${x} g  y ${y} g  z ${z} g" PARENT_SCOPE)
endfunction()

set(sample "receiver <- AccelerometerEvent  handle 1  x [+-][0-9]\\.[0-9][0-9][0-9][0-9][0-9][0-9] g  y [+-][0-9]\\.[0-9]+ g  z [+-][0-9]\\.[0-9]+ g\n")
# After the demo: the sink is detached, and the simulator has every object back but the sensor
# manager and the sensor that the library keeps for its lifetime, by design.
set(balanced "simulator: [0-9]+ reports delivered at [0-9]+ ms, sink detached; alive: managers 1, collections 0, sensors 1, value sets 0, reports 0, class objects 0")
# After a setup that failed the library keeps only the sensor manager of HostInit.
set(setup_balanced "alive: managers 1, collections 0, sensors 0, value sets 0, reports 0, class objects 0\n")
set(setup_failed "vexa-sensor-demo: HostSetupAccelerometer failed: no usable accelerometer\n")

# The library's text of a status: on the stand-in, which has no message texts, its number; the
# system's own text varies with the Windows or Wine at hand.
function(status_text status result)
  if(EMULATOR)
    set(${result} "[^\n]+" PARENT_SCOPE)
  else()
    set(${result} "Unknown error ${status}" PARENT_SCOPE)
  endif()
endfunction()
status_text(0x80070005 access_denied)
status_text(0x80070490 not_found)
status_text(0x80004005 failed)

# The trace's rows, as the receiver decodes the library's records of them: the same values.
set(trace_rows)
foreach(row "+0.250000;-0.500000;-1.000000" "+1.500000;+0.000000;-0.125000" "-2.000000;+0.750000;+0.062500"
            "+0.300000;-0.700000;+0.981000")
  sample_line(${row} line)
  list(APPEND trace_rows "${line}")
endforeach()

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
  run_demo(ARGS --scenario bogus)
  expect_exit(2)
  expect_match("${err}" "^vexa-sensor-demo: unknown scenario 'bogus'\nScenarios \\(--scenario NAME\\)[^\n]*\n  denied-then-granted  " "standard error")

elseif(CASE STREQUAL "help")
  run_demo(ARGS --help)
  if(NOT exit EQUAL 0)
    message(FATAL_ERROR "exit ${exit} for --help")
  endif()
  expect_match("${out}" "^Usage: vexa-sensor-demo \\[OPTION\\]\\.\\.\\." "standard output")
  run_demo(ARGS --scenario help)
  expect_exit(0)
  foreach(name denied-then-granted denied not-ready no-sensor leaves two-sensors platform-fails)
    expect_match("${out}" "\n  ${name} +[a-z]" "standard output")
  endforeach()

elseif(CASE STREQUAL "no_sensor_service")
  # Without the simulation, the platform's service is asked: the stand-in has none, and Wine
  # none either, so HostInit says so in the log and the demo exits 1.
  run_demo(ARGS --real --samples 1)
  if(NOT exit EQUAL 1)
    message(FATAL_ERROR "exit ${exit}, expected 1")
  endif()
  expect_match("${err}" "log: Cannot create instance of SensorManager: " "standard error")
  expect_match("${err}" "vexa-sensor-demo: HostInit failed" "standard error")

elseif(CASE STREQUAL "replay")
  # One report a row, in order, the header line skipped; the trace's end is the run's.
  file(COPY "${DATA}/trace.csv" DESTINATION "${WORK}")
  run_demo(ARGS --replay trace.csv --samples 4 --period 20)
  expect_exit(0)
  sample_lines("${out}" samples)
  if(NOT samples STREQUAL trace_rows)
    message(FATAL_ERROR "the samples are not the trace's rows:\n${samples}\nexpected\n${trace_rows}")
  endif()
  expect_lines("${err}" "standard error" "^demo: [^\n]* loaded; sensor: simulated, replaying trace.csv;"
               "simulator: accelerometer 1 'Simulated Accelerometer': ready, minimum interval 16 ms; reports the rows of trace.csv\n"
               "log: Vendor: Vexa-Sensor-Native simulator, Model: Trace replay, 3 axes\n" "demo: 4 samples received"
               "simulator: 4 reports delivered at 20 ms, sink detached; alive: managers 1, collections 0, sensors 1,")

elseif(CASE STREQUAL "replay_loop")
  file(COPY "${DATA}/trace.csv" DESTINATION "${WORK}")
  run_demo(ARGS --replay trace.csv --loop --samples 6 --period 20)
  expect_exit(0)
  sample_lines("${out}" samples)
  list(SUBLIST trace_rows 0 2 again)
  set(expected ${trace_rows} ${again})
  if(NOT samples STREQUAL expected)
    message(FATAL_ERROR "the samples are not the trace's rows and then its first two:\n${samples}")
  endif()
  expect_match("${err}" "reports the rows of trace.csv, over and over\n" "standard error")

elseif(CASE STREQUAL "replay_timed")
  # With a time column the row in force at the report's time: the first, from 150 ms the second,
  # never the third (at 60 s). How many of each depends on how long the setup took.
  file(COPY "${DATA}/timed_trace.csv" DESTINATION "${WORK}")
  run_demo(ARGS --replay timed_trace.csv --seconds 1 --period 20)
  expect_exit(0)
  sample_lines("${out}" samples)
  sample_line(+0.250000 +0.000000 -1.000000 first)
  sample_line(-1.000000 +0.500000 +0.000000 second)
  set(seen_second FALSE)
  foreach(line IN LISTS samples)
    if(line STREQUAL second)
      set(seen_second TRUE)
    elseif(NOT line STREQUAL first OR seen_second)
      message(FATAL_ERROR "not the row in force: '${line}'")
    endif()
  endforeach()
  if(NOT seen_second)
    message(FATAL_ERROR "the second row never came: ${samples}")
  endif()
  expect_match("${err}" "${balanced}" "standard error")

elseif(CASE STREQUAL "bad_trace")
  # Refused before the library is set up: the simulator's one line naming the file and the line.
  file(WRITE "${WORK}/bad.csv" "x,y,z\n0.1,0.2,0.3\n0.1,0.2\n")
  foreach(trace_line "bad.csv:3" "missing.csv:1")
    string(REGEX REPLACE ":.*" "" trace "${trace_line}")
    run_demo(ARGS --replay ${trace})
    expect_exit(1)
    string(REPLACE ";" "," lines "${err}")  # not a list separator here
    string(REGEX MATCHALL "[^\n]*${trace}[^\n]*" naming "${lines}")
    list(FILTER naming EXCLUDE REGEX "^(demo|simulator): ")
    list(LENGTH naming lines)
    if(NOT lines EQUAL 1)
      message(FATAL_ERROR "${lines} lines of the simulator name ${trace}, expected 1")
    endif()
    expect_match("${naming}" "${trace_line}: " "the simulator's line")
    if(NOT out STREQUAL "" OR err MATCHES "log: HostInit")
      message(FATAL_ERROR "the library was set up for a trace the simulator refused")
    endif()
  endforeach()

elseif(CASE STREQUAL "scenario_denied_then_granted")
  run_demo(ARGS --scenario denied-then-granted --samples 3 --period 20)
  expect_exit(0)
  count_lines("${out}" "${sample}" samples)
  if(NOT samples EQUAL 3)
    message(FATAL_ERROR "${samples} samples, expected 3")
  endif()
  expect_lines("${err}" "standard error" "access denied until the user grants it"
               "log: Trying to configure sensor 'Simulated Accelerometer'\n" "log: Minimum sample period is 16\n"
               "simulator: 1 permission request for accelerometer 1\n" "${balanced}")

elseif(CASE STREQUAL "scenario_denied")
  run_demo(ARGS --scenario denied)
  expect_exit(1)
  expect_lines("${err}" "standard error" "log: Cannot request sensor permissions: ${access_denied}\nlog: No suitable sensor found\n"
               "${setup_failed}" "simulator: 1 permission request for accelerometer 1\n"
               "simulator: 0 reports delivered, no interval set, sink detached; ${setup_balanced}")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "records without a sensor: ${out}")
  endif()

elseif(CASE STREQUAL "scenario_not_ready")
  run_demo(ARGS --scenario not-ready)
  expect_exit(1)
  expect_lines("${err}" "standard error" "log: Sensor is not ready for use: 1\nlog: No suitable sensor found\n"
               "${setup_failed}" "${setup_balanced}")

elseif(CASE STREQUAL "scenario_no_sensor")
  run_demo(ARGS --scenario no-sensor)
  expect_exit(1)
  expect_lines("${err}" "standard error" "simulator: no accelerometer\n" "log: Cannot get sensor collection: ${not_found}\n"
               "${setup_failed}" "simulator: ${setup_balanced}")

elseif(CASE STREQUAL "scenario_leaves")
  # The sensor leaves after its third sample; the run ends there, and the demo closes as usual.
  run_demo(ARGS --scenario leaves --period 20)
  expect_exit(0)
  count_lines("${out}" "${sample}" samples)
  if(samples LESS 3)
    message(FATAL_ERROR "${samples} samples before the sensor left, expected 3 or more")
  endif()
  expect_match("${out}" "receiver -> DisableSensor       handle 1\nreceiver <- Reattach            handle 1\nreceiver <- StopReceiver        handle 0\n$" "standard output")
  expect_lines("${err}" "standard error" "simulator: accelerometer 1 leaves\n" "log: Sensor 1 has disappeared\n"
               "${balanced}")

elseif(CASE STREQUAL "scenario_two_sensors")
  run_demo(ARGS --scenario two-sensors --samples 3 --period 20)
  expect_exit(0)
  count_lines("${out}" "${sample}" samples)
  if(NOT samples EQUAL 3)
    message(FATAL_ERROR "${samples} samples, expected 3")
  endif()
  expect_lines("${err}" "standard error"
               "log: Found 2 sensors\nlog: Trying to configure sensor 'Unavailable Accelerometer'\n[^\n]*\nlog: Sensor is not ready for use: 1\nlog: Trying to configure sensor 'Simulated Accelerometer'\n"
               "simulator: 3 reports delivered at 20 ms, sink detached; alive: managers 1, collections 0, sensors 1,")

elseif(CASE STREQUAL "scenario_platform_fails")
  # The enable fails, so nothing is delivered; the run still completes.
  run_demo(ARGS --scenario platform-fails --seconds 0.3 --period 20)
  expect_exit(0)
  expect_lines("${err}" "standard error" "simulator: the next ISensor::SetEventSink fails with 0x80004005\n"
               "log: Enabling sensor 1, handler [0-9A-Fa-fx]+\nlog: Cannot enable sensor: ${failed}\n"
               "demo: 0 samples received"
               "simulator: 0 reports delivered at 20 ms, sink detached; alive: managers 1, collections 0, sensors 1,")

elseif(CASE STREQUAL "no_library")
  run_demo(ARGS --library no-such-library.dll)
  if(NOT exit EQUAL 1)
    message(FATAL_ERROR "exit ${exit}, expected 1")
  endif()
  expect_match("${err}" "vexa-sensor-demo: cannot load the library: " "standard error")

else()
  message(FATAL_ERROR "unknown case '${CASE}'")
endif()
