# cmake --install into a scratch prefix: the programs and the qx link in its
# bin folder, the pages in its man folder, each page shown by man -l, and the
# installed qx runs.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result
                OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

foreach(program QX.COM qxmenu corvantix-sim qx-portcheck qx-mount)
  set(path ${PREFIX}/${BINDIR}/${program})
  if(NOT EXISTS ${path} OR IS_SYMLINK ${path} OR IS_DIRECTORY ${path})
    message(FATAL_ERROR "${program} is not installed as a program file in ${PREFIX}/${BINDIR}")
  endif()
  execute_process(COMMAND test -x ${path} RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${path} is not executable")
  endif()
endforeach()

set(link ${PREFIX}/${BINDIR}/qx)
if(NOT IS_SYMLINK ${link})
  message(FATAL_ERROR "${link} is not a symbolic link")
endif()
file(READ_SYMLINK ${link} target)
if(NOT target STREQUAL "QX.COM")
  message(FATAL_ERROR "${link} points to ${target}, not to QX.COM beside it")
endif()
# The usage text ends the program with 255; it shows that the link reaches a
# working program file.
execute_process(COMMAND ${link} /? RESULT_VARIABLE result OUTPUT_VARIABLE usage ERROR_VARIABLE errors)
if(NOT result EQUAL 255 OR NOT usage MATCHES "/s /t /r /l /e /f /d")
  message(FATAL_ERROR "the installed qx /? gave ${result}:\n${usage}${errors}")
endif()

file(GLOB installed_pages RELATIVE ${PREFIX}/${MANDIR}/man1 ${PREFIX}/${MANDIR}/man1/*)
list(SORT installed_pages)
set(expected_pages ${PAGES})
list(TRANSFORM expected_pages APPEND .gz)
list(APPEND expected_pages QX.COM.1.gz)
list(SORT expected_pages)
if(NOT installed_pages STREQUAL expected_pages)
  message(FATAL_ERROR "pages in ${PREFIX}/${MANDIR}/man1: '${installed_pages}', expected '${expected_pages}'")
endif()
foreach(page ${PAGES})
  execute_process(COMMAND ${CMAKE_COMMAND} -DPAGE=${PREFIX}/${MANDIR}/man1/${page}.gz -DINSTALLED=ON -P ${CHECK_PAGE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE shown ERROR_VARIABLE shown)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed ${page}:\n${shown}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
