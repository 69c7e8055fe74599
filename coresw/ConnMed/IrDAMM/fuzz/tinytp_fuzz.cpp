// libFuzzer target: connect, data and disconnect PDUs from the peer and the
// service's flow control, handed to a phone task that serves them (see
// tinytp_fuzz.h).
#include "tinytp_fuzz.h"

#include "irda_fuzz_boot.h"

namespace {
constexpr std::size_t kMaxInput = 2048;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = irda_fuzz::boot<tinytp_fuzz_one>("TTP_FUZZ_TASK", 20, false);
    (void)booted;
    if (size > kMaxInput) return 0;
    irda_fuzz::g_input.run(data, size, "the TinyTP input was not served");
    return 0;
}
