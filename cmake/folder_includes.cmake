# Include roots that show a library's users its own folder and nothing else of the
# repository. Sources name headers by their path in the repository ("fetch/https_get.h");
# a library's include root in the build tree holds one link, named like the folder, to
# that folder. A library sees the folders of the libraries it links and no others, so the
# build refuses an include that crosses the layers the wrong way, and
# scripts/check-layers.sh refuses it in the sources as well.

# Makes `folder` (a path inside the repository, such as "text" or "app/window") the one
# folder that `target` and every target linking it see through `target`.
function(expose_folder target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
