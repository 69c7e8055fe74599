# The phonebook side of the vCard codec: the contact to and from the
# phonebook server's entry fields, the phonebook requests and replies, the
# short replies and indications of resource 0x5D.
target_sources(vcard_codec PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/vcard_pb.cpp)
target_link_libraries(vcard_codec PUBLIC contacts_vcard framework)

r740_test(NAME vcard_pb_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcard_pb_test.cpp
  LIBS vcard_codec phone_start r740_standins)
