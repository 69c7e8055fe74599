# Starts a launcher from the build tree with scratch settings, state and data
# folders and checks what it printed.
# MODE console: Dorvcon with no input boots to state 2 and shuts down.
# MODE commands: Dorvcon under the default settings (no simulation.ini) takes
#   good and bad commands from its input, says what is wrong with the bad
#   ones, runs on, and shuts down at "quit".
# MODE window: Dorvane opens the window offscreen, which closes itself after a
#   moment, whether the phone has started by then or not.
# MODE help: Dorvcon -help lists the options and the commands without
#   starting the phone; the README's list of Dorvcon's commands is the one
#   Dorvcon gives, every option the README names is one Dorvcon lists, and
#   the README's table of the function keys is Dorvcon's list of them
#   (README names the file).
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
set(arguments)
if(MODE STREQUAL "console" OR MODE STREQUAL "commands" OR MODE STREQUAL "help")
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
if(MODE STREQUAL "help")
  set(arguments -help)
  set(expected "The application supports the following arguments:" "Commands, one a line on standard input:")
  list(APPEND unexpected "Device state: 2" "not recognized" "did not start")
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
    "fkey 52\n"
    "fkey -1\n"
    "fkey ten\n"
    "fkey 51\n"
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
    "open needs a URL or a file path"
    "Function keys are 0 to 51: 52"
    "Function keys are 0 to 51: -1"
    "Not a function key number: ten")
  # The deck is found and goes to the phone (whose browser cannot show a
  # deck yet).
  list(APPEND unexpected "could not be found: file://${scratch}/deck.wml" "Unsupported content type" "Command failed"
    "was not pressed")
endif()
execute_process(COMMAND ${PROGRAM} ${arguments} INPUT_FILE ${input} WORKING_DIRECTORY ${scratch} TIMEOUT 90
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

if(MODE STREQUAL "help")
  # Dorvcon's lines: "-option<TAB>..." for the options, "command[ ARG]<TAB>..."
  # for the commands.
  string(REGEX MATCHALL "\n-[a-z_]+\t" options "${out}")
  list(TRANSFORM options STRIP)
  string(REGEX MATCHALL "\n[a-z]+( [A-Z]+)?\t" commands "${out}")
  list(TRANSFORM commands STRIP)
  if(NOT options OR NOT commands)
    message(FATAL_ERROR "Dorvcon -help lists no options or no commands")
  endif()
  file(READ ${README} readme)
  # The README's table of Dorvcon's commands: from "`Dorvcon`'s commands:"
  # to the text after the table.
  string(FIND "${readme}" "`Dorvcon`'s commands:" from)
  if(from EQUAL -1)
    message(FATAL_ERROR "the README has no list of Dorvcon's commands")
  endif()
  string(SUBSTRING "${readme}" ${from} -1 table)
  string(FIND "${table}" "\n\nA command that cannot" to)
  string(SUBSTRING "${table}" 0 ${to} table)
  string(REGEX MATCHALL "\n\\| `[a-z]+( [A-Z]+)?` \\|" rows "${table}")
  set(documented)
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\n\\| `([^`]*)` \\|$" "\\1" name "${row}")
    list(APPEND documented "${name}")
  endforeach()
  set(listed ${commands})
  list(SORT documented)
  list(SORT listed)
  if(NOT documented STREQUAL listed)
    message(FATAL_ERROR "the README lists the commands \"${documented}\", Dorvcon -help \"${listed}\"")
  endif()
  # Every option the README names (`-name ...`) is one that Dorvcon lists.
  string(REGEX MATCHALL "`-[a-z_]+[` ]" named "${readme}")
  list(TRANSFORM named REPLACE "^`(-[a-z_]+).$" "\\1")
  list(REMOVE_DUPLICATES named)
  if(NOT named)
    message(FATAL_ERROR "the README names no options")
  endif()
  foreach(option IN LISTS named)
    list(FIND options "${option}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "the README names ${option}, which Dorvcon -help does not list")
    endif()
  endforeach()
  # The function keys: Dorvcon's lines "  KEY<TAB>what it does" (KEY a
  # number or a range), the README's rows "| KEY | what it does |" of the
  # table after "The function keys of the simulated network".
  string(REGEX MATCHALL "\n  [0-9]+(-[0-9]+)?\t[^\n]*" key_lines "${out}")
  set(keys_listed)
  foreach(line IN LISTS key_lines)
    string(REGEX REPLACE "^\n  ([0-9-]+)\t(.*)$" "\\1 = \\2" key "${line}")
    list(APPEND keys_listed "${key}")
  endforeach()
  string(FIND "${readme}" "\nThe function keys of the simulated network" from)
  if(from EQUAL -1)
    message(FATAL_ERROR "the README has no table of the function keys")
  endif()
  string(SUBSTRING "${readme}" ${from} -1 table)
  string(FIND "${table}" "|\n\n" to)
  string(SUBSTRING "${table}" 0 ${to} table)
  string(REGEX MATCHALL "\n\\| [0-9]+(-[0-9]+)? \\| [^\n]*" key_rows "${table}|")
  set(keys_documented)
  foreach(row IN LISTS key_rows)
    string(REGEX REPLACE "^\n\\| ([0-9-]+) \\| (.*) \\|$" "\\1 = \\2" key "${row}")
    list(APPEND keys_documented "${key}")
  endforeach()
  list(LENGTH keys_listed listed_count)
  if(NOT listed_count EQUAL 37)
    message(FATAL_ERROR "Dorvcon -help lists ${listed_count} lines of function keys, not 37 (0 to 35, 36-51)")
  endif()
  if(NOT keys_documented STREQUAL keys_listed)
    message(FATAL_ERROR "the README's function keys \"${keys_documented}\" are not Dorvcon's \"${keys_listed}\"")
  endif()
  message("README: the commands ${documented}; the options ${named}; ${listed_count} lines of function keys")
endif()
file(REMOVE_RECURSE ${scratch})
