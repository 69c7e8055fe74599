// main() of the benchmarks that load through the network fixture's phone:
// the phone's memory made ready, a permanent-memory folder of their own, the
// WAP settings server in the client task and a browser for the runtime's
// hooks; `benchmarks` runs in the client task. The phone's threads run on,
// so the process ends without static destructors.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "SimBrowserManager.h"
#include "net_phone.h"
#include "page_client.h"
#include "os_mem.h"
#include "pmm_test_folder.h"

inline int RunOnNetPhone(int argc, char** argv, void (*benchmarks)()) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    int result;
    {
        PmmTestFolder folder;
        netphone::SettingsServerInClientTask objects;
        if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
        result = netphone::run(benchmarks, 30 * 60 * 1000);
    }
    benchmark::Shutdown();
    std::fflush(stdout);
    std::_Exit(result);
}
