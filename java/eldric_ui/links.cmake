# The Java content subscriber (object 0xE3 of the UI task) and the download
# links delegate (sources of java_apps, the folder's glob). The subscriber
# talks to the content dispatcher by its client calls; the links delegate
# uses the bookmark store, the link store, the common dialogs and reaches
# the start-URL and bookmarks applications by their object numbers (their
# headers only); the bookmark sender is installed by the UI task's start-up.
target_include_directories(java_apps PRIVATE ${PROJECT_SOURCE_DIR}/wap_services/appls/bookmarks)
target_link_libraries(java_apps PUBLIC wap_content_disp wap_bookmarks)
