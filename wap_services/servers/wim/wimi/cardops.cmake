# wimi_wm_card: the card path of the WIM server's card operations (card
# sessions on the core's WIM context, operation records and the list of
# running card operations, event records of the card delegate's queue,
# the WIM application's open, object selection, key lookup, certificate
# write and delete, the operations' timers), over the card-access
# dispatcher, the tables and the certificate storage. The WIM server is
# reached only through what it installs (sender, owner, resolver).
add_library(wimi_wm_card STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_card.cpp)
target_include_directories(wimi_wm_card PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimi_wm_card PUBLIC wimi_wm_store wimi_wm_tab wimi_wm_sl wim_pemba simlib r740_host)

# The WIM server's card operations over the card path, against the
# simulated WIM card in APPL_PROT_TASK with the real card delegate; the
# card's content from tests/make_wim_card.py.
r740_test(NAME wimi_wm_card_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_wm_card_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/../tests/wim_core_state.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wim_card wimi_sim_card phone_start r740_standins)
if(TARGET wimi_wm_card_tests)
  target_include_directories(wimi_wm_card_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  target_compile_definitions(wimi_wm_card_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_wim_card.py")
endif()
