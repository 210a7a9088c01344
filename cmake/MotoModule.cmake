# Build targets whose include folders encode the layering.
#
# Every library target gets its own include staging folder in the build tree,
# build/include/<target>/, holding only links to its own source paths under their project
# spelling (build/include/game_bike/game/bike -> game/bike in the sources). That folder is the
# target's PUBLIC include folder, so `#include "game/bike/MotoController.h"` compiles in a target
# that links game_bike (directly or through others) and fails with "No such file" everywhere else.
# The project root itself is on nobody's include path.
#
# moto_stage_includes(<target> [PATHS <path>...])
#   Adds the staging folder to an existing target. PATHS are folders or single files relative to
#   the project root; by default the target's own source folder.
#
# moto_module(<target> [DIR <folder>] [RECURSE] [STAGE <path>...] [SOURCES <file>...]
#             [DEPS <target>...] [PRIVATE_DEPS <target>...])
#   One static library from the .cpp files of DIR (default: the calling folder; RECURSE takes
#   subfolders too; SOURCES adds files), staged as above, linking DEPS publicly and PRIVATE_DEPS
#   privately. New files dropped into the folder build without edits here (the glob re-runs);
#   a fuzz/ subfolder is left out (see cmake/MotoFuzz.cmake).
#   A new game folder needs a CMakeLists.txt of one line: moto_module(game_<folder> DEPS ...).

function(moto_stage_includes target)
  cmake_parse_arguments(S "" "" "PATHS" ${ARGN})
  if(NOT S_PATHS)
    file(RELATIVE_PATH own ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(S_PATHS ${own})
  endif()
  set(stage ${CMAKE_BINARY_DIR}/include/${target})
  foreach(path ${S_PATHS})
    set(link ${stage}/${path})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${link} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${stage})
  else()
    target_include_directories(${target} PUBLIC ${stage})
  endif()
endfunction()

function(moto_module target)
  cmake_parse_arguments(M "RECURSE" "DIR" "STAGE;SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(M_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${M_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/fuzz/")  # fuzz targets are programs of their own
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${M_DIR}/*.cpp)
  endif()
  add_library(${target} STATIC ${sources} ${M_SOURCES})
  if(NOT M_STAGE)
    file(RELATIVE_PATH M_STAGE ${PROJECT_SOURCE_DIR} ${M_DIR})
  endif()
  moto_stage_includes(${target} PATHS ${M_STAGE})
  target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()
