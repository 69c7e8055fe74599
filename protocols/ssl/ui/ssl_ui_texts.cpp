// The SSL server's questions as the application reads them, and the texts
// it shows for them: the certificate question and the certificate's
// details.
#include <cstring>
#include <string>

#include "cert.h"
#include "os_mem.h"
#include "ssl_ui.h"
#include "text.h"
#include "time_lib.h"

namespace {

// Reads the high byte first and one byte at a time, so a field needs no alignment: bytes 00 2F
// give 0x002F.
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

constexpr std::uint32_t kBitsPerByte = 8;

// ---- Building a text ----

struct Text {
    std::u16string s;
    Text& Add(const ucs2_char* t) {
        // A null text adds nothing, so a text or format result that is absent leaves a gap and the
        // rest is still built.
        for (; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
        return *this;
    }
    Text& Add(const Text& t) {
        s += t.s;
        return *this;
    }
    Text& Id(std::uint16_t id) { return Add(text_get(TEXT_ID(id), text_current_language)); }
    Text& Ch(char16_t c) {
        s.push_back(c);
        return *this;
    }
    Text& Line() { return Ch(u'\n'); }
    Text& Space() { return Ch(u' '); }
    template <typename... A>
    Text& Format(std::uint16_t id, A... args) {
        return Add(text_format(text_get(TEXT_ID(id), text_current_language), args...));
    }
    // A copy in a phone memory block.
    ucs2_char* Block(std::uint16_t* length) const {
        // The length is returned in 16 bits, so a longer text is cut to 0xFFFE units; with the
        // terminator the block then holds at most 0xFFFF units.
        const std::size_t n = s.size() < 0xFFFF ? s.size() : 0xFFFE;
        auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
        // Without memory `length` stays unwritten, so a caller must test the pointer before using
        // it.
        if (!out) return nullptr;
        for (std::size_t i = 0; i < n; ++i) out[i] = s[i];
        out[n] = 0;
        if (length) *length = static_cast<std::uint16_t>(n);
        return out;
    }
};

// The organisation of the subject or of the issuer, widened from its 8-bit
// text; false when the name has none.
bool Organisation(CertObject* cert, bool subject, Text& t) {
    CertComponentList* list = nullptr;
    if (!cert || cert_name_text_get(cert, CERT_KIND_ORGANIZATION, subject ? 1 : 0, &list) != CERT_OK) return false;
    // Only the first component counts. One whose value is itself a list, or that has no value, is
    // treated as no organisation.
    const CertComponent* c = list ? list->first : nullptr;
    const bool found = c && c->valueType != CERT_VALUE_LIST && c->value;
    if (found) {
        const auto* v = static_cast<const char*>(c->value);
        ucs2_char wide[2];
        for (std::uint16_t i = 0; i < c->valueLength; ++i) {
            if (v[i] == 0) break;
            ucs2_from_ascii(wide, v + i, 1);
            t.Ch(static_cast<char16_t>(wide[0]));
        }
    }
    // The characters are already copied into `t`, so the list can go whether or not a name was
    // found.
    cert_list_free(&list);
    return found;
}

void Fingerprint(const CertObject* cert, Text& t) {
    std::uint8_t keyType = 0, hash = 0;
    if (!cert || cert_algorithms_get(cert, &keyType, &hash) != CERT_OK) return;
    std::uint8_t length = 0;
    std::uint8_t* digest = nullptr;
    if (cert_fingerprint(cert, hash, &length, &digest) != CERT_OK || !digest) {
        cert_buf_free(&digest);
        return;
    }
    static const char16_t kHex[] = u"0123456789ABCDEF";
    t.Space();
    for (std::uint8_t i = 0; i < length; ++i) {
        // The colon goes before each byte but the first: 0A F3 becomes "0A:F3", with none at the
        // end.
        if (i) t.Ch(u':');
        t.Ch(kHex[digest[i] >> 4]).Ch(kHex[digest[i] & 0x0F]);
    }
    cert_buf_free(&digest);
}

void Validity(const CertObject* cert, bool from, Text& t) {
    std::int32_t seconds = 0;
    if (!cert) return;
    const std::uint8_t status = from ? cert_valid_from_get(cert, &seconds) : cert_valid_to_get(cert, &seconds);
    if (status != CERT_OK) return;
    // Larger than the 40 units that ssl_ui_date_text can write, terminator included.
    ucs2_char date[48];
    ssl_ui_date_text(seconds, date);
    t.Space().Add(date);
}

}  // namespace

SslUiRead ssl_ui_ntf_read(const std::uint8_t* p, std::uint32_t available, SslUiNotification* out) {
    *out = SslUiNotification{};
    // The order matters: the pointer and the size are tested before any byte of the header is
    // read.
    if (!p || available < SSL_UI_HEADER_BYTES || p[1] != SSL_USER_INTERACTION_NEEDED_NTF) return SslUiRead::dropped;
    out->socket = p[2];
    out->kind = p[3];
    // Every sub-block must lie in the message: they are copied by their
    // lengths.
    const std::uint8_t* secInfo = nullptr;
    const std::uint8_t* certBlock = nullptr;
    std::uint32_t at = SSL_UI_HEADER_BYTES;
    for (unsigned i = 0; i < p[7]; ++i) {
        // `at` never passes `available`, so this subtraction cannot wrap; fewer than 4 bytes left
        // cannot hold an id and a length.
        if (available - at < 4) return SslUiRead::dropped;
        const std::uint16_t id = Be16(p + at);
        const std::uint16_t length = Be16(p + at + 2);
        // The length includes the 4 bytes of id and length, so a smaller one is invalid and a zero
        // would not advance. With 10 bytes left, a length of 10 passes and 12 drops the message.
        if (length < 4 || length > available - at) return SslUiRead::dropped;
        // The first full-size block of each id is taken. A shorter one is passed over, and a later
        // one of full size can still be used.
        if (id == SSL_SB_SECURITY_INFO && !secInfo && length >= SSL_SECINFO_BYTES) secInfo = p + at;
        if (id == SSL_SB_SERVER_CERT && !certBlock && length >= sizeof(SSL_SubBlockCertificate)) certBlock = p + at;
        at += length;
    }
    // Bytes after the last counted sub-block are left out of the size.
    out->size = at;
    // A PIN question needs no sub-block, so `certBlock` stays false here even if the message
    // carries a certificate block.
    if (out->kind == SSL_UI_KIND_PIN) return SslUiRead::ok;
    if (out->kind != SSL_UI_KIND_CERTIFICATE) return SslUiRead::dropped;
    if (certBlock) {
        out->certBlock = true;
        // Copied bytewise because the sub-block may lie at any alignment within the message.
        std::memcpy(&out->certificate, certBlock + offsetof(SSL_SubBlockCertificate, certificate),
                    sizeof out->certificate);
    }
    if (!secInfo || !certBlock) return SslUiRead::dropped;
    // Points into the caller's message, so it is valid only as long as those bytes are.
    out->secInfo = secInfo;
    out->certStatus = secInfo[SSL_SUBBLOCK_LEVEL];
    return SslUiRead::ok;
}

std::uint16_t ssl_ui_reason_text(std::uint8_t status) {
    switch (status) {
        case SSL_CERT_STATUS_MALFORMED: return 1264;
        case SSL_CERT_STATUS_BAD_KIND: return 1265;
        case SSL_CERT_STATUS_FORMAT: return 1335;
        case SSL_CERT_STATUS_EXPIRED: return 3182;
        case SSL_CERT_STATUS_OTHER: return 1265;
        case SSL_CERT_STATUS_UNTRUSTED: return 3170;
        case SSL_CERT_STATUS_NOT_YET_VALID: return 3183;
        default: return 1274;
    }
}

ucs2_char* ssl_ui_question_text(std::uint8_t status, std::uint16_t* length) {
    Text t;
    t.Id(SSL_UI_TXT_QUESTION).Line().Id(ssl_ui_reason_text(status));
    return t.Block(length);
}

ucs2_char* ssl_ui_details_text(const std::uint8_t* secInfo, CertObject* cert, std::uint16_t* length) {
    Text t;
    // Without `secInfo` the status, key sizes and suite all count as 0; the text is still built,
    // with the weak key wording and no cipher named.
    const std::uint8_t status = secInfo ? secInfo[SSL_SUBBLOCK_LEVEL] : 0;
    t.Id(ssl_ui_reason_text(status)).Line().Id(SSL_UI_TXT_DETAILS_HEAD).Line();
    {
        Text org;
        // The name is gathered apart so that the label appears only when there is an organisation
        // to follow it.
        if (Organisation(cert, true, org)) t.Id(SSL_UI_TXT_SUBJECT).Space().Add(org).Line();
    }
    {
        Text org;
        // No line break here, as the validity line below starts with its own.
        if (Organisation(cert, false, org)) t.Id(SSL_UI_TXT_ISSUER).Space().Add(org);
    }
    t.Line().Id(SSL_UI_TXT_VALID_FROM);
    Validity(cert, true, t);
    t.Line().Id(SSL_UI_TXT_VALID_UNTIL);
    Validity(cert, false, t);
    t.Line().Id(SSL_UI_TXT_FINGERPRINT);
    Fingerprint(cert, t);
    // The modulus size comes in bytes: 96 give 768 bits (weak), 128 give 1024 (medium), 129 give
    // 1032 (strong).
    const std::uint32_t keyBits = secInfo ? Be16(secInfo + SSL_SUBBLOCK_MODULUS_BYTES) * kBitsPerByte : 0;
    const std::uint16_t keyText =
        keyBits <= 768 ? SSL_UI_TXT_KEY_WEAK : keyBits <= 1024 ? SSL_UI_TXT_KEY_MEDIUM : SSL_UI_TXT_KEY_STRONG;
    t.Line().Id(SSL_UI_TXT_KEY_EXCHANGE).Space().Format(keyText, keyBits);
    t.Line().Id(SSL_UI_TXT_ENCRYPTION);
    const std::uint16_t suite = secInfo ? Be16(secInfo + SSL_SUBBLOCK_CIPHER_SUITE) : 0;
    const std::uint32_t bulkBits = secInfo ? Be16(secInfo + SSL_SUBBLOCK_KEY_BYTES) * kBitsPerByte : 0;
    // Suite 0x0005 is RC4; 0x002F and 0x0035 are AES. Another suite leaves the label without a
    // cipher. A 16-byte key shows as 128 bits.
    if (suite == 0x0005) t.Space().Format(SSL_UI_TXT_RC4, bulkBits);
    else if (suite == 0x002F || suite == 0x0035) t.Space().Format(SSL_UI_TXT_AES, bulkBits);
    t.Line().Id(SSL_UI_TXT_DETAILS_END);
    return t.Block(length);
}

std::uint16_t ssl_ui_date_text(std::int32_t seconds, ucs2_char* out) {
    // Indexed by month - 1, January first. The ids do not follow the calendar, so they cannot be
    // computed from the month.
    static const std::uint16_t kMonths[12] = {3031, 3030, 3034, 3027, 3035, 3033,
                                              3032, 3028, 3038, 3037, 3036, 3029};
    // Times count from the start of 2050 and are negative before it: -86400 is 31 December 2049,
    // text id 3029. The signed 32 bits reach from late 1981 to early 2118.
    time_date_time dt{{2050, 1, 1}, {0, 0, 0}};
    date_time_add_secs(&dt, seconds);
    const std::uint16_t id = dt.date.month >= 1 && dt.date.month <= 12 ? kMonths[dt.date.month - 1] : kMonths[0];
    const ucs2_char* s = text_format(text_get(TEXT_ID(id), text_current_language), dt.date.day, dt.date.year);
    std::uint32_t n = 0;
    // Stops at 39 units to leave room for the terminator in a buffer of 40; a null text gives an
    // empty string.
    for (; s && s[n] && n < 39; ++n) out[n] = s[n];
    out[n] = 0;
    return id;
}
