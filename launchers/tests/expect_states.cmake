# expect_states(OUT): the output holds device states, state 3 once, and as
# the last state; a fatal error otherwise.
function(expect_states out)
  string(REGEX MATCHALL "Device state: [0-9]" states "${out}")
  if(NOT states)
    message(FATAL_ERROR "no device state reported")
  endif()
  list(GET states -1 last)
  list(FILTER states INCLUDE REGEX "Device state: 3")
  list(LENGTH states threes)
  if(NOT last STREQUAL "Device state: 3" OR NOT threes EQUAL 1)
    message(FATAL_ERROR "state 3 is not the last state, or not reported once")
  endif()
endfunction()
