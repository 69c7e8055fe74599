/*
 * Builds a stored message or a bare message object from arbitrary bytes and puts the store's
 * questions to it. Both ways meet in Exercise, and the object is deleted at the end of its path.
 * The bytes and the phone images lie in heap blocks of just the needed size, at least one byte in
 * the first two cases, so an access past the end leaves the block.
 */
#include "sms_stored_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "sms_msg.h"
#include "sms_stored_msg.h"
#include "sms_tpdu.h"

namespace {

// Everything a reader of the store asks of a message object.
void Exercise(void* message) {
    SmsMessageHeader h{};
    ooc_send1(message, TM_FILL_HEADER, ooc_ptr(&h));
    ooc_send1(message, TM_MATCHES, ooc_ptr(&h));
    ooc_send1(message, TM_MATCHES, 0);
    ooc_send0(message, TM_GET_CLASS);
    ooc_send0(message, TM_STORAGE_HINT);
    const auto size = static_cast<std::size_t>(ooc_send0(message, TM_GET_SIZE));
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    ooc_send1(message, TM_TO_PHONE_IMAGE, ooc_ptr(copy.get()));
    // A phone image must begin with the record kind of its own class; a mismatch stops the run.
    if (size && (copy[0] != sms_message_class_of(message)->record_kind)) std::abort();
    SmsTpduRecord image{};
    ooc_send1(message, TM_TO_SIM_IMAGE, ooc_ptr(&image));
}

}  // namespace

int sms_stored_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t pick = data[0] % 3;
    const std::size_t n = size - 1;
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[n ? n : 1]);
    std::memcpy(bytes.get(), data + 1, n);
    if (pick == 2) {
        void* m = sms_message_class_create(bytes.get(), static_cast<std::uint32_t>(n));
        if (m) {
            Exercise(m);
            ooc_send0(m, OOC_DELETE);
        }
        return 0;
    }
    StoredMessage* sm = sm_new();
    if (!sm) return 0;
    if (pick == 0) {
        ooc_send2(sm, SM_FROM_PHONE_IMAGE, ooc_ptr(bytes.get()), n);
    } else {
        SmsTpduRecord image{};
        // Longer input is cut to the record, shorter input leaves zeros behind it.
        std::memcpy(&image, bytes.get(), n < sizeof image ? n : sizeof image);
        ooc_send1(sm, SM_FROM_SIM_IMAGE, ooc_ptr(&image));
    }
    SmsMessageHeader h{};
    ooc_send1(sm, SM_FILL_HEADER, ooc_ptr(&h));
    // The stored message may hold no message object; its own header and image are still asked for
    // below.
    if (sm->message) Exercise(sm->message);
    const std::size_t image_size = sm_phone_image_size(sm);
    std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[image_size]);
    ooc_send1(sm, SM_TO_PHONE_IMAGE, ooc_ptr(image.get()));
    ooc_send0(sm, OOC_DELETE);
    return 0;
}
