# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged archive tree, after the install and
# before the zip is made, so that it sees the files as they are packed:
#   - the staged CHANGELOG.md gets the version's date: "## [Unreleased]" followed by
#     "Version X.Y.Z." becomes "## [X.Y.Z] - DATE", DATE from SOURCE_DATE_EPOCH when set (a
#     reproducible build), else today (UTC); an empty Unreleased section is dropped. The
#     source's CHANGELOG.md is left as it is;
#   - SHA256SUMS at the tree's root, in sha256sum's format, one line for every other file, by
#     path relative to the root, so that `sha256sum -c SHA256SUMS` checks the tree from there.
# scripts/release writes SHA256SUMS again, the same way, after signing the binaries.
cmake_minimum_required(VERSION 3.25)

# The staged tree: CPack's temporary folder, which holds the archive's one top folder.
set(tree "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT IS_DIRECTORY "${tree}/share/doc/VexaSensorNative")
  file(GLOB tree LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
endif()
list(LENGTH tree folders)
if(NOT folders EQUAL 1 OR NOT IS_DIRECTORY "${tree}/share/doc/VexaSensorNative")
  message(FATAL_ERROR "VsnSdkStage: no staged SDK tree in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

set(changelog "${tree}/share/doc/VexaSensorNative/CHANGELOG.md")
file(READ "${changelog}" text)
string(REGEX MATCH "## \\[Unreleased\\]\n\nVersion ([0-9]+\\.[0-9]+\\.[0-9]+)\\.\n" heading "${text}")
if(heading)
  set(version "${CMAKE_MATCH_1}")
  if(NOT version STREQUAL CPACK_PACKAGE_VERSION)
    message(FATAL_ERROR "VsnSdkStage: CHANGELOG.md's Unreleased section is version ${version}, the project ${CPACK_PACKAGE_VERSION}")
  endif()
  # string(TIMESTAMP) reads SOURCE_DATE_EPOCH itself when it is set.
  string(TIMESTAMP date "%Y-%m-%d" UTC)
  string(REPLACE "${heading}" "## [${version}] - ${date}\n" text "${text}")
endif()
# An empty Unreleased section (the one started after a release) says nothing of what is packed.
string(REPLACE "## [Unreleased]\n\n## [" "## [" text "${text}")
file(WRITE "${changelog}" "${text}")

file(GLOB_RECURSE files RELATIVE "${tree}" "${tree}/*")
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(SHA256 "${tree}/${file}" sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${tree}/SHA256SUMS" "${sums}")
