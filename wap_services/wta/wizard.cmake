# wizard part of the WTA objects: the WTA UI wizard of the WTA manager
# application starts the confirmation dialog, a stand-in until the message
# applications' dialogs are here.
target_include_directories(wap_wta PRIVATE ${PROJECT_SOURCE_DIR}/standins)
