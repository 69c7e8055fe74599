// A fresh data folder for each test: made with mkdtemp, named to the manager
// through its folder property, removed afterwards. The runtime's log goes to
// "emulator.log" in it, where the tests read the warnings.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SimConfig.h"
#include "SimTrace.h"
#include "os_mem.h"
#include "pmm.h"

struct PmmTestFolder {
    std::string path;
    PmmTestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "r740-pmm-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, path.c_str(), 0);
        SimLogSetFilePath(log());
    }
    ~PmmTestFolder() {
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
        SimLogSetFilePath("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string image() const { return path + "/" + PMM_IMAGE_NAME; }
    std::string log() const { return path + "/emulator.log"; }
    std::string log_text() const {
        std::ifstream in(log());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// The phone's memory and the permanent memory manager started on the
// folder, outside the kernel (tests of code that stores records).
inline bool pmm_test_start() {
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    pmm_init();
    return pmm_started();
}
