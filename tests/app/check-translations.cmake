# Fails when a user-visible text of the application has no Japanese translation: runs lupdate over
# the application's sources into a copy of the Japanese table and looks for unfinished entries.
# Usage: cmake -DLUPDATE=... -DSOURCE_DIR=... -DWORK_DIR=... -P check-translations.cmake
file(GLOB sources
  ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.ui
  ${SOURCE_DIR}/common/*.cpp ${SOURCE_DIR}/common/*.h)
file(MAKE_DIRECTORY ${WORK_DIR})
set(table ${WORK_DIR}/airh_ja.ts)
file(COPY_FILE ${SOURCE_DIR}/app/translations/airh_ja.ts ${table})
execute_process(
  COMMAND ${LUPDATE} -silent -no-obsolete -locations none ${sources} -ts ${table}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${status}): ${output}")
endif()

file(READ ${table} text)
string(REGEX MATCHALL "<source>[^<]*</source>[ \t\r\n]*<translation type=\"unfinished\"" missing
  "${text}")
if(missing)
  list(TRANSFORM missing REPLACE "<source>([^<]*)</source>.*" "\\1")
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "Texts without a Japanese translation (run the airh_app_core_lupdate "
                      "target and translate them in app/translations/airh_ja.ts):\n  ${missing}")
endif()
