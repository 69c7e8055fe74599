# The standard headers nearly every source of the tree includes, directly or
# through the project's headers: they are almost all of what the compiler
# parses for a typical source, so every library and test program takes them
# precompiled (templates instantiated once, in the header).
set(R740_STD_HEADERS
  <algorithm> <array> <atomic> <cerrno> <chrono> <cmath> <condition_variable> <cstdarg> <cstddef> <cstdint>
  <cstdio> <cstdlib> <cstring> <ctime> <deque> <fstream> <functional> <initializer_list> <iterator> <map>
  <memory> <mutex> <new> <optional> <sstream> <string> <string_view> <thread> <utility> <vector>)

# Every source compiles with -pthread (some get it from the libraries they
# link, and a precompiled header must see the same macros) and with -fPIC
# (Qt's programs must be, and a precompiled header's code model must match
# every user's).
set(R740_PCH_OPTIONS -pthread -fPIC)

# r740_std_pch() - the owner of the libraries' precompiled header.
function(r740_std_pch)
  if(TARGET r740_std_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/r740_std_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Owner of the libraries' precompiled header.\n")
  endif()
  add_library(r740_std_pch STATIC ${source})
  target_precompile_headers(r740_std_pch PRIVATE ${R740_STD_HEADERS})
  target_compile_options(r740_std_pch PRIVATE ${R740_PCH_OPTIONS})
endfunction()

# One precompiled header serves every test program of a build: GoogleTest,
# GoogleMock and the standard headers.
function(r740_test_pch)
  if(TARGET r740_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/r740_test_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Owner of the tests' precompiled header.\nint main() { return 0; }\n")
  endif()
  add_executable(r740_test_pch ${source})
  target_link_libraries(r740_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(r740_test_pch PRIVATE ${R740_STD_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
  target_compile_options(r740_test_pch PRIVATE ${R740_PCH_OPTIONS})
endfunction()

# r740_bench_pch(DIR dir) - the benchmark programs of the folder `dir` (and
# the object libraries they share) take a precompiled header of their own:
# the standard headers and Google Benchmark's, which are most of what a
# benchmark source parses. Called once the folder is read.
function(r740_bench_pch)
  cmake_parse_arguments(B "" "DIR" "" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/r740_bench_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Owner of the benchmarks' precompiled header.\nint main() { return 0; }\n")
  endif()
  add_executable(r740_bench_pch ${source})
  target_link_libraries(r740_bench_pch PRIVATE benchmark::benchmark)
  target_precompile_headers(r740_bench_pch PRIVATE ${R740_STD_HEADERS} <benchmark/benchmark.h>)
  target_compile_options(r740_bench_pch PRIVATE ${R740_PCH_OPTIONS})
  get_property(targets DIRECTORY ${B_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(sources ${target} SOURCES)
    if(own OR reuse OR NOT "${sources}" MATCHES "\\.cpp")
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM r740_bench_pch)
    target_compile_options(${target} PRIVATE ${R740_PCH_OPTIONS})
    # A test source shared by the test programs (r740_shared_test_source)
    # comes as their object too.
    if(type STREQUAL "EXECUTABLE")
      r740_shared_test_sources(sources shared)
      if(shared)
        set_property(TARGET ${target} PROPERTY SOURCES ${sources})
        target_link_libraries(${target} PRIVATE ${shared})
      endif()
    endif()
  endforeach()
endfunction()

# The JDK: the Java host's classes and JNI, the Java VM's class library, and
# the test programs and MIDlets are compiled by it. Its tools come from
# JAVA_HOME, never from the PATH (another JDK there may refuse -source 7).
set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-amd64 CACHE PATH "JDK used for the Java host, JNI and the Java class library")
set(ENV{JAVA_HOME} ${JAVA_HOME})
set(R740_JDK_BIN ${JAVA_HOME}/bin)
foreach(tool java javac jar javah javadoc)
  string(TOUPPER ${tool} upper)
  if(EXISTS ${R740_JDK_BIN}/${tool})
    set(Java_${upper}_EXECUTABLE ${R740_JDK_BIN}/${tool} CACHE FILEPATH "The JDK's ${tool}")
  endif()
endforeach()
foreach(tool java javac jar)
  if(NOT EXISTS ${R740_JDK_BIN}/${tool})
    message(FATAL_ERROR "JAVA_HOME (${JAVA_HOME}) has no bin/${tool}")
  endif()
endforeach()
set(R740_JAVA ${R740_JDK_BIN}/java)
set(R740_JAVAC ${R740_JDK_BIN}/javac)
set(R740_JAR ${R740_JDK_BIN}/jar)
find_package(Java 17 REQUIRED COMPONENTS Development)
find_package(JNI REQUIRED)
include(UseJava)

# r740_all_targets(OUT) - every target the project defines.
function(r740_all_targets out)
  set(found)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND found ${targets})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# r740_library_pch() - called once all folders are read: every C++ library of
# the project takes the libraries' precompiled header, but those that carry a
# header of their own, hide their symbols by default or are built with the
# fuzzer's instrumentation (options a shared header cannot match).
function(r740_library_pch)
  r740_std_pch()
  r740_all_targets(targets)
  foreach(target IN LISTS targets)
    if(target STREQUAL "r740_std_pch" OR target STREQUAL "r740_test_pch")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(sources ${target} SOURCES)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(imported OR own OR reuse OR visibility OR "${options}" MATCHES "fuzzer" OR NOT "${sources}" MATCHES "\\.cpp")
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM r740_std_pch)
    target_compile_options(${target} PRIVATE ${R740_PCH_OPTIONS})
  endforeach()
endfunction()

# r740_test_program_pch() - called once all folders are read: a GoogleTest
# program made without r740_test (a Qt window test, a Java host test) takes
# the tests' precompiled header too, unless it has a header of its own,
# hides its symbols by default or is built with the fuzzer's instrumentation.
function(r740_test_program_pch)
  if(NOT BUILD_TESTING OR NOT TARGET r740_test_pch)
    return()
  endif()
  r740_all_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE" OR target STREQUAL "r740_test_pch")
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT "${libs}" MATCHES "GTest::gtest")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(sources ${target} SOURCES)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(own OR reuse OR visibility OR "${options}" MATCHES "fuzzer" OR NOT "${sources}" MATCHES "\\.cpp")
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM r740_test_pch)
    target_compile_options(${target} PRIVATE ${R740_PCH_OPTIONS})
  endforeach()
endfunction()

# r740_shared_test_source(SOURCE path [LIKE program] [LIBS lib...] [INCLUDES dir...])
# A test source that many programs list (a harness, a fixture) is compiled
# once: `path`, from the project's root, becomes an object library that takes
# the headers of `libs` and of the folders `dirs` (from the project's root),
# or the include path of the test program `program`, one of the programs that
# list it, and every r740_test program that lists the source links the
# library's object in its place. Only for a source that every program
# compiles alike: one that reads no macro the programs define differently.
function(r740_shared_test_source)
  cmake_parse_arguments(S "" "SOURCE;LIKE" "LIBS;INCLUDES" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  r740_test_pch()
  set(path ${PROJECT_SOURCE_DIR}/${S_SOURCE})
  string(MAKE_C_IDENTIFIER "${S_SOURCE}" id)
  set(target r740_shared_${id})
  add_library(${target} OBJECT ${path})
  target_link_libraries(${target} PRIVATE ${S_LIBS} GTest::gtest GTest::gmock)
  target_precompile_headers(${target} REUSE_FROM r740_test_pch)
  target_compile_options(${target} PRIVATE ${R740_PCH_OPTIONS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/host/tests/shared)
  foreach(dir IN LISTS S_INCLUDES)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/${dir})
  endforeach()
  if(S_LIKE)
    target_include_directories(${target} PRIVATE $<$<TARGET_EXISTS:${S_LIKE}>:$<TARGET_PROPERTY:${S_LIKE},INCLUDE_DIRECTORIES>>)
  endif()
  set_property(GLOBAL APPEND PROPERTY R740_SHARED_TEST_SOURCES ${path})
endfunction()

# r740_shared_test_sources(sources_var objects_var) - takes the shared test
# sources out of the list in `sources_var` and names their object libraries
# in `objects_var`.
function(r740_shared_test_sources sources_var objects_var)
  get_property(known GLOBAL PROPERTY R740_SHARED_TEST_SOURCES)
  set(kept)
  set(objects)
  foreach(source IN LISTS ${sources_var})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(path IN_LIST known)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      string(MAKE_C_IDENTIFIER "${relative}" id)
      list(APPEND objects r740_shared_${id})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${sources_var} ${kept} PARENT_SCOPE)
  set(${objects_var} ${objects} PARENT_SCOPE)
endfunction()

# r740_test(NAME name SOURCES ... LIBS ...)
# A GoogleTest program; its cases are listed for CTest when the tests run and
# carry the program's name as their label. Test data shared by several
# programs lies in host/tests/shared.
function(r740_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  r740_shared_test_sources(T_SOURCES shared)
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${shared} ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  r740_test_pch()
  target_precompile_headers(${T_NAME} REUSE_FROM r740_test_pch)
  target_compile_options(${T_NAME} PRIVATE ${R740_PCH_OPTIONS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/host/tests/shared)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS ${T_NAME} ENVIRONMENT "R740_HOME=${R740_RUN_DIR}")
endfunction()

# r740_test_timeout(NAME name TIMEOUT seconds CASES case...)
# A time limit of its own for cases of the program `name` (declared before
# in the same folder) in place of r740_test's 120 s. The cases are known only
# once CTest lists them, so the limit is set by a file CTest reads after the
# program's list; a case missing from that list is reported as an error
# (nothing is set when the program is not built, as in a partial build).
# The cases also get a cost as high as their limit: ctest starts them first,
# so that they do not end a parallel run alone.
function(r740_test_timeout)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "CASES" ${ARGN})
  if(NOT BUILD_TESTING OR NOT TARGET ${T_NAME})
    return()
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_timeouts.cmake)
  set(text "")
  foreach(case IN LISTS T_CASES)
    string(APPEND text "list(FIND ${T_NAME}_TESTS [=[${case}]=] at)\n"
      "if(at GREATER -1)\n"
      "  set_tests_properties([=[${case}]=] PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT})\n"
      "elseif(${T_NAME}_TESTS)\n"
      "  message(SEND_ERROR [=[${T_NAME} has no case ${case} for its time limit]=])\n"
      "endif()\n")
  endforeach()
  file(WRITE ${file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# r740_static_libraries(OUT) - every static library the project builds.
function(r740_static_libraries out)
  set(found)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND found ${target})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# r740_fuzz_target(NAME name SOURCES ... [LIBS lib...] [INCLUDES dir...]
#                  [COVERAGE lib...])
# A libFuzzer program, made only with R740_FUZZ (which needs clang): its
# sources built with the fuzzer and the sanitizers, linked with `libs`, with
# the include folders `dirs` (absolute or generator expressions); the
# libraries named by COVERAGE are instrumented too, so that their coverage
# guides the fuzzer.
function(r740_fuzz_target)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS;INCLUDES;COVERAGE" ${ARGN})
  if(NOT R740_FUZZ)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "R740_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_include_directories(${F_NAME} PRIVATE ${F_INCLUDES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  foreach(lib IN LISTS F_COVERAGE)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
endfunction()
