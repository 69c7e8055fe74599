#include "rzx_secinfo_ujx.h"

#include <cstring>
#include <string>

#include "ssl_srv_msgs.h"
#include "cert.h"
#include "http_mem.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "text.h"
#include "text_ids.h"
#include "time_lib.h"

namespace {

constexpr std::uint8_t kNameKind = CERT_KIND_ORGANIZATION;
constexpr std::uint32_t kBitsPerByte = 8;
constexpr std::uint16_t kCertTimeBaseYear = 2050;

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// A sub-block when it holds at least `size` bytes.
const std::uint8_t* SubBlock(const std::uint8_t* block, std::size_t size) {
    return block && Be16(block + 2) >= size ? block : nullptr;
}

const std::uint8_t* Connection(const HTTP_Delegate_Security* s) {
    return s ? SubBlock(s->subBlockFE01, SSL_SUBBLOCK_CONNECTION_SIZE) : nullptr;
}

CertObject* Certificate(const HTTP_Delegate_Security* s) {
    return s ? SSL_SubBlockCertificate_Get(s->subBlockFF06) : nullptr;
}

// One entry of a text list in the phone's language.
std::u16string Entry(std::uint16_t listId, unsigned index) {
    const ucs2_char* list = text_get(TEXT_ID(listId), text_current_language);
    std::u16string entry;
    unsigned at = 0;
    for (const ucs2_char* p = list; p && *p; ++p) {
        if (*p == '|') {
            if (at++ == index) return entry;
            entry.clear();
        } else {
            entry += static_cast<char16_t>(*p);
        }
    }
    return at == index ? entry : std::u16string();
}

std::u16string Label(unsigned index) { return Entry(TXT_SECINFO_LABELS, index); }

template <class... A>
std::u16string Format(unsigned index, A... args) {
    const std::u16string format = Entry(TXT_SECINFO_FORMATS, index);
    const ucs2_char* text = text_format(reinterpret_cast<const ucs2_char*>(format.c_str()), args...);
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

unsigned LevelEntry(std::uint8_t level) {
    switch (level) {
        case 1: return RZ_SECINFO_LEVEL_1;
        case 2:
        case 5: return RZ_SECINFO_LEVEL_2_5;
        case 3: return RZ_SECINFO_LEVEL_3;
        case 4: return RZ_SECINFO_LEVEL_4;
        case 6: return RZ_SECINFO_LEVEL_6;
        case 7: return RZ_SECINFO_LEVEL_7;
        default: return RZ_SECINFO_LEVEL_OTHER;
    }
}

// The organisation of the certificate's subject or issuer (8-bit through the
// phone's code page); false when the certificate library has none.
bool Name(CertObject* cert, std::uint8_t subject, std::u16string* name) {
    CertComponentList* list = nullptr;
    if (!cert || cert_name_text_get(cert, kNameKind, subject, &list) != CERT_OK || !list || !list->first) {
        cert_list_free(&list);
        return false;
    }
    const CertComponent* first = list->first;
    std::string bytes = first->valueType == CERT_VALUE_LIST || !first->value
                            ? std::string()
                            : std::string(static_cast<const char*>(first->value), first->valueLength);
    cert_list_free(&list);
    std::u16string wide(bytes.size() + 1, u'\0');
    ucs2_from_ascii(reinterpret_cast<ucs2_char*>(wide.data()), bytes.c_str(),
                    static_cast<std::int16_t>(bytes.size() > 0x7FFF ? 0x7FFF : bytes.size()));
    *name = wide.c_str();
    return true;
}

// A validity time of the certificate library: seconds from 2050-01-01.
std::u16string Date(std::int32_t seconds) {
    time_date_time dt = {{kCertTimeBaseYear, 1, 1}, {0, 0, 0}};
    date_time_add_secs(&dt, seconds);
    const unsigned entry = dt.date.month >= 1 && dt.date.month <= 12 ? RZ_SECINFO_MONTH_1 + dt.date.month - 1
                                                                      : RZ_SECINFO_MONTH_OTHER;
    return Format(entry, dt.date.day, dt.date.year);
}

// The certificate's digest with its signature's hash.
std::u16string Fingerprint(CertObject* cert) {
    std::uint8_t keyType = 0, hash = 0, length = 0;
    std::uint8_t* bytes = nullptr;
    if (!cert || cert_algorithms_get(cert, &keyType, &hash) != CERT_OK ||
        cert_fingerprint(cert, hash, &length, &bytes) != CERT_OK) {
        cert_buf_free(&bytes);
        return {};
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string text;
    for (std::uint8_t i = 0; i < length; ++i) {
        if (i) text += u':';
        text += static_cast<char16_t>(kHex[bytes[i] >> 4]);
        text += static_cast<char16_t>(kHex[bytes[i] & 0xF]);
    }
    cert_buf_free(&bytes);
    return text;
}

std::u16string Text(const HTTP_Delegate_Security* s) {
    const std::u16string space = u" ", line = u"\n";
    const std::uint8_t* connection = Connection(s);
    CertObject* cert = Certificate(s);
    std::u16string text;
    const std::uint8_t level = connection ? connection[SSL_SUBBLOCK_LEVEL] : 0;
    if (level != 0) text += Entry(TXT_SECINFO_LEVELS, LevelEntry(level));
    text += line + Label(RZ_SECINFO_HEADING) + line;
    std::u16string name;
    if (Name(cert, 1, &name)) text += Label(RZ_SECINFO_HOLDER) + space + name + line;
    if (Name(cert, 0, &name)) text += Label(RZ_SECINFO_ISSUER) + space + name;
    text += line + Label(RZ_SECINFO_VALID_FROM) + space;
    std::int32_t from = 0, to = 0;
    if (cert && cert_valid_from_get(cert, &from) == CERT_OK && cert_valid_to_get(cert, &to) == CERT_OK) {
        text += Date(from) + line;
        text += Label(RZ_SECINFO_VALID_UNTIL) + space + Date(to) + line;
    }
    text += Label(RZ_SECINFO_FINGERPRINT);
    const std::u16string fingerprint = Fingerprint(cert);
    if (!fingerprint.empty()) text += space + fingerprint;
    text += line + Label(RZ_SECINFO_KEY) + space;
    if (connection) {
        const std::uint32_t bits = Be16(connection + SSL_SUBBLOCK_MODULUS_BYTES) * kBitsPerByte;
        const unsigned strength = bits <= 768    ? RZ_SECINFO_STRENGTH_768
                                  : bits <= 1024 ? RZ_SECINFO_STRENGTH_1024
                                                 : RZ_SECINFO_STRENGTH_HIGHER;
        text += Format(strength, bits);
    }
    text += line + Label(RZ_SECINFO_ENCRYPTION) + space;
    if (connection) {
        const std::uint16_t suite = Be16(connection + SSL_SUBBLOCK_CIPHER_SUITE);
        const std::uint32_t keyBits = Be16(connection + SSL_SUBBLOCK_KEY_BYTES) * kBitsPerByte;
        if (suite == 5) text += Format(RZ_SECINFO_CIPHER_5, keyBits);
        if (suite == 47 || suite == 53) text += Format(RZ_SECINFO_CIPHER_47_53, keyBits);
    }
    text += line + Label(RZ_SECINFO_CLOSING);
    return text;
}

RZ_Ucs2* BrowserCopy(const std::u16string& text) {
    if (text.size() > 0xFFFF) return nullptr;
    RZ_Ucs2* copy = RZ_Str_New(static_cast<RZ_Uint32>(text.size()));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size() * sizeof(RZ_Ucs2));
    copy[text.size()] = 0;
    return copy;
}

}  // namespace

RZ_SecInfo* RZ_SecInfo_New(HTTP_Delegate_Security* sslInfo) {
    auto* secInfo = static_cast<RZ_SecInfo*>(RZ_Mem_Malloc(sizeof(RZ_SecInfo)));
    if (!secInfo) return nullptr;
    *secInfo = {0, sslInfo};
    return secInfo;
}

void RZ_SecInfo_Delete(RZ_SecInfo* secInfo) {
    if (!secInfo) return;
    if (HTTP_Delegate_Security* s = secInfo->sslInfo) {
        HTTP_Mem_Free(&s->subBlockFF06);
        HTTP_Mem_Free(&s->subBlockFF08);
        HTTP_Mem_Free(&s->subBlockFE01);
    }
    RZ_Mem_Free(secInfo);
}

void RZ_SecInfo_SetSecure(RZ_SecInfo* secInfo, RZ_Uint8 secure) {
    if (secInfo) secInfo->secure = secure;
}

RZ_Uint8 RZ_SecInfo_GetSecure(const RZ_SecInfo* secInfo) { return secInfo ? secInfo->secure : 0; }

RZ_Bool RZ_SecInfo_IsSecure(const RZ_SecInfo* secInfo) {
    if (!secInfo) return false;
    const std::uint8_t* connection = Connection(secInfo->sslInfo);
    return connection && connection[SSL_SUBBLOCK_LEVEL] == 0 && Certificate(secInfo->sslInfo) != nullptr;
}

RZ_Bool RZ_SecInfo_Equal(const RZ_SecInfo* secInfo1, const RZ_SecInfo* secInfo2) {
    RZ_ASSERT(secInfo1);
    RZ_ASSERT(secInfo2);
    if (!secInfo1->sslInfo || !secInfo2->sslInfo) return secInfo1->sslInfo == secInfo2->sslInfo;
    RZ_Ucs2* a = RZ_SecInfo_GetText(secInfo1);
    RZ_Ucs2* b = RZ_SecInfo_GetText(secInfo2);
    const bool equal = a && b && RZ_Str_Strcmp(a, b) == 0;
    RZ_Str_Delete(a);
    RZ_Str_Delete(b);
    return equal;
}

RZ_Ucs2* RZ_SecInfo_GetText(const RZ_SecInfo* secInfo) {
    RZ_ASSERT(secInfo);
    if (!secInfo->sslInfo) {
        const ucs2_char* none = text_get(TEXT_ID(TXT_SECINFO_NONE), text_current_language);
        return BrowserCopy(none ? std::u16string(reinterpret_cast<const char16_t*>(none)) : std::u16string());
    }
    return BrowserCopy(Text(secInfo->sslInfo));
}
