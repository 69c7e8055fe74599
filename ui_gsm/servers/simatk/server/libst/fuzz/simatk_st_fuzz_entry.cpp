/*
 * Gives one input to the answer reader of a call, an SS and a USSD state in turn and aborts when
 * the outcome breaks a limit. Each state first reads the message under the SIM answer's key, then
 * is set up again and reads it under another key, which must leave no result and cause 2. The
 * states share one message, so it is freed after the loop.
 */
#include "simatk_st_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kmf_msg.h"
#include "simatk_st.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

int simatk_st_cc_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFF0) return 0;
    // A received message of exactly these bytes, so that nothing past them
    // may be read.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    // An empty input may come with a null pointer, which memcpy must not get even for zero bytes.
    if (size) std::memcpy(m, data, size);
    SimatkDest dest;
    tlv_dest_clear(&dest);
    dest.length = 3;
    std::memcpy(dest.chars, "123", 3);
    SimatkBcc bcc{};
    const SimatkLocation loc{};
    for (std::uint8_t kind : {SIMATK_CALL, SIMATK_SS, SIMATK_USSD}) {
        auto* st = static_cast<class_st_cc*>(ooc_new(&class_st_cc_Class, nullptr, 0xB0, 0));
        Check(st != nullptr);
        class_st_cc_setup(st, kind, &dest, kind == SIMATK_CALL ? &bcc : nullptr, &loc, 1);
        // Through the answer event as the request hands it over, under both
        // the right key and another.
        Check(class_st_answer(st, m, 0x09D1));
        const SimatkCcResult* r = class_st_cc_result(st);
        if (r) {
            Check(st->base.m_error == 0);
            Check(r->result >= 1 && r->result <= 4);
            Check((r->new_type != nullptr) == (r->result == 3));
            if (r->new_type) Check(*r->new_type >= SIMATK_CALL && *r->new_type <= SIMATK_USSD);
            if (r->new_dest) Check(r->new_dest->chars[r->new_dest->length] == 0);
            if (r->new_bcc)
                Check(r->new_bcc->ccp1_length <= SIMATK_MAX_LEN_BCC && r->new_bcc->ccp2_length <= SIMATK_MAX_LEN_BCC);
            if (r->alpha) Check(r->alpha->length <= SIMATK_MAX_LEN_DEST);
        } else {
            Check(st->base.m_error == 1 && st->cause >= 1 && st->cause <= 5);
        }
        // Without a second setup the answer event would assert, since the first answer has ended
        // the waiting.
        class_st_cc_setup(st, kind, &dest, kind == SIMATK_CALL ? &bcc : nullptr, &loc, 0);
        class_st_answer(st, m, 0x0901);
        Check(class_st_cc_result(st) == nullptr && st->cause == 2);
        ooc_send0(st, OOC_DELETE);
    }
    CM_KMFMes_Free(m);
    return 0;
}
