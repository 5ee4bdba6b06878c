# The project's own warnings, on its own targets only: GoogleTest and other third-party code
# keep their own settings. Under clang, -Wthread-safety checks the locking annotations of
# src/host/thread_annotations.h.
add_library(vsn_warnings INTERFACE)
target_compile_options(vsn_warnings INTERFACE
  -Wall -Wextra
  $<$<COMPILE_LANG_AND_ID:CXX,Clang,AppleClang>:-Wthread-safety>
  $<$<BOOL:${VSN_WARNINGS_AS_ERRORS}>:-Werror>)

# Links vsn_warnings into every target built from the project's sources: the targets defined in
# `directory` and the directories below it, other than those outside the source tree (a
# GoogleTest built from source). Called once, after the last add_subdirectory.
function(vsn_apply_warnings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE vsn_warnings)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdirectory} NORMALIZE inside)
    if(inside)
      vsn_apply_warnings(${subdirectory})
    endif()
  endforeach()
endfunction()
