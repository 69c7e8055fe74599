// What the SS message tests share: byte strings and the GSM alphabet of the
// run folder's language pack.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "gsm_lib.h"
#include "language_pack.h"

namespace ss_msg_test {

using Bytes = std::vector<std::uint8_t>;

// The phone's character set against the GSM alphabet, as the phone loads it.
inline void alphabet_load() {
    if (gsm_alphabet_table()) return;
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    ppm_unload_for_test();
    gsm_alphabet_table_load();
    ASSERT_NE(gsm_alphabet_table(), nullptr);
}

}  // namespace ss_msg_test
