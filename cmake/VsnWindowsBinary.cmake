# The settings of a shipped Windows binary (the DLL, the demo), on the windows builds only:
#   - the stack protector (-fstack-protector-strong) on the binary's own code: the target and the
#     project's static and object libraries it links, followed transitively, with the project's
#     own guard (src/common/stack_guard.c). Whatever else links those libraries (the test suites)
#     links the compiler's, libssp, with them;
#   - ASLR with 64-bit (high-entropy) addresses and non-executable data, said explicitly rather
#     than left to the linker's defaults;
#   - no symbol table and no DWARF in the binary itself. With PDB_NAME, the symbols go to a PDB of
#     that name beside the binary instead, named by the binary's CodeView debug directory entry
#     (so a debugger finds it) and installed beside it in bin/. GNU ld writes the public symbols
#     only; clang with lld writes full CodeView (types, locals, lines) and marks the binary
#     compatible with CET shadow stacks;
#   - a link map beside the binary (<file>.map, not installed): which members of which static
#     archives went into it, the run times' above all, which THIRD-PARTY-NOTICES.txt answers for.
#
#   vsn_windows_binary(target [PDB_NAME name])
#
# Called after the target's target_link_libraries: the libraries it links then are the ones
# hardened.
function(vsn_windows_binary target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PDB_NAME" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vsn_windows_binary: unexpected arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()

  # The target and its own code: project targets it links, static or object libraries.
  set(own_code ${target})
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(linked ${current} LINK_LIBRARIES)
    if(NOT linked)
      continue()
    endif()
    foreach(library IN LISTS linked)
      if(NOT TARGET ${library} OR library IN_LIST own_code)
        continue()
      endif()
      get_target_property(imported ${library} IMPORTED)
      get_target_property(type ${library} TYPE)
      if(NOT imported AND type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$")
        list(APPEND own_code ${library})
        list(APPEND pending ${library})
      endif()
    endforeach()
  endwhile()
  foreach(code IN LISTS own_code)
    target_compile_options(${code} PRIVATE -fstack-protector-strong)
    if(NOT code STREQUAL target)
      target_link_options(${code} INTERFACE -fstack-protector-strong)
    endif()
  endforeach()
  # The guard and its failure handler are the project's own (src/common/stack_guard.c), seeded
  # without loading a DLL: libssp's, which the driver still names, is then never pulled in.
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:vsn_stack_guard>)
  target_link_options(${target} PRIVATE -fstack-protector-strong
    -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat -Wl,--Map=$<TARGET_FILE:${target}>.map)
  set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES $<TARGET_FILE:${target}>.map)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The debug directory names the PDB by its file name, what a debugger looks for beside the
    # binary and on a symbol path, not by its path on the build machine. CET shadow stacks: the
    # only non-local exits are C++ exceptions, which libgcc's SEH unwinder leaves to Windows'
    # RtlUnwindEx, which keeps the shadow stack in step (Wine enforces none, so no suite can).
    target_link_options(${target} PRIVATE -Wl,--Xlink=-pdbaltpath:%_PDB% -Wl,--Xlink=-cetcompat)
    # lld 16 ignores -s once it writes a PDB (the clang toolchain has it write one for every
    # binary) and keeps the symbol table and the run times' DWARF: strip them after the link,
    # which leaves the debug directory as it is.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${target}>
      VERBATIM)
  else()
    target_link_options(${target} PRIVATE -s)
  endif()

  if(NOT arg_PDB_NAME)
    return()
  endif()
  set(pdb $<TARGET_FILE_DIR:${target}>/${arg_PDB_NAME})
  target_link_options(${target} PRIVATE -Wl,--pdb=${pdb})
  set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${pdb})
  include(GNUInstallDirs)
  install(FILES ${pdb} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
