# vsn_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <path>): the target includes a folder's
# headers by the folder's name (simulator/..., demo/view/...), or one file by its own name,
# without the folder above on its include path, which would reach every file beside it (for the
# project's root, every folder of the tree, src/ among them): a folder of the build's, holding
# only a link of that name to the path, is on the target's include path instead.
function(vsn_include_root target scope path)
  cmake_path(GET path FILENAME name)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${path} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
