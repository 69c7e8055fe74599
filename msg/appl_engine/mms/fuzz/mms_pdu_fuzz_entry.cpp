/*
 * Takes one input through decode, expand, measure, encode and decode again, each step working on
 * the previous one's result. DecodeCopy hands its block to the decoder and does not free it on any
 * path. The entry deletes each message it gets back.
 */
#include "mms_pdu_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "mms_pdu.h"
#include "os_mem_ready.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

MmsMessage* DecodeCopy(const std::uint8_t* data, std::size_t size) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size == 0 ? 1 : size)));
    Check(block != nullptr);
    if (size > 0) std::memcpy(block, data, size);
    MmsMessage* message = nullptr;
    const MmsResult r = mms_pdu_decode(block, static_cast<std::uint32_t>(size), message);
    Check(r == MMS_OK || r == MMS_ERR_FORMAT || r == MMS_ERR_NOMEM);
    // A format error may still come with a message, which then goes through the same steps as a
    // fully decoded one; running out of memory must leave none.
    Check(r == MMS_OK || r == MMS_ERR_FORMAT || message == nullptr);
    if (message) Check(message->FieldCount() > 0);
    return message;
}

}  // namespace

int mms_pdu_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    if (size > 0x100000) return 0;
    MmsMessage* message = DecodeCopy(data, size);
    if (!message) return 0;
    Check(!message->IsExpanded());
    Check(message->EncodedSize() == size);
    // The decoded values must not outlive the PDU they came from.
    Check(message->Expand() == 1);
    Check(message->Pdu() == nullptr);

    for (bool validate : {false, true}) {
        std::uint32_t measured = 0;
        // Measuring may refuse a message, with validation or without; only a measured one has to
        // encode.
        if (mms_pdu_measure(*message, validate, measured) != MMS_OK) continue;
        std::vector<std::uint8_t> out(measured == 0 ? 1 : measured);
        std::uint32_t written = 0;
        Check(mms_pdu_encode(*message, out.data(), measured, validate, written) == MMS_OK);
        Check(written == measured);
        // The second decode may give no message, and deleting null does nothing.
        if (!validate && written > 0) {
            MmsMessage* again = DecodeCopy(out.data(), written);
            delete again;
        }
    }
    delete message;
    return 0;
}
