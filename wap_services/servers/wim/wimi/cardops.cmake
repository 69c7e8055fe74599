# wimi_wm_card: the card path of the WIM server's card operations (card
# sessions on the core's WIM context, operation records and the list of
# running card operations, event records of the card delegate's queue,
# the WIM application's open, object selection, key lookup, certificate
# write and delete, the operations' timers), over the card-access
# dispatcher, the tables and the certificate storage. The WIM server is
# reached only through what it installs (sender, owner, resolver).
add_library(wimi_wm_card STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimi_wm_card.cpp)
target_include_directories(wimi_wm_card PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimi_wm_card PUBLIC wimi_wm_store wimi_wm_tab wimi_wm_sl wim_pemba simlib r740_host)
