/*
 * Packs and posts the error tone request, skipping the send when packing fails, and narrows a
 * typed code to 8 bits, blanking the field first so that null text leaves it empty.
 */
#include "sec_common.h"

#include <cstring>

#include "srvtone.h"
#include "cm_commgr.h"

void sec_error_tone(void* sender) {
    const TonePlayReq r = {0, SEC_ERROR_TONE, 0, 0, 0, 0xFF, 0, 0, 0, 0, nullptr};
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, sender, m);
}

std::size_t sec_code_from_ucs2(const ucs2_char* text, char (&code)[SEC_CODE_FIELD]) {
    std::memset(code, 0, sizeof code);
    std::size_t n = 0;
    if (!text) return 0;
    for (; text[n] != 0; ++n)
        if (n < SEC_CODE_FIELD - 1) code[n] = static_cast<char>(text[n] & 0xFF);
    return n;
}
