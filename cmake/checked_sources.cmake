# Sources the project builds but does not keep in git are fetched by its
# scripts and pinned by a SHA256SUMS file. Each file named there must exist
# in `dir` and match its hash, or the configuration stops and says which
# script brings it. A changed file makes CMake check again.
function(check_pinned_sources dir sums fetch_hint)
  file(STRINGS "${sums}" lines)
  foreach(line ${lines})
    string(REGEX MATCH "^([0-9a-f]+)  (.+)$" matched "${line}")
    set(expected "${CMAKE_MATCH_1}")
    set(path "${dir}/${CMAKE_MATCH_2}")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "${path} is missing: run ${fetch_hint}")
    endif()
    file(SHA256 "${path}" actual)
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "${path} does not match ${sums}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  endforeach()
endfunction()
