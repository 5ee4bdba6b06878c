# Smoke tests of vexa-sensor-demo, one case per CTest test: runs the demo (through the build's
# emulator, Wine, on the windows build) and checks its exit status, its output and the files it
# writes. Standard output is not a terminal here, so the demo prints one line per record. DATA
# is the folder of the committed traces; RENDER_SVG the Chromium check of a plot
# (render_svg.sh). Run as:
#   cmake -DDEMO=... [-DEMULATOR=...] -DWORK=dir -DDATA=dir [-DRENDER_SVG=...] -DCASE=name -P demo_smoke.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs the demo with ARGN; sets exit, out and err in the caller. INPUT names a file for stdin;
# OUTPUT_FILE takes standard output as it is (bytes), out is then empty; DIRECTORY is the current
# directory (WORK when not given).
function(run_demo)
  cmake_parse_arguments(RUN "" "INPUT;OUTPUT_FILE;DIRECTORY" "ARGS" ${ARGN})
  if(NOT RUN_DIRECTORY)
    set(RUN_DIRECTORY "${WORK}")
  endif()
  set(input_option)
  if(RUN_INPUT)
    set(input_option INPUT_FILE "${RUN_INPUT}")
  else()
    file(TOUCH "${WORK}/no-input")
    set(input_option INPUT_FILE "${WORK}/no-input")
  endif()
  set(output_option OUTPUT_VARIABLE stdout)
  if(RUN_OUTPUT_FILE)
    set(output_option OUTPUT_FILE "${RUN_OUTPUT_FILE}")
  endif()
  execute_process(COMMAND ${EMULATOR} "${DEMO}" ${RUN_ARGS}
                  WORKING_DIRECTORY "${RUN_DIRECTORY}" ${input_option}
                  RESULT_VARIABLE status ${output_option} ERROR_VARIABLE stderr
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

# A record line's time stamp, "   1234.5 ms  ", ms since the run began.
set(stamp " *[0-9]+\\.[0-9] ms  ")

# The record lines of `text` without their time stamps, in `result`; fails unless every line
# has one and the times never go back.
function(strip_stamps text result)
  string(REGEX MATCHALL "[^\n]*\n" lines "${text}")
  set(previous 0)
  set(stripped "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^${stamp}(receiver [^\n]*\n)$")
      message(FATAL_ERROR "a record line without its time stamp: '${line}'")
    endif()
    string(APPEND stripped "${CMAKE_MATCH_1}")
    stamp_tenths("${line}" tenths)
    if(tenths LESS previous)
      message(FATAL_ERROR "the time goes back at '${line}'")
    endif()
    set(previous ${tenths})
  endforeach()
  set(${result} "${stripped}" PARENT_SCOPE)
endfunction()

# The time stamp of a record line in tenths of a ms, a whole number for math().
function(stamp_tenths line result)
  if(NOT line MATCHES "^ *([0-9]+)\\.([0-9]) ms  ")
    message(FATAL_ERROR "no time stamp in '${line}'")
  endif()
  math(EXPR tenths "${CMAKE_MATCH_1} * 10 + ${CMAKE_MATCH_2}")
  set(${result} ${tenths} PARENT_SCOPE)
endfunction()

# The first line of `text` that matches `pattern`, in `result`; fails when none does.
function(first_line text pattern result)
  if(NOT text MATCHES "(^|\n)([^\n]*${pattern}[^\n]*)")
    message(FATAL_ERROR "no line matches '${pattern}'")
  endif()
  set(${result} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# A number printed with one decimal, "12.3", in tenths: 123.
function(tenths_of text result)
  if(NOT text MATCHES "^([0-9]+)\\.([0-9])$")
    message(FATAL_ERROR "not a number with one decimal: '${text}'")
  endif()
  math(EXPR tenths "${CMAKE_MATCH_1} * 10 + ${CMAKE_MATCH_2}")
  set(${result} ${tenths} PARENT_SCOPE)
endfunction()

# A row of a table of cases: what comes before its first "|" in `before` with "," read as ";"
# (the demo's arguments), the rest in `after` with "|" read as line breaks.
function(split_row row before after)
  string(FIND "${row}" "|" bar)
  string(SUBSTRING "${row}" 0 ${bar} head)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${row}" ${bar} -1 tail)
  string(REPLACE "," ";" head "${head}")
  string(REPLACE "|" "\n" tail "${tail}")
  set(${before} "${head}" PARENT_SCOPE)
  set(${after} "${tail}" PARENT_SCOPE)
endfunction()

# Each argument a row of a bad command line: the demo's arguments ("," between them), "|", then
# its one line without the program's name. Each is refused with that line alone on standard
# error, exit 2. The rows are read one by one (ARGV<n>): a ";" in a line is not a separator.
function(expect_refused)
  math(EXPR last "${ARGC} - 1")
  foreach(index RANGE ${last})
    split_row("${ARGV${index}}" arguments line)
    run_demo(ARGS ${arguments})
    expect_exit(2)
    if(NOT err STREQUAL "vexa-sensor-demo: ${line}\n" OR NOT out STREQUAL "")
      message(FATAL_ERROR "${arguments}: expected the one line 'vexa-sensor-demo: ${line}'")
    endif()
  endforeach()
endfunction()

# The AccelerometerEvent lines of `text`, as a list.
function(sample_lines text result)
  string(REGEX MATCHALL "receiver <- AccelerometerEvent[^\n]*" found "${text}")
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# Fails unless every AccelerometerEvent line of `text` is stamped at least `min_ms` after the one
# before. The simulator never reports before its interval, timed on the clock the demo stamps
# with; only the stamps' rounding to a tenth of a ms is allowed for.
function(expect_sample_spacing text min_ms)
  string(REGEX MATCHALL "[^\n]*receiver <- AccelerometerEvent[^\n]*" lines "${text}")
  math(EXPR least "${min_ms} * 10 - 1")
  set(previous "")
  foreach(line IN LISTS lines)
    stamp_tenths("${line}" tenths)
    if(NOT previous STREQUAL "")
      math(EXPR spacing "${tenths} - ${previous}")
      if(spacing LESS least)
        message(FATAL_ERROR "a sample ${spacing} tenths of a ms after the one before, at '${line}'; the interval is never below ${min_ms} ms")
      endif()
    endif()
    set(previous ${tenths})
  endforeach()
endfunction()

# The AccelerometerEvent line of one sample, x, y and z as the demo prints them.
function(sample_line x y z result)
  set(${result} "receiver <- AccelerometerEvent  handle 1  x ${x} g  y ${y} g  z ${z} g" PARENT_SCOPE)
endfunction()

set(sample "receiver <- AccelerometerEvent  handle 1  x [+-][0-9]\\.[0-9][0-9][0-9][0-9][0-9][0-9] g  y [+-][0-9]\\.[0-9]+ g  z [+-][0-9]\\.[0-9]+ g\n")
# After the demo: the sink is detached, and the simulator has every object back but the sensor
# manager and the sensor that the library keeps for its lifetime, by design: in counts with
# --verbose, and as a sentence.
set(balance_sentence "simulator: all objects handed to the library were given back, but for the manager and the sensor, which it keeps while it is loaded: by design, all is well\n")
set(balanced "simulator: [0-9]+ reports delivered at [0-9]+ ms, sink detached; alive: managers 1, collections 0, sensors 1, value sets 0, reports 0, class objects 0")
# After a setup that failed the library keeps only the sensor manager of HostInit.
set(setup_balance_sentence "simulator: all objects handed to the library were given back, but for the manager, which it keeps while it is loaded: by design, all is well\n")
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
  run_demo(ARGS --simulate --samples 5 --period 20 --raw records.bin --verbose)
  if(NOT exit EQUAL 0)
    message(FATAL_ERROR "exit ${exit}, expected 0")
  endif()
  count_lines("${out}" "${sample}" samples)
  if(NOT samples EQUAL 5)
    message(FATAL_ERROR "${samples} AccelerometerEvent lines, expected 5")
  endif()
  strip_stamps("${out}" records)
  string(REGEX REPLACE "${sample}" "" others "${records}")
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
  # The notes that explain the library's own names, each just before what it explains.
  expect_match("${err}" "\nhost: HostSetupAccelerometer: the library sets up the accelerometer as sensor 1 \\(its log: HostSetupSensor\\)\nlog: HostSetupSensor\\(1, " "standard error")
  expect_match("${err}" "\nlog: Disabling sensor 1\nhost: the run ends: the host sends the receiver Reattach and StopReceiver as it closes\ndemo: 5 samples received" "standard error")
  file(SIZE "${WORK}/records.bin" size)
  if(NOT size EQUAL 360)
    message(FATAL_ERROR "records.bin has ${size} bytes, expected 10 records of 36")
  endif()
  file(READ "${WORK}/records.bin" bytes HEX LIMIT 8)
  if(NOT bytes STREQUAL "0100000081000000")
    message(FATAL_ERROR "records.bin begins ${bytes}, expected EnableSensor for handle 1")
  endif()

elseif(CASE STREQUAL "seconds")
  # A time limit, not a count: the disable comes no earlier than 0.5 s into the run, with samples
  # meanwhile, never two closer than the sensor's minimum; the library asked for 50 ms.
  run_demo(ARGS --simulate --seconds 0.5 --period 50 --orientation 2 --verbose)
  if(NOT exit EQUAL 0)
    message(FATAL_ERROR "exit ${exit}, expected 0")
  endif()
  first_line("${out}" "receiver -> DisableSensor" ended)
  stamp_tenths("${ended}" ended)
  if(ended LESS 5000)
    message(FATAL_ERROR "the run ended at ${ended} tenths of a ms, before its 0.5 s")
  endif()
  count_lines("${out}" "${sample}" samples)
  if(samples LESS 1)
    message(FATAL_ERROR "no sample in 0.5 s at 50 ms")
  endif()
  expect_sample_spacing("${out}" 16)
  expect_match("${err}" "${balanced}" "standard error")
  expect_match("${err}" "simulator: [0-9]+ reports delivered at 50 ms," "standard error")

elseif(CASE STREQUAL "interactive")
  # With a NUL and an escape typed, which the lines quote as escapes.
  execute_process(COMMAND printf "status\\nperiod 40\\norientation 1\\njump\\nperiod x\\n\\nx\\0y\\n\\033[2J\\ndisable\\nstatus\\nenable\\nquit\\n"
                  OUTPUT_FILE "${WORK}/requests")
  run_demo(ARGS --simulate --interactive --verbose INPUT "${WORK}/requests")
  if(NOT exit EQUAL 0)
    message(FATAL_ERROR "exit ${exit}, expected 0")
  endif()
  strip_stamps("${out}" records)
  expect_match("${records}" "receiver -> SetSensorPeriod     handle 1  period 40 ms\nreceiver -> DisableSensor       handle 1\nreceiver -> EnableSensor        handle 1\n" "standard output")
  expect_match("${err}" "host: display orientation 1\n" "standard error")
  # One line for a command it does not know, with the hint.
  expect_match("${err}" "\n> jump\nvexa-sensor-demo: unknown command 'jump'; try help\n> period x\n" "standard error")
  expect_match("${err}" "\n> x\\\\0y\nvexa-sensor-demo: unknown command 'x\\\\0y'; try help\n> \\\\x1B\\[2J\nvexa-sensor-demo: unknown command '\\\\x1B\\[2J'; try help\n" "standard error")
  expect_match("${err}" "vexa-sensor-demo: 'period' takes a number" "standard error")
  # status: the sensor as the receiver asked it; the values once a sample has come, or none yet.
  expect_match("${err}" "\n> status\nstatus: sensor enabled, as the receiver asked last\nstatus: (no sample yet|x [+-][0-9])" "standard error")
  expect_match("${err}" "\n> disable\n(.*\n)?> status\nstatus: sensor disabled, as the receiver asked last\n" "standard error")
  expect_match("${err}" "log: HostSetSensorPeriod\\(1, 40\\)" "standard error")
  expect_match("${err}" "${balanced}" "standard error")

elseif(CASE STREQUAL "bad_option")
  # Each refusal is one line on standard error with where to look further, nothing else, and
  # exit 2; nothing runs.
  expect_refused(
      "--simulate,--bogus|unknown option '--bogus'; try --help"
      "--orientation,9|--orientation takes 0, 1, 2 or 3, not '9'; try --help"
      "--scenario,bogus|unknown scenario 'bogus'; try --scenario help"
      "extra|unexpected argument 'extra'; try --help"
      "--simulate,--real|--simulate does not go with --real: one sensor source at a time; try --help"
      "--real,--samples,3,--simulate|--simulate does not go with --real: one sensor source at a time; try --help"
      "--lines,--live|--lines does not go with --live: one view at a time; try --help"
      "--csv,-,--raw,-|--csv - does not go with --raw -: both would write to standard output; try --help"
      "--list,--samples,3|--samples does not go with --list, which sets no accelerometer up; try --help"
      "--plot,-|--plot takes a file name; try --help"
      "--csv=|--csv takes a file name, or - for standard output; try --help"
      # Past a year the clock's nanoseconds would overflow and the run end at once.
      "--seconds,1e10|--seconds takes a number of seconds above 0, up to 31536000 (a year), not '1e10'; try --help"
      "--seconds=1e400|--seconds takes a number of seconds above 0, up to 31536000 (a year), not '1e400'; try --help"
      "--samples,99999999999999999999|--samples takes a whole number above 0, not '99999999999999999999'; try --help")

elseif(CASE STREQUAL "help")
  run_demo(ARGS --help)
  if(NOT exit EQUAL 0)
    message(FATAL_ERROR "exit ${exit} for --help")
  endif()
  expect_match("${out}" "^Usage: vexa-sensor-demo \\[OPTION\\]\\.\\.\\." "standard output")
  run_demo(ARGS --version)
  expect_exit(0)
  expect_match("${out}" "^vexa-sensor-demo [0-9]+\\.[0-9]+\\.[0-9]+\nlibrary: Vexa-Sensor-Native [0-9]+\\.[0-9]+\\.[0-9]+ \\(vexa_sensor_native_version\\.h\\)\n$" "standard output")
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "--version wrote to standard error: ${err}")
  endif()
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
  run_demo(ARGS --replay trace.csv --samples 4 --period 20 --verbose)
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
  # never the third (at 60 s). How many of each depends on how long the setup took; the twelfth
  # report, at least 12 times the 16 ms minimum after the attach, has the second.
  file(COPY "${DATA}/timed_trace.csv" DESTINATION "${WORK}")
  run_demo(ARGS --replay timed_trace.csv --samples 12 --period 20 --verbose)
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
  # Refused before the library is set up: the simulator's one line naming the file and the line,
  # whole and ending with its line break. Only a regular file is read: a device never ends, a
  # FIFO without a writer would block its open. A NUL or an escape in a field is quoted as an
  # escape. Rows: the trace, then its line and problem (a pattern).
  file(WRITE "${WORK}/bad.csv" "x,y,z\n0.1,0.2,0.3\n0.1,0.2\n")
  execute_process(COMMAND printf "1,2,3\\n1,2,3\\0\\n1,2,3\\n" OUTPUT_FILE "${WORK}/zero-byte.csv")
  execute_process(COMMAND printf "1,2,\\033[2J\\n" OUTPUT_FILE "${WORK}/escape.csv")
  execute_process(COMMAND python3 -c "open('large.csv', 'wb').truncate(2 << 30)" WORKING_DIRECTORY "${WORK}")
  set(rows "bad.csv|3: 2 fields" "missing.csv|1: cannot open the file: " "zero-byte.csv|2: field 3, '3\\\\0', is not a number"
           "escape.csv|1: field 3, '\\\\x1B.2J', is not a number"
           "large.csv|1: larger than a trace may be \\(1073741824 bytes\\)"
           "/dev/zero|1: cannot read the file: not a regular file" "fifo.csv|1: cannot read the file: not a regular file")
  execute_process(COMMAND mkfifo "${WORK}/fifo.csv")
  foreach(row IN LISTS rows)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 trace)
    list(GET row 1 problem)
    run_demo(ARGS --replay ${trace})
    expect_exit(1)
    string(REPLACE ";" "," lines "${err}")  # not a list separator here
    string(REGEX MATCHALL "[^\n]*${trace}[^\n]*" naming "${lines}")
    list(FILTER naming EXCLUDE REGEX "^(demo|simulator): ")
    list(LENGTH naming lines)
    if(NOT lines EQUAL 1)
      message(FATAL_ERROR "${lines} lines of the simulator name ${trace}, expected 1")
    endif()
    expect_match("${err}" "\nVexa-Sensor-Simulator: ${trace}:${problem}[^\n]*\n" "the simulator's line")
    if(NOT out STREQUAL "" OR err MATCHES "log: HostInit")
      message(FATAL_ERROR "the library was set up for a trace the simulator refused")
    endif()
  endforeach()

elseif(CASE STREQUAL "scenario_denied_then_granted")
  run_demo(ARGS --scenario denied-then-granted --samples 3 --period 20 --verbose)
  expect_exit(0)
  count_lines("${out}" "${sample}" samples)
  if(NOT samples EQUAL 3)
    message(FATAL_ERROR "${samples} samples, expected 3")
  endif()
  expect_lines("${err}" "standard error" "access denied until the user grants it"
               "log: Trying to configure sensor 'Simulated Accelerometer'\n" "log: Minimum sample period is 16\n"
               "simulator: 1 permission request for accelerometer 1\n" "${balanced}")

elseif(CASE STREQUAL "scenario_denied")
  run_demo(ARGS --scenario denied --verbose)
  expect_exit(1)
  expect_lines("${err}" "standard error" "log: Cannot request sensor permissions: ${access_denied}\nlog: No suitable sensor found\n"
               "${setup_failed}" "simulator: 1 permission request for accelerometer 1\n"
               "simulator: 0 reports delivered, no interval set, sink detached; ${setup_balanced}"
               "${setup_balance_sentence}")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "records without a sensor: ${out}")
  endif()

elseif(CASE STREQUAL "scenario_not_ready")
  run_demo(ARGS --scenario not-ready)
  expect_exit(1)
  expect_lines("${err}" "standard error" "log: Sensor is not ready for use: 1\nlog: No suitable sensor found\n"
               "${setup_failed}" "${setup_balance_sentence}")
  run_demo(ARGS --scenario not-ready --verbose)
  expect_exit(1)
  expect_lines("${err}" "standard error" "${setup_balanced}")

elseif(CASE STREQUAL "scenario_no_sensor")
  run_demo(ARGS --scenario no-sensor --verbose)
  expect_exit(1)
  expect_lines("${err}" "standard error" "simulator: no accelerometer\n" "log: Cannot get sensor collection: ${not_found}\n"
               "${setup_failed}" "simulator: ${setup_balanced}")

elseif(CASE STREQUAL "scenario_leaves")
  # The sensor leaves after its third sample; the run ends there, and the demo closes as usual.
  run_demo(ARGS --scenario leaves --period 20 --verbose)
  expect_exit(0)
  count_lines("${out}" "${sample}" samples)
  if(samples LESS 3)
    message(FATAL_ERROR "${samples} samples before the sensor left, expected 3 or more")
  endif()
  strip_stamps("${out}" records)
  expect_match("${records}" "receiver -> DisableSensor       handle 1\nreceiver <- Reattach            handle 1\nreceiver <- StopReceiver        handle 0\n$" "standard output")
  expect_lines("${err}" "standard error" "simulator: accelerometer 1 leaves\n" "log: Sensor 1 has disappeared\n"
               "${balanced}")

elseif(CASE STREQUAL "scenario_two_sensors")
  run_demo(ARGS --scenario two-sensors --samples 3 --period 20 --verbose)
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
  run_demo(ARGS --scenario platform-fails --seconds 0.3 --period 20 --verbose)
  expect_exit(0)
  expect_lines("${err}" "standard error" "simulator: the next ISensor::SetEventSink fails with 0x80004005\n"
               "log: Enabling sensor 1, handler [0-9A-Fa-fx]+\nlog: Cannot enable sensor: ${failed}\n"
               "demo: 0 samples received"
               "simulator: 0 reports delivered at 20 ms, sink detached; alive: managers 1, collections 0, sensors 1,")

elseif(CASE STREQUAL "summary")
  # The closing lines agree with the records' own time stamps: the mean interval is the span
  # from the first sample to the last over the intervals, the rate its inverse, and min <= mean
  # <= max. The balance is one sentence; its counts come with --verbose only.
  run_demo(ARGS --simulate --samples 10 --period 20)
  expect_exit(0)
  if(NOT err MATCHES "\ndemo: 10 samples received in [0-9]+\\.[0-9][0-9] s\n  rate      ([0-9]+\\.[0-9]) samples/s over [0-9]+\\.[0-9][0-9] s, from the first sample to the last\n  interval  min ([0-9]+\\.[0-9]) ms, mean ([0-9]+\\.[0-9]) ms, max ([0-9]+\\.[0-9]) ms\n  asked     20 ms; [0-9]+\\.[0-9] ms on average since, (not )?within 10 % of it\n${balance_sentence}")
    message(FATAL_ERROR "standard error lacks the summary")
  endif()
  set(rate "${CMAKE_MATCH_1}")
  set(min "${CMAKE_MATCH_2}")
  set(mean "${CMAKE_MATCH_3}")
  set(max "${CMAKE_MATCH_4}")
  foreach(name rate min mean max)
    tenths_of("${${name}}" ${name})
  endforeach()
  if(min GREATER mean OR mean GREATER max)
    message(FATAL_ERROR "interval min ${min}, mean ${mean}, max ${max} (tenths of a ms) out of order")
  endif()
  string(REGEX MATCHALL "[^\n]*receiver <- AccelerometerEvent[^\n]*" samples "${out}")
  list(GET samples 0 first)
  list(GET samples -1 last)
  stamp_tenths("${first}" first)
  stamp_tenths("${last}" last)
  # Each figure is rounded to a tenth: the span to 1, the mean times 9 intervals to 4.5.
  math(EXPR off "${last} - ${first} - ${mean} * 9")
  if(off GREATER 6 OR off LESS -6)
    message(FATAL_ERROR "a mean interval of ${mean} tenths of a ms, but the samples span ${first} to ${last}")
  endif()
  # The rate times the mean interval is 100000 (1000 ms/s in tenths squared), up to the rounding
  # of each to a tenth: half a tenth of the one times the other, whatever the machine's pace.
  math(EXPR product "${rate} * ${mean}")
  math(EXPR product_off "${product} - 100000")
  math(EXPR allowed "(${rate} + ${mean}) / 2 + 1")
  if(product_off GREATER allowed OR product_off LESS -${allowed})
    message(FATAL_ERROR "a rate of ${rate} and a mean interval of ${mean} (tenths) do not agree")
  endif()
  # No interval is ever below the sensor's minimum, as printed and between the records' stamps.
  if(min LESS 160)
    message(FATAL_ERROR "an interval of ${min} tenths of a ms, below the 16 ms minimum")
  endif()
  expect_sample_spacing("${out}" 16)
  if(err MATCHES "alive: ")
    message(FATAL_ERROR "the simulator's counts without --verbose")
  endif()
  # A period below the sensor's minimum: the summary says the minimum applies.
  run_demo(ARGS --simulate --samples 5 --period 5)
  expect_exit(0)
  expect_match("${err}" "\n  asked     5 ms; [0-9]+\\.[0-9] ms on average since, (not )?within 10 % of it; below the sensor's minimum, 16 ms, which applies instead\n" "standard error")
  run_demo(ARGS --simulate --samples 1 --period 20 --verbose)
  expect_exit(0)
  expect_lines("${err}" "standard error" "\ndemo: 1 sample received in [^\n]*\n  rate      - \\(fewer than two samples\\)\n"
               "${balanced}" "${balance_sentence}")

elseif(CASE STREQUAL "csv")
  # Every sample received as a row, to a file or to standard output, with the records then on
  # standard error; the file is a trace the simulator takes back.
  set(row "[0-9]+\\.[0-9][0-9][0-9],-?[0-9]\\.[0-9][0-9][0-9][0-9][0-9][0-9],-?[0-9]\\.[0-9]+,-?[0-9]\\.[0-9]+\n")
  run_demo(ARGS --simulate --samples 8 --period 20 --csv samples.csv)
  expect_exit(0)
  file(READ "${WORK}/samples.csv" csv)
  expect_match("${csv}" "^time_ms,x_g,y_g,z_g\n(${row})+$" "samples.csv")
  count_lines("${csv}" "${row}" rows)
  count_lines("${out}" "${sample}" samples)
  if(NOT rows EQUAL 8 OR NOT samples EQUAL 8)
    message(FATAL_ERROR "${rows} rows in samples.csv and ${samples} samples printed, expected 8 of each")
  endif()
  expect_match("${err}" "demo: 8 rows of samples written to samples.csv\n" "standard error")
  # The values are the records' own: the sample lines' x, y and z, row for row.
  string(REGEX MATCHALL "${row}" rows "${csv}")
  sample_lines("${out}" printed)
  foreach(index RANGE 7)
    list(GET rows ${index} csv_row)
    list(GET printed ${index} line)
    string(REGEX REPLACE "^[^,]*,([^,]*),([^,]*),([^\n]*)\n$" "\\1;\\2;\\3" values "${csv_row}")
    foreach(value IN LISTS values)
      string(REGEX REPLACE "^([0-9])" "+\\1" value "${value}")
      string(REPLACE "-0.000000" "+0.000000" value "${value}")
      string(FIND "${line}" " ${value} g" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "row ${index} of samples.csv, ${csv_row}, is not the sample '${line}'")
      endif()
    endforeach()
  endforeach()
  run_demo(ARGS --replay samples.csv --samples 3 --period 20)
  expect_exit(0)

  run_demo(ARGS --simulate --samples 5 --period 20 --csv -)
  expect_exit(0)
  expect_match("${out}" "^time_ms,x_g,y_g,z_g\n(${row})+$" "standard output")
  count_lines("${out}" "${row}" rows)
  count_lines("${err}" "${sample}" samples)
  if(NOT rows EQUAL 5 OR NOT samples EQUAL 5)
    message(FATAL_ERROR "${rows} rows on standard output and ${samples} samples on standard error, expected 5 of each")
  endif()
  expect_match("${err}" "demo: 5 rows of samples written to standard output\n" "standard error")

elseif(CASE STREQUAL "raw_stdout")
  # --raw - puts the records on standard output, bytes as they are (no line ends made of them
  # on Windows), and the record lines on standard error.
  run_demo(ARGS --simulate --samples 3 --period 20 --raw - OUTPUT_FILE "${WORK}/stdout.bin")
  expect_exit(0)
  file(SIZE "${WORK}/stdout.bin" size)
  if(NOT size EQUAL 288)
    message(FATAL_ERROR "standard output has ${size} bytes, expected 8 records of 36")
  endif()
  file(READ "${WORK}/stdout.bin" bytes HEX LIMIT 8)
  if(NOT bytes STREQUAL "0100000081000000")
    message(FATAL_ERROR "standard output begins ${bytes}, expected EnableSensor for handle 1")
  endif()
  count_lines("${err}" "${sample}" samples)
  if(NOT samples EQUAL 3)
    message(FATAL_ERROR "${samples} sample lines on standard error, expected 3")
  endif()
  expect_match("${err}" "8 records written to standard output\n" "standard error")

elseif(CASE STREQUAL "plot")
  # The SVG parses, and holds the three series with a point for each sample (a short run is not
  # thinned), the axes, the legend and the period asked marked.
  run_demo(ARGS --simulate --samples 25 --period 20 --plot run.svg)
  expect_exit(0)
  expect_match("${err}" "demo: the plot written to run.svg\n" "standard error")
  file(WRITE "${WORK}/check.py" [=[
import sys, xml.etree.ElementTree as tree
svg = tree.parse(sys.argv[1]).getroot()
ns = "{http://www.w3.org/2000/svg}"
assert svg.tag == ns + "svg", svg.tag
ids = {e.get("id"): e for e in svg.iter() if e.get("id")}
for name in ("title", "x-axis", "y-axis", "periods", "legend", "series-x", "series-y", "series-z"):
    assert name in ids, "no element " + name
for axis in "xyz":
    points = ids["series-" + axis].get("points").split()
    assert len(points) == int(sys.argv[2]), "series %s has %d points" % (axis, len(points))
texts = ["".join(e.itertext()) for e in svg.iter(ns + "text")]
for text in ("period 20 ms", "acceleration (g)", "time (ms)", "x", "y", "z"):
    assert text in texts, "no text " + repr(text)
print("check: the plot parses, with every part")
]=])
  execute_process(COMMAND python3 "${WORK}/check.py" "${WORK}/run.svg" 25 RESULT_VARIABLE status
                  OUTPUT_VARIABLE checked ERROR_VARIABLE problem)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "run.svg: ${problem}")
  endif()
  message(STATUS "${checked}")
  # Any name takes the SVG, with a note where it does not end in .svg; none where it does.
  if(err MATCHES "whatever the name")
    message(FATAL_ERROR "a note on the plot's name for run.svg")
  endif()
  run_demo(ARGS --simulate --samples 3 --period 20 --plot run.png)
  expect_exit(0)
  expect_match("${err}" "\ndemo: --plot writes an SVG picture, whatever the name: run.png will hold SVG\n" "standard error")
  file(READ "${WORK}/run.png" svg LIMIT 200)
  expect_match("${svg}" "<svg " "run.png")

elseif(CASE STREQUAL "plot_render")
  # A second of gravity (50 samples, never closer than 20 ms) as headless Chromium draws it: not
  # blank, each series in its colour (render_svg.sh). Where Chromium is absent the test says so
  # and is skipped.
  run_demo(ARGS --simulate --samples 50 --period 20 --plot run.svg)
  expect_exit(0)
  execute_process(COMMAND "${RENDER_SVG}" "${WORK}/run.svg" "${WORK}/render" RESULT_VARIABLE status
                  OUTPUT_VARIABLE rendered ERROR_VARIABLE problem)
  if(status EQUAL 77)
    message(STATUS "demo_plot_render skipped: ${rendered}")
  elseif(NOT status EQUAL 0)
    message(FATAL_ERROR "the plot does not render:\n${rendered}${problem}")
  else()
    message(STATUS "${rendered}")
  endif()

elseif(CASE STREQUAL "list")
  # The accelerometers on offer, read through the Sensor API with none set up: the library is not
  # even loaded, and every object the listing was handed is given back.
  run_demo(ARGS --list --simulate --verbose)
  expect_exit(0)
  set(heading "  #  name                     vendor                        model                 state  minimum interval\n")
  if(NOT out STREQUAL "1 accelerometer:\n${heading}  1  Simulated Accelerometer  Vexa-Sensor-Native simulator  Tumbling 1 g, 3 axes  ready  16 ms\n")
    message(FATAL_ERROR "not the simulated accelerometer's row:\n${out}")
  endif()
  expect_match("${err}" "alive: managers 0, collections 0, sensors 0, value sets 0, reports 0, class objects 0\n" "standard error")
  if(err MATCHES "log: |loaded")
    message(FATAL_ERROR "--list set the library up")
  endif()

elseif(CASE STREQUAL "list_scenarios")
  # Each scenario's accelerometers, all of them, as the service offers them. Rows: the
  # arguments ("," between them), then the lines expected on standard output ("|" between them).
  file(COPY "${DATA}/trace.csv" DESTINATION "${WORK}")
  set(model "Vexa-Sensor-Native simulator  Tumbling 1 g, 3 axes")
  foreach(row
      "--scenario,two-sensors|2 accelerometers:|  #  name                       vendor                        model                 state          minimum interval|  1  Unavailable Accelerometer  ${model}  not available  16 ms|  2  Simulated Accelerometer    ${model}  ready          16 ms"
      "--scenario,denied|1 accelerometer:|  #  name                     vendor                        model                 state          minimum interval|  1  Simulated Accelerometer  ${model}  access denied  16 ms"
      "--scenario,no-sensor|no accelerometer: the sensor service offers none"
      "--replay,trace.csv|1 accelerometer:|  #  name                     vendor                        model                 state  minimum interval|  1  Simulated Accelerometer  Vexa-Sensor-Native simulator  Trace replay, 3 axes  ready  16 ms")
    split_row("${row}" arguments lines)
    run_demo(ARGS --list ${arguments})
    expect_exit(0)
    if(NOT out STREQUAL "${lines}\n")
      message(FATAL_ERROR "--list ${arguments}: expected\n${lines}")
    endif()
  endforeach()

elseif(CASE STREQUAL "list_no_service")
  # The platform's service: none on the Linux stand-in, none under Wine; one line says so.
  run_demo(ARGS --list --real)
  expect_exit(0)
  expect_match("${out}" "^no accelerometer: the platform has no sensor service here \\(CoCreateInstance\\(SensorManager\\) answered 0x[0-9A-F]+\\)\n$" "standard output")

elseif(CASE STREQUAL "wait")
  # The console takes the command after `wait` that much later, samples flowing meanwhile; the
  # end of input does not end a run that --seconds still runs.
  file(WRITE "${WORK}/requests" "wait 400\nperiod 40\n")
  run_demo(ARGS --simulate --interactive --seconds 1.2 --period 20 INPUT "${WORK}/requests")
  expect_exit(0)
  strip_stamps("${out}" records)
  first_line("${out}" "receiver -> SetSensorPeriod     handle 1  period 40 ms" changed)
  first_line("${out}" "receiver -> DisableSensor" ended)
  stamp_tenths("${changed}" changed)
  stamp_tenths("${ended}" ended)
  if(changed LESS 4000 OR ended LESS 12000)
    message(FATAL_ERROR "the period changed at ${changed} and the run ended at ${ended} tenths of a ms, expected after 4000 and 12000")
  endif()
  # Samples flow during the wait: a couple of the 20 or so that 400 ms at 20 ms give.
  string(REGEX MATCH "^.*receiver -> SetSensorPeriod     handle 1  period 40 ms" before "${records}")
  count_lines("${before}" "${sample}" samples)
  if(samples LESS 2)
    message(FATAL_ERROR "${samples} samples during the wait, expected about 20")
  endif()
  expect_lines("${err}" "standard error" "\n> wait 400\n> period 40\n" "log: HostSetSensorPeriod\\(1, 40\\)")

elseif(CASE STREQUAL "piped_input")
  # Piped requests: with --samples the run goes on after the end of input until they have all
  # come; without a limit the end of input ends it at once.
  file(WRITE "${WORK}/requests" "period 30\n")
  run_demo(ARGS --simulate --interactive --samples 20 --period 50 INPUT "${WORK}/requests")
  expect_exit(0)
  count_lines("${out}" "${sample}" samples)
  if(NOT samples EQUAL 20)
    message(FATAL_ERROR "${samples} samples, expected 20")
  endif()
  expect_match("${out}" "receiver -> SetSensorPeriod     handle 1  period 30 ms\n" "standard output")
  expect_lines("${err}" "standard error" "log: HostSetSensorPeriod\\(1, 30\\)" "demo: 20 samples received"
               "\n  asked     30 ms; ")
  # ... unless the input disabled the sensor first: then no more samples can come.
  file(WRITE "${WORK}/disable" "disable\n")
  run_demo(ARGS --simulate --interactive --samples 1000 INPUT "${WORK}/disable")
  expect_exit(0)
  expect_lines("${err}" "standard error" "demo: the input has ended with the sensor disabled: no more samples can come")
  run_demo(ARGS --simulate --interactive --period 50 INPUT "${WORK}/requests")
  expect_exit(0)
  # At once: a limit against a run that goes on until it is stopped at 120 s, not a pace.
  first_line("${out}" "receiver -> DisableSensor" ended)
  stamp_tenths("${ended}" ended)
  if(ended GREATER 600000)
    message(FATAL_ERROR "the run ended ${ended} tenths of a ms after the end of its input")
  endif()

elseif(CASE STREQUAL "source_ends")
  # A run that waits for --samples ends when no more can come, with a line saying why and the
  # summary, exit 1 when fewer came: a trace's end (with or without a time column), the sensor
  # leaving, an enable that failed. Rows: the arguments, then the line (a pattern).
  file(WRITE "${WORK}/one.csv" "0.25,0,1\n")
  file(WRITE "${WORK}/timed.csv" "time_ms,x,y,z\n0,0.25,0,1\n100,0.5,0,1\n")
  foreach(row
      "--replay,one.csv,--samples,3|the trace has ended: 1 of 3 samples received"
      "--replay,timed.csv,--samples,1000|the trace has ended: [0-9]+ of 1000 samples received"
      "--replay,one.csv,--samples,3,--seconds,60|the trace has ended: 1 of 3 samples received"
      "--replay,one.csv,--samples,3,--interactive|the trace has ended: 1 of 3 samples received"
      "--scenario,leaves,--samples,10|the sensor has left: 3 of 10 samples received"
      "--scenario,platform-fails,--samples,3|the sensor could not be enabled: 0 of 3 samples received")
    split_row("${row}" arguments line)
    file(WRITE "${WORK}/requests" "period 20\n")
    run_demo(ARGS ${arguments} --period 20 INPUT "${WORK}/requests")
    expect_exit(1)
    expect_match("${err}" "\ndemo: ${line}\n" "standard error")
    expect_match("${err}" "\ndemo: [0-9]+ samples? received in " "the summary")
    strip_stamps("${out}" records)
    expect_match("${records}" "receiver -> DisableSensor       handle 1\nreceiver <- Reattach            handle 1\nreceiver <- StopReceiver        handle 0\n$" "the closing records")
  endforeach()
  # Without --samples the sensor's leave ends the run all the same, and it completed.
  run_demo(ARGS --scenario leaves --period 20)
  expect_exit(0)
  expect_match("${err}" "\ndemo: the sensor has left: [0-9]+ samples? received\n" "standard error")

elseif(CASE STREQUAL "file_collisions")
  # An output that is the trace or another output, after links, is a bad command line: one
  # line naming both, exit 2, and nothing opened for writing.
  file(WRITE "${WORK}/t.csv" "0.25,0,1\n")
  file(CREATE_LINK "${WORK}/t.csv" "${WORK}/hard.csv")
  file(WRITE "${WORK}/run.csv" "earlier\n")
  set(same "are the same file: one would overwrite the other")
  set(trace "are the same file: the trace would be overwritten")
  expect_refused(
      "--replay,t.csv,--csv,t.csv|--csv t.csv and --replay t.csv ${trace}; try --help"
      "--replay,t.csv,--plot,./t.csv|--plot ./t.csv and --replay t.csv ${trace}; try --help"
      "--replay,t.csv,--raw,hard.csv|--raw hard.csv and --replay t.csv ${trace}; try --help"
      "--replay,./t.csv,--csv,-,--raw,t.csv|--raw t.csv and --replay ./t.csv ${trace}; try --help"
      "--csv,run.csv,--plot,run.csv|--csv run.csv and --plot run.csv ${same}; try --help"
      "--csv,new.csv,--raw,./new.csv|--csv new.csv and --raw ./new.csv ${same}; try --help"
      "--plot,new.svg,--raw,../demo-file_collisions/new.svg|--plot new.svg and --raw ../demo-file_collisions/new.svg ${same}; try --help")
  if(EMULATOR)
    # Windows names files without regard to case.
    expect_refused("--replay,t.csv,--csv,T.CSV|--csv T.CSV and --replay t.csv ${trace}; try --help"
                   "--csv,New.csv,--plot,new.CSV|--csv New.csv and --plot new.CSV ${same}; try --help")
  else()
    file(CREATE_LINK t.csv "${WORK}/link.csv" SYMBOLIC)
    expect_refused("--replay,link.csv,--plot,t.csv|--plot t.csv and --replay link.csv ${trace}; try --help")
  endif()
  # Where standard output already goes is an output too (where the system tells: under Wine a
  # handle inherited from a Unix file does not).
  if(NOT EMULATOR)
    run_demo(ARGS --simulate --csv records.txt OUTPUT_FILE "${WORK}/records.txt")
    expect_exit(2)
    expect_match("${err}" "^vexa-sensor-demo: --csv records.txt is the file standard output goes to: one would overwrite the other; try --help\n$" "standard error")
  endif()
  file(READ "${WORK}/t.csv" kept)
  file(READ "${WORK}/run.csv" earlier)
  file(GLOB made "${WORK}/new.*" "${WORK}/*.partial-*")
  if(NOT kept STREQUAL "0.25,0,1\n" OR NOT earlier STREQUAL "earlier\n" OR made)
    message(FATAL_ERROR "a refused command line wrote files: t.csv '${kept}', run.csv '${earlier}', made ${made}")
  endif()

elseif(CASE STREQUAL "output_replace")
  # An output is put in place only once the run is complete: a run that fails leaves an earlier
  # file as it was and no half-written one, and no temporary file either.
  file(WRITE "${WORK}/one.csv" "0.25,0,1\n")
  foreach(name run.csv run.svg run.bin)
    file(WRITE "${WORK}/${name}" "earlier\n")
  endforeach()
  set(outputs --csv run.csv --plot run.svg --raw run.bin)
  foreach(failing "--replay;one.csv;--samples;3" "--simulate;--samples;200;--lines")
    if(failing MATCHES "lines")
      run_demo(ARGS ${failing} --period 20 ${outputs} OUTPUT_FILE /dev/full)  # standard output fails
    else()
      run_demo(ARGS ${failing} --period 20 ${outputs})  # the trace ends short
    endif()
    expect_exit(1)
    foreach(name run.csv run.svg run.bin)
      file(READ "${WORK}/${name}" text)
      if(NOT text STREQUAL "earlier\n")
        message(FATAL_ERROR "${failing}: ${name} was replaced by a run that failed")
      endif()
      expect_match("${err}" "\ndemo: ${name} not written: the run did not complete\n" "standard error")
    endforeach()
    file(GLOB left "${WORK}/*.partial-*")
    if(left)
      message(FATAL_ERROR "temporary files left: ${left}")
    endif()
  endforeach()
  # A run that completes replaces them, and the permissions of one it replaces stay.
  if(NOT EMULATOR)
    file(CHMOD "${WORK}/run.csv" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
    file(WRITE "${WORK}/real.svg" "earlier\n")
    file(CREATE_LINK real.svg "${WORK}/link.svg" SYMBOLIC)
    set(outputs --csv run.csv --plot link.svg --raw run.bin)
  endif()
  run_demo(ARGS --simulate --samples 3 --period 20 ${outputs})
  expect_exit(0)
  expect_lines("${err}" "standard error" "\ndemo: 3 rows of samples written to run.csv\n" ", 8 records written to run.bin\n"
               "\ndemo: the plot written to ")
  file(READ "${WORK}/run.csv" csv)
  expect_match("${csv}" "^time_ms,x_g,y_g,z_g\n" "run.csv")
  file(SIZE "${WORK}/run.bin" size)
  if(NOT size EQUAL 288)
    message(FATAL_ERROR "run.bin has ${size} bytes, expected 8 records of 36")
  endif()
  if(NOT EMULATOR)
    # Through the link the file it leads to is replaced; the link stays.
    file(READ "${WORK}/real.svg" svg)
    expect_match("${svg}" "^<\\?xml" "real.svg, through link.svg")
    if(NOT IS_SYMLINK "${WORK}/link.svg")
      message(FATAL_ERROR "link.svg is no longer a link")
    endif()
    execute_process(COMMAND stat -c %a "${WORK}/run.csv" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT mode STREQUAL "640")
      message(FATAL_ERROR "run.csv has mode ${mode} after the run, expected the 640 it had")
    endif()
  endif()
  file(GLOB left "${WORK}/*.partial-*")
  if(left)
    message(FATAL_ERROR "temporary files left: ${left}")
  endif()

elseif(CASE STREQUAL "output_failures")
  # A write that fails, the last flush's included, ends the run with one line naming the output
  # and the system's reason, exit 1; records are never reported written when they were lost.
  # Rows: the arguments, then the output the line names.
  foreach(row "--lines|standard output" "--raw,/dev/full|/dev/full" "--csv,/dev/full|/dev/full"
              "--plot,/dev/full|/dev/full" "--csv,-|standard output" "--raw,-|standard output")
    split_row("${row}" arguments name)
    set(samples 200)
    if(arguments MATCHES "plot")
      set(samples 5)  # the plot is written at the end
    endif()
    if(name STREQUAL "standard output")
      run_demo(ARGS --simulate --samples ${samples} --period 20 ${arguments} OUTPUT_FILE /dev/full)
    else()
      run_demo(ARGS --simulate --samples ${samples} --period 20 ${arguments})
    endif()
    expect_exit(1)
    count_lines("${err}" "vexa-sensor-demo: [^\n]*\n" lines)
    if(NOT lines EQUAL 1 OR NOT err MATCHES "\nvexa-sensor-demo: cannot write ${name}: No space left on device\n")
      message(FATAL_ERROR "${arguments}: expected the one line 'vexa-sensor-demo: cannot write ${name}: No space left on device'")
    endif()
    if(err MATCHES "written to")
      message(FATAL_ERROR "${arguments}: lost records reported written")
    endif()
    # The failure ended the run, long before the 200 samples of 4 s: at the first flush that
    # failed (a line's; for a file, the one of its first 4 KiB).
    if(err MATCHES "\ndemo: 200 samples received")
      message(FATAL_ERROR "${arguments}: the run went on after its output failed")
    endif()
  endforeach()
  # A pipe whose reader has gone ends the run quietly, exit 1.
  file(TOUCH "${WORK}/no-input")
  execute_process(COMMAND ${EMULATOR} "${DEMO}" --simulate --lines --samples 200 --period 20
                  COMMAND head -1
                  WORKING_DIRECTORY "${WORK}" INPUT_FILE "${WORK}/no-input" RESULTS_VARIABLE statuses
                  OUTPUT_VARIABLE first ERROR_VARIABLE err TIMEOUT 120)
  message(STATUS "vexa-sensor-demo | head -1: ${statuses}\n--- stdout\n${first}--- stderr\n${err}---")
  list(GET statuses 0 exit)
  expect_exit(1)
  expect_match("${first}" "^${stamp}receiver -> EnableSensor        handle 1\r?\n$" "the line head took")
  if(err MATCHES "vexa-sensor-demo: " OR err MATCHES "\ndemo: 200 samples received")
    message(FATAL_ERROR "a closed pipe was not a quiet end of the run")
  endif()

elseif(CASE STREQUAL "no_library")
  run_demo(ARGS --library no-such-library.dll)
  if(NOT exit EQUAL 1)
    message(FATAL_ERROR "exit ${exit}, expected 1")
  endif()
  expect_match("${err}" "vexa-sensor-demo: cannot load the library: " "standard error")

elseif(CASE STREQUAL "planted_library")
  # A DLL of the library's name in the current directory, the library absent beside a copy of the
  # demo: the demo does not look there, whether the name is its default or given by --library,
  # and fails with its usual line; the planted DLL's DllMain, which leaves a marker, never runs.
  # A path that --library gives, relative to the current directory or absolute, is loaded: the
  # marker shows that the planted DLL would be seen. Rows: the arguments, then the line's end.
  get_filename_component(demo_folder "${DEMO}" DIRECTORY)
  file(MAKE_DIRECTORY "${WORK}/app" "${WORK}/cwd")
  file(COPY "${DEMO}" "${demo_folder}/Vexa-Sensor-Simulator.dll" DESTINATION "${WORK}/app")
  file(COPY_FILE "${PLANTED}" "${WORK}/cwd/Vexa-Sensor-Native.dll")
  get_filename_component(demo_name "${DEMO}" NAME)
  set(DEMO "${WORK}/app/${demo_name}")
  set(marker "${WORK}/cwd/planted-library-loaded")
  set(not_found "beside the demo and in System32 failed with error 126")
  set(lacks "lacks the exports HostEnableSensor, HostInit, ")
  foreach(row "--simulate,--samples,1|LoadLibraryExW\\(\"Vexa-Sensor-Native.dll\"\\) ${not_found}|absent"
              "--library,Vexa-Sensor-Native.dll|LoadLibraryExW\\(\"Vexa-Sensor-Native.dll\"\\) ${not_found}|absent"
              ".\\Vexa-Sensor-Native.dll|\\.\\\\Vexa-Sensor-Native.dll ${lacks}|loaded"
              "Z:${WORK}/cwd/Vexa-Sensor-Native.dll|Z:${WORK}/cwd/Vexa-Sensor-Native.dll ${lacks}|loaded")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 arguments)
    list(GET row 1 line)
    list(GET row 2 planted)
    string(REPLACE "," ";" arguments "${arguments}")
    if(NOT arguments MATCHES "^--")
      set(arguments --simulate --samples 1 --library ${arguments})
    endif()
    file(REMOVE "${marker}")
    run_demo(ARGS ${arguments} DIRECTORY "${WORK}/cwd")
    expect_exit(1)
    expect_match("${err}" "^vexa-sensor-demo: cannot load the library: ${line}" "${arguments}: standard error")
    if(planted STREQUAL "absent" AND EXISTS "${marker}")
      message(FATAL_ERROR "${arguments}: the DLL planted in the current directory was loaded")
    elseif(planted STREQUAL "loaded" AND NOT EXISTS "${marker}")
      message(FATAL_ERROR "${arguments}: the DLL named by its path was not loaded, or leaves no marker")
    endif()
  endforeach()

elseif(CASE STREQUAL "ctrl_c")
  # Ctrl-C on the demo's console (ctrl_c_run.c presses it once the run is under way) ends the run
  # as quit does: the closing records, the summary, every row of the CSV, the plot and the raw
  # records written, exit 0, and the console's VT mode and code page as they were. Wine makes a
  # console of the terminal it runs on (and without a display none of its own), so the helper
  # runs on one of script's; that console takes the VT mode but shows the sequences as text, so
  # the demo leaves the mode and the code page as they are and prints lines.
  string(REPLACE "/" "\\" demo_path "Z:${DEMO}")
  set(command "")
  foreach(word ${EMULATOR} "${CTRL_C_RUN}" "${demo_path}" --simulate --seconds 100 --period 20 --csv samples.csv
               --plot run.svg --raw records.bin)
    string(APPEND command " '${word}'")
  endforeach()
  execute_process(COMMAND script -qec "${command}" /dev/null
                  WORKING_DIRECTORY "${WORK}" INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status
                  TIMEOUT 170)
  file(READ "${WORK}/report.txt" report)
  file(READ "${WORK}/stderr.txt" err)
  string(REPLACE "\r\n" "\n" err "${err}")
  string(REPLACE "\r\n" "\n" report "${report}")
  message(STATUS "ctrl_c_run: exit ${status}\n--- report\n${report}--- the demo's standard error\n${err}---")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctrl_c_run could not press Ctrl-C on the demo's run")
  endif()
  expect_lines("${report}" "report" "^before: code page 437, VT off\nduring: code page 437, VT off\nexit 0\nafter: code page 437, VT off\n$")
  expect_lines("${err}" "standard error" "\ndemo: interrupted\n" "log: HostEnableSensor\\(1, 0\\)\n"
               "\ndemo: the plot written to run.svg\n")
  if(NOT err MATCHES "\ndemo: ([0-9]+) samples received in [^\n]*, ([0-9]+) records written to records.bin\n")
    message(FATAL_ERROR "standard error lacks the summary")
  endif()
  set(samples ${CMAKE_MATCH_1})
  math(EXPR records "${samples} + 5")   # enable, period, the samples, disable, reattach, stop
  if(NOT CMAKE_MATCH_2 EQUAL records)
    message(FATAL_ERROR "${CMAKE_MATCH_2} records written for ${samples} samples, expected ${records}")
  endif()
  expect_match("${err}" "\ndemo: ${samples} rows of samples written to samples.csv\n" "standard error")
  file(STRINGS "${WORK}/samples.csv" rows)
  list(LENGTH rows rows)
  file(SIZE "${WORK}/records.bin" size)
  math(EXPR bytes "${records} * 36")
  math(EXPR rows_expected "${samples} + 1")
  if(NOT rows EQUAL rows_expected OR NOT size EQUAL bytes)
    message(FATAL_ERROR "samples.csv has ${rows} lines and records.bin ${size} bytes, expected ${rows_expected} and ${bytes}")
  endif()
  file(READ "${WORK}/run.svg" svg)
  expect_match("${svg}" "</svg>\n$" "run.svg")

else()
  message(FATAL_ERROR "unknown case '${CASE}'")
endif()
