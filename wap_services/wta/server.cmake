# The WTA manager server, its dispatcher and the state-machine runtime: the
# browser packs the string lists of its script requests with the runtime's
# packer.
target_link_libraries(browser_app PUBLIC wap_wta)
