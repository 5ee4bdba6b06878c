# Makes the SDK archive with CPack from a built tree, as `--target package` does, unpacks it and
# checks that it holds what a Windows host developer needs and nothing of the build's insides,
# that SHA256SUMS at its root covers every other file and holds, and that its changelog gives the
# version's date (SOURCE_DATE_EPOCH's when the source's is unreleased; the test sets it).
# The unpacked tree, WORK/Vexa-Sensor-Native-VERSION-win64, is what the consumer tests build
# against. Run as:
#   cmake -DCPACK=... -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK=... -DVERSION=... -P sdk_archive.cmake
cmake_minimum_required(VERSION 3.25)

set(name Vexa-Sensor-Native-${VERSION}-win64)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK}/cpack"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/cpack/${name}.zip")
  message(FATAL_ERROR "cpack did not write ${name}.zip (${status}):\n${output}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${WORK}/cpack/${name}.zip"
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "unpacking ${name}.zip failed (${status})")
endif()

set(tree "${WORK}/${name}")
set(expected
  README.txt
  LICENSE
  THIRD-PARTY-NOTICES.txt
  SHA256SUMS
  include/vexa_sensor_native.h
  include/vexa_sensor_native_version.h
  include/vexa_sensor_simulator.h
  include/vexa_sensor_receiver.h
  lib/Vexa-Sensor-Native.lib
  lib/libVexa-Sensor-Native.dll.a
  lib/Vexa-Sensor-Simulator.lib
  lib/libVexa-Sensor-Simulator.dll.a
  lib/Vexa-Sensor-Receiver.lib
  lib/libVexa-Sensor-Receiver.dll.a
  lib/cmake/VexaSensorNative/VexaSensorNativeConfig.cmake
  lib/cmake/VexaSensorNative/VexaSensorNativeConfigVersion.cmake
  lib/cmake/VexaSensorNative/VexaSensorNativeTargets.cmake
  lib/cmake/VexaSensorNative/VexaSensorSimulatorTargets.cmake
  lib/cmake/VexaSensorNative/VexaSensorReceiverTargets.cmake
  lib/pkgconfig/vexa-sensor-native.pc
  lib/pkgconfig/vexa-sensor-simulator.pc
  lib/pkgconfig/vexa-sensor-receiver.pc
  bin/Vexa-Sensor-Native.dll
  bin/Vexa-Sensor-Native.pdb
  bin/Vexa-Sensor-Simulator.dll
  bin/Vexa-Sensor-Simulator.pdb
  bin/Vexa-Sensor-Receiver.dll
  bin/Vexa-Sensor-Receiver.pdb
  bin/vexa-sensor-demo.exe
  share/doc/VexaSensorNative/LICENSE
  share/doc/VexaSensorNative/CHANGELOG.md
  share/doc/VexaSensorNative/examples/CMakeLists.txt
  share/doc/VexaSensorNative/examples/run_example.cmake
  share/doc/VexaSensorNative/examples/example_checks.h
  share/doc/VexaSensorNative/examples/minimal_host.c
  share/doc/VexaSensorNative/examples/host_test.c
  share/doc/VexaSensorNative/examples/state_change.c
  share/doc/VexaSensorNative/examples/sensor_leaves.c
  share/doc/VexaSensorNative/examples/injected_failure.c
  share/doc/VexaSensorNative/examples/trace_stream.c
  share/doc/VexaSensorNative/reference/index.html
  share/vexa-sensor-receiver/js/vexa-sensor-receiver.mjs
  share/vexa-sensor-receiver/js/vexa-sensor-receiver.d.mts
  share/vexa-sensor-receiver/js/package.json
  share/vexa-sensor-receiver/conformance/records.txt)
foreach(file IN LISTS expected)
  if(NOT EXISTS "${tree}/${file}")
    message(FATAL_ERROR "${name}.zip lacks ${file}")
  endif()
endforeach()

# Anything else must be one of the CMake package's per-configuration files, of the library or of
# the simulator or of the receiver library, or a file of the API reference.
file(GLOB_RECURSE packed RELATIVE "${tree}" "${tree}/*")
foreach(file IN LISTS packed)
  if(NOT file IN_LIST expected AND NOT file MATCHES "^lib/cmake/VexaSensorNative/VexaSensor(Native|Simulator|Receiver)Targets-[a-z]+\\.cmake$"
     AND NOT file MATCHES "^share/doc/VexaSensorNative/reference/[^/]+$")
    message(FATAL_ERROR "${name}.zip holds ${file}, which a host has no use for")
  endif()
endforeach()
if(IS_DIRECTORY "${tree}/share/doc/VexaSensorNative/reference" AND
   NOT EXISTS "${tree}/share/doc/VexaSensorNative/reference/index.html")
  message(FATAL_ERROR "${name}.zip has a reference folder without its index.html")
endif()

# SHA256SUMS: one line per other file, in sha256sum's format, each path once, and every sum right,
# as `sha256sum -c` checks them from the root folder.
file(STRINGS "${tree}/SHA256SUMS" sums)
set(listed "")
foreach(line IN LISTS sums)
  set(sum_length 0)
  if(line MATCHES "^([0-9a-f]+)  (.+)$")
    string(LENGTH "${CMAKE_MATCH_1}" sum_length)
  endif()
  if(NOT sum_length EQUAL 64)
    message(FATAL_ERROR "SHA256SUMS has a line not in sha256sum's format: '${line}'")
  endif()
  set(path "${CMAKE_MATCH_2}")
  if(path IN_LIST listed)
    message(FATAL_ERROR "SHA256SUMS lists ${path} twice")
  endif()
  list(APPEND listed "${path}")
endforeach()
set(unlisted ${packed})
list(REMOVE_ITEM unlisted SHA256SUMS ${listed})
set(stray ${listed})
list(REMOVE_ITEM stray ${packed})
if(unlisted OR stray OR "SHA256SUMS" IN_LIST listed)
  message(FATAL_ERROR "SHA256SUMS does not cover the archive's other files: not listed ${unlisted}; listed but not packed ${stray}")
endif()
find_program(SHA256SUM sha256sum REQUIRED)
execute_process(COMMAND "${SHA256SUM}" --strict -c SHA256SUMS WORKING_DIRECTORY "${tree}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sha256sum -c SHA256SUMS fails in the archive's folder (${status}):\n${output}")
endif()

# The changelog: dated for this version, no Unreleased heading. The source's own, unreleased,
# says "## [Unreleased]" then "Version X.Y.Z.", which packaging dates with SOURCE_DATE_EPOCH.
file(READ "${tree}/share/doc/VexaSensorNative/CHANGELOG.md" changelog)
file(READ "${SOURCE_DIR}/CHANGELOG.md" source_changelog)
if(changelog MATCHES "\n## \\[Unreleased\\]")
  message(FATAL_ERROR "the archive's CHANGELOG.md has an Unreleased heading")
endif()
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(source_changelog MATCHES "\n## \\[Unreleased\\]\n\nVersion ${version_pattern}\\.\n")
  string(TIMESTAMP date "%Y-%m-%d" UTC)   # from SOURCE_DATE_EPOCH, as the packaging's
  if(NOT changelog MATCHES "\n## \\[${version_pattern}\\] - ${date}\n\n### ")
    message(FATAL_ERROR "the archive's CHANGELOG.md does not open version ${VERSION}'s section with its date ${date}")
  endif()
elseif(NOT changelog MATCHES "\n## \\[${version_pattern}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\n")
  message(FATAL_ERROR "the archive's CHANGELOG.md has no dated section for version ${VERSION}")
endif()
message(STATUS "${name}.zip: ${packed}")
