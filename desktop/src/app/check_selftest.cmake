# Runs "--selftest" on the program and checks its report line by line: the
# header, the table, the ASK and MATH lines and a passing SUMMARY with exit
# status 0; with QUORVEL_SELFTEST_VERBOSE set, "start power_electronics" on
# standard error.
#   cmake -DAPP=<path to quorvel-power-electronics> -P check_selftest.cmake
# Set to the empty text, which still counts as set.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QUORVEL_SELFTEST_VERBOSE= ${APP} --selftest
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message(STATUS "${out}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "--selftest ended with status ${rc}; errors:\n${err}")
endif()
if(NOT err MATCHES "^start power_electronics\n")
  message(FATAL_ERROR "the verbose run did not write \"start power_electronics\" first: \"${err}\"")
endif()
string(REPLACE "\n" ";" lines "${out}")
list(LENGTH lines count)
set(expected
  "^Quorvel Power Electronics 1\\.2\\.0 self-test: 1 models$"
  "^model                       caps  solved  figures  explain        ms$"
  "^power_electronics +79 +79 +[0-9]+ +[0-9]+ +[0-9]+$"
  "^ASK example_questions=79 read_as_own_capability=[0-9]+ \\([0-9]+\\.[0-9]%\\) own_in_top6=[0-9]+ \\([0-9]+\\.[0-9]%\\)$"
  "^MATH formulas=79 typeset=79 \\(100\\.00%\\) shown_as_text=0 conditions=[0-9]+ conditions_with_typeset_math=[0-9]+ failed=0$"
  "^SUMMARY models=1 capabilities=79 solved=79 not_answered=0 crashed=0 figures=[0-9]+ \\(capabilities with figures 79\\) figures_not_drawn=0 explained=[0-9]+ slowest=[0-9]+ms \\(power_electronics/pe_[a-z0-9_]+\\) total=[0-9]+\\.[0-9]s threads=[0-9] => PASS$")
set(i 0)
foreach(pattern ${expected})
  list(GET lines ${i} line)
  if(NOT line MATCHES "${pattern}")
    message(FATAL_ERROR "line ${i} of the report \"${line}\" does not match ${pattern}")
  endif()
  math(EXPR i "${i} + 1")
endforeach()
