# The SQLite library, built from the amalgamation in SNIPSITE_SQLITE_DIR.
# Each file is checked against tools/sqlite/SHA256SUMS before it is used.
set(SNIPSITE_SQLITE_DIR "${CMAKE_SOURCE_DIR}/tools/sqlite/amalgamation"
    CACHE PATH "Folder holding sqlite3.c and sqlite3.h")

file(STRINGS "${CMAKE_SOURCE_DIR}/tools/sqlite/SHA256SUMS" sqlite_sums)
foreach(line ${sqlite_sums})
  string(REGEX MATCH "^([0-9a-f]+)  (.+)$" matched "${line}")
  set(expected "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  set(path "${SNIPSITE_SQLITE_DIR}/${name}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing: run scripts/fetch-sqlite.sh (make deps runs it)")
  endif()
  file(SHA256 "${path}" actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${path} does not match tools/sqlite/SHA256SUMS")
  endif()
  # Checked again whenever the file changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
endforeach()

add_library(sqlite3 STATIC "${SNIPSITE_SQLITE_DIR}/sqlite3.c")
target_include_directories(sqlite3 SYSTEM PUBLIC "${SNIPSITE_SQLITE_DIR}")
target_compile_definitions(sqlite3 PRIVATE
  SQLITE_THREADSAFE=1
  SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DEFAULT_MEMSTATUS=0)
# The library is optimised even in debug builds: the tests stream through it.
target_compile_options(sqlite3 PRIVATE -w -O2)
find_package(Threads REQUIRED)
target_link_libraries(sqlite3 PUBLIC Threads::Threads)
if(NOT WIN32)
  target_link_libraries(sqlite3 PUBLIC m)
endif()
