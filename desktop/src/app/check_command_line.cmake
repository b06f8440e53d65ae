# Runs the program with the informational switches and compares standard
# output, standard error and the exit status exactly.
#   cmake -DAPP=<path to quorvel-power-electronics> -P check_command_line.cmake
set(version "Quorvel Power Electronics 1.2.0 (model power_electronics)\n")
set(usage "usage: quorvel-power-electronics [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | --selftest | --version\n")

function(expect args out status)
  execute_process(COMMAND ${APP} ${args} OUTPUT_VARIABLE got ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT got STREQUAL out OR NOT err STREQUAL "" OR NOT rc STREQUAL status)
    message(FATAL_ERROR "[${args}]: status ${rc}, output \"${got}\", errors \"${err}\"")
  endif()
endfunction()

expect("--version" "${version}" 0)
expect("-V" "${version}" 0)
expect("--help;--version" "${version}" 0)
expect("--help" "${usage}" 0)
expect("-h;--selftest" "${usage}" 0)
expect("--open;-V;--help" "${version}" 0)
