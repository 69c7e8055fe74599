// For benchmark programs over the file services: a fresh data folder with
// the phone's memory, the permanent memory manager and the file services
// started on it, and the program's main that stops them and removes it.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SimConfig.h"
#include "fs.h"
#include "os_mem.h"
#include "pmm.h"

// The folder, made under the temporary directory as "<prefix>-XXXXXX" and
// started at the first call; the program aborts when that fails. One
// folder per program: later calls return the first one.
inline const std::string& bench_fs_folder(const char* prefix) {
    static const std::string folder = [prefix] {
        std::string f = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(f.data())) std::abort();
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, f.c_str(), 0);
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        pmm_init();
        if (!pmm_started()) std::abort();
        fs_start();
        return f;
    }();
    return folder;
}

// The benchmarks run, then the file services and the permanent memory
// stopped and the folder (`folder()`) removed; exits without the static
// destructors.
inline int bench_fs_main(int argc, char** argv, const std::string& (*folder)()) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs_stop();
    pmm_stop();
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
    std::fflush(stdout);
    std::_Exit(0);
}
