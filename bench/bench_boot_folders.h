// A booted phone's folders for a benchmark: a fresh folder under /tmp with
// the settings file `ini` for the simulation, the XDG folders inside it, no
// window, and the language pack from the run folder; the process works in it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench_boot {

inline void PrepareFolders(const char* tag, const char* ini) {
    std::string pattern = std::string("/tmp/r740-") + tag + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/config/r740");
    std::ofstream(dir + "/config/r740/simulation.ini") << ini;
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("R740_WINDOW", "off", 1);
    ::setenv("R740_HOME", R740_BUILD_RUN_DIR, 0);
    if (::chdir(dir.c_str()) != 0) std::perror("chdir");
}

}  // namespace bench_boot
