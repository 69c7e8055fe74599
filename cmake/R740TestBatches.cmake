# The cases of a GoogleTest program as CTest's tests, a few cases of one suite
# to a test: each test runs its cases in one process of the program, one after
# the other, as the program runs them when started by hand. A sanitizer
# program spends some 50 to 80 ms starting and ending (the sanitizers'
# runtime, the leak check at exit, GoogleTest's registry of every case),
# about as much as a typical case itself; in batches the suite pays that once
# per batch instead of once per case.
#
# Included by CTest (the include file r740_test_batches() writes) when the
# tests run: the program's cases are known only once it is built. It lists
# them (--gtest_list_tests) and writes the tests to CTEST_FILE, which the
# include file then reads.
#
# A batch holds at most BATCH cases of one suite, in the program's order. A
# case with a time limit of its own (r740_test_timeout) is a test of its own,
# named as the case, with that limit as its cost too: CTest starts it first.
# Every other batch may take the limit of its cases together, at most 600 s
# (or one case's limit when that is longer), and costs as many cases as it
# holds. A test of one case is named as the case ("Suite.Case"), the one
# batch of a whole suite "Suite.*", the batches of a suite cut in several
# "Suite.*[k/n]". The program's main (host/tests/shared/test_main.cpp) ends
# with 77 when every case it ran was skipped: the test is reported as
# skipped then, and as passed when a case beside the skipped ones passed.

# CTest reads this file with the policies of old versions.
cmake_policy(VERSION 3.25)

function(r740_test_batches_impl)
  cmake_parse_arguments(B "" "TARGET;EXECUTABLE;WORKING_DIR;CTEST_FILE;LIST_TIMEOUT;TIMEOUT;BATCH;LABEL"
    "ENVIRONMENT;LIMITS" ${ARGN})
  execute_process(COMMAND "${B_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${B_WORKING_DIR}"
    TIMEOUT ${B_LIST_TIMEOUT}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${B_EXECUTABLE} did not list its cases (${result}):\n${output}\n${errors}")
  endif()

  # The cases' own limits: "Suite.Case=seconds".
  set(limited)
  foreach(entry IN LISTS B_LIMITS)
    string(REGEX MATCH "^(.*)=([0-9]+)$" _ "${entry}")
    list(APPEND limited "${CMAKE_MATCH_1}")
    set("limit_${CMAKE_MATCH_1}" ${CMAKE_MATCH_2})
  endforeach()

  # Suites in the program's order, each with its cases. A suite line is
  # "Suite." (a typed suite: "Suite/0.  # TypeParam = ..."), a case line
  # "  Case" (a parameterised case: "  Case/0  # GetParam() = ...").
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites)
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT suite IN_LIST suites)
        list(APPEND suites "${suite}")
      endif()
    elseif(line MATCHES "^  ([^ #][^ ]*)( +#.*)?$" AND NOT suite STREQUAL "")
      list(APPEND "cases_${suite}" "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(cap 600)
  if(B_TIMEOUT GREATER cap)
    set(cap ${B_TIMEOUT})
  endif()
  set(common "WORKING_DIRECTORY [==[${B_WORKING_DIR}]==] SKIP_RETURN_CODE 77 LABELS [==[${B_LABEL}]==]")
  if(B_ENVIRONMENT)
    string(APPEND common " ENVIRONMENT [==[${B_ENVIRONMENT}]==]")
  endif()
  set(text "")
  set(names)
  set(found)
  foreach(suite IN LISTS suites)
    # The batches of the suite: the cases of their own limit alone.
    set(count 0)
    set(n 0)
    foreach(case IN LISTS "cases_${suite}")
      set(name "${suite}.${case}")
      if(name IN_LIST limited)
        list(APPEND found "${name}")
        math(EXPR n "${n} + 1")
        set("batch_${n}" "${name}")
        set("alone_${n}" ON)
        set(count 0)
        continue()
      endif()
      if(count EQUAL 0)
        math(EXPR n "${n} + 1")
        set("batch_${n}")
        set("alone_${n}" OFF)
      endif()
      list(APPEND "batch_${n}" "${name}")
      math(EXPR count "${count} + 1")
      if(count EQUAL B_BATCH)
        set(count 0)
      endif()
    endforeach()
    if(n EQUAL 0)
      continue()
    endif()
    # Batches of several cases, for the "[k/n]" of their names.
    set(several 0)
    foreach(i RANGE 1 ${n})
      if(NOT alone_${i})
        math(EXPR several "${several} + 1")
      endif()
    endforeach()
    set(k 0)
    foreach(i RANGE 1 ${n})
      set(cases "${batch_${i}}")
      list(LENGTH cases size)
      if(alone_${i})
        set(name "${cases}")
        set(timeout ${limit_${cases}})
        set(cost ${timeout})
        set(filter "${cases}")
      else()
        math(EXPR k "${k} + 1")
        if(size EQUAL 1)
          set(name "${cases}")
        elseif(several EQUAL 1)
          set(name "${suite}.*")
        else()
          set(name "${suite}.*[${k}/${several}]")
        endif()
        math(EXPR timeout "${B_TIMEOUT} * ${size}")
        if(timeout GREATER cap)
          set(timeout ${cap})
        endif()
        set(cost ${size})
        string(REPLACE ";" ":" filter "${cases}")
      endif()
      list(APPEND names "${name}")
      string(APPEND text
        "add_test([==[${name}]==] [==[${B_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==] --gtest_also_run_disabled_tests)\n"
        "set_tests_properties([==[${name}]==] PROPERTIES ${common} TIMEOUT ${timeout} COST ${cost})\n")
    endforeach()
  endforeach()

  foreach(name IN LISTS limited)
    if(NOT name IN_LIST found)
      string(APPEND text "message(SEND_ERROR [==[${B_TARGET} has no case ${name} for its time limit]==])\n")
    endif()
  endforeach()
  string(REPLACE ";" "\\;" names "${names}")
  string(APPEND text "set([==[${B_TARGET}_TESTS]==] [==[${names}]==])\n")
  file(WRITE "${B_CTEST_FILE}" "${text}")
endfunction()
