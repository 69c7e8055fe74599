# tel part of the WTA objects: the controllers reach the dial, phonebook
# save, phonebook and call server stand-ins by name.
target_include_directories(wap_wta PUBLIC ${PROJECT_SOURCE_DIR}/standins)
