// libFuzzer target over pb_server_fuzz_one (pb_server_fuzz_entry.cpp): the
// phone with the server on the real memories is started once in this
// process on a data folder of its own; each input is handed to the
// script's task, which feeds it to the server and reports the checks back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "host/sync.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_server_fixture.h"
#include "pb_server_fuzz_entry.h"
#include "pb_server_integ_support.h"
#include "pmm_test_folder.h"

namespace {

std::mutex g_lock;
std::vector<std::uint8_t> g_input;
bool g_has_input = false;
int g_result = 0;
host::Event g_started(true);
host::Event g_done(false);

void Script() {
    pbi::wait_started();
    pbi::sim_indicate(pbi::sim_event(7, PB_SIM_EVENT_CHANGED));
    pbt::next_key(pbt::kSubscriber, pbt::Key(PB_SIM_LOADED_IND), 20000);
    g_started.set();
    for (;;) {
        std::vector<std::uint8_t> input;
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (g_has_input) {
                input.swap(g_input);
                have = true;
            }
        }
        if (!have) {
            pbt::wait_ticks(1);
            continue;
        }
        const int r = pb_server_fuzz_one(input.data(), input.size());
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_has_input = false;
            g_result = r;
        }
        g_done.set();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static PmmTestFolder* folder = new PmmTestFolder;
    static bool booted = [] {
        pbt::boot(Script, pbi::real());
        g_started.wait(120000);
        return true;
    }();
    (void)folder;
    (void)booted;
    if (size == 0) return 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_input.assign(data, data + size);
        g_has_input = true;
    }
    g_done.wait(600000);
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_result != 0) std::abort();
    return 0;
}
