# The SQLite library, built from the amalgamation in SNIPSITE_SQLITE_DIR.
# Each file is checked against tools/sqlite/SHA256SUMS before it is used.
set(SNIPSITE_SQLITE_DIR "${CMAKE_SOURCE_DIR}/tools/sqlite/amalgamation"
    CACHE PATH "Folder holding sqlite3.c and sqlite3.h")

include(${CMAKE_CURRENT_LIST_DIR}/checked_sources.cmake)
check_pinned_sources("${SNIPSITE_SQLITE_DIR}" "${CMAKE_SOURCE_DIR}/tools/sqlite/SHA256SUMS"
                     "scripts/fetch-sqlite.sh (make deps runs it)")

add_library(sqlite3 STATIC "${SNIPSITE_SQLITE_DIR}/sqlite3.c")
target_include_directories(sqlite3 SYSTEM PUBLIC "${SNIPSITE_SQLITE_DIR}")
target_compile_definitions(sqlite3 PRIVATE
  SQLITE_THREADSAFE=1
  SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DEFAULT_MEMSTATUS=0)
# The library is optimised even in debug builds: the tests stream through it.
# Its debug information is left out: nobody steps through it here, and it
# makes the largest source of the build a third slower to compile.
target_compile_options(sqlite3 PRIVATE -w -O2 -g0)
find_package(Threads REQUIRED)
target_link_libraries(sqlite3 PUBLIC Threads::Threads)
if(NOT WIN32)
  target_link_libraries(sqlite3 PUBLIC m)
endif()
