# The simulator's install rules: the library, its header, its CMake package component and its
# pkg-config file.
#
# Beside the sensor library and in the same way: on Windows the DLL (and its PDB, from
# vsn_windows_binary) in bin/ and its import libraries in lib/, Vexa-Sensor-Simulator.lib for
# MSVC and libVexa-Sensor-Simulator.dll.a for mingw-w64; on Linux the shared library beside the
# platform stand-in, which the two libraries share. The header goes beside the sensor library's,
# which it includes. The export set is the package's Simulator component,
# find_package(VexaSensorNative COMPONENTS Simulator), which gives VexaSensorNative::Simulator.
include(GNUInstallDirs)

set_target_properties(VexaSensorSimulator PROPERTIES
  EXPORT_NAME Simulator
  PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/include/vexa_sensor_simulator.h)
install(TARGETS VexaSensorSimulator EXPORT VexaSensorSimulatorTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VexaSensorSimulatorTargets NAMESPACE VexaSensorNative::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VexaSensorNative)

# The pkg-config file, vexa-sensor-simulator, relative to its own folder like the sensor
# library's, so the tree can move.
file(RELATIVE_PATH VSN_PC_PREFIX_FROM_PCFILEDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VSN_PC_PREFIX_FROM_PCFILEDIR "${VSN_PC_PREFIX_FROM_PCFILEDIR}")
set(vsn_sim_pc_file ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/vexa-sensor-simulator.pc)
configure_file(${PROJECT_SOURCE_DIR}/cmake/vexa-sensor-simulator.pc.in ${vsn_sim_pc_file} @ONLY)
install(FILES ${vsn_sim_pc_file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The examples, hosts on the simulator that are tests too, for a host developer to start from,
# with their CMakeLists.txt: a project of their own there, built against the installed package.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.c" PATTERN "*.h" PATTERN "*.cmake" PATTERN "CMakeLists.txt")
