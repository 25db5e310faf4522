# The SQLite library, built from the amalgamation in SNIPSITE_SQLITE_DIR.
# Each file is checked against tools/sqlite/SHA256SUMS before it is used.
set(SNIPSITE_SQLITE_DIR "${CMAKE_SOURCE_DIR}/tools/sqlite/amalgamation"
    CACHE PATH "Folder holding sqlite3.c and sqlite3.h")

include(${CMAKE_CURRENT_LIST_DIR}/checked_sources.cmake)
check_pinned_sources("${SNIPSITE_SQLITE_DIR}" "${CMAKE_SOURCE_DIR}/tools/sqlite/SHA256SUMS"
                     "scripts/fetch-sqlite.sh (make deps runs it)")

# The library another build of this project made from the same checked
# sources, for the same system: its largest source then compiles once for
# all the builds of one machine (continuous integration builds the project
# five ways). It is built without the project's own flags in every build,
# so it is the same library in each.
set(SNIPSITE_SQLITE_LIBRARY "" CACHE FILEPATH
    "A libsqlite3.a that another build of this project made, to link instead of building one")

if(SNIPSITE_SQLITE_LIBRARY)
  if(NOT EXISTS "${SNIPSITE_SQLITE_LIBRARY}")
    message(FATAL_ERROR "SNIPSITE_SQLITE_LIBRARY: ${SNIPSITE_SQLITE_LIBRARY} does not exist")
  endif()
  add_library(sqlite3 STATIC IMPORTED)
  set_target_properties(sqlite3 PROPERTIES IMPORTED_LOCATION "${SNIPSITE_SQLITE_LIBRARY}")
  target_include_directories(sqlite3 SYSTEM INTERFACE "${SNIPSITE_SQLITE_DIR}")
  set(sqlite_usage INTERFACE)
else()
  add_library(sqlite3 STATIC "${SNIPSITE_SQLITE_DIR}/sqlite3.c")
  target_include_directories(sqlite3 SYSTEM PUBLIC "${SNIPSITE_SQLITE_DIR}")
  target_compile_definitions(sqlite3 PRIVATE
    SQLITE_THREADSAFE=1
    SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_DEFAULT_MEMSTATUS=0)
  # The library is optimised even in debug builds: the tests stream through
  # it. Its debug information is left out: nobody steps through it here,
  # and it makes the largest source of the build a third slower to compile.
  target_compile_options(sqlite3 PRIVATE -w -O2 -g0)
  set(sqlite_usage PUBLIC)
endif()
find_package(Threads REQUIRED)
target_link_libraries(sqlite3 ${sqlite_usage} Threads::Threads)
if(NOT WIN32)
  target_link_libraries(sqlite3 ${sqlite_usage} m)
endif()
