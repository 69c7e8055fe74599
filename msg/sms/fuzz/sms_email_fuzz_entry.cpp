#include "sms_email_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "os_mem.h"
#include "sms_email.h"
#include "sms_ui_params.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::u16string Of(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// A field found: not empty and part of the text.
void CheckField(const ucs2_char* field, const std::u16string& text) {
    if (!field) return;
    const std::u16string f = Of(field);
    Check(!f.empty());
    Check(text.find(f) != std::u16string::npos);
}

}  // namespace

int sms_email_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The text: one character for each pair of bytes, low byte first.
    const std::size_t n = size / 2;
    auto* text = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
    if (!text) return 0;
    for (std::size_t i = 0; i < n; ++i)
        text[i] = static_cast<ucs2_char>(data[2 * i] | data[2 * i + 1] << 8);
    text[n] = 0;
    const std::u16string before = Of(text);

    if (SmsEmailFields* f = sms_email_text_parse(text)) {
        Check(f->address != nullptr);
        Check(sms_email_address_valid(f->address, 0));
        CheckField(f->name, before);
        CheckField(f->address, before);
        CheckField(f->subject, before);
        CheckField(f->body, before);
        sms_email_fields_free(f);
    }
    Check(Of(text) == before);
    sms_email_address_valid(text, size > 0 ? data[0] : 0);
    const std::u16string half = before.substr(0, before.size() / 2);
    sms_address_ends_match(text, reinterpret_cast<const ucs2_char*>(half.c_str()));
    os_block_dealloc(text);

    SmsPictureContent content{};
    const std::uint8_t result = sms_picture_content_parse(data, static_cast<std::uint32_t>(size), &content);
    Check(result == SMS_PICTURE_BAD || result == SMS_PICTURE_READ || result == SMS_PICTURE_OTHER);
    Check(content.text_length <= SMS_PICTURE_TEXT_MAX && content.name_length <= SMS_PICTURE_NAME_MAX &&
          content.tone_length <= SMS_PICTURE_TONE_MAX);
    if (content.bitmap) {
        Check(content.width > 0 && content.width <= 72 && content.height > 0 && content.height <= 28);
        Check(content.bitmap_size == (content.width * content.height + 7) / 8);
        Check(os_block_requested_size(content.bitmap) >= content.bitmap_size);
        os_block_dealloc(content.bitmap);
    }
    return 0;
}
