/*
 * Decodes one input, checks the fixed parts of the returned block, walks its sequence to the end
 * code and frees it. Inputs too long for the 16-bit length, and a null result, are passed over. A
 * failed check aborts, which a fuzzer sees as a crash.
 */
#include "ringtone_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "os_mem.h"
#include "ringtone.h"
#include "srvtone.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

int ringtone_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFF) return 0;
    std::uint8_t* r = ringtone_bitstream_to_sequence(size ? data : nullptr, static_cast<std::uint16_t>(size));
    if (!r) return 0;
    static constexpr std::uint8_t kHead[] = {0, 2, 252, 10, 1};
    const std::uint8_t* s = r + RINGTONE_SEQUENCE_AT;
    Check(std::memcmp(s, kHead, sizeof kHead) == 0);
    Check(r[RINGTONE_ERROR_AT] == 0);
    Check(r[RINGTONE_RESULT_SIZE - 1] == 0);
    std::uint16_t last_unit;
    // Copied bytewise, so the title's offset needs no alignment.
    std::memcpy(&last_unit, r + RINGTONE_TITLE_AT + 2 * (RINGTONE_TITLE_UNITS - 1), 2);
    Check(last_unit == 0);
    // Signed, since a negative step result ends the walk and fails the check after it.
    long at = 0;
    while (at >= 0 && s[at] != SRVTONE_SEQ_END) at = srvtone_seq_next_in({s, RINGTONE_SEQUENCE_MAX}, static_cast<std::uint32_t>(at));
    Check(at >= 0 && at < static_cast<long>(RINGTONE_SEQUENCE_MAX));
    // The fixed tail closes it.
    Check(at >= 7 && s[at - 1] == SRVTONE_SEQ_STOP && s[at - 7] == SRVTONE_SEQ_CONTROL);
    os_block_dealloc(r);
    return 0;
}
