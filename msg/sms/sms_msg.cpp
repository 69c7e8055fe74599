// The SMS message record: life cycle, concatenated parts, sizes and coding,
// the UI language tests, status report classes, table helpers and the
// picture cut.
#include "sms_msg.h"

#include <algorithm>
#include <cstring>

#include "language_pack.h"
#include "os_mem.h"
#include "sms_alphabet.h"
#include "text.h"

namespace {

// Keeps a message record consistent while its text moves between two forms, one whole string and
// up to three part strings, and while the record is created, cloned and freed. The record owns its
// buffers, so the code copies them deeply and frees them along with it. The coding in `dcs`
// chooses the character limits for splitting and shortening, while the segment count and the
// limits for a new text look at the characters themselves. The remaining functions keep no message
// state: they classify languages and status bytes, edit flat tables and crop bitmaps.
ucs2_char* TextCopy(const ucs2_char* text, std::uint32_t length) {
    auto* out = static_cast<ucs2_char*>(os_block_alloc((length + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    std::memcpy(out, text, length * sizeof(ucs2_char));
    out[length] = 0;
    return out;
}

// A size of zero still gets a one-byte block, so null means that allocation failed, not that the
// data was empty.
void* BytesCopy(const void* data, std::uint32_t size) {
    void* out = os_block_alloc(size ? size : 1);
    if (out && size) std::memcpy(out, data, size);
    return out;
}

// Nulling each slot lets the record be split again or freed later without releasing the same block
// twice.
void PartsFree(SmsMessage* msg) {
    for (ucs2_char*& part : msg->part_text) {
        os_block_dealloc(part);
        part = nullptr;
    }
}

bool IsUcs2(const SmsMessage* msg) { return sms_dcs_is_ucs2(msg->dcs); }

// The language-pack section that marks a language whose messages go as
// UCS-2 although its script may fit the default alphabet.
constexpr std::uint32_t kSectionLdb = ppm_fourcc('L', 'D', 'B', '\0');

bool LanguageIn(std::uint8_t language, std::initializer_list<std::uint8_t> codes) {
    return std::find(codes.begin(), codes.end(), language) != codes.end();
}

}  // namespace

// ---- Life cycle ----

SmsMessage* sms_msg_new() {
    auto* msg = static_cast<SmsMessage*>(os_block_alloc(sizeof(SmsMessage)));
    if (!msg) return nullptr;
    // The owned pointers must start out null, because later calls read them to decide what to
    // copy, join or free.
    std::memset(msg, 0, sizeof *msg);
    msg->dcs = sms_language_needs_ucs2() ? SMS_DCS_UCS2 : SMS_DCS_GSM7;
    msg->pid = 0;
    sms_msg_init(msg);
    return msg;
}

void sms_msg_init(SmsMessage* msg) {
    msg->status = SMS_STATUS_NOT_SENT;
    msg->kind = SMS_KIND_SUBMIT;
    msg->first_octet = SMS_FO_SUBMIT;
}

SmsMessage* sms_msg_copy(const SmsMessage* msg) {
    if (!msg) return nullptr;
    auto* copy = static_cast<SmsMessage*>(os_block_alloc(sizeof(SmsMessage)));
    if (!copy) return nullptr;
    // The raw copy carries over the plain fields but also duplicates the source's pointers. The
    // lines below must replace every one of them, or both records would own the same blocks. A new
    // owned pointer field needs a line here and one in sms_msg_free.
    std::memcpy(copy, msg, sizeof *copy);
    copy->text = msg->text ? TextCopy(msg->text, ucs2_strlen(msg->text)) : nullptr;
    copy->picture = msg->picture ? static_cast<std::uint8_t*>(BytesCopy(msg->picture, msg->picture_length)) : nullptr;
    copy->udh = msg->udh ? static_cast<std::uint8_t*>(BytesCopy(msg->udh, msg->udh_length)) : nullptr;
    for (std::uint32_t i = 0; i < SMS_GROUP_PARTS; ++i)
        copy->part_text[i] = msg->part_text[i] ? TextCopy(msg->part_text[i], ucs2_strlen(msg->part_text[i])) : nullptr;
    return copy;
}

void sms_msg_free(SmsMessage* msg) {
    if (!msg) return;
    os_block_dealloc(msg->text);
    os_block_dealloc(msg->picture);
    os_block_dealloc(msg->udh);
    PartsFree(msg);
    os_block_dealloc(msg);
}

void* sms_buf_alloc(std::size_t size) {
    void* p = os_block_alloc(static_cast<std::uint32_t>(size ? size : 1));
    if (p) std::memset(p, 0, size ? size : 1);
    return p;
}

void sms_buf_free(void* p) {
    if (p) os_block_dealloc(p);
}

// ---- Concatenated parts ----

bool sms_msg_parts_split(SmsMessage* msg) {
    // `dcs` has to be set before the split, since the limits come from it and not from the
    // characters in the text.
    const std::uint32_t part = IsUcs2(msg) ? SMS_UCS2_PART : SMS_GSM7_PART;
    const std::uint32_t single = IsUcs2(msg) ? SMS_UCS2_SINGLE : SMS_GSM7_SINGLE;
    PartsFree(msg);
    msg->part_count = 0;
    msg->part_group = 0;
    const std::uint32_t length = msg->text ? ucs2_strlen(msg->text) : 0;
    // The test uses the single-message limit, which is larger than a part. 160 default-alphabet
    // characters leave `part_count` at 0, while 161 are cut into 153 and 8.
    if (length <= single) return true;
    std::uint32_t taken = 0, cuts = 0;
    while (cuts < SMS_GROUP_PARTS && taken < length) {
        const std::uint32_t n = std::min(part, length - taken);
        msg->part_text[cuts++] = TextCopy(msg->text + taken, n);
        taken += n;
    }
    msg->part_count = static_cast<std::uint8_t>(cuts);
    // With 500 default-alphabet characters, three parts take 459, so the result is false and the
    // last 41 exist only in `text`.
    return taken == length;
}

// The old `text` is released before anything else, so a record with `part_count` 0 ends up with no
// text at all. Call this for records whose content is in the part slots.
void sms_msg_parts_join(SmsMessage* msg, bool with_placeholders) {
    os_block_dealloc(msg->text);
    msg->text = nullptr;
    if (msg->part_count == 0) return;
    // The placeholder, copied out of the shared buffer of text_get.
    ucs2_char* placeholder = nullptr;
    std::uint32_t placeholder_length = 0;
    if (with_placeholders) {
        const ucs2_char* text = text_get(TEXT_ID(SMS_TEXT_PART_MISSING), text_current_language);
        placeholder_length = text ? ucs2_strlen(text) : 0;
        static const ucs2_char kEmpty[1] = {0};
        placeholder = TextCopy(text ? text : kEmpty, placeholder_length);
        if (!placeholder) placeholder_length = 0;
    }
    // Tells whether a slot stands for a part that exists in the message. With `part_count` 5 and
    // `part_group` 1, slots 0 and 1 are parts 4 and 5, and slot 2 would be part 6, so it gets no
    // placeholder.
    auto within = [msg](std::uint32_t index) {
        return 3u * msg->part_group + index + 1 <= msg->part_count;
    };
    // This pass counts a placeholder for each missing slot, while the copying pass writes one per
    // run. The size is therefore an upper bound, and the terminator goes at the length actually
    // written.
    std::uint32_t size = 0;
    for (std::uint32_t i = 0; i < SMS_GROUP_PARTS; ++i) {
        if (msg->part_text[i])
            size += ucs2_strlen(msg->part_text[i]);
        else if (with_placeholders && within(i))
            size += placeholder_length;
    }
    auto* text = static_cast<ucs2_char*>(os_block_alloc((size + 1) * sizeof(ucs2_char)));
    if (!text) {
        os_block_dealloc(placeholder);
        return;
    }
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < SMS_GROUP_PARTS; ++i) {
        const ucs2_char* piece = nullptr;
        std::uint32_t length = 0;
        if (msg->part_text[i]) {
            piece = msg->part_text[i];
            length = ucs2_strlen(piece);
        } else if (with_placeholders && within(i) && (i == 0 || msg->part_text[i - 1])) {
            piece = placeholder;
            length = placeholder_length;
        }
        if (length) std::memcpy(text + n, piece, length * sizeof(ucs2_char));
        n += length;
    }
    text[n] = 0;
    os_block_dealloc(placeholder);
    if (n == 0) {
        os_block_dealloc(text);
        return;
    }
    msg->text = text;
}

void sms_msg_parts_limit(SmsMessage* msg, std::uint8_t n) {
    if (n == 1) n = 0;
    // A record already within the limit is left untouched, including one that is not concatenated.
    if (n >= msg->part_count) return;
    PartsFree(msg);
    msg->part_count = n;
    msg->part_group = 0;
    const std::uint32_t limit =
        n == 0 ? (IsUcs2(msg) ? SMS_UCS2_SINGLE : SMS_GSM7_SINGLE) : n * (IsUcs2(msg) ? SMS_UCS2_PART : SMS_GSM7_PART);
    // The text is cut in place and its block keeps its size. For `n` = 2 in UCS-2 the limit is
    // 134, which the split below turns into two parts of 67.
    if (msg->text && ucs2_strlen(msg->text) > limit) msg->text[limit] = 0;
    if (n > 0) sms_msg_parts_split(msg);
}

// ---- Sizes and coding ----

std::uint8_t sms_msg_segment_count(const SmsMessage* msg) {
    if (!msg) return 0;
    const std::uint32_t chars = msg->text ? ucs2_strlen(msg->text) : 0;
    std::uint32_t octets = 0;
    if (chars) {
        // The size follows the characters present, not `dcs`. Septets are packed and rounded up to
        // whole octets, so 160 characters take 140. Beside a picture, each such character takes a
        // full octet.
        if (sms_text_needs_ucs2(msg->text) == SMS_DCS_UCS2)
            octets = 2 * chars;
        else if (msg->picture)
            octets = chars;
        else
            octets = (7 * chars + 7) / 8;
    }
    std::uint32_t count;
    if (msg->picture) {
        // A picture adds 8 octets, plus 3 more when there is text, and the total is divided into
        // blocks of 128. A 252-byte picture alone gives 260 octets, hence 3 messages.
        octets += msg->picture_length + 8u + (chars ? 3u : 0u);
        count = (octets + 127) / 128;
    } else {
        // Up to 140 octets fit one message; beyond that each carries 134. 161 packed characters
        // make 141 octets and need 2. An empty text still counts as 1.
        count = octets <= 140 ? 1 : (octets + 133) / 134;
    }
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(count, 0xFF));
}

void sms_text_limits_get(std::uint16_t* limit, std::uint8_t* dcs, const ucs2_char* text, bool concatenated) {
    // The language takes precedence: when it calls for UCS-2, even plain text gets the lower
    // limits and is not scanned.
    const std::uint8_t coding = sms_language_needs_ucs2() ? SMS_DCS_UCS2 : sms_text_needs_ucs2(text);
    if (dcs) *dcs = coding;
    if (limit) {
        if (coding == SMS_DCS_UCS2)
            *limit = concatenated ? SMS_UCS2_CONCAT_MAX : SMS_UCS2_SINGLE;
        else
            *limit = concatenated ? SMS_GSM7_CONCAT_MAX : SMS_GSM7_SINGLE;
    }
}

std::uint8_t sms_text_needs_ucs2(const ucs2_char* text) {
    if (!text) return 0;
    for (; *text; ++text)
        if (gsm7_reverse_code(*text) < 0) return SMS_DCS_UCS2;
    return 0;
}

bool sms_text_is_latin1(const ucs2_char* text) {
    if (!text) return true;
    for (; *text; ++text)
        if (*text >= 256) return false;
    return true;
}

bool sms_language_needs_ucs2() {
    const std::uint8_t language = text_current_language;
    if (LanguageIn(language, {15, 16, 19, 25, 33, 34, 39, 40, 41, 43})) return true;
    // These two languages depend on the language pack: they need UCS-2 only if the pack has the
    // marking section for them. sms_language_is_unicode accepts them unconditionally, so the two
    // tests can differ.
    if (language == 22 || language == 23) {
        PPM_CURSOR cursor{};
        const std::uint8_t* section = nullptr;
        return ppm_find_chunk(&cursor, &section, kSectionLdb, nullptr, language, 0) != nullptr;
    }
    return false;
}

bool sms_language_is_unicode() {
    return LanguageIn(text_current_language, {15, 16, 19, 22, 23, 25, 33, 34, 39, 40, 41, 43});
}

bool sms_language_special() { return LanguageIn(text_current_language, {22, 23, 33, 39, 43}); }

// ---- Status report classes ----

bool sms_status_delivered(std::uint8_t s) { return s <= 2 || (s >= 16 && s <= 31); }

// The three status tests never overlap, but they do not cover every value: 38 or 80, for example,
// belongs to none of them.
bool sms_status_pending(std::uint8_t s) { return (s >= 32 && s <= 37) || (s >= 48 && s <= 63); }

bool sms_status_failed(std::uint8_t s) {
    return (s >= 64 && s <= 73) || (s >= 96 && s <= 101) || (s >= 112 && s <= 127);
}

// ---- Tables of fixed-size elements ----

void sms_array_move_to_front(void* table, std::uint32_t index, std::uint32_t element_size) {
    if (index == 0 || element_size == 0) return;
    auto* base = static_cast<std::uint8_t*>(table);
    // Rotating keeps the order of the other elements: with index 2, A B C D becomes C A B D. The
    // table must hold at least index + 1 elements.
    std::rotate(base, base + std::size_t{index} * element_size, base + (std::size_t{index} + 1) * element_size);
}

void sms_array_remove(void* table, std::uint32_t index, std::uint32_t count, std::uint32_t element_size) {
    if (index >= count || element_size == 0) return;
    auto* base = static_cast<std::uint8_t*>(table);
    const std::size_t size = element_size;
    // The ranges overlap, hence memmove. Removing index 1 of 4 turns A B C D into A C D and a
    // zeroed slot; the caller keeps the element count.
    std::memmove(base + index * size, base + (index + 1) * size, (count - 1 - index) * size);
    std::memset(base + (count - 1) * size, 0, size);
}

void* sms_optional_deleg_get(std::uint32_t, void*) { return nullptr; }

// ---- Pictures ----

std::uint8_t* picture_fit(std::uint16_t width, std::uint16_t height, const std::uint8_t* bits,
                          std::uint16_t* out_width, std::uint16_t* out_height, std::uint8_t** out_bits) {
    // Cleared first so that every early return leaves a null here. The width and height outputs
    // are written only on success.
    if (out_bits) *out_bits = nullptr;
    if (!bits || width == 0 || height == 0) return nullptr;
    // Rounding up to whole bytes makes the output rows byte-aligned and the size division below
    // exact. A width of 20 gives 24, with the last 4 columns blank.
    const std::uint32_t new_width = (std::min<std::uint32_t>(width, PICTURE_FIT_WIDTH) + 7) / 8 * 8;
    const std::uint32_t new_height = std::min<std::uint32_t>(height, PICTURE_FIT_HEIGHT);
    // Centres the crop: a 96 x 40 source loses 12 columns on the left and 6 rows at the top. A
    // source narrower than the rounded width starts at column 0.
    const std::uint32_t left = width > new_width ? (width - new_width) / 2 : 0;
    const std::uint32_t top = (height - new_height) / 2;
    const std::uint32_t size = new_width * new_height / 8;
    auto* out = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!out) return nullptr;
    std::memset(out, 0, size);
    for (std::uint32_t y = 0; y < new_height; ++y) {
        for (std::uint32_t x = 0; x < new_width; ++x) {
            const std::uint32_t sx = left + x;
            if (sx >= width) continue;  // beyond a narrow picture: blank
            // Source rows follow each other without padding, so the bit position is counted over
            // the whole picture using the original width, and a row may start in mid-byte.
            const std::uint32_t from = (top + y) * width + sx;
            if (bits[from / 8] & (0x80u >> (from % 8))) {
                const std::uint32_t to = y * new_width + x;
                out[to / 8] = static_cast<std::uint8_t>(out[to / 8] | 0x80u >> (to % 8));
            }
        }
    }
    if (out_width) *out_width = static_cast<std::uint16_t>(new_width);
    if (out_height) *out_height = static_cast<std::uint16_t>(new_height);
    // Both the return value and `*out_bits` refer to the same block, which must be freed only
    // once.
    if (out_bits) *out_bits = out;
    return out;
}
