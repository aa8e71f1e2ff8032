# The Windows build's SQLite: the static library that cmake/windows_build.cmake
# compiles from the amalgamation (target SQLite::SQLite3).
if(NOT TARGET SQLite::SQLite3)
  message(FATAL_ERROR "SQLite::SQLite3 is defined by cmake/windows_build.cmake, which must come first")
endif()
set(SQLite3_FOUND TRUE)
set(SQLITE3_FOUND TRUE)
set(SQLite3_LIBRARIES SQLite::SQLite3)
