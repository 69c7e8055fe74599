/*
 * Cuts the input into steps of an id byte, a length byte and a payload, and hands each to the
 * stub, which frees the message. The stub's answers come back through kSends, which stands in for
 * the framework during the run, checks their length and frees them.
 */
#include "gpds_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "gpds_stub.h"
#include "kmf_msg.h"

namespace {

void Check(std::uint8_t* m, std::uint32_t expected) {
    if (kmf_payload_available(m) != expected) std::abort();
    CM_KMFMes_Free(m);
}
void Respond(void*, void*, std::uint8_t* m) {
    const std::uint8_t id = m[1];
    Check(m, id == GPDS_RESP_03 ? GPDS_RESP_03_LENGTH : GPDS_RESP_1A_LENGTH);
}
void Indicate(void*, std::uint8_t* m) { Check(m, GPDS_IND_04_LENGTH); }
const GpdsStubSends kSends = {Respond, Indicate};

}  // namespace

int gpds_stub_fuzz_one(const std::uint8_t* data, std::size_t size) {
    gpds_stub_sends_set(&kSends);
    int handed = 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t id = data[at];
        const std::size_t length = data[at + 1];
        at += 2;
        // A length of 5 with 3 bytes left gives a payload of 3.
        const std::size_t n = at + length > size ? size - at : length;
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
        if (!m) break;
        if (n) std::memcpy(m, data + at, n);
        at += n;
        gpds_stub_message(nullptr, m, static_cast<std::uint16_t>(GPDS_RESOURCE << 8 | id));
        ++handed;
    }
    gpds_stub_sends_set(nullptr);
    return handed;
}
