# Makes one program's manual page from its --help with help2man, always in English: the programs
# speak the language of the locale they run in, and the page must not depend on who builds it.
#
# cmake -DHELP2MAN=... -DPROGRAM=path/to/program -DINCLUDE=name.h2m -DOUTPUT=name.1
#       [-DVERSION_STRING=...] [-DSOURCE_DATE_EPOCH=...] -P ManualPage.cmake
# writes OUTPUT.gz. Without a display: the graphical program answers --help without one.

# The display variables would have the graphical program look for a display.
foreach(variable DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM)
  unset(ENV{${variable}})
endforeach()
set(ENV{SOURCE_DATE_EPOCH} "${SOURCE_DATE_EPOCH}")
# help2man names the program in the page as it is called: by its name, found on PATH.
get_filename_component(program_dir ${PROGRAM} DIRECTORY)
get_filename_component(program_name ${PROGRAM} NAME)
set(ENV{PATH} "${program_dir}:$ENV{PATH}")

set(version_option)
if(VERSION_STRING)
  set(version_option --version-string=${VERSION_STRING})
endif()
# --locale=C: help2man runs the program with LC_ALL=C and without LANGUAGE, LC_MESSAGES and LANG,
# which Qt would otherwise choose the language from.
execute_process(
  COMMAND ${HELP2MAN} --locale=C --no-info --section=1 --include=${INCLUDE} ${version_option}
    --output=${OUTPUT} ${program_name}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${program_name} (${status})")
endif()
execute_process(COMMAND gzip -9 -n -f ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${OUTPUT} (${status})")
endif()
