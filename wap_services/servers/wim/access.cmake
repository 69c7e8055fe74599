# The WIM server's access layer to the WIM interface core (wim_access): the
# start and stop of the core, the handle counter, the gated and ungated
# access functions, the callback table handed to the core (ujx/) and the
# card delegate. The WIM interface core is named, not linked: the programs
# that use the library bring it (standins/ until its issue builds it).
add_library(wim_access STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_access.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_simdir_deleg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ujx/wim_wimi_cb.cpp)
target_include_directories(wim_access PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/pemba)
target_include_directories(wim_access PRIVATE ${PROJECT_SOURCE_DIR}/standins)
# r740_host: the report of a failed assertion; framework: the card delegate's
# objects.
target_link_libraries(wim_access PUBLIC wim_request wim_tls_ops wimi_wm wimi_ds ssl_cert wim_pemba framework r740_host)

# The stand-ins of the core and the card side answer through the
# access layer's callback table and free through the service layer.
target_include_directories(r740_standins PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/pemba)

# The handlers of the PIN, WIM and certificate requests belong to the server.
if(TARGET wim_server)
  target_sources(wim_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/wim_handlers_wim.cpp)
  # The parse check asks the certificate store (named, not linked).
  target_include_directories(wim_server PRIVATE ${PROJECT_SOURCE_DIR}/standins)
endif()

# The stand-ins' objects join every program that links them; what they call
# of the access layer and the service layer comes with them.
target_link_libraries(r740_standins PUBLIC wim_access wim_pemba)

# The access layer over the stand-ins of the core and the card side, with
# the phone store, on phone memory and a fresh permanent-memory folder.
# The handlers and the callback table on the real server.
# The card path is the real one, the simulated WIM card answering it
# (tests/wim_sim_card_pump.h).
r740_test(NAME wim_access_tests
  SOURCES tests/wim_access_test.cpp tests/wim_handlers_test.cpp tests/wim_sim_card_pump.cpp tests/wim_core_state.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS wim_server wim_access wimi_sim_card phone_start r740_standins)
if(TARGET wim_access_tests)
  target_include_directories(wim_access_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  target_compile_definitions(wim_access_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/wimi/tests/make_wim_card.py")
endif()

# The PIN requests through resource 0x71 in APPL_PROT_TASK: the real server,
# access layer, WIM interface and card delegate WIMSimDeleg over the
# simulated WIM card's reader, the WIM timers' client the server; the test
# ends the timers itself.
r740_test(NAME wim_card_e2e_task_tests
  SOURCES tests/wim_card_e2e_task_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wim_server wim_access wimi_sim_card phone_start r740_standins)
if(TARGET wim_card_e2e_task_tests)
  target_include_directories(wim_card_e2e_task_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/wimi/tests)
  target_compile_definitions(wim_card_e2e_task_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/wimi/tests/make_wim_card.py")
endif()
