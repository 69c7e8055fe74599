/*
 * Sends a WTA request text to its server and turns the answer into a WML variable. The owner
 * stored at construction serves both ways: as sender of the request and as the application whose
 * page state and interpreter the answer uses.
 */
#include "rz_browser_wtaif.h"

#include <cstdio>
#include <cstring>

#include "rz_wml_interp.h"
#include "cm_commgr.h"
#include "rz_browser_application.h"

namespace {

IfWta* W(void* o) { return static_cast<IfWta*>(o); }

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&IfWta_Class, o, id, a1, a2, a3);
    W(o)->owner = ooc_as<void>(a2);
    return ooc_ptr(o);
}

// Message 4: the text and its terminator.
OocWord Request(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* text = ooc_as<const RZ_Ucs2>(a1);
    if (!text) return 1;
    std::size_t n = 0;
    while (text[n]) ++n;
    // Two header bytes, then the text with its terminator: two characters make 2 + 2 * 3 = 8
    // bytes.
    const std::size_t bytes = 2 + 2 * (n + 1);
    if (bytes > 0xFFF0) return 1;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes));
    if (!m) return 1;
    m[0] = 0;
    m[1] = IFWTA_MSG_REQUEST;
    std::memcpy(m + 2, text, 2 * (n + 1));
    return CM_ComMgr_SendToResource(IFWTA_RESOURCE, W(o)->owner, m) == 0 ? 0 : 1;
}

// Key 0x8806: a 16-bit result at offset 2, then the UCS-2 variable name.
OocWord Answer(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (static_cast<std::uint16_t>(a3) != IFWTA_KEY_ANSWER || !p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    // Six bytes are the header, the result and one name character.
    if (n < 6) return 0;
    auto* app = static_cast<RZ_Browser_Application*>(W(o)->owner);
    // An answer that arrives when no page is shown is dropped.
    if (!app || !app->state.pageShown) return 0;
    std::int16_t result;
    std::memcpy(&result, p + 2, 2);
    // The name, up to its terminator or the end of the message.
    RZ_Ucs2 name[128];
    std::size_t len = 0;
    // Stops at 127 characters to leave room for the terminator, and ignores an odd last byte.
    for (std::size_t at = 4; at + 1 < n && len + 1 < std::size(name); at += 2) {
        RZ_Ucs2 c;
        std::memcpy(&c, p + at, 2);
        if (c == 0) break;
        name[len++] = c;
    }
    name[len] = 0;
    if (len == 0) return 0;
    // A result of 0 sets the variable to an empty text, not to "0".
    RZ_Ucs2 value[8] = {0};
    if (result != 0) {
        char digits[8];
        // The longest result, "-32768", takes seven bytes with its terminator and fits both
        // buffers.
        const int k = std::snprintf(digits, sizeof digits, "%d", result);
        for (int i = 0; i < k; ++i) value[i] = static_cast<RZ_Ucs2>(digits[i]);
        value[k] = 0;
    }
    if (void* interpreter = RZ_Browser_CurrentWmlInterpreter(app)) RZ_Wml_SetVar(static_cast<RZ_Wml_Interp_t*>(interpreter), name, value);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {IFWTA_REQUEST, Request}, {IFWTA_ANSWER, Answer}, {0, nullptr},
};

}  // namespace

const OocClass IfWta_Class = {&IfWta_Class, &Object_Class, kEvents, 3, sizeof(IfWta), "IF Wta"};
