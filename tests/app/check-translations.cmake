# Fails when a user-visible text of the application or of airh has no Japanese translation: runs
# lupdate over their sources into a copy of the Japanese table and looks for unfinished entries.
# Usage: cmake -DLUPDATE=... -DSOURCE_DIR=... -DWORK_DIR=... -P check-translations.cmake
include(${SOURCE_DIR}/cmake/Translations.cmake)
airh_translated_sources(sources ${SOURCE_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(table ${WORK_DIR}/airh_ja.ts)
file(COPY_FILE ${SOURCE_DIR}/app/translations/airh_ja.ts ${table})
execute_process(
  COMMAND ${LUPDATE} -silent ${AIRH_LUPDATE_OPTIONS} ${sources} -ts ${table}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${status}): ${output}")
endif()
# lupdate warns of a tr() whose context it cannot tell; such a text would land in the wrong
# context of the table.
if(output MATCHES "lacks Q_OBJECT|without context|unknown namespace")
  message(FATAL_ERROR "lupdate cannot tell the context of a text:\n${output}")
endif()

file(READ ${table} text)
string(REGEX MATCHALL "<source>[^<]*</source>[ \t\r\n]*<translation type=\"unfinished\"" missing
  "${text}")
if(missing)
  list(TRANSFORM missing REPLACE "<source>([^<]*)</source>.*" "\\1")
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "Texts without a Japanese translation (build the airh_translations_lupdate "
                      "target and translate them in app/translations/airh_ja.ts):\n  ${missing}")
endif()
