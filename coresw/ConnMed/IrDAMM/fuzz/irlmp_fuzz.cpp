// libFuzzer target: LM-PDUs, connectionless segments, IAS queries and IAS
// answers (see irlmp_fuzz.h), handed to a phone task that serves them.
#include "irlmp_fuzz.h"

#include "irda_fuzz_boot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = irda_fuzz::boot<irlmp_fuzz_one>("IRLMP_FUZZ", 90, false);
    (void)booted;
    irda_fuzz::g_input.run(data, size, "the IrLMP input was not served");
    return 0;
}
