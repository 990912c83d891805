# The one direction of the tree's dependencies, checked: every quoted #include of a source file is
# resolved as the compiler finds it (beside the file, then from the tree's root, then from
# engine/), and the folder it lands in must be one its own folder may use. Fails naming each
# include that points up, each include not written from the tree's root, each source not named
# in PascalCase, and each screen that reaches the app's model instead of the one it is handed. Run: cmake -DROOT=<source tree> -P tools/check-layers.cmake
#
# Below, each layer and what it may include beside itself. engine/core and engine/http are named
# apart because the ranking requests may use them and nothing else of the engine.
cmake_minimum_required(VERSION 3.20)

set(allowed_engine "engine")
set(allowed_hand "hand")
set(allowed_signcheck "hand")
set(allowed_model "engine;hand;signcheck")
set(allowed_net "engine/core;engine/http;model")
set(allowed_scenes "engine;hand;signcheck;model;net")
set(allowed_app "engine;hand;signcheck;model;net;scenes")
set(allowed_server "engine/core")
set(layers engine hand signcheck model net scenes app server)

if(NOT ROOT)
  message(FATAL_ERROR "check-layers: give -DROOT=<source tree>")
endif()

# The layer (and, inside engine/, the service) a path of the tree belongs to.
function(layer_of rel out_layer out_service)
  string(REGEX MATCH "^[^/]+" top "${rel}")
  set(service "")
  if(top STREQUAL "engine")
    string(REGEX MATCH "^engine/[^/]+/" service "${rel}")
    string(REGEX REPLACE "/$" "" service "${service}")
  endif()
  set(${out_layer} "${top}" PARENT_SCOPE)
  set(${out_service} "${service}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(layer ${layers})
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(rel ${sources})
    file(STRINGS "${ROOT}/${rel}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(dir "${rel}" DIRECTORY)
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
      set(target "")
      foreach(base "${dir}" "" "engine")
        if(base STREQUAL "")
          set(candidate "${inc}")
        else()
          set(candidate "${base}/${inc}")
        endif()
        if(EXISTS "${ROOT}/${candidate}")
          cmake_path(NORMAL_PATH candidate)
          set(target "${candidate}")
          break()
        endif()
      endforeach()
      if(target STREQUAL "")
        continue()  # generated or a system header in quotes
      endif()
      if(NOT inc STREQUAL target)
        list(APPEND failures "${rel}: #include \"${inc}\": write it from the tree's root, \"${target}\"")
      endif()
      layer_of("${target}" to service)
      if(to STREQUAL layer)
        continue()
      endif()
      if(NOT to IN_LIST layers)
        continue()  # assets and the like
      endif()
      if(to IN_LIST allowed_${layer} OR (NOT service STREQUAL "" AND service IN_LIST allowed_${layer}))
        continue()
      endif()
      list(APPEND failures "${rel}: #include \"${inc}\" (${target}): ${layer}/ may not include ${to}/")
    endforeach()
  endforeach()
endforeach()

# One file-name style: a source is named in PascalCase for what it holds (main() in main.cpp).
foreach(layer ${layers})
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(rel ${sources})
    get_filename_component(name "${rel}" NAME)
    if(name MATCHES "^[a-z]" AND NOT name STREQUAL "main.cpp")
      list(APPEND failures "${rel}: name the file in PascalCase for what it holds")
    endif()
  endforeach()
endforeach()

# A screen is handed its model and reaches no global one.
file(GLOB_RECURSE scene_sources RELATIVE "${ROOT}" "${ROOT}/scenes/*.h" "${ROOT}/scenes/*.cpp")
foreach(rel ${scene_sources})
  file(STRINGS "${ROOT}/${rel}" calls REGEX "appModel\\(|[^.>]wallNowMs\\(")
  if(calls)
    list(APPEND failures "${rel}: reaches the app's model (appModel() or wallNowMs()), but a screen uses the model it is handed")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The layers are broken:\n  ${text}")
endif()
message(STATUS "check-layers: every include points down and is written from the root, every source named in PascalCase, no screen reaching the app's model")
