/*
 * Builds message records and zero-terminated strings in blocks from the phone allocator. Both
 * string builders work alike: they count the characters first, take one block with room for the
 * terminator, then fill it by index. When the block can't be had, they pass null on to the caller.
 */
#include "SmsMsg.h"

#include <cstring>

#include "os_mem.h"

namespace {

std::uint32_t Length(const ucs2_char* s) { return s ? ucs2_strlen(s) : 0; }

ucs2_char* Block(std::uint32_t characters) {
    auto* b = static_cast<ucs2_char*>(os_block_alloc((characters + 1) * sizeof(ucs2_char)));
    if (b) b[0] = 0;
    return b;
}

std::uint32_t Put(ucs2_char* to, std::uint32_t at, const ucs2_char* s) {
    for (std::uint32_t i = 0, n = Length(s); i < n; ++i) to[at++] = s[i];
    return at;
}

}  // namespace

sms_msg_t* sms_msg_new() {
    auto* m = static_cast<sms_msg_t*>(os_block_alloc(sizeof(sms_msg_t)));
    if (m) std::memset(static_cast<void*>(m), 0, sizeof *m);
    return m;
}

void sms_msg_free(sms_msg_t* message) {
    if (!message) return;
    if (message->text) os_block_dealloc(message->text);
    os_block_dealloc(message);
}

ucs2_char* sms_email_text_build(const ucs2_char* address, const ucs2_char* subject, const ucs2_char* text) {
    const bool hasSubject = Length(subject) > 0;
    // The 3 covers the two marks before the subject and the one after it, the 1 the blank. Lengths
    // 3, 2 and 4 give 3 + 5 + 4 = 12, and Block adds the terminator.
    const std::uint32_t n = Length(address) + (hasSubject ? Length(subject) + 3 : 1) + Length(text);
    ucs2_char* out = Block(n);
    if (!out) return nullptr;
    std::uint32_t at = Put(out, 0, address);
    if (hasSubject) {
        out[at++] = '#';
        out[at++] = '#';
        at = Put(out, at, subject);
        out[at++] = '#';
    } else {
        out[at++] = ' ';
    }
    at = Put(out, at, text);
    out[at] = 0;
    return out;
}

ucs2_char* sms_msg_editor_text(const ucs2_char* text) {
    std::uint32_t n = Length(text);
    ucs2_char* out = Block(n < SMS_MSG_EDITOR_MAX ? n : SMS_MSG_EDITOR_MAX);
    if (!out) return nullptr;
    std::uint32_t at = 0;
    // The limit counts characters written, not read: 766 characters with one CR LF pair come out
    // whole as 765.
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
