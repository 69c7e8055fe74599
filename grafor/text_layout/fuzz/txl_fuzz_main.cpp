// libFuzzer entry: phone memory and the run directory's fonts once (the
// build's, or R740_HOME's).
#include <cstdlib>
#include <string>

#include "SimConfig.h"
#include "font.h"
#include "language_pack.h"
#include "os_mem.h"
#include "txl_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        const char* home = std::getenv("R740_HOME");
        SimConfigSetProperty("rundir", (std::string(home ? home : R740_BUILD_RUN_DIR) + "/").c_str());
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        font_load_all();
        return true;
    }();
    (void)ready;
    txl_fuzz_one(data, size);
    return 0;
}
