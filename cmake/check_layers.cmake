# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every source below src/ includes only its own layer and the
# layers below it, and that only a layer allowed "Qt" includes a Qt header. Static
# libraries alone do not fail on an include that reaches upward, so the test
# layer_includes runs this script.
#
#   cmake -DSOURCE_DIR=<repo> -P check_layers.cmake -- os= core=os files=core,os ...
#
# Each argument after "--" names a layer folder and the layers it may use.

cmake_minimum_required(VERSION 3.25)

set(layers "")
set(started OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  set(arg "${CMAKE_ARGV${i}}")
  if(started)
    string(REGEX MATCH "^([a-z_]+)=(.*)$" ok "${arg}")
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

set(faults 0)
foreach(layer ${layers})
  file(GLOB_RECURSE sources "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cpp")
  foreach(source ${sources})
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
        set(target "${CMAKE_MATCH_1}")
        if(EXISTS "${SOURCE_DIR}/src/${target}" AND NOT target STREQUAL layer
           AND NOT target IN_LIST "uses_${layer}")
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
