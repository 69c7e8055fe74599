#include "SmsEditorText.h"

#include "os_mem.h"

ucs2_char* sms_msg_editor_text(const ucs2_char* text) {
    const std::uint32_t n = text ? ucs2_strlen(text) : 0;
    const std::uint32_t room = n < SMS_MSG_EDITOR_MAX ? n : SMS_MSG_EDITOR_MAX;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((room + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < n && at < SMS_MSG_EDITOR_MAX; ++i) {
        if (text[i] == '\r') {
            out[at++] = '\n';
            if (i + 1 < n && text[i + 1] == '\n') ++i;
        } else {
            out[at++] = text[i];
        }
    }
    out[at] = 0;
    return out;
}
