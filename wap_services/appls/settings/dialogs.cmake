# The settings dialogs: the setting-set editor, the connection, download,
# appearance and security pages and the settings delegates. They report
# set names and proxies to the host through the runtime (simlib) and keep
# the sets in the WAP settings store. The start-URL application of the
# browser's phone applications completes its URLs with the editor's rule.
list(APPEND WAP_SETTINGS_EXTRA_LIBS wapset simlib)
list(APPEND WAP_SETTINGS_TEST_EXTRA_INCLUDES ${PROJECT_SOURCE_DIR}/wap_services/servers/wapset/tests)
if(TARGET ujx_ui_browser)
  target_link_libraries(ujx_ui_browser PUBLIC wap_settings)
endif()
