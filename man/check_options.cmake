# The options that a program's --help names and those that its manual page
# names must be the same set, so that the page follows the program.
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help gave ${result}:\n${help}${errors}")
endif()
file(READ ${PAGE} page)
string(REPLACE "\\-" "-" page "${page}")

string(REGEX MATCHALL "--[a-z][a-z-]*" help_options "${help}")
string(REGEX MATCHALL "--[a-z][a-z-]*" page_options "${page}")
list(REMOVE_DUPLICATES help_options)
list(REMOVE_DUPLICATES page_options)
list(SORT help_options)
list(SORT page_options)
if(NOT help_options STREQUAL page_options)
  message(FATAL_ERROR "${PROGRAM} --help names ${help_options};\n${PAGE} names ${page_options}")
endif()
