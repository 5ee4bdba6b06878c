# The export table of one of the project's shared libraries, from its export list: one
# VSN_EXPORT(name, ordinal) row per exported function (src/exports/exports.inc,
# simulator/exports.inc), which tools/check-exports also reads.
#   - Windows: a module definition naming the DLL and exporting every name at its fixed ordinal,
#     linked into the DLL (whose mingw-w64 import library is lib<OUTPUT_NAME>.dll.a), and
#     <OUTPUT_NAME>.lib, the COFF import library for MSVC's linker, made from the same module
#     definition by llvm-dlltool and installed beside the other one in lib/.
#   - Elsewhere: a version script that exports the names and keeps every other symbol local.
#
#   vsn_export_table(target LIST export-list)
#
# The target's OUTPUT_NAME names the files; the link options and the install are the target's.
function(vsn_export_table target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIST" "")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_LIST)
    message(FATAL_ERROR "vsn_export_table: vsn_export_table(target LIST export-list)")
  endif()
  get_target_property(name ${target} OUTPUT_NAME)

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_LIST})
  file(STRINGS ${arg_LIST} rows REGEX "^VSN_EXPORT")
  set(def_rows "")
  set(map_rows "")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^VSN_EXPORT\\(([A-Za-z_][A-Za-z0-9_]*), ([0-9]+)\\)$")
      message(FATAL_ERROR "${arg_LIST}: not a VSN_EXPORT(name, ordinal) row: ${row}")
    endif()
    string(APPEND def_rows "    ${CMAKE_MATCH_1} @${CMAKE_MATCH_2}\n")
    string(APPEND map_rows "    ${CMAKE_MATCH_1};\n")
  endforeach()
  file(RELATIVE_PATH list_name ${PROJECT_SOURCE_DIR} ${arg_LIST})

  if(WIN32)
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
    file(CONFIGURE OUTPUT ${def} @ONLY CONTENT
"; The exports of ${name}.dll by name with fixed ordinals, written by the build from ${list_name}.
LIBRARY \"${name}.dll\"
EXPORTS
${def_rows}")
    target_sources(${target} PRIVATE ${def})
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")

    find_program(VSN_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-14 REQUIRED)
    set(msvc_import_library ${CMAKE_CURRENT_BINARY_DIR}/${name}.lib)
    add_custom_command(OUTPUT ${msvc_import_library}
      COMMAND ${VSN_LLVM_DLLTOOL} -m i386:x86-64 -d ${def} -l ${msvc_import_library}
      DEPENDS ${def}
      COMMENT "Making the MSVC import library ${name}.lib")
    add_custom_target(${target}_msvc_import_library ALL DEPENDS ${msvc_import_library})
    include(GNUInstallDirs)
    install(FILES ${msvc_import_library} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  else()
    set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    file(CONFIGURE OUTPUT ${version_script} @ONLY CONTENT
"/* The exported symbols of lib${name}.so, written by the build from ${list_name}; every other
   symbol stays local. */
{
  global:
${map_rows}  local: *;
};
")
    target_link_options(${target} PRIVATE -Wl,--version-script=${version_script})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
    if(NOT VSN_SANITIZE)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
endfunction()
