# The layers of the code base, lowest first. A folder may include and link only folders of its
# own layer or below; a folder's tests/ belong to the folder. bench/ and fuzz/ stand outside
# the order and may use any layer but app.
#
# Used two ways:
#   include(cmake/layers.cmake) at the end of the top CMakeLists.txt: checks every target's
#     links and every source's include lines when the tree is configured;
#   cmake -DLAYERS_ROOT=DIR -P cmake/layers.cmake: checks the include lines under DIR (the
#     test suite runs it on the sources, and on a small tree that breaks the order on purpose).
cmake_policy(SET CMP0007 NEW)
set(VOLTRIX_LAYERS
  "platform"
  "effects"
  "content"
  "simulation"
  "programs"
  "levels"
  "mechanics"
  "services"
  "runs"
  "online"
  "server"
  "presentation"
  "presentation/screens"
  "app")

# The layer number of a path inside the tree ("runs/tests/x.cpp", "platform/core"), or -1 for
# a path outside the layered folders (bench, fuzz, cmake, a system header).
function(voltrix_layer_of path out)
  set(best -1)
  set(bestLength 0)
  set(index 0)
  foreach(layer IN LISTS VOLTRIX_LAYERS)
    string(LENGTH "${layer}" length)
    if((path STREQUAL layer OR path MATCHES "^${layer}/") AND length GREATER bestLength)
      set(best ${index})
      set(bestLength ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# The layer's own name (the folder that numbers it), for messages.
function(voltrix_layer_name index out)
  list(GET VOLTRIX_LAYERS ${index} name)
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# Every include line of the project's own headers under `root` that reaches a higher layer, or
# a folder of the same layer other than its own. Appends "file: message" lines to `out`.
function(voltrix_check_includes root out)
  set(found "")
  set(sources "")
  foreach(layer IN LISTS VOLTRIX_LAYERS)
    if(IS_DIRECTORY "${root}/${layer}")
      file(GLOB_RECURSE inLayer RELATIVE "${root}" "${root}/${layer}/*.h" "${root}/${layer}/*.cpp")
      list(APPEND sources ${inLayer})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sources)
  foreach(source IN LISTS sources)
    voltrix_layer_of("${source}" own)
    if(own EQUAL -1)
      continue()
    endif()
    file(STRINGS "${root}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      voltrix_layer_of("${header}" used)
      if(used EQUAL -1)
        continue()
      endif()
      voltrix_layer_name(${own} ownName)
      voltrix_layer_name(${used} usedName)
      if(used GREATER own)
        list(APPEND found "${source}: includes ${header} of ${usedName}, a layer above ${ownName}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${${out}};${found}" PARENT_SCOPE)
endfunction()

# The targets defined in `dir` and every folder under it.
function(voltrix_targets_under dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    voltrix_targets_under("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# Every link of a target of a layered folder to a target of a higher layer.
function(voltrix_check_links out)
  set(found "")
  voltrix_targets_under("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
    voltrix_layer_of("${folder}" own)
    if(own EQUAL -1)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      if(NOT TARGET ${link})
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported)
        continue()
      endif()
      get_target_property(linkDir ${link} SOURCE_DIR)
      file(RELATIVE_PATH linkFolder "${PROJECT_SOURCE_DIR}" "${linkDir}")
      voltrix_layer_of("${linkFolder}" used)
      if(used GREATER own)
        voltrix_layer_name(${own} ownName)
        voltrix_layer_name(${used} usedName)
        list(APPEND found "${target} (${folder}): links ${link} of ${usedName}, a layer above ${ownName}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${${out}};${found}" PARENT_SCOPE)
endfunction()

function(voltrix_report_layers problems)
  list(REMOVE_ITEM problems "")
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The layer order is broken (see cmake/layers.cmake):\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT LAYERS_ROOT)
    message(FATAL_ERROR "usage: cmake -DLAYERS_ROOT=DIR -P cmake/layers.cmake")
  endif()
  set(problems "")
  voltrix_check_includes("${LAYERS_ROOT}" problems)
  voltrix_report_layers("${problems}")
  message(STATUS "layers: every include under ${LAYERS_ROOT} reaches down")
else()
  set(problems "")
  voltrix_check_links(problems)
  voltrix_check_includes("${PROJECT_SOURCE_DIR}" problems)
  voltrix_report_layers("${problems}")
endif()
