# vsn_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <folder>): the target includes the
# folder's headers by the folder's name, as simulator/... or demo/view/..., without the
# project's root on its include path, which would reach every folder of the tree (src/ among
# them): a folder of the build's, holding only a link of that name to the folder, is on the
# target's include path instead.
function(vsn_include_root target scope folder)
  cmake_path(GET folder FILENAME name)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
