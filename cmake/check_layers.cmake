# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every source of a layer includes only its own layer and the
# layers it may use, and that only a layer allowed "Qt" includes a Qt header.
# Static libraries alone do not fail on an include that reaches upward, so the
# test layer_includes runs this script.
#
#   cmake -DSOURCE_DIR=<repo> -P check_layers.cmake -- os= core=os files=core,os ui/widgets=Qt tools=core,os ...
#
# Each argument after "--" names a layer and the layers it may use. A layer is
# a folder under src/ (or, failing that, under the repository: tools); a
# subfolder named as a layer of its own (ui/widgets) is checked as that layer
# only, and the layer around it may use it. An include names the layer of the
# longest layer folder it starts with.

cmake_minimum_required(VERSION 3.25)

set(layers "")
set(started OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  set(arg "${CMAKE_ARGV${i}}")
  if(started)
    string(REGEX MATCH "^([a-z_/]+)=(.*)$" ok "${arg}")
    if(NOT ok)
      message(FATAL_ERROR "not a layer: ${arg}")
    endif()
    list(APPEND layers ${CMAKE_MATCH_1})
    string(REPLACE "," ";" "uses_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
  elseif(arg STREQUAL "--")
    set(started ON)
  endif()
endforeach()
if(NOT layers)
  message(FATAL_ERROR "no layers given")
endif()

# The folder of a layer.
function(layer_dir layer out)
  if(EXISTS "${SOURCE_DIR}/src/${layer}")
    set(${out} "${SOURCE_DIR}/src/${layer}" PARENT_SCOPE)
  else()
    set(${out} "${SOURCE_DIR}/${layer}" PARENT_SCOPE)
  endif()
endfunction()

# The layer an include path ("ui/widgets/spectrum.h") belongs to, or empty
# for a path that names no folder under src/.
function(included_layer path out)
  set(best "")
  foreach(layer ${layers})
    string(LENGTH "${layer}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    string(LENGTH "${best}" best_n)
    if(head STREQUAL "${layer}/" AND n GREATER best_n)
      set(best "${layer}")
    endif()
  endforeach()
  if(NOT best)
    string(REGEX MATCH "^[a-z_]+" top "${path}")
    if(EXISTS "${SOURCE_DIR}/src/${top}")
      set(best "${top}")
    endif()
  endif()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(faults 0)
foreach(layer ${layers})
  layer_dir("${layer}" dir)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "no folder for layer ${layer}")
  endif()
  # The folders of layers inside this one are theirs.
  set(inner "")
  foreach(other ${layers})
    string(FIND "${other}" "${layer}/" at)
    if(at EQUAL 0)
      layer_dir("${other}" other_dir)
      list(APPEND inner "${other_dir}/")
    endif()
  endforeach()
  file(GLOB_RECURSE sources "${dir}/*.h" "${dir}/*.cpp")
  foreach(source ${sources})
    set(skip OFF)
    foreach(inner_dir ${inner})
      string(FIND "${source}" "${inner_dir}" at)
      if(at EQUAL 0)
        set(skip ON)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_/]+/[^/\"]+)\"")
        included_layer("${CMAKE_MATCH_1}" target)
        string(FIND "${target}" "${layer}/" inside) # a layer may use the layers inside it
        if(target AND NOT target STREQUAL layer AND NOT inside EQUAL 0 AND NOT target IN_LIST "uses_${layer}")
          message(SEND_ERROR "${shown}: ${layer}/ may not include ${target}/: ${line}")
          math(EXPR faults "${faults} + 1")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<Q[A-Za-z]*[>/]" AND NOT "Qt" IN_LIST "uses_${layer}")
        message(SEND_ERROR "${shown}: ${layer}/ may not include a Qt header: ${line}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layer table")
endif()
list(LENGTH layers count)
message(STATUS "includes of ${count} layers follow the layer table")
