// libFuzzer entry of the network's USSD answer: phone memory and the
// language pack's alphabet once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SimConfig.h"
#include "gsm_lib.h"
#include "language_pack.h"
#include "os_mem_ready.h"
#include "ussd_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    if (!gsm_alphabet_table()) {
        const char* home = std::getenv("R740_HOME");
        SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        gsm_alphabet_table_load();
    }
    ussd_sim_fuzz_one(data, size);
    return 0;
}
