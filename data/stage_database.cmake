# cmake -DSRC=<generated> -DDEST=<staged> -P stage_database.cmake
# Copies SRC to DEST when DEST is missing or older than SRC.
if(NOT EXISTS "${DEST}" OR "${SRC}" IS_NEWER_THAN "${DEST}")
  get_filename_component(dest_dir "${DEST}" DIRECTORY)
  file(MAKE_DIRECTORY "${dest_dir}")
  file(COPY_FILE "${SRC}" "${DEST}.staging")
  file(RENAME "${DEST}.staging" "${DEST}")
  message(STATUS "Staged ${DEST}")
endif()
