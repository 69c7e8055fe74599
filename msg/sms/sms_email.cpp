/*
 * Builds the text of an e-mail short message from address, subject and body, and splits a received
 * text back into those fields. The parser walks the text once with a small state machine that only
 * records offsets; the fields are copied out after the address has passed validation. A message is
 * parsed only if its PID marks it as e-mail or its originator matches the gateway number. That
 * number sits in one file-wide cache whose state byte decides whether a request reads the stored
 * setting again.
 */
#include "sms_email.h"

#include <cstring>

#include "SimTrace.h"
#include "sms_msg.h"
#include "sms_ui_params.h"

namespace {

std::uint32_t Length(const ucs2_char* s) { return s ? ucs2_strlen(s) : 0; }

// A new string of `n` characters from `from`; null for none.
ucs2_char* Copy(const ucs2_char* from, std::uint32_t n) {
    auto* out = static_cast<ucs2_char*>(sms_buf_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (n) std::memcpy(out, from, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

// [begin, end) without the spaces at both ends.
void Trim(const ucs2_char* text, std::uint32_t* begin, std::uint32_t* end) {
    while (*begin < *end && text[*begin] == ' ') ++*begin;
    while (*end > *begin && text[*end - 1] == ' ') --*end;
}

// A copy of [begin, end), null when empty.
ucs2_char* Field(const ucs2_char* text, std::uint32_t begin, std::uint32_t end) {
    return end > begin ? Copy(text + begin, end - begin) : nullptr;
}

// The gateway cache: the number of message setting item 1 and the state
// byte the applications keep.
struct GatewayCache {
    ucs2_char number[SMS_EMAIL_GATEWAY_LEN];
    std::int8_t state;
};
GatewayCache g_gateway{};

// Marks an offset not found yet; 0 cannot serve, since an address may start at the first
// character.
constexpr std::uint32_t kNone = ~std::uint32_t{0};

}  // namespace

ucs2_char* sms_email_text_build(const ucs2_char* address, const ucs2_char* subject, const ucs2_char* body) {
    auto* out = static_cast<ucs2_char*>(sms_buf_alloc(SMS_EMAIL_TEXT_BYTES));
    if (!out) return nullptr;
    std::uint32_t at = 0;
    // The limit is tested against the shared position, so it covers all the parts together:
    // whatever comes last is cut first, and at most 539 characters leave the 540th place of the
    // block for the terminator.
    const auto put = [&](const ucs2_char* s) {
        for (std::uint32_t i = 0, n = Length(s); i < n && at < SMS_EMAIL_TEXT_MAX; ++i) out[at++] = s[i];
    };
    static const ucs2_char kOpen[] = {' ', '(', 0};
    static const ucs2_char kClose[] = {')', 0};
    static const ucs2_char kSpace[] = {' ', 0};
    put(address);
    if (Length(subject) > 0) {
        put(kOpen);
        put(subject);
        put(kClose);
    } else {
        put(kSpace);
    }
    put(body);
    out[at] = 0;
    return out;
}

std::int32_t sms_email_body_room(std::int32_t limit, const ucs2_char* subject, const ucs2_char* address) {
    const auto address_length = static_cast<std::int32_t>(Length(address));
    const auto subject_length = static_cast<std::int32_t>(Length(subject));
    // The 3 counts the space and both parentheses that sms_email_text_build adds. With a limit of
    // 160, an address of 10 and a subject of 5, 142 characters remain; without a subject only one
    // space is added and 149 remain.
    if (subject_length > 0) return limit - address_length - subject_length - 3;
    return limit - address_length - 1;
}

bool sms_email_address_valid(const ucs2_char* text, std::uint32_t count) {
    if (!text) return false;
    std::uint32_t n = 0;
    std::uint32_t ats = 0, at = 0;
    for (; text[n] && (count == 0 || n < count); ++n) {
        if (text[n] == ' ') return false;
        if (text[n] == '@') {
            ++ats;
            at = n;
        }
    }
    // One @ found means n is at least 1, so n - 1 cannot wrap for an empty text.
    return ats == 1 && at != 0 && at != n - 1;
}

SmsEmailFields* sms_email_text_parse(const ucs2_char* text) {
    if (!text) return nullptr;
    const std::uint32_t length = ucs2_strlen(text);
    std::uint32_t name_end = kNone;
    std::uint32_t address_begin = kNone, address_end = kNone;
    std::uint32_t subject_begin = kNone, subject_end = kNone;
    std::uint32_t body_begin = kNone;
    int state = 0;
    for (std::uint32_t i = 0; i < length && state != 6; ++i) {
        const ucs2_char c = text[i];
        const bool hashes = c == '#' && i + 1 < length && text[i + 1] == '#';
        switch (state) {
        case 0:  // before the address
            if (c == '<') {
                if (i > 0) name_end = i;
                address_begin = i + 1;
                state = 2;
            } else if (c == '@') {
                // The address is taken from the start of the text, not from the word holding the
                // @; words in front of it leave a space inside and fail the validation below.
                address_begin = 0;
                state = 1;
            }
            break;
        case 1:  // a bare address
            if (c == ' ') {
                address_end = i;
                state = 3;
            } else if (hashes) {
                address_end = i;
                // Steps over the second # as well, otherwise state 5 would take it for the end of
                // the subject.
                subject_begin = ++i + 1;
                state = 5;
            } else if (c == '(') {
                address_end = i;
                subject_begin = i + 1;
                state = 4;
            } else if (c == '<') {
                return nullptr;
            }
            break;
        case 2:  // in angle brackets
            if (c == '>') {
                if (i == address_begin) return nullptr;
                address_end = i;
                state = 3;
            }
            break;
        case 3:  // after the address
            if (c == ' ') break;
            if (c == '(') {
                subject_begin = i + 1;
                state = 4;
            } else if (hashes) {
                subject_begin = ++i + 1;
                state = 5;
            } else {
                body_begin = i;
                state = 6;
            }
            break;
        case 4:  // a subject in parentheses
            if (c == ')') {
                subject_end = i;
                body_begin = i + 1;
                state = 6;
            }
            break;
        case 5:  // a subject after ##
            if (c == '#') {
                subject_end = i;
                body_begin = i + 1;
                state = 6;
            }
            break;
        }
    }
    // The text ended while still in a bare address, so it holds nothing else.
    if (state == 1) address_end = length;
    // An open subject runs to the end of the text.
    if ((state == 4 || state == 5) && subject_begin != kNone) subject_end = length;
    // An angle bracket that was never closed leaves the end unset and is rejected here.
    if (address_begin == kNone || address_end == kNone) return nullptr;

    std::uint32_t ab = address_begin, ae = address_end;
    Trim(text, &ab, &ae);
    // The empty range must be ruled out first, because a count of 0 makes the validation run over
    // the whole remaining text.
    if (ae == ab || !sms_email_address_valid(text + ab, ae - ab)) return nullptr;

    auto* fields = static_cast<SmsEmailFields*>(sms_buf_alloc(sizeof(SmsEmailFields)));
    if (!fields) return nullptr;
    *fields = SmsEmailFields{};
    fields->address = Field(text, ab, ae);
    if (name_end != kNone) {
        std::uint32_t nb = 0, ne = name_end;
        Trim(text, &nb, &ne);
        fields->name = Field(text, nb, ne);
    }
    // Unlike the name and the body, the subject keeps its outer spaces.
    if (subject_begin != kNone && subject_end != kNone && subject_end > subject_begin)
        fields->subject = Field(text, subject_begin, subject_end);
    if ((state == 3 || state == 6) && body_begin != kNone && body_begin < length) {
        std::uint32_t bb = body_begin, be = length;
        Trim(text, &bb, &be);
        fields->body = Field(text, bb, be);
    }
    // Without its address the record is useless and is dropped; a failed copy of another field
    // just leaves it null, as if absent.
    if (!fields->address) {
        sms_email_fields_free(fields);
        return nullptr;
    }
    return fields;
}

SmsEmailFields* sms_msg_email_fields_get(const SmsMessage* msg) {
    if (!msg || !msg->text || !msg->text[0]) return nullptr;
    bool email = msg->pid == SMS_PID_EMAIL;
    if (!email && msg->kind == SMS_KIND_DELIVER) {
        const ucs2_char* gateway = nullptr;
        email = sms_email_gateway_get(&gateway, nullptr) && sms_address_ends_match(msg->address, gateway);
    }
    return email ? sms_email_text_parse(msg->text) : nullptr;
}

void sms_email_fields_free(SmsEmailFields* fields) {
    if (!fields) return;
    sms_buf_free(fields->name);
    sms_buf_free(fields->address);
    sms_buf_free(fields->subject);
    sms_buf_free(fields->body);
    sms_buf_free(fields);
}

bool sms_address_ends_match(const ucs2_char* address, const ucs2_char* number) {
    if (!address || !number) return false;
    std::uint32_t a = ucs2_strlen(address), n = ucs2_strlen(number);
    // Compares backwards until the shorter text is used up, so "+4912345" matches "12345". An
    // empty text matches any non-null one.
    while (a > 0 && n > 0) {
        if (address[--a] != number[--n]) return false;
    }
    return true;
}

bool sms_email_gateway_get(const ucs2_char** number, std::int8_t* set) {
    // Until the state byte is positive, each call overwrites the cached number, including one put
    // there by sms_email_gateway_number_set.
    if (g_gateway.state <= 0) {
        ucs2_char stored[SMS_EMAIL_GATEWAY_LEN] = {};
        if (!msg_sett_read(MSG_SETT_EMAIL_GATEWAY, stored, (SMS_EMAIL_GATEWAY_LEN - 1) * sizeof(ucs2_char))) {
            SimTraceWrite("sms_email: the e-mail gateway number could not be read\n");
            // A failed read counts as no number, so the call returns false.
            stored[0] = 0;
        }
        stored[SMS_EMAIL_GATEWAY_LEN - 1] = 0;
        std::memcpy(g_gateway.number, stored, sizeof stored);
    }
    if (!g_gateway.number[0]) return false;
    if (number) *number = g_gateway.number;
    if (set) *set = g_gateway.state;
    return true;
}

std::int8_t sms_email_gateway_state_get() { return g_gateway.state; }

// A positive state stops the reading of the setting, so the cache should already hold the wanted
// number by then.
void sms_email_gateway_state_set(std::int8_t state) { g_gateway.state = state; }

void sms_email_gateway_number_set(const ucs2_char* number) {
    std::uint32_t n = 0;
    for (; number && number[n] && n < SMS_EMAIL_GATEWAY_LEN - 1; ++n) g_gateway.number[n] = number[n];
    g_gateway.number[n] = 0;
}
