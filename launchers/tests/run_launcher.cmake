# Starts a launcher from the build tree with a scratch settings folder and
# checks what it printed. MODE console: Dorvcon with no input boots to state 2
# and shuts down; MODE window: Dorvane opens the window offscreen, which
# closes itself after a moment.
get_filename_component(dir ${PROGRAM} DIRECTORY)
set(scratch ${dir}/../launcher-test-${MODE})
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch}/config ${scratch}/state ${scratch}/data)
set(ENV{XDG_CONFIG_HOME} ${scratch}/config)
set(ENV{XDG_STATE_HOME} ${scratch}/state)
# A data folder of its own: the user's is never touched, and the two
# launcher runs do not share one (a data folder takes one emulator at a time).
set(ENV{XDG_DATA_HOME} ${scratch}/data)
unset(ENV{R740_OPTIONS})
if(MODE STREQUAL "console")
  # No Qt platform at all.
  unset(ENV{QT_QPA_PLATFORM})
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
  set(expected "Velto R740 SDK 1.0 is starting" "Device state: 1" "Device state: 2" "Device state: 3")
else()
  set(ENV{QT_QPA_PLATFORM} offscreen)
  set(ENV{R740_WINDOW_CLOSE_MS} 1500)
  set(expected "Device state: 1" "Device state: 2" "Device state: 3" "The emulator window has closed.")
endif()
execute_process(COMMAND ${PROGRAM} INPUT_FILE /dev/null TIMEOUT 90
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}: ${err}")
endif()
foreach(line IN LISTS expected)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing \"${line}\" in the output; stderr: ${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${scratch})
