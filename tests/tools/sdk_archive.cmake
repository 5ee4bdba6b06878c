# Makes the SDK archive with CPack from a built tree, as `--target package` does, unpacks it and
# checks that it holds what a Windows host developer needs and nothing of the build's insides.
# The unpacked tree, WORK/Vexa-Sensor-Native-VERSION-win64, is what the consumer tests build
# against. Run as:
#   cmake -DCPACK=... -DBUILD_DIR=... -DWORK=... -DVERSION=... -P sdk_archive.cmake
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
# the simulator or of the receiver library.
file(GLOB_RECURSE packed RELATIVE "${tree}" "${tree}/*")
foreach(file IN LISTS packed)
  if(NOT file IN_LIST expected AND NOT file MATCHES "^lib/cmake/VexaSensorNative/VexaSensor(Native|Simulator|Receiver)Targets-[a-z]+\\.cmake$")
    message(FATAL_ERROR "${name}.zip holds ${file}, which a host has no use for")
  endif()
endforeach()
message(STATUS "${name}.zip: ${packed}")
