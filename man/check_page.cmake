# Checks one manual page: groff with every warning on must stay silent,
# lexgrog must find its NAME line, and man must render it. With
# -DINSTALLED=ON the page is an installed copy and only man's rendering is
# checked again.
find_program(GROFF groff)
find_program(LEXGROG lexgrog)
find_program(MAN man)
if(NOT GROFF OR NOT LEXGROG OR NOT MAN)
  message(FATAL_ERROR "groff, lexgrog and man are needed: apt-get install groff-base man-db")
endif()

if(NOT INSTALLED)
  execute_process(COMMAND ${GROFF} -ww -man -Tutf8 -z ${PAGE} RESULT_VARIABLE result ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff -ww on ${PAGE} (result ${result}):\n${warnings}")
  endif()
  execute_process(COMMAND ${LEXGROG} ${PAGE} RESULT_VARIABLE result OUTPUT_VARIABLE whatis ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lexgrog cannot read the NAME line of ${PAGE}:\n${whatis}${errors}")
  endif()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env MANPAGER=cat MANWIDTH=80 ${MAN} --warnings=w -l ${PAGE}
                RESULT_VARIABLE result OUTPUT_VARIABLE shown ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man -l ${PAGE} (result ${result}):\n${warnings}")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION "SEE ALSO")
  if(NOT shown MATCHES "\n${section}\n")
    message(FATAL_ERROR "man -l ${PAGE} shows no ${section} section:\n${shown}")
  endif()
endforeach()
