# The Windows build's own parts, included by the top-level CMakeLists when
# cross-building with cmake/toolchain-mingw64.cmake:
#  - SQLite, compiled from the amalgamation that scripts/fetch-sqlite-source
#    makes (Debian ships no SQLite for mingw), as the target SQLite::SQLite3;
#  - GoogleTest, cross-built from Debian's source package googletest;
#  - the Wine prefix the tests run in: prepared once by the CTest fixture
#    wine_prefix (every test requires it) and its server ended afterwards.

# Dialogs, icons and version information are resources (windres).
enable_language(RC)

# find_package(SQLite3) answers with the library built here.
list(PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/windows")

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(sqlite_cache "$ENV{XDG_CACHE_HOME}")
else()
  set(sqlite_cache "$ENV{HOME}/.cache")
endif()
set(SKYVANE_SQLITE_AMALGAMATION_DIR "${sqlite_cache}/skyvane/sqlite-src/amalgamation" CACHE PATH
    "Folder with SQLite's sqlite3.c and sqlite3.h (made by scripts/fetch-sqlite-source)")
if(NOT EXISTS "${SKYVANE_SQLITE_AMALGAMATION_DIR}/sqlite3.c")
  message(FATAL_ERROR "The Windows build needs SQLite's amalgamation in "
    "${SKYVANE_SQLITE_AMALGAMATION_DIR}; scripts/install-deps (or "
    "scripts/fetch-sqlite-source) makes it.")
endif()
add_library(skyvane_sqlite3 STATIC "${SKYVANE_SQLITE_AMALGAMATION_DIR}/sqlite3.c")
target_include_directories(skyvane_sqlite3 SYSTEM PUBLIC "${SKYVANE_SQLITE_AMALGAMATION_DIR}")
target_compile_definitions(skyvane_sqlite3 PRIVATE SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
# Not our code: its warnings are SQLite's to fix.
target_compile_options(skyvane_sqlite3 PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS skyvane_sqlite3)

if(SKYVANE_BUILD_TESTS)
  set(SKYVANE_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
      "GoogleTest's source (Debian package googletest), cross-built for the tests")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${SKYVANE_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

  set(wine_run "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
  set(SKYVANE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
  add_test(NAME wine_prefix_start COMMAND "${wine_run}" "${SKYVANE_WINE_PREFIX}" --start)
  add_test(NAME wine_prefix_stop COMMAND "${wine_run}" "${SKYVANE_WINE_PREFIX}" --stop)
  set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
  set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix)
endif()
