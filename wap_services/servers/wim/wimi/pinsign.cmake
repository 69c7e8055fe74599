# wimi_wm_pinsign: the PIN operations (VERIFY, CHANGE REFERENCE DATA, RESET
# RETRY COUNTER, ENABLE and DISABLE VERIFICATION) and the signing operation
# (MSE RESTORE and SET, PSO COMPUTE DIGITAL SIGNATURE) over the card command
# layer.
add_library(wimi_wm_pinsign STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_pin.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_sign.cpp)
target_include_directories(wimi_wm_pinsign PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimi_wm_pinsign PUBLIC wimi_wm_sl)

r740_test(NAME wimi_wm_pinsign_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_pinsign_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_pinsign_route.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimi_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimi_wm_pinsign wimi_sim_card wim_card phone_start r740_standins)
if(TARGET wimi_wm_pinsign_tests)
  target_include_directories(wimi_wm_pinsign_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  target_compile_definitions(wimi_wm_pinsign_tests PRIVATE
    WIMI_CARD_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_wim_card.py")
endif()
