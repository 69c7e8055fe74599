# The provisioning settings panel: the settings store and the records come
# from the WAP settings library (its headers also before it has sources).
if(TARGET wapset)
  list(APPEND WAP_SETTINGS_EXTRA_LIBS wapset)
endif()
include_directories(${PROJECT_SOURCE_DIR}/wap_services/servers/wapset)
