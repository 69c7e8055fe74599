// The over-the-air settings reader: WBXML characteristic lists (code page
// 0) read with the byte reader into entry records, and their conversion
// into an array of records that own their texts.
#include "rz_ota_settings.h"

#include <cstring>
#include <initializer_list>

#include "rz_reader.h"
#include "rzx_mem_ujx.h"

namespace {

constexpr RZ_Uint8 kEnd = 0x01;
constexpr RZ_Uint8 kInlineString = 0x03;
constexpr RZ_Uint8 kCharacteristicList = 0x05;
constexpr RZ_Uint8 kCharacteristic = 0x06;
constexpr RZ_Uint8 kParameter = 0x07;
constexpr RZ_Uint8 kValue = 0x11;

// A tag byte holds the token in its low six bits and two flags above them: 0xC6 is token 0x06 with
// attributes and content, 0x45 is token 0x05 with content alone.
constexpr RZ_Uint8 kTokenMask = 0x3F;
constexpr RZ_Uint8 kHasContent = 0x40;
constexpr RZ_Uint8 kHasAttributes = 0x80;

// Characteristic types.
constexpr RZ_Uint8 kTypeAddress = 0x06;
constexpr RZ_Uint8 kTypeUrl = 0x07;
constexpr RZ_Uint8 kTypeName = 0x08;
constexpr RZ_Uint8 kTypeMmsUrl = 0x7C;

// Parameters.
constexpr RZ_Uint8 kBearer = 0x12;
constexpr RZ_Uint8 kProxy = 0x13;
constexpr RZ_Uint8 kPort = 0x14;
constexpr RZ_Uint8 kName = 0x15;
constexpr RZ_Uint8 kProxyType = 0x16;
constexpr RZ_Uint8 kSmsCentre = 0x1A;
constexpr RZ_Uint8 kUssdCode = 0x1B;
constexpr RZ_Uint8 kAccessPoint = 0x1C;
constexpr RZ_Uint8 kLoginType = 0x1D;
constexpr RZ_Uint8 kDialString = 0x21;
constexpr RZ_Uint8 kAuthType = 0x22;
constexpr RZ_Uint8 kAuthName = 0x23;
constexpr RZ_Uint8 kAuthSecret = 0x24;
constexpr RZ_Uint8 kCallType = 0x28;
constexpr RZ_Uint8 kCallSpeed = 0x29;

// The bearer token that is kept under another value.
constexpr RZ_Uint8 kBearerAlias = 0x41;
constexpr RZ_Uint8 kBearerStored = 0x46;
// Port value tokens 0x60 to 0x63 stand for 9200 to 9203.
constexpr RZ_Uint8 kPortTokenFirst = 0x60;
constexpr RZ_Uint8 kPortTokenLast = 0x63;
constexpr RZ_Uint16 kPortTokenBase = 9200;

constexpr RZ_Uint16 kCharsetUtf8 = 106;
constexpr RZ_Uint16 kCharsetUcs2 = 1000;

// How an attribute value read ended.
enum class Value { Good, Ended, Bad };

// The state handed through the parse: the read position, and the caller's result, which is
// borrowed and never freed here.
struct Parser {
    RZ_Reader reader;
    RZ_OtaSettings* result;
};

bool Byte(Parser& p, RZ_Uint8* out) { return RZ_Reader_ReadByte(&p.reader, out) != 0; }

// Skips attribute bytes up to and including their END.
bool SkipAttributes(Parser& p) {
    for (;;) {
        RZ_Uint8 b = 0;
        if (!Byte(p, &b)) return false;
        if (b == kEnd) return true;
    }
}

// Skips the content of an element whose tag was read: nested tags with
// content count up, every END counts down.
bool SkipContent(Parser& p) {
    // A counter instead of recursion, so deep nesting in skipped content costs no stack. The bytes
    // 0x45 0x01 0x01 take it from 1 to 2, back to 1, then to 0.
    RZ_Uint32 nesting = 1;
    while (nesting) {
        RZ_Uint8 tag = 0;
        if (!Byte(p, &tag)) return false;
        if ((tag & kTokenMask) == kEnd) {
            --nesting;
            continue;
        }
        if ((tag & kHasAttributes) && !SkipAttributes(p)) return false;
        if (tag & kHasContent) ++nesting;
    }
    return true;
}

// VALUE followed by an inline string that ends within the document; the
// text stays in the document.
Value InlineString(Parser& p, const char** text) {
    RZ_Uint8 b = 0;
    if (!Byte(p, &b)) return Value::Bad;
    // An END in place of the value means the parameter has none. It is already consumed, so the
    // caller must not skip attributes again, or it would run on into the content.
    if (b == kEnd) return Value::Ended;
    if (b != kValue) return Value::Bad;
    if (!Byte(p, &b) || b != kInlineString) return Value::Bad;
    // Taken after the VALUE and string bytes, so it is the offset of the first character in the
    // document.
    const RZ_Uint32 start = RZ_Reader_GetPosition(&p.reader);
    if (RZ_Reader_SkipString(&p.reader) == 0) return Value::Bad;
    *text = reinterpret_cast<const char*>(p.result->document + start);
    return Value::Good;
}

// One value token: any byte but VALUE.
Value Token(Parser& p, RZ_Uint8* out) {
    RZ_Uint8 b = 0;
    if (!Byte(p, &b) || b == kValue) return Value::Bad;
    if (b == kEnd) return Value::Ended;
    *out = b;
    return Value::Good;
}

// A decimal port of one to five digits that fits 16 bits.
bool DecimalPort(const char* text, RZ_Uint16* port) {
    RZ_Uint32 value = 0;
    int digits = 0;
    for (; *text; ++text, ++digits) {
        // The sixth digit is refused before it is added, so the sum stays at 99999 or below and
        // cannot overflow. Leading zeros count as digits: "00080" gives 80, "000080" fails.
        if (*text < '0' || *text > '9' || digits == 5) return false;
        value = value * 10 + static_cast<RZ_Uint32>(*text - '0');
    }
    // An empty string is no port, and 65535 is the highest one taken; "65536" has five digits but
    // fails here.
    if (digits == 0 || value > 0xFFFF) return false;
    *port = static_cast<RZ_Uint16>(value);
    return true;
}

Value Port(Parser& p, RZ_Uint16* port) {
    RZ_Uint8 b = 0;
    // InlineString expects to read the VALUE byte itself, so the position before it is kept for
    // going back.
    const RZ_Uint32 at = RZ_Reader_GetPosition(&p.reader);
    if (!Byte(p, &b)) return Value::Bad;
    if (b == kEnd) return Value::Ended;
    if (b == kValue) {
        p.reader.readerPos = at;  // read again as an inline string
        const char* text = nullptr;
        const Value v = InlineString(p, &text);
        if (v != Value::Good) return v;
        return DecimalPort(text, port) ? Value::Good : Value::Bad;
    }
    if (b < kPortTokenFirst || b > kPortTokenLast) return Value::Bad;
    *port = static_cast<RZ_Uint16>(kPortTokenBase + (b - kPortTokenFirst));
    return Value::Good;
}

// Adds a zeroed entry at the list's end and returns it, or returns null with the list unchanged
// when either allocation fails. The list owns both blocks until RZ_OtaSettings_FreeList.
RZ_OtaSettings_Entry* Append(RZ_OtaSettings* result, RZ_Uint8 kind) {
    auto* entry = static_cast<RZ_OtaSettings_Entry*>(RZ_Mem_Malloc(sizeof(RZ_OtaSettings_Entry)));
    auto* node = static_cast<RZ_OtaSettings_Node*>(RZ_Mem_Malloc(sizeof(RZ_OtaSettings_Node)));
    if (!entry || !node) {
        RZ_Mem_Free(entry);
        RZ_Mem_Free(node);
        return nullptr;
    }
    // Parameters missing from the document thus leave their text null and their number 0.
    std::memset(entry, 0, sizeof *entry);
    entry->kind = kind;
    node->next = nullptr;
    node->entry = entry;
    // Tail starts out at the head inside the result, so the first entry needs no special case. For
    // the same reason an empty result must not be moved or copied by value: its tail would still
    // point to the old head.
    result->tail->next = node;
    result->tail = node;
    ++result->count;
    return entry;
}

// The parameter's value into its field of the entry. Returns whether the
// parameter's attributes still need skipping (false when they have ended),
// or fails on a malformed value.
bool Parameter(Parser& p, RZ_OtaSettings_Entry* entry, bool* ended) {
    *ended = false;
    RZ_Uint8 field = 0;
    if (!Byte(p, &field)) return false;
    if (field == kEnd) {
        *ended = true;
        return true;
    }
    // No entry to fill: the field byte is consumed and the caller skips the rest.
    if (!entry) return true;
    Value v = Value::Good;
    const char** text = nullptr;
    RZ_Uint8* token = nullptr;
    // Picks the target by field, then reads it below as a string or a token. An unknown field, or
    // a field that does not belong to the entry's kind, sets no target, so v stays Good and the
    // caller skips the value.
    if (entry->kind == RZ_OTA_ENTRY_ADDRESS) {
        switch (field) {
            case kBearer: {
                RZ_Uint8 bearer = 0;
                v = Token(p, &bearer);
                if (v == Value::Good) entry->bearer = bearer == kBearerAlias ? kBearerStored : bearer;
                break;
            }
            case kPort: v = Port(p, &entry->port); break;
            case kProxy: text = &entry->proxyAddress; break;
            case kSmsCentre: text = &entry->smsCentre; break;
            case kUssdCode: text = &entry->ussdCode; break;
            case kAccessPoint: text = &entry->accessPoint; break;
            case kDialString: text = &entry->dialString; break;
            case kAuthName: text = &entry->authName; break;
            case kAuthSecret: text = &entry->authSecret; break;
            case kProxyType: token = &entry->proxyType; break;
            case kLoginType: token = &entry->loginType; break;
            case kAuthType: token = &entry->authType; break;
            case kCallType: token = &entry->callType; break;
            case kCallSpeed: token = &entry->callSpeed; break;
            default: break;
        }
    } else if (entry->kind == RZ_OTA_ENTRY_NAME && field == kName) {
        text = &entry->name;
    }
    if (text) v = InlineString(p, text);
    if (token) v = Token(p, token);
    if (v == Value::Bad) return false;
    *ended = v == Value::Ended;
    return true;
}

// Level and Characteristic call each other; the depth kept in the result bounds that recursion.
bool Level(Parser& p);

// Handles one characteristic after its tag: appends an entry for a known type, then reads or skips
// the content. On failure an entry already appended stays in the list.
bool Characteristic(Parser& p, RZ_Uint8 tag) {
    RZ_OtaSettings* result = p.result;
    if (!(tag & kHasAttributes)) return false;
    RZ_Uint8 type = 0;
    if (!Byte(p, &type)) return false;
    bool known = false;
    // An END here means an empty attribute list: no type, so the content is skipped as unknown.
    bool ended = type == kEnd;
    if (type == kTypeAddress || type == kTypeName || type == kTypeUrl || type == kTypeMmsUrl) {
        known = true;
        // Checked before Append, so the count never exceeds RZ_OTA_MAX_ENTRIES.
        if (result->count >= RZ_OTA_MAX_ENTRIES) return false;
        const RZ_Uint8 kind = type == kTypeAddress ? RZ_OTA_ENTRY_ADDRESS
                              : type == kTypeName  ? RZ_OTA_ENTRY_NAME
                                                   : RZ_OTA_ENTRY_URL;
        RZ_OtaSettings_Entry* entry = Append(result, kind);
        if (!entry) return false;
        if (kind == RZ_OTA_ENTRY_URL) {
            // Both URL types share one entry kind; this flag on the whole result is the only trace
            // of the MMS type.
            if (type == kTypeMmsUrl) result->mms = 1;
            const Value v = InlineString(p, &entry->url);
            if (v == Value::Bad) return false;
            ended = v == Value::Ended;
        }
    }
    if (!ended && !SkipAttributes(p)) return false;
    if (!(tag & kHasContent)) return true;
    // Parameters are stored in the entry appended last, so reading an unknown characteristic's
    // content would overwrite fields of the entry before it.
    if (!known) return SkipContent(p);
    // The END that closes the content takes this step back in Level.
    if (++result->depth >= RZ_OTA_MAX_DEPTH) return false;
    return Level(p);
}

// One level of the body, up to its END.
bool Level(Parser& p) {
    RZ_OtaSettings* result = p.result;
    for (;;) {
        RZ_Uint8 tag = 0;
        if (!Byte(p, &tag)) return false;
        const RZ_Uint8 token = tag & kTokenMask;
        if (token == kEnd) {
            // An END at depth 0 closes the body itself, for example a body of a lone END, which
            // parses with no entries. The test keeps the depth from going below zero.
            if (result->depth) --result->depth;
            return true;
        }
        switch (token) {
            case kCharacteristicList:
                // Of the four flag combinations only 0x45 passes: a list has content and no
                // attributes.
                if (!(tag & kHasContent) || (tag & kHasAttributes)) return false;
                if (++result->depth >= RZ_OTA_MAX_DEPTH) return false;
                // The END that closes the list also ends the level holding it, so for a list at
                // the top of the body nothing behind it is read.
                return Level(p);
            case kCharacteristic:
                if (!Characteristic(p, tag)) return false;
                break;
            case kParameter: {
                if (!(tag & kHasAttributes) || (tag & kHasContent)) return false;
                bool ended = false;
                // Before the first entry the tail is the head, whose entry is null, and the
                // parameter is then skipped.
                if (!Parameter(p, result->tail->entry, &ended)) return false;
                if (!ended && !SkipAttributes(p)) return false;
                break;
            }
            default:
                // Attributes precede content in the document, so they must be skipped first.
                if ((tag & kHasAttributes) && !SkipAttributes(p)) return false;
                if ((tag & kHasContent) && !SkipContent(p)) return false;
                break;
        }
    }
}

bool Header(Parser& p) {
    RZ_Uint8 version = 0;
    RZ_Uint32 value = 0;
    if (!Byte(p, &version)) return false;
    if (!RZ_Reader_ReadMbUint32(&p.reader, &value)) return false;  // public id
    // A public id of 0 is followed by one more integer, which is read and dropped.
    if (value == 0 && !RZ_Reader_ReadMbUint32(&p.reader, &value)) return false;
    // With version byte 0 no charset is read and the Latin-1 set by Reset stays. UCS-2 fails the
    // parse, UTF-8 is noted for the conversion of names, and other charsets are treated as
    // Latin-1.
    if (version != 0) {
        if (!RZ_Reader_ReadMbUint32(&p.reader, &value)) return false;
        if (value == kCharsetUcs2) return false;
        if (value == kCharsetUtf8) p.result->charset = static_cast<RZ_Uint8>(kCharsetUtf8);
    }
    // String-table references are not supported: the table is skipped.
    if (!RZ_Reader_ReadMbUint32(&p.reader, &value) || value > 0x7FFFFFFFu) return false;
    return RZ_Reader_Advance(&p.reader, value) != 0;
}

// Overwrites the list pointers without freeing, so a result that still holds entries must go
// through RZ_OtaSettings_FreeList before it is parsed into again.
void Reset(RZ_OtaSettings* result, const RZ_Uint8* document, RZ_Uint32 length) {
    result->document = document;
    result->length = length;
    result->head.next = nullptr;
    result->head.entry = nullptr;
    result->tail = &result->head;
    result->count = 0;
    result->mms = 0;
    result->depth = 0;
    result->charset = RZ_READER_CHARSET_LATIN1;
}

// For copies made by CopyEntry only: the texts of list entries point into the document and must
// not be freed.
void FreeTexts(RZ_OtaSettings_Entry* entry) {
    for (const char* text : {entry->smsCentre, entry->ussdCode, entry->dialString, entry->authName,
                             entry->authSecret, entry->accessPoint, entry->proxyAddress, entry->url, entry->name})
        RZ_Mem_Free(const_cast<char*>(text));
}

// Copies `from` into `to`, each text copied; false when memory ran out (the
// texts copied so far stay in `to`).
bool CopyEntry(const RZ_OtaSettings_Entry& from, RZ_OtaSettings_Entry* to, bool utf8Name) {
    *to = from;
    // Paired by index with the sources below, so both arrays need the same order. A new text field
    // belongs in both and in FreeTexts.
    const char** texts[] = {&to->smsCentre, &to->ussdCode, &to->dialString, &to->authName, &to->authSecret,
                            &to->accessPoint, &to->proxyAddress, &to->url, &to->name};
    // The struct copy left pointers into the document here. Cleared first, they cannot reach
    // FreeTexts when a later copy fails.
    for (const char** text : texts) *text = nullptr;
    const char* const sources[] = {from.smsCentre, from.ussdCode, from.dialString, from.authName, from.authSecret,
                                   from.accessPoint, from.proxyAddress, from.url, from.name};
    for (std::size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        if (!sources[i]) continue;
        const bool convert = utf8Name && texts[i] == &to->name;
        *texts[i] = convert ? RZ_Wae_StrDupUtf8ToLatin1(sources[i]) : RZ_Wae_StrDup(sources[i]);
        if (!*texts[i]) return false;
    }
    return true;
}

}  // namespace

// Returns 1 when the body was read to its closing END. The entries' texts point into the document,
// which must outlive the list. After a 0 the entries read so far remain, so the list has to be
// freed either way.
RZ_Uint8 RZ_OtaSettings_Parse(const RZ_Uint8* document, RZ_Uint32 length, RZ_OtaSettings* result) {
    RZ_ASSERT(result);
    Reset(result, document, length);
    if (!document || length == 0) return 0;
    Parser p{};
    p.result = result;
    RZ_Reader_Init(&p.reader, document, length, RZ_READER_CHARSET_LATIN1);
    if (!Header(p)) return 0;
    return Level(p) ? 1 : 0;
}

// Needs the document still in place, but the array it returns depends on neither document nor
// list. Null means no entries or no memory; the count tells which.
RZ_OtaSettings_Entry* RZ_OtaSettings_ToArray(const RZ_OtaSettings* result) {
    RZ_ASSERT(result);
    if (result->count == 0) return nullptr;
    auto* entries =
        static_cast<RZ_OtaSettings_Entry*>(RZ_Mem_Malloc(sizeof(RZ_OtaSettings_Entry) * result->count));
    if (!entries) return nullptr;
    std::memset(entries, 0, sizeof(RZ_OtaSettings_Entry) * result->count);
    const bool utf8 = result->charset == kCharsetUtf8;
    RZ_Uint32 i = 0;
    for (const RZ_OtaSettings_Node* node = result->head.next; node && i < result->count; node = node->next, ++i) {
        if (!CopyEntry(*node->entry, &entries[i], utf8)) {
            // The failed entry may already own some texts, hence i + 1: a failure at index 2 frees
            // the texts of entries 0, 1 and 2.
            RZ_OtaSettings_FreeArray(entries, i + 1);
            return nullptr;
        }
    }
    return entries;
}

// The count must be that of the result the array was made from, since the array does not record
// its length.
void RZ_OtaSettings_FreeArray(RZ_OtaSettings_Entry* entries, RZ_Uint32 count) {
    if (!entries) return;
    for (RZ_Uint32 i = 0; i < count; ++i) FreeTexts(&entries[i]);
    RZ_Mem_Free(entries);
}

void RZ_OtaSettings_FreeList(RZ_OtaSettings* result) {
    RZ_ASSERT(result);
    RZ_OtaSettings_Node* node = result->head.next;
    while (node) {
        // Read before the node is freed.
        RZ_OtaSettings_Node* next = node->next;
        RZ_Mem_Free(node->entry);
        RZ_Mem_Free(node);
        node = next;
    }
    // Leaves an empty list, so a second call frees nothing.
    result->head.next = nullptr;
    result->tail = &result->head;
    result->count = 0;
}

// The caller owns the copy and releases it with RZ_Mem_Free; null comes back for a null text or
// when memory runs out.
char* RZ_Wae_StrDup(const char* text) {
    if (!text) return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(RZ_Mem_Malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

char* RZ_Wae_StrDupUtf8ToLatin1(const char* text) {
    if (!text) return nullptr;
    // Never longer than the UTF-8 text: every character takes a byte.
    auto* copy = static_cast<char*>(RZ_Mem_Malloc(std::strlen(text) + 1));
    if (copy) RZ_Wae_Utf8ToLatin1(reinterpret_cast<const RZ_Uint8*>(text), copy);
    return copy;
}
