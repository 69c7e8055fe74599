# wimi_wm_tab: the WIM interface's card-access dispatcher (card answers
# routed by phase and step, the reader scan, the application open and
# close, the status translations) and the card tables read from the WIM
# application's PKCS#15 token, over the command layer and the DER reader.
add_library(wimi_wm_tab STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_disp.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_init.cpp)
target_include_directories(wimi_wm_tab PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimi_wm_tab PUBLIC wimi_wm_sl wimi_der wim_pemba simlib r740_host)

# The dispatcher and the tables against the simulated WIM card, in
# APPL_PROT_TASK with the real card delegate; the card's content from
# tests/make_wim_card.py, or PKCS#15 files the tests write themselves.
r740_test(NAME wimi_wm_tab_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_wm_tab_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimi_wm_tab wimi_sim_card wim_card phone_start r740_standins)
if(TARGET wimi_wm_tab_tests)
  target_include_directories(wimi_wm_tab_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(wimi_wm_tab_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_wim_card.py")
endif()

