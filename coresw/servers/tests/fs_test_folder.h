// The file services on a fresh data folder, for programs outside a test
// fixture (fuzz entries): the phone's memory and the permanent memory
// manager started on the folder and the content preloaded; stopped and the
// folder removed at the end.
#pragma once

#include "fs.h"
#include "pmm_test_folder.h"

struct FsTestFolder {
    PmmTestFolder folder;
    FsTestFolder() {
        pmm_test_start();
        fs_content_preload();
    }
    ~FsTestFolder() {
        fs_stop();
        pmm_stop();
    }
};
