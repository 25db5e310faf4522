# What the Windows build takes instead of the Linux packages: utf8proc
# compiled from its Debian sources, RapidJSON's headers (header-only, so the
# Linux package serves), one static program for Windows 10 version 1903 and
# later, with the manifest that makes UTF-8 its code page.
set(SNIPSITE_UTF8PROC_DIR "${CMAKE_SOURCE_DIR}/tools/utf8proc/source"
    CACHE PATH "Folder holding utf8proc.c, utf8proc.h and utf8proc_data.c")
include(${CMAKE_CURRENT_LIST_DIR}/checked_sources.cmake)
check_pinned_sources("${SNIPSITE_UTF8PROC_DIR}" "${CMAKE_SOURCE_DIR}/tools/utf8proc/SHA256SUMS"
                     "scripts/install-windows-deps.sh")
add_library(utf8proc STATIC "${SNIPSITE_UTF8PROC_DIR}/utf8proc.c")
target_include_directories(utf8proc SYSTEM PUBLIC "${SNIPSITE_UTF8PROC_DIR}")
target_compile_definitions(utf8proc PUBLIC UTF8PROC_STATIC)
target_compile_options(utf8proc PRIVATE -w -O2)
set(SNIPSITE_UTF8PROC utf8proc)

# Only the RapidJSON folder, not the rest of the Linux headers.
set(rapidjson_root "${CMAKE_BINARY_DIR}/rapidjson-include")
file(MAKE_DIRECTORY "${rapidjson_root}")
if(NOT EXISTS "${rapidjson_root}/rapidjson")
  file(CREATE_LINK /usr/include/rapidjson "${rapidjson_root}/rapidjson" SYMBOLIC)
endif()
set(RAPIDJSON_INCLUDE_DIR "${rapidjson_root}")

# xxHash is used header-only, so the Linux package's one header serves too,
# again without the rest of the Linux headers.
set(xxhash_root "${CMAKE_BINARY_DIR}/xxhash-include")
file(MAKE_DIRECTORY "${xxhash_root}")
if(NOT EXISTS /usr/include/xxhash.h)
  message(FATAL_ERROR "xxhash.h is missing: run scripts/install-windows-deps.sh (libxxhash-dev)")
endif()
if(NOT EXISTS "${xxhash_root}/xxhash.h")
  file(CREATE_LINK /usr/include/xxhash.h "${xxhash_root}/xxhash.h" SYMBOLIC)
endif()
set(XXHASH_INCLUDE_DIR "${xxhash_root}")

# Windows 10 APIs; the program needs only the system's own DLLs.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
add_link_options(-static -static-libgcc -static-libstdc++)
set(SNIPSITE_PROGRAM_RESOURCES "${CMAKE_SOURCE_DIR}/src/base/windows/snipsite.rc")

# Paths the test programs see, in wine's spelling (its drive Z: is /).
function(wine_path out path)
  string(REPLACE "/" "\\\\" converted "${path}")
  set(${out} "Z:${converted}" PARENT_SCOPE)
endfunction()
