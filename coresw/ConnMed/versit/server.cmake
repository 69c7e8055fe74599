# The versit server of VERSIT_TASK: the router, the root folder handler and
# the requests to the OBEX and WDP servers (here), the vCard store (card/)
# and the vCalendar store (calendar/).
set(VERSIT_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(versit_server STATIC ${VERSIT_DIR}/srvvxx.cpp ${VERSIT_DIR}/srvvxx_help.cpp
  ${VERSIT_DIR}/versit_store_common.cpp
  ${VERSIT_DIR}/card/srvvcf.cpp ${VERSIT_DIR}/card/srvvcf_xfer.cpp
  ${VERSIT_DIR}/calendar/srvvcs.cpp ${VERSIT_DIR}/calendar/srvvcs_xfer.cpp)
target_include_directories(versit_server PUBLIC ${VERSIT_DIR} ${VERSIT_DIR}/card ${VERSIT_DIR}/calendar)
target_link_libraries(versit_server PUBLIC vcard_codec vcal_codec versit_text obex_server httploader framework
  corelibs phone_os mon_trace)

# The harness of the server's tests (tests/versit_harness.h), one object
# library for every test program that uses it.
add_library(versit_harness OBJECT EXCLUDE_FROM_ALL ${VERSIT_DIR}/tests/versit_harness.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
target_include_directories(versit_harness PUBLIC ${VERSIT_DIR}/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests)
target_link_libraries(versit_harness PUBLIC versit_server phone_start GTest::gtest)
# The checks and the IrMC peer the stores' test programs share
# (tests/versit_store_test_support.h), on top of the harness.
add_library(versit_store_test_support OBJECT EXCLUDE_FROM_ALL ${VERSIT_DIR}/tests/versit_store_test_support.cpp)
target_link_libraries(versit_store_test_support PUBLIC versit_harness)

# Each part's tests, fuzz targets and benchmarks.
foreach(part srvvxx_help srvvxx tests/versit_harness card/srvvcf card/srvvcf_xfer calendar/srvvcs
    calendar/srvvcs_xfer irmc)
  include(${VERSIT_DIR}/${part}.cmake OPTIONAL)
endforeach()

# The real server and answering OBEX, WDP and state-control parties in an
# application test's own task (tests/versit_peers.h), for the tests of the
# server's applications.
add_library(versit_peers OBJECT EXCLUDE_FROM_ALL ${VERSIT_DIR}/tests/versit_peers.cpp)
target_include_directories(versit_peers PUBLIC ${VERSIT_DIR}/tests)
target_link_libraries(versit_peers PUBLIC versit_server vcs_cal_msg)
