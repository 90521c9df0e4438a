# Runs cmake/CheckUpdateSettings.cmake with each pair of update settings and
# checks that it accepts or refuses the pair as the table says.
# Usage: cmake -DCHECK=<cmake/CheckUpdateSettings.cmake> -P <this file>
cmake_minimum_required(VERSION 3.25)
set(key "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=")  # 32 bytes
# url | key | 0 accepted, 1 refused
set(cases
  "||0"
  "https://updates.example|${key}|0"
  "|${key}|0"
  "https://updates.example||1"
  "https://updates.example|11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHUR=|1"
  "https://updates.example|11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo==|1"
  "https://updates.example|11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURp=|1"
  "https://updates.example|11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo=|1"
  "https://updates.example|11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHU.o=|1"
  "|not a key|1")
set(failures 0)
foreach(c IN LISTS cases)
  string(REGEX MATCH "^([^|]*)[|]([^|]*)[|]([01])$" matched "${c}")
  set(url "${CMAKE_MATCH_1}")
  set(k "${CMAKE_MATCH_2}")
  set(want "${CMAKE_MATCH_3}")
  execute_process(COMMAND ${CMAKE_COMMAND} "-DTAVRINE_UPDATE_URL=${url}" "-DTAVRINE_RELEASE_KEY=${k}" -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(rc EQUAL 0)
    set(got 0)
  else()
    set(got 1)
  endif()
  if(NOT got EQUAL want)
    message(SEND_ERROR "url \"${url}\", key \"${k}\": expected ${want} (1 = refused), got ${got}: ${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
