# Strips the programs in the package's staging tree as Debian's own tools do: the symbols, and the
# compiler's identification notes that every object file carries but nothing reads.
# Run by CPack before it packs (CPACK_PRE_BUILD_SCRIPTS).
file(GLOB _airh_programs
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT _airh_programs)
  message(FATAL_ERROR "No programs to strip under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS _airh_programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed")
  endif()
endforeach()
