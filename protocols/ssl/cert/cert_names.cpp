// Certificate names and extensions as component lists: WTLS text, binary and
// key-hash names, DER names and extensions, the extension values opened, the
// WTLS extension components of a text subject, and the host identity of a
// server certificate.
#include <cstring>

#include "cert.h"
#include "der_reader.h"
#include "os_mem.h"

namespace {

constexpr std::uint8_t kTagBoolean = 0x01;
constexpr std::uint8_t kTagOctetString = 0x04;
constexpr std::uint8_t kTagOid = 0x06;
constexpr std::uint8_t kTagIa5String = 22;
constexpr std::uint8_t kTagBmpString = 0x1E;
constexpr std::uint8_t kTagSequence = 0x30;
// Remains the encoding of a DER component that gets no value, such as one whose OID is not in the
// table.
constexpr std::uint8_t kNotRead = 0xFF;
constexpr std::uint8_t kContextSpecific = 0x80;

// Nested values deeper than this are refused as malformed.
constexpr unsigned kMaxDepth = 8;

// The attribute and extension kinds: entries of a kind byte followed by the
// OID's contents.
constexpr std::uint8_t kKinds[] = {
    1,  0x55, 0x04, 0x0B,  // organizational unit
    2,  0x55, 0x04, 0x0A,  // organization
    3,  0x55, 0x04, 0x06,  // country
    4,  0x55, 0x04, 0x03,  // common name
    5,  0x55, 0x04, 0x08,  // state or province
    6,  0x55, 0x04, 0x07,  // locality
    7,  0x55, 0x04, 0x0C,  // title
    8,  0x55, 0x04, 0x2E,  // DN qualifier
    10, 0x55, 0x04, 0x29,  // name
    11, 0x55, 0x04, 0x04,  // surname
    12, 0x55, 0x04, 0x2A,  // given name
    13, 0x55, 0x04, 0x2B,  // initials
    14, 0x55, 0x04, 0x2C,  // generation qualifier
    32, 0x55, 0x1D, 0x09,  // subject directory attributes
    28, 0x55, 0x1D, 0x0E,  // subject key identifier
    25, 0x55, 0x1D, 0x0F,  // key usage
    17, 0x55, 0x1D, 0x11,  // subject alternative name
    18, 0x55, 0x1D, 0x12,  // issuer alternative name
    19, 0x55, 0x1D, 0x13,  // basic constraints
    20, 0x55, 0x1D, 0x14,  // CRL number
    29, 0x55, 0x1D, 0x1D,  // certificate issuer
    30, 0x55, 0x1D, 0x1E,  // name constraints
    31, 0x55, 0x1D, 0x1F,  // CRL distribution points
    21, 0x55, 0x1D, 0x20,  // certificate policies
    33, 0x55, 0x1D, 0x21,  // policy mappings
    22, 0x55, 0x1D, 0x23,  // authority key identifier
    27, 0x55, 0x1D, 0x24,  // policy constraints
    26, 0x55, 0x1D, 0x25,  // extended key usage
    23, 0x55, 0x04, 0x2D,  // unique identifier
    24, 0x55, 0x04, 0x05,  // serial number
    43, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x01, 0x03,                    // qualified certificate statements
    41, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x01,                    // CPS pointer qualifier
    42, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x02,                    // user notice qualifier
    9,  0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01,              // e-mail address
    15, 0x09, 0x92, 0x26, 0x89, 0x93, 0xF2, 0x2C, 0x64, 0x01, 0x19,        // domain component
    16, 0x09, 0x92, 0x26, 0x89, 0x93, 0xF2, 0x2C, 0x64, 0x04, 0x0D,        // domain
};
// 30 entries with 3-byte OIDs take 120 bytes, three with 8 take 27, one with 9 takes 10 and two
// with 10 take 22. A new entry changes this sum and also needs its length at the same place in
// kKindOidLengths, since the table holds no lengths of its own.
static_assert(sizeof kKinds == 179);
// The OID lengths of the table's entries, in order.
constexpr std::uint8_t kKindOidLengths[] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
                                            3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 8, 8, 8, 9, 10, 10};

// The kind of an OID: an entry whose OID is exactly these contents; 0 for an
// unlisted OID (also one that is only part of an entry's).
std::uint8_t KindOf(const std::uint8_t* oid, std::uint16_t length) {
    // `at` is the offset of the current entry's kind byte and advances by that byte plus the OID
    // length. For 55 04 03 it goes 0, 4, 8, 12, where the OID matches and kKinds[12] gives 4. The
    // length is compared first, so memcmp never reads past either OID.
    std::size_t at = 0;
    for (std::uint8_t oidLength : kKindOidLengths) {
        if (oidLength == length && std::memcmp(kKinds + at + 1, oid, length) == 0) return kKinds[at];
        at += 1u + oidLength;
    }
    return 0;
}

// WTLS character sets to string types.
std::uint8_t StringType(std::uint16_t charset) {
    // The result becomes both the encoding and the value type of each text component. An unlisted
    // character set gives 0, which is not an error: the text is still split, with the two-byte
    // separator.
    switch (charset) {
        case 3:
        case 75:
        case 106: return 12;
        case 4:
        case 76: return 0x51;
        case 5: return 0x52;
        case 59: return 0x15;
        case 1000: return kTagBmpString;
        default: return 0;
    }
}

// The tags that may stand as a value type unchanged. An OBJECT IDENTIFIER (6) or a SEQUENCE (0x30)
// is not among them, so SetValue records those in the encoding alone.
bool IsValueTag(std::uint8_t tag) {
    return (tag >= 1 && tag <= 4) || tag == 12 || (tag >= 18 && tag <= 22) || (tag >= 25 && tag <= 28) || tag == 30;
}

// The zero fill matters for cleanup: a fresh component has no next, no value and value type 0, so
// cert_list_free can take a list that was abandoned half built.
void* Zeroed(std::size_t size) {
    void* block = os_block_alloc_no_wait(static_cast<std::uint32_t>(size));
    if (block) std::memset(block, 0, size);
    return block;
}

// A list over `data` that starts with one component spanning all of it.
CertComponentList* NewList(const std::uint8_t* data, std::uint16_t length, std::uint8_t source) {
    auto* list = static_cast<CertComponentList*>(Zeroed(sizeof(CertComponentList)));
    if (!list) return nullptr;
    list->nameData = data;
    list->nameLength = length;
    list->source = source;
    // Because of this first component, a list walked from empty data still has one blank entry,
    // and the fillers write their first result into it before they add more.
    list->first = cert_component_new(0, source == 0xFF ? kNotRead : 0, length, data);
    if (!list->first) {
        os_block_dealloc(list);
        return nullptr;
    }
    return list;
}

// The value of a component: the element's contents, with its tag as value
// type where it is one of the value tags or context-specific.
void SetValue(CertComponent* c, const DerCursor& element) {
    c->value = element.current;
    c->valueLength = element.remaining;
    if (IsValueTag(element.tag)) {
        c->valueType = element.tag;
        c->encoding = element.tag;
    } else if ((element.tag & 0xF0) == kContextSpecific) {
        // Covers 0x80 to 0x8F, the primitive context-specific tags 0 to 15. The full tag stays in
        // the value type because Relabel tells the entries of an extension apart by it; a
        // constructed tag such as 0xA0 takes the branch below.
        c->valueType = element.tag;
        c->encoding = kContextSpecific;
    } else {
        c->valueType = 0;
        c->encoding = element.tag;
    }
}

// From here on the component owns the nested list, and cert_component_free releases it on the
// strength of the value type. The length is a fixed 12 whatever the list holds. Overwriting the
// earlier value leaks nothing, as it only pointed into the parsed bytes.
void SetNested(CertComponent* c, CertComponentList* nested) {
    c->value = nested;
    c->valueLength = CERT_LIST_VALUE_LENGTH;
    c->valueType = CERT_VALUE_LIST;
}

// Valid only while the value is raw bytes; there is no check here, so callers look at the value
// type first or know that no nested list has been set.
const std::uint8_t* Bytes(const CertComponent* c) { return static_cast<const std::uint8_t*>(c->value); }
const CertComponentList* Nested(const CertComponent* c) {
    return c->valueType == CERT_VALUE_LIST ? static_cast<const CertComponentList*>(c->value) : nullptr;
}

// Declared ahead because the recursion is mutual: Walk reaches NestedWalk through FillConstructed
// or OpenOctets, and NestedWalk calls Walk one level deeper.
std::uint8_t Walk(CertObject* cert, CertComponentList* list, unsigned depth);

// A nested list walked from `length` bytes at `data`.
std::uint8_t NestedWalk(CertObject* cert, CertComponent* c, const std::uint8_t* data, std::uint16_t length,
                        unsigned depth) {
    CertComponentList* nested = NewList(data, length, 0xFF);
    if (!nested) return CERT_ERR_NO_MEMORY;
    const std::uint8_t status = Walk(cert, nested, depth + 1);
    if (status != CERT_OK) {
        cert_list_free(&nested);
        return status;
    }
    // Attached only after the walk succeeded, so the component never points at a list that was
    // freed above.
    SetNested(c, nested);
    return CERT_OK;
}

// Reads an OCTET STRING value as DER: a constructed first element makes the
// contents a nested list, a primitive one becomes the value; empty or
// unreadable contents stay as they are.
std::uint8_t OpenOctets(CertObject* cert, CertComponent* c, unsigned depth) {
    DerCursor contents, first;
    if (!c->value || !c->valueLength) return CERT_OK;
    der_open(&contents, Bytes(c), c->valueLength);
    // The test for empty contents keeps an OCTET STRING holding 30 00 unopened, which is the form
    // EmptyConstraints looks for later.
    if (der_next(&contents, &first, 0) != DER_OK || !first.remaining) return CERT_OK;
    // Bit 0x20 marks a constructed element. The whole value is handed on, not just the element's
    // contents, because Walk steps into a leading SEQUENCE by itself.
    if (first.tag & 0x20) return NestedWalk(cert, c, Bytes(c), c->valueLength, depth);
    // A key usage value of 03 02 05 A0 becomes the two bytes 05 A0 with value type 3 (BIT STRING),
    // so the count of unused bits stays in front.
    SetValue(c, first);
    return CERT_OK;
}

// Only ever raises the flag, so a FALSE or a missing BOOLEAN leaves an earlier 1 in place. Parsing
// extensions therefore writes to the certificate object; a null certificate is accepted and just
// skips this.
void SetCa(CertObject* cert, const CertComponent* c) {
    if (cert && c->valueType == kTagBoolean && c->valueLength && Bytes(c)[0]) cert->caFlag = 1;
}

// An OCTET STRING holding an empty SEQUENCE reads as BOOLEAN FALSE.
void EmptyConstraints(CertComponent* c) {
    if (c->valueType == kTagOctetString && c->valueLength >= 2 && Bytes(c)[0] == kTagSequence && Bytes(c)[1] == 0) {
        // The SEQUENCE's own length byte, just found to be 0, serves as the content byte of FALSE,
        // so no storage is needed for it.
        c->value = Bytes(c) + 1;
        c->valueLength = 1;
        c->valueType = kTagBoolean;
        c->encoding = kTagBoolean;
    }
}

// The basic constraints of a critical extension: the OCTET STRING (the last
// component) is read element by element.
std::uint8_t CriticalConstraints(CertObject* cert, CertComponent* octets) {
    DerCursor contents, sequence, element;
    der_open(&contents, Bytes(octets), octets->valueLength);
    if (octets->valueLength && der_next(&contents, &sequence, kTagSequence) == DER_OK && sequence.remaining) {
        // The first primitive element overwrites the OCTET STRING's component and later ones are
        // linked in behind it. From 30 06 01 01 FF 02 01 00 the component becomes BOOLEAN FF,
        // which raises the CA flag, and a new INTEGER 0 follows it.
        CertComponent* target = octets;
        bool first = true;
        while (sequence.remaining) {
            if (der_next(&sequence, &element, 0) != DER_OK) return CERT_ERR_FORMAT;
            // Constructed elements are stepped over and get no component.
            if (element.tag & 0x20) continue;
            if (!first) {
                CertComponent* added = cert_component_new(CERT_KIND_ELEMENT, kNotRead, element.total, element.start);
                if (!added) return CERT_ERR_NO_MEMORY;
                // Linked in before anything else can fail, so an error on a later element leaves
                // the new component to be freed with the list.
                added->next = target->next;
                target->next = added;
                target = added;
            }
            first = false;
            SetValue(target, element);
            SetCa(cert, target);
        }
    }
    // Does nothing when the loop has already replaced the OCTET STRING; it acts on an empty
    // SEQUENCE, for which the loop was not entered.
    EmptyConstraints(octets);
    return CERT_OK;
}

// What each known extension makes of its opened value.
std::uint8_t Relabel(CertObject* cert, CertComponent* c) {
    auto* nested = const_cast<CertComponentList*>(Nested(c));
    // Lets the loop below treat both shapes alike: it runs over a nested list's components, or
    // once over the extension's own component when its value is plain bytes.
    CertComponent* only[] = {c, nullptr};
    switch (c->kind) {
        case CERT_KIND_AUTHORITY_KEY_ID:
        case CERT_KIND_SUBJECT_ALT_NAME:
        case CERT_KIND_ISSUER_ALT_NAME:
            for (CertComponent* t = nested ? nested->first : only[0]; t; t = nested ? t->next : nullptr) {
                std::uint8_t kind = 0, type = 0;
                if (c->kind == CERT_KIND_AUTHORITY_KEY_ID) {
                    // The same context tag means different things by extension: 0x82 is the serial
                    // number in an authority key identifier but a DNS name in an alternative name.
                    // The tag is then replaced by the type the bytes are to be read as, so 82 05
                    // followed by "a.com" ends as kind 35, value type 22 and five bytes.
                    if (t->valueType == 0x80) kind = CERT_KIND_AKI_KEY_ID, type = kTagOctetString;
                    if (t->valueType == 0x82) kind = CERT_KIND_AKI_SERIAL, type = kTagOctetString;
                } else {
                    if (t->valueType == 0x87) kind = CERT_KIND_ALT_IP, type = kTagOctetString;
                    if (t->valueType == 0x81) kind = CERT_KIND_ALT_EMAIL, type = kTagIa5String;
                    if (t->valueType == 0x82) kind = CERT_KIND_ALT_DNS, type = kTagIa5String;
                    if (t->valueType == 0x86) kind = CERT_KIND_ALT_URI, type = kTagIa5String;
                }
                if (kind) {
                    t->kind = kind;
                    t->valueType = type;
                    t->encoding = type;
                }
            }
            return CERT_OK;
        case CERT_KIND_KEY_USAGE:
            // A nested list here normally comes from an extension with a critical flag: a BOOLEAN,
            // then an OCTET STRING still closed, because elements inside a nested list have kind
            // 0xE1 and Walk does not open those. Without the flag, OpenOctets has already brought
            // out the BIT STRING.
            if (nested) {
                for (CertComponent* t = nested->first; t; t = t->next) {
                    if (t->valueType != kTagOctetString) continue;
                    DerCursor contents, first;
                    der_open(&contents, Bytes(t), t->valueLength);
                    if (t->valueLength && der_next(&contents, &first, 0) == DER_OK && !(first.tag & 0x20))
                        SetValue(t, first);
                    break;
                }
            }
            return CERT_OK;
        case CERT_KIND_BASIC_CONSTRAINTS:
            if (!nested) {
                SetCa(cert, c);
                EmptyConstraints(c);
                return CERT_OK;
            }
            for (CertComponent* t = nested->first; t; t = t->next) {
                if (t->valueType != kTagOctetString) continue;
                // An OCTET STRING at the end of the list is the extension value behind a critical
                // flag, and still has to be read. With the flag 01 01 FF in front, the list's
                // first BOOLEAN says critical, not CA, so SetCa must not be given that one.
                return t->next ? CERT_OK : CriticalConstraints(cert, t);
            }
            // With no OCTET STRING the list is the opened constraints SEQUENCE itself, whose first
            // element is the CA BOOLEAN when there is one. SetCa ignores other types, such as a
            // path length INTEGER standing first.
            if (nested->first) SetCa(cert, nested->first);
            return CERT_OK;
        default: return CERT_OK;
    }
}

// Fills a component from a constructed element: an attribute or extension
// with its OID's kind and its value.
std::uint8_t FillConstructed(CertObject* cert, CertComponent* c, const DerCursor& element, unsigned depth) {
    DerCursor inner, first;
    der_open(&inner, element.current, element.remaining);
    if (!element.remaining) return CERT_OK;
    if (der_next(&inner, &first, 0) != DER_OK) return CERT_ERR_FORMAT;
    // Stepping into a lone constructed child turns SET { SEQUENCE { OID, value } } into the OID,
    // value layout that an extension already has. A SET with several attributes leaves bytes in
    // `inner`, fails the OID test below and stays a component of kind 0 with only its span.
    if ((first.tag & 0x20) && !inner.remaining) {
        // An RDN SET holding one AttributeTypeAndValue.
        der_open(&inner, first.current, first.remaining);
        if (!first.remaining) return CERT_OK;
        if (der_next(&inner, &first, 0) != DER_OK) return CERT_ERR_FORMAT;
    }
    if (first.tag != kTagOid) return CERT_OK;
    c->kind = KindOf(first.current, first.remaining);
    // An unlisted OID is not an error: the component keeps kind 0 and its span but gets no value,
    // and the walk goes on.
    if (!c->kind || !inner.remaining) return CERT_OK;
    // Saved before the next read moves the cursor, because the nested list must begin at the
    // element that read consumes.
    const std::uint8_t* rest = inner.current;
    const std::uint16_t restLength = inner.remaining;
    DerCursor next;
    if (der_next(&inner, &next, 0) != DER_OK) return CERT_ERR_FORMAT;
    // One element after the OID is the value itself, as in a name attribute or an extension
    // without a critical flag.
    if (!inner.remaining) {
        SetValue(c, next);
        return CERT_OK;
    }
    // An extension with its critical flag: the rest as a nested list.
    return NestedWalk(cert, c, rest, restLength, depth);
}

// The DER walk: a SEQUENCE's contents, or the data as a run of elements,
// one component per element.
std::uint8_t Walk(CertObject* cert, CertComponentList* list, unsigned depth) {
    // The top list is depth 0, so lists nested 1 to 8 deep pass and a ninth level is refused. This
    // bounds the recursion here and in cert_list_free, whatever the input holds.
    if (depth > kMaxDepth) return CERT_ERR_FORMAT;
    DerCursor cursor, element;
    der_open(&cursor, list->nameData, list->nameLength);
    // A whole name or extension block starts with a SEQUENCE, and its contents are walked; bytes
    // after that SEQUENCE are not read. The remainder of an extension starts with its critical
    // BOOLEAN and is walked as it stands.
    if (list->nameLength && list->nameData[0] == kTagSequence) {
        DerCursor sequence;
        if (der_next(&cursor, &sequence, 0) != DER_OK) return CERT_ERR_FORMAT;
        der_open(&cursor, sequence.current, sequence.remaining);
    }
    CertComponent* c = list->first;
    bool first = true;
    while (cursor.remaining) {
        // The first element goes into the component that NewList made. A new one is linked before
        // it is filled, so after any failure the caller frees everything through the list head.
        if (!first) {
            c->next = cert_component_new(0, kNotRead, 0, nullptr);
            if (!c->next) return CERT_ERR_NO_MEMORY;
            c = c->next;
        }
        first = false;
        if (der_next(&cursor, &element, 0) != DER_OK) return CERT_ERR_FORMAT;
        // The span covers the element's contents without tag and length.
        c->span = element.current;
        c->spanLength = element.remaining;
        if (element.tag & 0x20) {
            const std::uint8_t status = FillConstructed(cert, c, element, depth);
            if (status != CERT_OK) return status;
        } else {
            c->kind = CERT_KIND_ELEMENT;
            SetValue(c, element);
        }
        // Kinds 17 to 33 are the extensions in the table apart from 23 and 24, which are name
        // attributes; an OCTET STRING found in those stays as it is.
        if (c->valueType == kTagOctetString && c->kind >= 17 && c->kind <= 33 && c->kind != 23 && c->kind != 24) {
            const std::uint8_t status = OpenOctets(cert, c, depth);
            if (status != CERT_OK) return status;
        }
        // Has to follow the opening of the OCTET STRING, since it works on the nested list or
        // inner value that step produces.
        const std::uint8_t status = Relabel(cert, c);
        if (status != CERT_OK) return status;
    }
    return CERT_OK;
}

// A WTLS text name split at "; " into components of kinds 1 to 4, then 0xE0.
std::uint8_t SplitText(CertComponentList* list, const std::uint8_t* data, std::uint16_t length) {
    // The character set is the big-endian pair after the type byte: 00 6A is 106 and gives type
    // 12. Byte 3 is skipped, and the text runs from byte 4 to the end of the given length.
    // cert_name_parse has ensured at least 8 bytes.
    const std::uint8_t type = StringType(static_cast<std::uint16_t>(data[1] << 8 | data[2]));
    static const std::uint8_t kSeparator[] = {0x3B, 0x20};
    static const std::uint8_t kWideSeparator[] = {0x3B, 0x00, 0x20, 0x00};
    const std::uint8_t* separator = type == kTagBmpString ? kWideSeparator : kSeparator;
    const std::uint16_t separatorLength = type == kTagBmpString ? 4 : 2;
    const std::uint8_t* text = data + 4;
    const std::uint16_t textLength = static_cast<std::uint16_t>(length - 4);
    CertComponent* c = list->first;
    std::uint16_t at = 0;
    for (unsigned index = 0;; ++index) {
        const std::uint8_t* found =
            cert_bytes_find(text + at, static_cast<std::uint16_t>(textLength - at), separator, separatorLength);
        const std::uint16_t end = found ? static_cast<std::uint16_t>(found - text) : textLength;
        const std::uint16_t next = found ? static_cast<std::uint16_t>(end + separatorLength) : textLength;
        // The kind comes from the position alone: the first four pieces get 1 to 4 whatever they
        // say, and the fifth and later ones get 0xE0.
        c->kind = index < 4 ? static_cast<std::uint8_t>(index + 1) : CERT_KIND_TEXT;
        c->encoding = type;
        c->valueType = type;
        c->span = text + at;
        // The span includes the separator and the value does not: "Acme; Unit" gives a span of 6
        // and a value of 4 for its first piece. An empty piece has a null value of length 0.
        c->spanLength = static_cast<std::uint16_t>(next - at);
        c->value = end > at ? text + at : nullptr;
        c->valueLength = static_cast<std::uint16_t>(end - at);
        // Also ends the split when the text closes with a separator, so no empty component is
        // added after it.
        if (next >= textLength) return CERT_OK;
        at = next;
        c->next = cert_component_new(0, 0, 0, nullptr);
        if (!c->next) return CERT_ERR_NO_MEMORY;
        c = c->next;
    }
}

bool StartsWith(const CertComponent* c, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    // More than 3 bytes are required so that "SN=" or "OU=" has something after it, and so that
    // comparing the 4 bytes of "T=CA" stays inside the value.
    return c->value && c->valueLength > 3 && std::memcmp(c->value, prefix, n) == 0;
}

// Moves component `c` (already unlinked) to the end of `list`.
void Append(CertComponentList* list, CertComponent** tail, CertComponent* c) {
    c->next = nullptr;
    if (*tail) {
        (*tail)->next = c;
    } else {
        list->first = c;
    }
    *tail = c;
}

// The extension components of a WTLS text subject, and the issuer's serial
// number as the authority key identifier.
std::uint8_t WtlsExtensions(CertObject* cert, CertComponentList** out) {
    CertComponentList* subject = nullptr;
    std::uint8_t status = cert_subject_components_parse(cert, &subject);
    if (status != CERT_OK) return status;
    CertComponentList* result = static_cast<CertComponentList*>(Zeroed(sizeof(CertComponentList)));
    if (!result) {
        cert_list_free(&subject);
        return CERT_ERR_NO_MEMORY;
    }
    result->nameData = subject->nameData;
    result->nameLength = subject->nameLength;
    CertComponent* tail = nullptr;
    for (CertComponent* c = subject->first; c;) {
        // Taken first, because Append clears the link and cert_component_free releases the
        // component.
        CertComponent* next = c->next;
        // The four positional names are dropped; the text pieces after them are moved to the
        // result, including those that match no prefix and keep kind 0xE0.
        if (c->kind == CERT_KIND_TEXT) {
            if (StartsWith(c, "SN=") || StartsWith(c, "OU=")) {
                c->kind = StartsWith(c, "SN=") ? CERT_KIND_SERIAL_NUMBER : CERT_KIND_OU;
                // "SN=1234" becomes the value "1234" with length 4, while the span still covers
                // the whole piece.
                c->value = Bytes(c) + 3;
                c->valueLength = static_cast<std::uint16_t>(c->valueLength - 3);
            } else if (StartsWith(c, "T=CA") || StartsWith(c, "T=ca")) {
                c->kind = CERT_KIND_BASIC_CONSTRAINTS;
                cert->caFlag = 1;
            }
            Append(result, &tail, c);
        } else {
            cert_component_free(&c);
        }
        c = next;
    }
    // The components have all been moved or freed by now; without this, freeing the head would
    // release the moved ones a second time.
    subject->first = nullptr;
    cert_list_free(&subject);

    if (cert->issuer && cert->issuerType == CERT_NAME_TEXT) {
        CertComponentList* issuer = nullptr;
        // An issuer name that cannot be parsed does not fail the call: the list is then null and
        // the subject's components stand alone.
        if (cert_issuer_components_parse(cert, &issuer) == CERT_OK) {
            for (const CertComponent* c = issuer->first; c; c = c->next) {
                if (c->kind != CERT_KIND_TEXT || !StartsWith(c, "SN=")) continue;
                CertComponent* key = cert_component_new(CERT_KIND_AUTHORITY_KEY_ID, c->encoding, c->spanLength, c->span);
                if (!key) {
                    status = CERT_ERR_NO_MEMORY;
                    break;
                }
                // These pointers lead into the certificate's bytes, not into the issuer's list, so
                // they stay good after that list is freed below.
                key->value = Bytes(c) + 3;
                key->valueLength = static_cast<std::uint16_t>(c->valueLength - 3);
                key->valueType = c->valueType;
                // Placed at the head, so the authority key identifier comes before the subject's
                // components. Only the first usable "SN=" piece is taken.
                key->next = result->first;
                result->first = key;
                break;
            }
        }
        cert_list_free(&issuer);
    }
    if (status == CERT_OK && !result->first) status = CERT_ERR_NOT_FOUND;
    if (status != CERT_OK) {
        cert_list_free(&result);
        return status;
    }
    *out = result;
    return CERT_OK;
}

}  // namespace

std::uint8_t cert_name_parse(CertObject* cert, std::uint8_t identifierType, std::uint16_t length,
                             const std::uint8_t* data, CertComponentList** list) {
    if (!list) return CERT_ERR_NO_MEMORY;
    *list = nullptr;
    if (!data || !length) return CERT_ERR_NOT_FOUND;
    // Lets callers pass a plain name type or one already ORed: 1 becomes 0xF1 and 2 becomes 0xF2,
    // while 254 and 255 stay the same.
    const std::uint8_t type = identifierType | 0xF0;
    if (type == 0xFF && cert && cert->type == CERT_TYPE_WTLS) {
        // A WTLS Identifier holding an X.509 name: type and length first.
        if (length < 2) return CERT_ERR_FORMAT;
        data += 2;
        length = static_cast<std::uint16_t>(length - 2);
    }
    // These limits let the fillers index without checks of their own: text has its 4-byte header
    // and at least 4 bytes more, binary has its 2 leading bytes, and a key hash is exactly one
    // type byte and 20 bytes of hash.
    if ((type == 0xF1 && length < 8) || (type == 0xF2 && length < 2) || (type == 0xFE && length != 21) ||
        (type != 0xF1 && type != 0xF2 && type != 0xFE && type != 0xFF))
        return CERT_ERR_FORMAT;
    CertComponentList* result = NewList(data, length, type == 0xFF ? 0xFF : 0);
    if (!result) return CERT_ERR_NO_MEMORY;
    std::uint8_t status = CERT_OK;
    CertComponent* c = result->first;
    switch (type) {
        case 0xF1: status = SplitText(result, data, length); break;
        case 0xF2:
            c->value = data + 2;
            c->valueLength = static_cast<std::uint16_t>(length - 2);
            break;
        case 0xFE:
            c->value = data + 1;
            c->valueLength = 20;
            c->valueType = CERT_VALUE_KEY_HASH;
            break;
        default: status = Walk(cert, result, 0); break;
    }
    if (status != CERT_OK) {
        // Frees whatever was built before the failure; the caller's pointer has been null since
        // the start.
        cert_list_free(&result);
        return status;
    }
    *list = result;
    return CERT_OK;
}

std::uint8_t cert_subject_components_parse(CertObject* cert, CertComponentList** list) {
    if (!cert || !list) return CERT_ERR_ARG;
    return cert_name_parse(cert, cert->subjectType, cert->subjectLength, cert->subject, list);
}

std::uint8_t cert_issuer_components_parse(CertObject* cert, CertComponentList** list) {
    if (!cert || !list) return CERT_ERR_ARG;
    return cert_name_parse(cert, cert->issuerType, cert->issuerLength, cert->issuer, list);
}

std::uint8_t cert_name_text_get(CertObject* cert, std::uint8_t kind, std::uint8_t fromSubject,
                                CertComponentList** list) {
    if (!cert || !list) return CERT_ERR_ARG;
    std::uint8_t status =
        fromSubject ? cert_subject_components_parse(cert, list) : cert_issuer_components_parse(cert, list);
    if (status == CERT_OK) status = cert_components_filter(kind, list);
    if (status != CERT_OK) cert_list_free(list);
    return status;
}

std::uint8_t cert_components_filter(std::uint8_t kind, CertComponentList** list) {
    if (!list || !*list) return CERT_ERR_NOT_FOUND;
    // `link` is the address of the pointer that leads to the current component, so removing the
    // first one needs no special case.
    CertComponent** link = &(*list)->first;
    while (*link) {
        if ((*link)->kind == kind) {
            link = &(*link)->next;
            continue;
        }
        CertComponent* other = *link;
        *link = other->next;
        cert_component_free(&other);
    }
    // When nothing matched, the empty list head is still allocated and the caller has to free it,
    // as cert_name_text_get and cert_extension_find do.
    return (*list)->first ? CERT_OK : CERT_ERR_NOT_FOUND;
}

std::uint8_t cert_extensions_parse(CertObject* cert, CertComponentList** list) {
    if (!cert || !list) return CERT_ERR_ARG;
    *list = nullptr;
    if (cert->type == CERT_TYPE_X509) {
        // An X.509 certificate below version 3, or one without the block, is reported as having no
        // extensions rather than as malformed.
        if (cert->version < 3 || !cert->extensions) return CERT_ERR_NOT_FOUND;
        return cert_name_parse(cert, CERT_NAME_DER, cert->extensionsLength, cert->extensions, list);
    }
    if (cert->type == CERT_TYPE_WTLS && cert->subjectType == CERT_NAME_TEXT) return WtlsExtensions(cert, list);
    return CERT_ERR_NOT_FOUND;
}

std::uint8_t cert_extension_find(CertObject* cert, std::uint8_t kind, CertComponentList** list) {
    std::uint8_t status = cert_extensions_parse(cert, list);
    if (status == CERT_OK) status = cert_components_filter(kind, list);
    if (status != CERT_OK && list) cert_list_free(list);
    return status;
}

std::uint8_t cert_extension_key_get(CertObject* cert, CertComponentList** list) {
    if (!cert || !list) return CERT_ERR_ARG;
    if (cert_extension_find(cert, CERT_KIND_SUBJECT_ALT_NAME, list) == CERT_OK) {
        const CertComponent* name = (*list)->first;
        const CertComponentList* nested = Nested(name);
        // Only the first alternative name extension is examined. On success its component is
        // returned whole, with any e-mail or URI entries still in the nested list, so the caller
        // has to pick by kind; the fallback below gives a flat list of common names instead.
        for (const CertComponent* c = nested ? nested->first : name; c; c = nested ? c->next : nullptr) {
            if (c->kind == CERT_KIND_ALT_IP || c->kind == CERT_KIND_ALT_DNS) return CERT_OK;
        }
    }
    // The list may still hold alternative names without a host entry, and the next call overwrites
    // the pointer without freeing it.
    cert_list_free(list);
    return cert_name_text_get(cert, CERT_KIND_COMMON_NAME, 1, list);
}

void cert_component_free(CertComponent** component) {
    if (!component || !*component) return;
    // Only a nested list is owned by the component; any other value points into the parsed bytes.
    // The component is not unlinked either, so the caller must have saved or rerouted its next
    // pointer.
    if ((*component)->valueType == CERT_VALUE_LIST) {
        auto* nested = static_cast<CertComponentList*>(const_cast<void*>((*component)->value));
        cert_list_free(&nested);
    }
    os_block_dealloc(*component);
    *component = nullptr;
}

void cert_list_free(CertComponentList** list) {
    if (!list || !*list) return;
    for (CertComponent* c = (*list)->first; c;) {
        CertComponent* next = c->next;
        cert_component_free(&c);
        c = next;
    }
    os_block_dealloc(*list);
    *list = nullptr;
}

CertComponent* cert_component_new(std::uint8_t kind, std::uint8_t encoding, std::uint16_t spanLength,
                                  const std::uint8_t* span) {
    auto* c = static_cast<CertComponent*>(Zeroed(sizeof(CertComponent)));
    if (!c) return nullptr;
    c->kind = kind;
    c->encoding = encoding;
    c->spanLength = spanLength;
    c->span = span;
    return c;
}

const std::uint8_t* cert_bytes_find(const std::uint8_t* data, std::uint16_t length, const std::uint8_t* pattern,
                                    std::uint16_t patternLength) {
    if (!data || !pattern || !length || !patternLength || patternLength > length) return nullptr;
    // The sum is computed as int and cannot wrap at 16 bits, and as the pattern has at least one
    // byte the loop ends before `i` could overflow.
    for (std::uint16_t i = 0; i + patternLength <= length; ++i) {
        if (data[i] == pattern[0] && std::memcmp(data + i, pattern, patternLength) == 0) return data + i;
    }
    return nullptr;
}
