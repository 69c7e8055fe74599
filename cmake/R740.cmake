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

# r740_pch_owner(NAME name [PROGRAM] [HEADERS header...] [LIBS lib...])
# The target `name` owns a precompiled header of the standard headers and
# `headers` (with the headers of `libs`) that other targets reuse
# (r740_reuse_pch): a static library, or with PROGRAM a program, whose code
# model the programs that reuse it must match. Made once.
function(r740_pch_owner)
  cmake_parse_arguments(O "PROGRAM" "NAME" "HEADERS;LIBS" ${ARGN})
  if(TARGET ${O_NAME})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/${O_NAME}.cpp)
  set(text "// Owner of a precompiled header.\n")
  if(O_PROGRAM)
    string(APPEND text "int main() { return 0; }\n")
  endif()
  if(NOT EXISTS ${source})
    file(WRITE ${source} "${text}")
  endif()
  if(O_PROGRAM)
    add_executable(${O_NAME} ${source})
  else()
    add_library(${O_NAME} STATIC ${source})
  endif()
  target_link_libraries(${O_NAME} PRIVATE ${O_LIBS})
  target_precompile_headers(${O_NAME} PRIVATE ${R740_STD_HEADERS} ${O_HEADERS})
  target_compile_options(${O_NAME} PRIVATE ${R740_PCH_OPTIONS})
  set_property(GLOBAL APPEND PROPERTY R740_PCH_OWNERS ${O_NAME})
endfunction()

# The owners of the tree's precompiled headers: the libraries', the tests'
# (GoogleTest and GoogleMock too) and the benchmarks' (Google Benchmark).
function(r740_std_pch)
  r740_pch_owner(NAME r740_std_pch)
endfunction()
# The tests' header is made with -fpch-codegen: the code of its inline
# functions and of the templates it instantiates (GoogleTest's and
# GoogleMock's, the standard containers') is emitted once, in the header's own
# object (r740_test_pch_code, which every program that takes the header
# links), not again in each test source, where it went through the
# sanitizer's instrumentation and the code generator every time. Only in
# the unoptimised builds (the sanitizers'), which inline nothing anyway: an
# optimised test source could no longer inline what the header defines.
set(r740_pch_code_default OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(r740_pch_code_default ON)
endif()
option(R740_TEST_PCH_CODE "The tests' precompiled header's code in an object of its own" ${r740_pch_code_default})
function(r740_test_pch)
  if(TARGET r740_test_pch)
    return()
  endif()
  r740_pch_owner(NAME r740_test_pch PROGRAM HEADERS <gtest/gtest.h> <gmock/gmock.h> LIBS GTest::gtest GTest::gmock)
  if(NOT R740_TEST_PCH_CODE)
    return()
  endif()
  target_compile_options(r740_test_pch PRIVATE -fpch-codegen)
  get_target_property(owner_dir r740_test_pch BINARY_DIR)
  set(pch ${owner_dir}/CMakeFiles/r740_test_pch.dir/cmake_pch.hxx.pch)
  # The object is compiled from the header itself (CMake names the source
  # C++). An object library: each program links all of it before its
  # libraries, so that no library's object is pulled in for a definition the
  # test sources no longer carry themselves.
  set_source_files_properties(${pch} PROPERTIES GENERATED ON LANGUAGE CXX COMPILE_OPTIONS "-x;ast")
  add_library(r740_test_pch_code OBJECT ${pch} ${PROJECT_SOURCE_DIR}/host/tests/shared/gtest_char8_printers.cpp)
  set_target_properties(r740_test_pch_code PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  target_compile_options(r740_test_pch_code PRIVATE ${R740_PCH_OPTIONS})
  target_link_libraries(r740_test_pch_code PRIVATE GTest::gtest GTest::gmock)
  add_dependencies(r740_test_pch_code r740_test_pch)
endfunction()

# r740_test_pch_code(target) - the program `target` takes the tests' header,
# or objects compiled with it: it links the header's code.
function(r740_test_pch_code target)
  if(TARGET r740_test_pch_code)
    target_link_libraries(${target} PRIVATE r740_test_pch_code)
  endif()
endfunction()

# r740_reuse_pch(OWNER owner TYPES regex TARGETS target... [LINKING regex]
#                [SHARED_SOURCES])
# Each target of `targets` whose type matches `types` (and, with LINKING,
# whose libraries match `regex`) takes the precompiled header of `owner`,
# unless it has a header of its own, is imported, hides its symbols by
# default or is built with the fuzzer's instrumentation (options a shared
# header cannot match), or has no C++ source. With SHARED_SOURCES a program
# also links the shared test sources' objects in place of those sources
# (r740_shared_test_source).
function(r740_reuse_pch)
  cmake_parse_arguments(R "SHARED_SOURCES" "OWNER;TYPES;LINKING" "TARGETS" ${ARGN})
  get_property(owners GLOBAL PROPERTY R740_PCH_OWNERS)
  foreach(target IN LISTS R_TARGETS)
    if(target IN_LIST owners)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "${R_TYPES}")
      continue()
    endif()
    if(R_LINKING)
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(NOT "${libs}" MATCHES "${R_LINKING}")
        continue()
      endif()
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
    target_precompile_headers(${target} REUSE_FROM ${R_OWNER})
    target_compile_options(${target} PRIVATE ${R740_PCH_OPTIONS})
    if(R_SHARED_SOURCES AND type STREQUAL "EXECUTABLE")
      get_target_property(folder ${target} SOURCE_DIR)
      r740_shared_test_sources(sources shared ${folder})
      if(shared)
        set_property(TARGET ${target} PROPERTY SOURCES ${sources})
        target_link_libraries(${target} PRIVATE ${shared})
        r740_test_pch_code(${target})
      endif()
    endif()
  endforeach()
endfunction()

# r740_bench_pch(DIR dir) - the benchmark programs of the folder `dir` (and
# the object libraries they share) take a precompiled header of their own:
# the standard headers and Google Benchmark's, which are most of what a
# benchmark source parses; a test source shared by the test programs comes
# as their object too. Called once the folder is read.
function(r740_bench_pch)
  cmake_parse_arguments(B "" "DIR" "" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  r740_pch_owner(NAME r740_bench_pch PROGRAM HEADERS <benchmark/benchmark.h> LIBS benchmark::benchmark)
  get_property(targets DIRECTORY ${B_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  r740_reuse_pch(OWNER r740_bench_pch TYPES "^(EXECUTABLE|OBJECT_LIBRARY)$" TARGETS ${targets} SHARED_SOURCES)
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
# the project takes the libraries' precompiled header (r740_reuse_pch).
function(r740_library_pch)
  r740_std_pch()
  r740_all_targets(targets)
  r740_reuse_pch(OWNER r740_std_pch TYPES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
    TARGETS ${targets})
endfunction()

# r740_test_program_pch() - called once all folders are read: a GoogleTest
# program made without r740_test (a Qt window test, a Java host test) takes
# the tests' precompiled header too (r740_reuse_pch); and every GoogleTest
# program links the shared test sources' objects in place of those sources,
# also of the sources added to it after r740_test.
function(r740_test_program_pch)
  if(NOT BUILD_TESTING OR NOT TARGET r740_test_pch)
    return()
  endif()
  r740_all_targets(targets)
  r740_reuse_pch(OWNER r740_test_pch TYPES "^EXECUTABLE$" LINKING "GTest::gtest" TARGETS ${targets})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT "${libs}" MATCHES "GTest::gtest")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    r740_shared_test_sources(sources shared ${folder})
    if(shared)
      set_property(TARGET ${target} PROPERTY SOURCES ${sources})
      target_link_libraries(${target} PRIVATE ${shared})
    endif()
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(reuse STREQUAL "r740_test_pch")
      r740_test_pch_code(${target})
    endif()
    r740_test_unity(${target})
  endforeach()
endfunction()

# The test sources of one program are compiled R740_TEST_UNITY_BATCH at a
# time as one source (a unity build): most of a test source's compile time
# goes to what each of them instantiates and emits again (GoogleTest's
# printers and assertions for the same types, the containers of the
# phone's records), and to the headers of the program's libraries. 0 leaves
# the test programs' sources one by one. A program whose sources cannot share
# one (names of their own in the same namespace) sets UNITY_BUILD OFF itself,
# or marks a source SKIP_UNITY_BUILD_INCLUSION; a source with options of its
# own is compiled alone anyway. So that the sources of one program can share
# one, a test source keeps its names in a namespace named after the file (its
# anonymous namespace within it, its TESTs too), includes its headers before
# that namespace opens, and undefines at its end the macros it defines.
set(R740_TEST_UNITY_BATCH 16 CACHE STRING "Sources of a test program compiled as one (0: each alone)")
# The programs whose test sources repeat each other's names (helpers and
# constants of the same name in the anonymous namespace, overloads that
# become ambiguous side by side): their sources are compiled one by one.
set(R740_TEST_UNITY_APART
  standins_tests)
function(r740_test_unity target)
  get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  get_target_property(unity ${target} UNITY_BUILD)
  if(NOT R740_TEST_UNITY_BATCH OR NOT reuse STREQUAL "r740_test_pch" OR NOT unity STREQUAL "unity-NOTFOUND"
     OR target IN_LIST R740_TEST_UNITY_APART)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${R740_TEST_UNITY_BATCH})
  # Only the test sources share one: a library's source or a fuzz entry a
  # test program builds too has names of its own that a test source of the
  # same program repeats.
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
    if(NOT path MATCHES "/tests/")
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# r740_shared_test_source(SOURCE path [LIKE program] [LIBS lib...] [INCLUDES dir...]
#                         [EACH path])
# A test source that many programs list (a harness, a fixture) is compiled
# once: `path`, from the project's root, becomes an object library that takes
# the headers of `libs` and of the folders `dirs` (from the project's root),
# or the include path of the test program `program`, one of the programs that
# list it, and every test program that lists the source (r740_test, a
# GoogleTest or benchmark program: r740_reuse_pch) links the library's object
# in its place. Only for a source that every program compiles alike: one that
# reads no macro the programs define differently. What reads such a macro (a
# program's golden folder) goes to the small source EACH names (from the
# project's root), which each of those programs compiles in its place.
function(r740_shared_test_source)
  cmake_parse_arguments(S "" "SOURCE;LIKE;EACH" "LIBS;INCLUDES" ${ARGN})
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
  if(S_EACH)
    set_property(GLOBAL PROPERTY R740_SHARED_TEST_EACH_${id} ${PROJECT_SOURCE_DIR}/${S_EACH})
  endif()
endfunction()

# r740_shared_test_sources(sources_var objects_var [folder]) - takes the
# shared test sources out of the list in `sources_var` (relative to `folder`,
# by default the calling folder) and names their object libraries in
# `objects_var`; a shared source's small source of each program (EACH) stays
# in the list in its place.
function(r740_shared_test_sources sources_var objects_var)
  set(base ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(base ${ARGV2})
  endif()
  get_property(known GLOBAL PROPERTY R740_SHARED_TEST_SOURCES)
  set(kept)
  set(objects)
  foreach(source IN LISTS ${sources_var})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${base})
    if(path IN_LIST known)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      string(MAKE_C_IDENTIFIER "${relative}" id)
      list(APPEND objects r740_shared_${id})
      get_property(each GLOBAL PROPERTY R740_SHARED_TEST_EACH_${id})
      if(each)
        list(APPEND kept ${each})
      endif()
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${sources_var} ${kept} PARENT_SCOPE)
  set(${objects_var} ${objects} PARENT_SCOPE)
endfunction()

# The most cases of one suite that CTest runs in one process of a test
# program (r740_test_batches); 1 runs each case in a process of its own.
set(R740_TEST_BATCH 20 CACHE STRING "Cases of a GoogleTest suite run in one process")

# r740_test(NAME name SOURCES ... LIBS ...)
# A GoogleTest program; its cases are listed for CTest when the tests run, a
# few cases of one suite to a test (r740_test_batches), and carry the
# program's name as their label. Test data shared by several
# programs lies in host/tests/shared.
function(r740_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  r740_shared_test_sources(T_SOURCES shared)
  add_executable(${T_NAME} ${T_SOURCES})
  r740_test_main()
  target_link_libraries(${T_NAME} PRIVATE ${shared} ${T_LIBS} r740_test_main GTest::gtest GTest::gmock)
  r740_test_pch()
  target_precompile_headers(${T_NAME} REUSE_FROM r740_test_pch)
  target_compile_options(${T_NAME} PRIVATE ${R740_PCH_OPTIONS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/host/tests/shared)
  r740_test_batches(TARGET ${T_NAME} TIMEOUT 120 ENVIRONMENT "R740_HOME=${R740_RUN_DIR}")
endfunction()

# r740_test_main - the main of the GoogleTest programs (GoogleTest's own, but
# for the code that tells CTest a run of skipped cases only:
# cmake/R740TestBatches.cmake).
function(r740_test_main)
  if(TARGET r740_test_main)
    return()
  endif()
  add_library(r740_test_main STATIC ${PROJECT_SOURCE_DIR}/host/tests/shared/test_main.cpp)
  target_link_libraries(r740_test_main PRIVATE GTest::gtest)
endfunction()

# r740_test_batches(TARGET program TIMEOUT seconds [ENVIRONMENT var=value...])
# The cases of the GoogleTest program `program` as CTest's tests, listed when
# the tests run: a few cases of one suite to a test, run in one process (see
# cmake/R740TestBatches.cmake); each case may take `seconds`, unless
# r740_test_timeout gives it a limit of its own. Every test carries the
# program's name as its label and the environment `var=value...`. The
# program links r740_test_main.
function(r740_test_batches)
  cmake_parse_arguments(B "" "TARGET;TIMEOUT" "ENVIRONMENT" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${B_TARGET})
  set(include_file ${base}_batches_include.cmake)
  set(ctest_file ${base}_batches.cmake)
  set(exe $<TARGET_FILE:${B_TARGET}>)
  string(CONCAT content
    "if(EXISTS [==[${exe}]==])\n"
    "  if(NOT EXISTS [==[${ctest_file}]==] OR\n"
    "     NOT [==[${ctest_file}]==] IS_NEWER_THAN [==[${exe}]==] OR\n"
    "     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include([==[${PROJECT_SOURCE_DIR}/cmake/R740TestBatches.cmake]==])\n"
    "    r740_test_batches_impl(TARGET [==[${B_TARGET}]==] EXECUTABLE [==[${exe}]==]\n"
    "      WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==] CTEST_FILE [==[${ctest_file}]==]\n"
    "      LIST_TIMEOUT 60 TIMEOUT ${B_TIMEOUT} BATCH ${R740_TEST_BATCH} LABEL [==[${B_TARGET}]==]\n"
    "      ENVIRONMENT [==[${B_ENVIRONMENT}]==]\n"
    "      LIMITS [==[$<TARGET_PROPERTY:${B_TARGET},R740_CASE_LIMITS>]==])\n"
    "  endif()\n"
    "  include([==[${ctest_file}]==])\n"
    "else()\n"
    "  add_test(${B_TARGET}_NOT_BUILT ${B_TARGET}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# r740_test_timeout(NAME name TIMEOUT seconds CASES case...)
# A time limit of its own for cases of the program `name` (declared before
# in the same folder) in place of r740_test's 120 s: each such case is a test
# of its own, named as the case. The cases are known only once CTest lists
# them; a case missing from the program is reported as an error then (nothing
# is set when the program is not built, as in a partial build). The cases
# also get a cost as high as their limit: ctest starts them first, so that
# they do not end a parallel run alone.
function(r740_test_timeout)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "CASES" ${ARGN})
  if(NOT BUILD_TESTING OR NOT TARGET ${T_NAME})
    return()
  endif()
  foreach(case IN LISTS T_CASES)
    set_property(TARGET ${T_NAME} APPEND PROPERTY R740_CASE_LIMITS "${case}=${T_TIMEOUT}")
  endforeach()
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
