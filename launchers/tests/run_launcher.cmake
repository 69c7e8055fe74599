# Starts a launcher from the build tree with scratch settings, state and data
# folders and checks what it printed.
# MODE console: Dorvcon with no input boots to state 2 and shuts down.
# MODE commands: Dorvcon under the default settings (no simulation.ini) takes
#   good and bad commands from its input, says what is wrong with the bad
#   ones, runs on, and shuts down at "quit".
# MODE window: Dorvane opens the window offscreen, which closes itself after a
#   moment, whether the phone has started by then or not.
# In every mode the process ends by itself with exit code 0 and reports state
# 3 once, as its last state.
get_filename_component(dir ${PROGRAM} DIRECTORY)
set(scratch ${dir}/../launcher-test-${MODE})
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch}/config ${scratch}/state ${scratch}/data)
get_filename_component(scratch ${scratch} REALPATH)
set(ENV{XDG_CONFIG_HOME} ${scratch}/config)
set(ENV{XDG_STATE_HOME} ${scratch}/state)
# A data folder of its own: the user's is never touched, and the two
# launcher runs do not share one (a data folder takes one emulator at a time).
set(ENV{XDG_DATA_HOME} ${scratch}/data)
unset(ENV{R740_OPTIONS})
set(input /dev/null)
set(unexpected "Exception")
if(MODE STREQUAL "console" OR MODE STREQUAL "commands")
  # No Qt platform at all.
  unset(ENV{QT_QPA_PLATFORM})
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
  set(expected "Velto R740 SDK 1.0 is starting" "Device state: 1" "Device state: 2")
else()
  set(ENV{QT_QPA_PLATFORM} offscreen)
  set(ENV{R740_WINDOW_CLOSE_MS} 1500)
  set(expected "Device state: 1" "The emulator window has closed.")
endif()
if(MODE STREQUAL "commands")
  file(WRITE ${scratch}/deck.wml "<wml><card id=\"a\"><p>a</p></card></wml>\n")
  file(WRITE ${scratch}/input.txt
    "key abc\n"
    "key 300\n"
    "key 5\n"
    "open missing.wml\n"
    "open file:///nonexistent.wml\n"
    "open deck.wml\n"
    "open ftp://example.invalid/x\n"
    "open\n"
    "bogus\n"
    "quit\n")
  set(input ${scratch}/input.txt)
  list(APPEND expected "Commands: open URL")
  set(expected_err
    "Not a key number: abc"
    "Key numbers are 0 to 255: 300"
    "Warning: The filename or path could not be found: file://${scratch}/missing.wml"
    "Warning: The filename or path could not be found: file:///nonexistent.wml"
    "Warning: Unsupported URL: ftp://example.invalid/x"
    "open needs a URL or a file path")
  list(APPEND unexpected "deck.wml" "Command failed")
endif()
execute_process(COMMAND ${PROGRAM} INPUT_FILE ${input} WORKING_DIRECTORY ${scratch} TIMEOUT 90
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
message("${err}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing \"${line}\" in the output")
  endif()
endforeach()
foreach(line IN LISTS expected_err)
  string(FIND "${err}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing \"${line}\" in the error output")
  endif()
endforeach()
foreach(text IN LISTS unexpected)
  string(FIND "${out}${err}" "${text}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "unexpected \"${text}\" in the output")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/expect_states.cmake)
expect_states("${out}")
file(REMOVE_RECURSE ${scratch})
