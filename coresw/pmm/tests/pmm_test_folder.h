// A fresh data folder for each test: made with mkdtemp, named to the manager
// through its folder property, removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "SimConfig.h"
#include "pmm.h"

struct PmmTestFolder {
    std::string path;
    PmmTestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "r740-pmm-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, path.c_str(), 0);
    }
    ~PmmTestFolder() {
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string image() const { return path + "/" + PMM_IMAGE_NAME; }
};
