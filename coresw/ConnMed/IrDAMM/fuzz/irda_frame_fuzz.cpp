// libFuzzer target: IrLAP frames on a connected link, through the
// classifier and the layers above it (see irda_frame_fuzz.h), handed to a
// phone task that serves them.
#include "irda_frame_fuzz.h"

#include "irda_fuzz_boot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = irda_fuzz::boot<irda_frame_fuzz_one>("IRDA_FRAME_FUZZ", 90, true);
    (void)booted;
    irda_fuzz::g_input.run(data, size, "the infrared frame was not served");
    return 0;
}
