# The erase delegates on the SIM memory of the phonebook server, made in the
# UI task, over the SIM server's dialling-number services on the simulated
# test card (the SIM tasks in the run's process); the security server
# scripted in the UI task.
include(${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/card_test.cmake)
contacts_card_test(NAME contacts_merase_sim_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/merase_sim_test.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
  LIBS contacts_merase
  CASES MeraseSimCard.EraseOneThenAllOfTheSimOnTheCard)
