// libFuzzer target: connect data, SDUs and control-parameter blocks from the
// peer, and IrCOMM's events, handed to a phone task that serves them (see
// ircomm_fuzz.h).
#include "ircomm_fuzz.h"

#include "irda_fuzz_boot.h"

namespace {
constexpr std::size_t kMaxInput = 2048;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = irda_fuzz::boot<ircomm_fuzz_one>("IRCOMM_FUZZ_TASK", 20, false);
    (void)booted;
    if (size > kMaxInput) return 0;
    irda_fuzz::g_input.run(data, size, "the IrCOMM input was not served");
    return 0;
}
