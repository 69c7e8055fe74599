// For the tests of the settings store's users: the permanent memory manager
// (re)started on a fresh data folder and the store formatted there. The
// phone's memory is left as it is (a running kernel keeps its blocks).
#pragma once

#include "pmm.h"
#include "pmm_test_folder.h"
#include "wapsett_store.h"

inline bool wapsett_test_store_anew() {
    pmm_stop();
    pmm_test_folder_anew();
    pmm_init();
    return pmm_started() && WapSett_Init() == WAPSETT_OK;
}
