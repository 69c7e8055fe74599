// The phone's certificate store: records in permanent memory through the
// WIM service layer, certificates parsed by the downloaded-certificate
// parser.
#include "wim_cert_store.h"

#include <cstring>
#include <vector>

#include "wimi_wm.h"
#include "pmm.h"
#include "wim_card_ops.h"
#include "wim_cert_struct.h"
#include "wim_pemba.h"
#include "wim_unsupported.h"

namespace {

// Largest record the store writes, and the largest index record it will load.
constexpr std::uint32_t kMaxRecord = 65535;
// Two bytes of record index and one of group. The same number is the length byte of a phone
// reference, which IsPhoneReference checks.
constexpr std::uint8_t kLocationLength = 3;
// A reference begins with its length and kind; the rest is room for the key reference.
constexpr std::uint8_t kKeyRefRoom = WIM_REFERENCE_SIZE - 2;

// Tags of the elements in an index record. Each element is the tag, a big-endian 16-bit length and
// the value. wim_ds_index_load steps over tags it does not know.
enum : std::uint8_t {
    kElementLocation = 0,
    kElementType = 1,
    kElementFlags = 2,
    kElementKeyHash = 3,
    kElementKeyRef = 4,
};

// One search criterion.
struct Criterion {
    // Selects what Matches compares: 0 takes everything, 1 public key hashes, 2 the index's key
    // hash, 3 the subject, 6 part A, 7 part B, 8 the first four header bytes. Other values match
    // nothing.
    std::uint8_t type = 0;
    // In the phone store bit 0x01 asks for user certificates, and 0x20 lets such a search run
    // without a WIM present. The card gets the whole value as its usage mask.
    std::uint16_t flags = 0;
    std::uint16_t length = 0;
    // Borrowed: it must outlive the search.
    const std::uint8_t* data = nullptr;
};

// Certificate record headers are little-endian, while index elements and references are
// big-endian. Mixing the two would swap lengths and indexes.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void PutLe16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

// Builds the full reference from a record's place: length 3, the phone kind, index high byte,
// index low byte, group. Index 258 gives the bytes 1 and 2. The rest is zeroed, so references to
// the same record are equal byte for byte.
void PhoneReference(std::uint8_t* reference, std::uint16_t index, std::uint8_t group) {
    std::memset(reference, 0, WIM_REFERENCE_SIZE);
    reference[0] = kLocationLength;
    reference[1] = WIM_REF_PHONE;
    reference[2] = static_cast<std::uint8_t>(index >> 8);
    reference[3] = static_cast<std::uint8_t>(index);
    reference[4] = group;
}

std::uint16_t ReferenceIndex(const std::uint8_t* reference) {
    return static_cast<std::uint16_t>(reference[2] << 8 | reference[3]);
}

// Every record index of a group in record order: 0, or the walk's failure.
std::uint8_t GroupRecords(std::uint8_t group, std::vector<std::uint16_t>* out) {
    // The walk ends with status 1, which is the normal end and becomes success. On a failure, the
    // indexes found so far stay in *out. Callers get the complete list before they load or rewrite
    // a record.
    std::uint16_t cursor = PMM_CURSOR_NONE;
    for (;;) {
        const std::uint8_t status = wim_pemba_pmm_record_next(group, &cursor);
        if (status == 1) return WIM_STATUS_OK;
        if (status != WIM_STATUS_OK) return status;
        out->push_back(cursor);
    }
}

// Narrows the memory's results for a save: no space and a bad index become 10, other failures "not
// supported".
std::uint8_t WriteStatus(std::uint8_t status) {
    if (status == WIM_STATUS_OK) return WIM_STATUS_OK;
    if (status == WIM_STATUS_NO_SPACE || status == WIM_STATUS_BAD_INDEX) return 10;
    return WIM_STATUS_NOT_SUPPORTED;
}

// The delete counterpart of WriteStatus. It keeps "not found" and "no memory" apart and folds the
// range and group failures into a bad argument.
std::uint8_t DeleteStatus(std::uint8_t status) {
    switch (status) {
    case WIM_STATUS_OK: return WIM_STATUS_OK;
    case WIM_STATUS_NO_GROUP:
    case WIM_STATUS_BAD_INDEX:
    case WIM_STATUS_RANGE:
    case WIM_STATUS_DELETE_FAILED: return WIM_STATUS_BAD_ARGUMENT;
    case WIM_STATUS_NOT_FOUND: return WIM_STATUS_NOT_FOUND;
    case WIM_STATUS_NO_MEMORY: return WIM_STATUS_NO_MEMORY;
    default: return WIM_STATUS_NOT_SUPPORTED;
    }
}

// Accepts null. The length byte is checked with the kind, so a reference of the phone kind but
// another length is not taken as a place in the store.
bool IsPhoneReference(const std::uint8_t* reference) {
    return reference && reference[1] == WIM_REF_PHONE && reference[0] == kLocationLength;
}

// The index record of a kind-1 reference: its record index and contents.
std::uint8_t IndexFind(const std::uint8_t* reference, std::uint16_t* indexRecord, WimDsIndex* out) {
    // Compares the length byte and the three place bytes, not the kind. The first match wins,
    // index records that cannot be read are passed over, and either output may be null.
    std::vector<std::uint16_t> records;
    if (GroupRecords(WIM_DS_GROUP_INDEX, &records) != WIM_STATUS_OK) return WIM_STATUS_NOT_SUPPORTED;
    for (std::uint16_t record : records) {
        WimDsIndex index{};
        if (wim_ds_index_load(record, &index) != WIM_STATUS_OK) continue;
        if (index.location[0] == reference[0] && std::memcmp(index.location + 2, reference + 2, 3) == 0) {
            if (indexRecord) *indexRecord = record;
            if (out) *out = index;
            return WIM_STATUS_OK;
        }
    }
    return WIM_STATUS_NOT_SUPPORTED;
}

// The decoded certificate of stored bytes (types 1 and 2).
WimiCertInfo* g_parsed = nullptr;
void KeepParsed(std::uint8_t, std::uint8_t, std::uint16_t, std::uint8_t*, WimiCertInfo* record) {
    // Should the parser deliver more than one record, the earlier one is freed and the last one
    // kept.
    wim_pemba_free_record(g_parsed);
    g_parsed = record;
}

WimiCertInfo* ParseStored(std::uint8_t type, std::uint16_t flags, std::uint8_t* data, std::uint16_t length,
                          std::uint8_t* status) {
    // The parser's callback has no argument for a context, so the result travels through g_parsed.
    // It is cleared before and after, which means that two parses must not overlap.
    g_parsed = nullptr;
    const std::uint8_t format = type == WIM_CERT_TYPE_WTLS ? WIM_CERT_FORMAT_WTLS : WIM_CERT_FORMAT_X509;
    const std::uint8_t result = wim_cert_parse(0, flags, format, length, data, KeepParsed);
    if (status) *status = result;
    WimiCertInfo* record = g_parsed;
    g_parsed = nullptr;
    if (result != WIM_STATUS_OK) {
        // A record can have arrived even though the parse failed; it is freed here, so callers get
        // either a complete record or null. What is returned is theirs to free.
        wim_pemba_free_record(record);
        return nullptr;
    }
    return record;
}

// Does the criterion match the certificate of this index record?
// 0 with `*match`, or 11 for key hashes of a bad length.
std::uint8_t Matches(const Criterion& criterion, const WimDsIndex& index, std::uint8_t group, bool* match,
                     WimDsCertRecord* loaded) {
    *match = false;
    // The label is loaded for each type of search, since PhoneList copies it into the listing. The
    // other parts are read only where the comparison needs them. The loaded record is the caller's
    // to free, also after a failure.
    std::uint8_t parts = WIM_DS_PART_C;
    if (criterion.type == 1 || criterion.type == 3) parts |= WIM_DS_PART_D;
    if (criterion.type == 6) parts |= WIM_DS_PART_A;
    if (criterion.type == 7) parts |= WIM_DS_PART_B;
    if (wim_ds_record_load(group, ReferenceIndex(index.location), parts, loaded) != WIM_STATUS_OK)
        return WIM_STATUS_NOT_SUPPORTED;
    switch (criterion.type) {
    case 0: *match = true; break;
    case 1: {
        // The data is a row of 20-byte hashes: 40 bytes are two of them, and one equal hash is
        // enough. A length of 0 or 30 is refused with 11.
        if (!criterion.length || criterion.length % WIM_DS_HASH_SIZE || !criterion.data)
            return WIM_STATUS_BAD_ARGUMENT;
        if (index.type != WIM_CERT_TYPE_X509 && index.type != WIM_CERT_TYPE_WTLS) break;  // a card lookup
        // The public key hash is not taken from the index: it comes from parsing the stored
        // certificate anew.
        WimiCertInfo* cert = ParseStored(index.type, index.flags, loaded->partD, loaded->lengthD, nullptr);
        if (cert && cert->publicKeyHash)
            for (std::uint16_t at = 0; at < criterion.length; at += WIM_DS_HASH_SIZE)
                if (std::memcmp(criterion.data + at, cert->publicKeyHash, WIM_DS_HASH_SIZE) == 0) *match = true;
        wim_pemba_free_record(cert);
        break;
    }
    // Answered from the index record alone. Records saved without the user flag have no key hash
    // there and cannot match.
    case 2:
        *match = criterion.length == WIM_DS_HASH_SIZE && criterion.data && index.hasKeyHash &&
                 std::memcmp(criterion.data, index.keyHash, WIM_DS_HASH_SIZE) == 0;
        break;
    case 3: {
        // Only these two types can be parsed for a subject.
        if (index.type != WIM_CERT_TYPE_X509 && index.type != WIM_CERT_TYPE_WTLS) break;
        WimiCertInfo* cert = ParseStored(index.type, index.flags, loaded->partD, loaded->lengthD, nullptr);
        *match = cert && cert->subjectLength == criterion.length && criterion.data &&
                 std::memcmp(cert->subject, criterion.data, criterion.length) == 0;
        wim_pemba_free_record(cert);
        break;
    }
    // Part A is written by PhoneSave for certificates without the user flag, part B for those with
    // it, so types 6 and 7 find different groups.
    case 6:
        *match = wim_pemba_memcmp(loaded->partA, loaded->lengthA, criterion.data, criterion.length) == 0;
        break;
    case 7:
        *match = wim_pemba_memcmp(loaded->partB, loaded->lengthB, criterion.data, criterion.length) == 0;
        break;
    case 8:
        *match = criterion.length == 4 && criterion.data && std::memcmp(loaded->header, criterion.data, 4) == 0;
        break;
    // An unknown type is no error: it leaves the match false and the listing ends as "nothing
    // found".
    default: break;
    }
    return WIM_STATUS_OK;
}

// The phone store's part of a listing; results appended at `*tail`.
std::uint8_t PhoneList(const Criterion& criterion, WimListNode*** tail, std::uint8_t* count) {
    const bool userSearch = criterion.flags & 0x01;
    const bool anyWim = criterion.flags & 0x20;
    // A user search needs a WIM. With none listed, or when the list cannot be had, it ends as
    // nothing found (8) before a record is read.
    if (userSearch && !anyWim) {
        WimWimListNode* wims = nullptr;
        std::uint8_t wimCount = 0;
        const std::uint8_t status = wimi_token_list(0, &wimCount, &wims);
        // Just the count is of interest here.
        wim_pemba_free_wim_list(wims);
        if (status != WIM_STATUS_OK || wimCount == 0) return 8;
    }
    std::vector<std::uint16_t> records;
    // The group holds index records of user and other certificates together; the flag test in the
    // loop separates them.
    if (GroupRecords(WIM_DS_GROUP_INDEX, &records) != WIM_STATUS_OK) return WIM_STATUS_NOT_SUPPORTED;
    const std::uint8_t group = wim_ds_group_get(criterion.flags);
    std::uint8_t status = WIM_STATUS_OK;
    std::uint8_t found = 0;
    for (std::uint16_t record : records) {
        WimDsIndex index{};
        if (wim_ds_index_load(record, &index) != WIM_STATUS_OK) continue;
        const bool user = index.flags & WIM_DS_FLAG_USER;
        // A search lists either user certificates or the others, never both.
        if (user != userSearch) continue;
        WimDsCertRecord loaded{};
        bool match = false;
        const std::uint8_t checked = Matches(criterion, index, group, &match, &loaded);
        // A bad criterion is remembered and the walk goes on. Other failures, such as a record
        // that cannot be loaded, just leave that certificate out.
        if (checked == WIM_STATUS_BAD_ARGUMENT) status = checked;
        if (checked == WIM_STATUS_OK && match && found < 255) {
            auto* node = static_cast<WimListNode*>(wim_pemba_calloc(sizeof(WimListNode)));
            auto* reference = static_cast<std::uint8_t*>(wim_pemba_calloc(WIM_REFERENCE_SIZE));
            const std::uint8_t labelLength = loaded.lengthC > 255 ? 255 : static_cast<std::uint8_t>(loaded.lengthC);
            auto* label = labelLength ? static_cast<std::uint8_t*>(wim_pemba_memdup(loaded.partC, labelLength)) : nullptr;
            // The three allocations are judged together, so whichever succeeded are freed. Entries
            // linked earlier stay on the list, which the caller still owns.
            if (!node || !reference || (labelLength && !label)) {
                wim_pemba_free(node);
                wim_pemba_free(reference);
                wim_pemba_free(label);
                wim_ds_record_free(&loaded);
                return WIM_STATUS_NO_MEMORY;
            }
            // The entry gets the rebuilt reference, which IndexFind can later trace back to this
            // index record.
            std::memcpy(reference, index.location, WIM_REFERENCE_SIZE);
            node->kind = index.type;
            node->flags = static_cast<std::uint8_t>(index.flags);
            node->labelLength = labelLength;
            node->label = label;
            node->reference = reference;
            **tail = node;
            *tail = &node->next;
            ++found;
        }
        // Runs for records that did not match as well, because Matches loads before it compares.
        wim_ds_record_free(&loaded);
    }
    *count = static_cast<std::uint8_t>(*count + found);
    // The remembered bad argument outranks anything found.
    if (status != WIM_STATUS_OK) return status;
    return found ? WIM_STATUS_OK : 8;
}

// The card's part of a listing: the interface lists the card's
// certificates for the filter's search (its type, flags as the key usage
// mask, and key identifier hashes); results appended at `*tail`. While the
// core is not ready its availability byte is the card's answer.
std::uint8_t CardList(const Criterion& criterion, WimListNode*** tail, std::uint8_t* count) {
    if (wimi_interface_state() != WIM_STATUS_OK) return wimi_interface_state();
    WimiCertQuery query{};
    query.kind = criterion.type;
    query.usage = criterion.flags;
    query.hashLength = criterion.length;
    query.application = nullptr;
    // The query borrows the criterion's bytes for the call.
    query.hashes = const_cast<std::uint8_t*>(criterion.data);
    std::uint8_t found = 0;
    WimListNode* entries = nullptr;
    const std::uint8_t status = wimi_cert_list(&query, &found, &entries);
    std::uint8_t added = 0;
    // The interface returns its own chain. Its nodes are moved over one by one, which keeps the
    // 255 limit across both stores.
    for (WimListNode* n = entries; n;) {
        WimListNode* next = n->next;
        if (*count + added == 255) {
            // The count is a byte: what does not fit is not listed.
            wim_pemba_free_store_list(n);
            break;
        }
        // Cut off before it is linked, so the joined list ends properly after each step. The
        // branch above leaves the link in place, which lets the whole remainder be freed.
        n->next = nullptr;
        **tail = n;
        *tail = &n->next;
        ++added;
        n = next;
    }
    *count = static_cast<std::uint8_t>(*count + added);
    // The card's status is returned even when entries were added; List weighs the two.
    return status;
}

std::uint8_t List(const Criterion& criterion, std::uint8_t kind, WimListNode** list, std::uint8_t* count) {
    *list = nullptr;
    *count = 0;
    // Points at the link where the next node goes. Both stores advance the same tail, so the
    // phone's entries follow the card's in one list.
    WimListNode** tail = list;
    switch (kind) {
    case WIM_REF_NONE: {
        // Both stores: the card first, then the phone.
        const std::uint8_t cardStatus = CardList(criterion, &tail, count);
        // Taken before the phone adds its own entries, because the rule below depends on the
        // card's share alone.
        const std::uint8_t cardCount = *count;
        std::uint8_t status = PhoneList(criterion, &tail, count);
        // A card that listed entries: the phone's "nothing found" becomes
        // success, and the card's own status other than "nothing found"
        // stands for the listing. A card that listed nothing (not ready,
        // nothing found) leaves the phone's status.
        if (cardCount) {
            // Two card entries with status 0 and a phone that found nothing (8) give 0. With no
            // card entries, the phone's 8 stands.
            if (status == 8) status = WIM_STATUS_OK;
            if (cardStatus != 8 && status == WIM_STATUS_OK) status = cardStatus;
        }
        return status;
    }
    case WIM_REF_PHONE: return PhoneList(criterion, &tail, count);
    case WIM_REF_CARD_SAVE:
    case WIM_REF_CARD: return CardList(criterion, &tail, count);
    // Kinds that name neither store, such as a key reference, have nothing to list.
    default: return WIM_STATUS_NOT_FOUND;
    }
}

// ISO 8859-1 to UTF-8, at most 255 bytes, never half a character.
std::vector<std::uint8_t> Latin1ToUtf8(const std::uint8_t* text, std::uint16_t length) {
    std::vector<std::uint8_t> out;
    for (std::uint16_t i = 0; i < length; ++i) {
        const std::uint8_t c = text[i];
        if (c < 0x80) {
            if (out.size() + 1 > 255) break;
            out.push_back(c);
        } else {
            // With 254 bytes written, a two-byte character would make 256, so the text ends at
            // 254.
            if (out.size() + 2 > 255) break;
            // The top two bits go into the first byte and the low six into the second: 0xE9
            // becomes 0xC3 0xA9.
            out.push_back(static_cast<std::uint8_t>(0xC0 | c >> 6));
            out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// UTF-8 text of at most 255 bytes, cut before a character that does not fit.
std::vector<std::uint8_t> Utf8Cut(const std::uint8_t* text, std::uint16_t length) {
    std::vector<std::uint8_t> out(text, text + length);
    if (out.size() > 255) {
        // Looks at the first byte that would be dropped. If it continues a character, the cut
        // moves back to that character's first byte. A three-byte character at 254 to 256 is
        // therefore left out whole, and 254 bytes remain.
        std::size_t end = 255;
        while (end > 0 && (out[end] & 0xC0) == 0x80) --end;
        out.resize(end);
    }
    return out;
}

void Element(std::vector<std::uint8_t>& out, std::uint8_t type, const std::uint8_t* value, std::uint16_t length) {
    // wim_ds_index_load reads exactly this form, so the two must change together. A location is
    // written as its tag, 0, 3 and three bytes.
    out.push_back(type);
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), value, value + length);
}

// The phone store's save; the record stays the caller's.
std::uint8_t PhoneSave(const WimCertSaveRecord& request, std::uint8_t kind) {
    const bool user = request.flags & WIM_DS_FLAG_USER;
    if ((request.type != WIM_CERT_TYPE_X509 && request.type != WIM_CERT_TYPE_WTLS &&
         request.type != WIM_CERT_TYPE_DATA) ||
        !request.data || !request.length)
        return WIM_STATUS_BAD_ARGUMENT;
    // A user certificate is tied to a key, so the index needs the key's hash.
    if (user && !request.keyHash) return WIM_STATUS_BAD_ARGUMENT;
    if (user && kind != WIM_REF_KEY && !request.keyIdHash) return WIM_STATUS_BAD_ARGUMENT;
    const std::uint8_t* keyRef = nullptr;
    std::uint8_t keyRefLength = 0;
    if (user) {
        // The card key reference: the target itself (kind 13), else looked
        // up on the card from the key identifier hash, which the card
        // operations answer; without them the lookup fails.
        if (kind != WIM_REF_KEY) return WIM_STATUS_NOT_SUPPORTED;
        // Clipped to the room a reference has, as wim_ds_index_load rejects a longer key
        // reference.
        keyRefLength = request.reference[0] > kKeyRefRoom ? kKeyRefRoom : request.reference[0];
        // Skips the length and kind bytes; loading puts them back. It points into the request,
        // which outlives this call.
        keyRef = request.reference + 2;
    }

    std::uint8_t partA[WIM_DS_HASH_SIZE];
    std::uint8_t partB[WIM_DS_HASH_SIZE];
    bool hasA = false, hasB = false;
    std::vector<std::uint8_t> label;
    if (request.label && request.labelLength) label.assign(request.label, request.label + request.labelLength);
    // Plain data is not parsed, so its hashes come from the request. It may have neither, and then
    // it is stored without them.
    if (request.type == WIM_CERT_TYPE_DATA) {
        if (!user && request.issuerHash) {
            std::memcpy(partA, request.issuerHash, WIM_DS_HASH_SIZE);
            hasA = true;
        }
        // Part B is copied as 20 bytes, so a subject hash of another length is left out.
        if (user && request.subjectHash && request.subjectHashLength == WIM_DS_HASH_SIZE) {
            std::memcpy(partB, request.subjectHash, WIM_DS_HASH_SIZE);
            hasB = true;
        }
    } else {
        WimiCertInfo* record = nullptr;
        WimiPublicKey key{};
        std::uint16_t decoded = 0;
        if (request.type == WIM_CERT_TYPE_X509) {
            // The decoder fills both hashes; hasA and hasB below decide which one is stored.
            decoded = wimi_ds_x509_cert_decode(request.data, request.length, &record, &key, nullptr, nullptr,
                                               partB, partA);
        } else {
            decoded = wimi_ds_wtls_cert_decode(request.data, request.length, &record, &key, partB, partA);
        }
        // The key is a by-product of decoding; the hashes and the subject are all that is used.
        wim_pemba_free_typed_record(&key);
        // Both conditions count: a decoded length of 0 or a missing record means that the bytes
        // are no usable certificate.
        if (!decoded || !record) {
            wim_pemba_free_record(record);
            return WIM_STATUS_MALFORMED;
        }
        hasA = !user;
        hasB = user;
        // Subject names are ISO 8859-1 text; one that declares itself UTF-8
        // (a WTLS name of character set 106) is taken as it is.
        if (label.empty())
            label = record->subjectCharset == WIM_CHARSET_UTF8 ? Utf8Cut(record->subject, record->subjectLength)
                                                                : Latin1ToUtf8(record->subject, record->subjectLength);
        wim_pemba_free_record(record);
    }
    // Listings and details pass the label length on in a single byte.
    if (label.size() > 255) label.resize(255);

    const std::uint8_t group = wim_ds_group_get(request.flags);
    // The header holds the lengths of parts A and B as single bytes at 5 and 6, and those of the
    // label and the certificate as little-endian pairs at 8 and 10. The rest stays zero.
    std::vector<std::uint8_t> bytes(WIM_DS_HEADER_SIZE, 0);
    bytes[5] = hasA ? WIM_DS_HASH_SIZE : 0;
    bytes[6] = hasB ? WIM_DS_HASH_SIZE : 0;
    PutLe16(&bytes[8], static_cast<std::uint16_t>(label.size()));
    PutLe16(&bytes[10], request.length);
    // The order A, B, label, certificate is fixed: wim_ds_record_load finds a part by adding up
    // the lengths before it.
    if (hasA) bytes.insert(bytes.end(), partA, partA + WIM_DS_HASH_SIZE);
    if (hasB) bytes.insert(bytes.end(), partB, partB + WIM_DS_HASH_SIZE);
    bytes.insert(bytes.end(), label.begin(), label.end());
    bytes.insert(bytes.end(), request.data, request.data + request.length);
    // The certificate length alone can reach 65535, so header, hashes and label may push the
    // record over the limit.
    if (bytes.size() > kMaxRecord) return WIM_STATUS_NOT_SUPPORTED;

    // The same certificate stored again is rewritten in place.
    if (hasA) {
        std::vector<std::uint16_t> records;
        if (GroupRecords(group, &records) == WIM_STATUS_OK) {
            for (std::uint16_t record : records) {
                WimDsCertRecord loaded{};
                if (wim_ds_record_load(group, record, WIM_DS_PART_A | WIM_DS_PART_D, &loaded) != WIM_STATUS_OK)
                    continue;
                // Both the hash and all the certificate bytes must be equal; the label may differ
                // and is then replaced.
                const bool same = wim_pemba_memcmp(loaded.partA, loaded.lengthA, partA, WIM_DS_HASH_SIZE) == 0 &&
                                  wim_pemba_memcmp(loaded.partD, loaded.lengthD, request.data, request.length) == 0;
                wim_ds_record_free(&loaded);
                // The record keeps its index, so the existing index record still points at it and
                // no second one is written.
                if (same) return WriteStatus(wim_pemba_pmm_record_write(group, record, bytes.data(), bytes.size()));
            }
        }
    }

    std::uint16_t created = 0;
    // The certificate goes first because the index record must contain the index it is given here.
    std::uint8_t status = wim_pemba_pmm_record_create(group, bytes.data(), bytes.size(), &created);
    if (status != WIM_STATUS_OK) return WriteStatus(status);

    std::vector<std::uint8_t> index;
    // Big-endian index, then the group: the three bytes PhoneReference expands on loading.
    const std::uint8_t location[3] = {static_cast<std::uint8_t>(created >> 8), static_cast<std::uint8_t>(created),
                                      group};
    const std::uint8_t flags[2] = {static_cast<std::uint8_t>(request.flags >> 8),
                                   static_cast<std::uint8_t>(request.flags)};
    Element(index, kElementLocation, location, sizeof location);
    Element(index, kElementType, &request.type, 1);
    Element(index, kElementFlags, flags, sizeof flags);
    // Only user certificates carry a key hash and a key reference in the index.
    if (user) {
        Element(index, kElementKeyHash, request.keyHash, WIM_DS_HASH_SIZE);
        Element(index, kElementKeyRef, keyRef, keyRefLength);
    }
    std::uint16_t indexRecord = 0;
    status = wim_pemba_pmm_record_create(WIM_DS_GROUP_INDEX, index.data(), index.size(), &indexRecord);
    // Without its index record the certificate could not be found by a listing, so it is removed
    // again. The caller gets the status of the index write, not of this delete.
    if (status != WIM_STATUS_OK) {
        (void)wim_pemba_pmm_record_delete(group, created);
        return WriteStatus(status);
    }
    return WIM_STATUS_OK;
}

}  // namespace

// ---- Records ----

std::uint8_t wim_ds_group_get(std::uint16_t flags) {
    // The user flag alone picks the group. Saving and searching both use this, so they agree on
    // where a certificate lies.
    return (flags & WIM_DS_FLAG_USER) ? WIM_DS_GROUP_USER_CERTS : WIM_DS_GROUP_CERTS;
}

// Resets the record after freeing, so a second call is harmless. A caller that wants to keep a
// part sets its pointer to null first, as wim_ds_cert_data_get does.
void wim_ds_record_free(WimDsCertRecord* record) {
    if (!record) return;
    wim_pemba_free(record->partA);
    wim_pemba_free(record->partB);
    wim_pemba_free(record->partC);
    wim_pemba_free(record->partD);
    *record = WimDsCertRecord{};
}

std::uint8_t wim_ds_record_load(std::uint8_t group, std::uint16_t index, std::uint8_t parts, WimDsCertRecord* record) {
    // Loads the header and the parts chosen by the mask. The four lengths are set for parts not
    // asked for too, so a null pointer can stand beside a length above 0. Loaded parts belong to
    // the caller, who frees them with wim_ds_record_free.
    if (!record) return WIM_STATUS_BAD_ARGUMENT;
    *record = WimDsCertRecord{};
    std::uint32_t size = 0;
    std::uint8_t status = wim_pemba_pmm_record_size_get(group, index, &size);
    if (status != WIM_STATUS_OK) return status;
    // Checked before the header is read, which would otherwise reach past the record.
    if (size < WIM_DS_HEADER_SIZE) return WIM_STATUS_RANGE;
    status = wim_pemba_pmm_record_read(group, index, 0, WIM_DS_HEADER_SIZE, record->header);
    if (status != WIM_STATUS_OK) return status;
    record->lengthA = record->header[5];
    record->lengthB = record->header[6];
    record->lengthC = Le16(&record->header[8]);
    record->lengthD = Le16(&record->header[10]);
    // Widened to 32 bits so that the sum of two 16-bit and two 8-bit lengths cannot wrap in the
    // check below.
    const std::uint32_t lengths[4] = {record->lengthA, record->lengthB, record->lengthC, record->lengthD};
    // A record shorter than its header says is broken.
    if (WIM_DS_HEADER_SIZE + lengths[0] + lengths[1] + lengths[2] + lengths[3] > size) return WIM_STATUS_RANGE;
    std::uint8_t** buffers[4] = {&record->partA, &record->partB, &record->partC, &record->partD};
    const std::uint8_t selectors[4] = {WIM_DS_PART_A, WIM_DS_PART_B, WIM_DS_PART_C, WIM_DS_PART_D};
    std::uint32_t offset = WIM_DS_HEADER_SIZE;
    for (int i = 0; i < 4; ++i) {
        if ((parts & selectors[i]) && lengths[i]) {
            *buffers[i] = static_cast<std::uint8_t*>(wim_pemba_malloc(lengths[i]));
            // A failed allocation is reported as "no space".
            status = *buffers[i] ? wim_pemba_pmm_record_read(group, index, offset, lengths[i], *buffers[i])
                                 : WIM_STATUS_NO_SPACE;
            if (status != WIM_STATUS_OK) {
                // Frees the parts read so far; after a failure here the caller has nothing to
                // release.
                wim_ds_record_free(record);
                return status;
            }
        }
        // Moves on for skipped parts as well. With lengths 20, 0, 5 and 600 the certificate starts
        // 25 bytes after the header, whichever parts are wanted.
        offset += lengths[i];
    }
    return WIM_STATUS_OK;
}

std::uint8_t wim_ds_index_load(std::uint16_t record, WimDsIndex* out) {
    // Walks the elements in whatever order they come. Any damage ends the load with "not
    // supported", and *out may then be partly filled.
    if (!out) return WIM_STATUS_BAD_ARGUMENT;
    *out = WimDsIndex{};
    std::uint32_t size = 0;
    if (wim_pemba_pmm_record_size_get(WIM_DS_GROUP_INDEX, record, &size) != WIM_STATUS_OK || size == 0 ||
        size > kMaxRecord)
        return WIM_STATUS_NOT_SUPPORTED;
    std::vector<std::uint8_t> bytes(size);
    if (wim_pemba_pmm_record_read(WIM_DS_GROUP_INDEX, record, 0, size, bytes.data()) != WIM_STATUS_OK)
        return WIM_STATUS_NOT_SUPPORTED;
    bool located = false;
    std::uint32_t at = 0;
    while (at < size) {
        // An element needs its tag and two length bytes; fewer bytes left over mean a broken
        // record.
        if (size - at < 3) return WIM_STATUS_NOT_SUPPORTED;
        const std::uint8_t type = bytes[at];
        const std::uint16_t length = static_cast<std::uint16_t>(bytes[at + 1] << 8 | bytes[at + 2]);
        at += 3;
        // Compared with what is left, so a length that runs past the record is caught before the
        // value is read.
        if (length > size - at) return WIM_STATUS_NOT_SUPPORTED;
        const std::uint8_t* value = bytes.data() + at;
        switch (type) {
        case kElementLocation:
            if (length != kLocationLength) return WIM_STATUS_NOT_SUPPORTED;
            // Stored as three bytes and handed out as a full reference, which can be compared or
            // copied as it is.
            PhoneReference(out->location, static_cast<std::uint16_t>(value[0] << 8 | value[1]), value[2]);
            located = true;
            break;
        case kElementType:
            if (length != 1) return WIM_STATUS_NOT_SUPPORTED;
            out->type = value[0];
            break;
        case kElementFlags:
            if (length != 2) return WIM_STATUS_NOT_SUPPORTED;
            out->flags = static_cast<std::uint16_t>(value[0] << 8 | value[1]);
            break;
        case kElementKeyHash:
            if (length != WIM_DS_HASH_SIZE) return WIM_STATUS_NOT_SUPPORTED;
            std::memcpy(out->keyHash, value, WIM_DS_HASH_SIZE);
            out->hasKeyHash = true;
            break;
        case kElementKeyRef:
            if (length > kKeyRefRoom) return WIM_STATUS_NOT_SUPPORTED;
            // Zeroed first, so a short key reference has no leftovers behind it; the length and
            // kind bytes are then put in front.
            std::memset(out->keyRef, 0, sizeof out->keyRef);
            out->keyRef[0] = static_cast<std::uint8_t>(length);
            out->keyRef[1] = WIM_REF_KEY;
            std::memcpy(out->keyRef + 2, value, length);
            out->hasKeyRef = true;
            break;
        default: break;
        }
        at += length;
    }
    // The location is the one element that must be there. Without the others the type and flags
    // stay 0 and the key fields count as absent.
    return located ? WIM_STATUS_OK : WIM_STATUS_NOT_SUPPORTED;
}

// ---- Operations ----

std::uint8_t wim_ds_cert_list(WimCertFilter* filter, WimListNode** list, std::uint8_t* count) {
    // Takes the filter over, whatever the result.
    WimListNode* found = nullptr;
    std::uint8_t n = 0;
    std::uint8_t status = WIM_STATUS_BAD_ARGUMENT;
    if (filter) {
        Criterion criterion;
        criterion.type = filter->keyIdType;
        criterion.flags = filter->value;
        criterion.length = filter->keyIdLength;
        criterion.data = filter->keyId;
        // A filter without a reference searches both stores.
        const std::uint8_t kind = filter->reference ? filter->reference[1] : WIM_REF_NONE;
        status = List(criterion, kind, &found, &n);
    }
    // Freed after the search and not before: the criterion's data points into it.
    wim_pemba_free_filter_record(filter);
    // The list is handed over whatever the status, so the caller frees it after a failure too.
    // When nobody wants it, it is freed here.
    if (list) {
        *list = found;
    } else {
        wim_pemba_free_store_list(found);
    }
    if (count) *count = n;
    return status;
}

std::uint8_t wim_ds_signer_find(const std::uint8_t* subjectHash, std::uint8_t* type, std::uint8_t** data,
                                std::uint16_t* length) {
    if (data) *data = nullptr;
    if (!subjectHash || !type || !data || !length) return WIM_STATUS_BAD_ARGUMENT;
    // The flags stay 0, so in the phone store the search covers certificates without the user
    // flag, whose part A is compared with the hash.
    Criterion criterion;
    criterion.type = 6;
    criterion.length = WIM_DS_HASH_SIZE;
    criterion.data = subjectHash;
    WimListNode* found = nullptr;
    std::uint8_t count = 0;
    std::uint8_t status = List(criterion, WIM_REF_NONE, &found, &count);
    // Takes the first entry of the list. If its bytes cannot be had, the result is "nothing found"
    // (8), like an empty search.
    if (status == WIM_STATUS_OK && found)
        status = wim_ds_cert_data_get(found->reference, type, data, length) == WIM_STATUS_OK ? WIM_STATUS_OK : 8;
    else
        status = 8;
    wim_pemba_free_store_list(found);
    return status;
}

std::uint8_t wim_ds_cert_data_get(const std::uint8_t* reference, std::uint8_t* type, std::uint8_t** data,
                                  std::uint16_t* length) {
    // Cleared before the checks, so a caller sees null and 0 after each failure.
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (!reference || !type || !data || !length) return WIM_STATUS_BAD_ARGUMENT;
    if (!IsPhoneReference(reference)) return WIM_STATUS_NOT_FOUND;
    WimDsIndex index{};
    // The type is kept in the index record, so the certificate record alone is not enough.
    if (IndexFind(reference, nullptr, &index) != WIM_STATUS_OK) return WIM_STATUS_NOT_SUPPORTED;
    WimDsCertRecord loaded{};
    if (wim_ds_record_load(reference[4], ReferenceIndex(reference), WIM_DS_PART_D, &loaded) != WIM_STATUS_OK)
        return WIM_STATUS_NOT_SUPPORTED;
    *type = index.type;
    *data = loaded.partD;
    *length = loaded.lengthD;
    // The bytes now belong to the caller; without this the next line would free them.
    loaded.partD = nullptr;
    wim_ds_record_free(&loaded);
    return WIM_STATUS_OK;
}

namespace {
// The end-of-operation notice of a save or delete in the phone store (the
// operation tables' slot 10 of table E).
void StoreDone() { wim_unsupported_e.slots[10](0, 0, 0, 0); }
}  // namespace

std::uint8_t wim_ds_cert_save(WimCertSaveRecord* record, std::uint8_t handle, WimDsStatusCallback callback) {
    // Takes the record over: apart from null, each path below frees it.
    if (!record) return WIM_STATUS_BAD_ARGUMENT;
    const std::uint8_t kind = record->reference ? record->reference[1] : WIM_REF_NONE;
    std::uint8_t status;
    // A key reference also means the phone store: the certificate is kept here, and the target
    // names the card key that goes with it.
    if (kind == WIM_REF_NONE || kind == WIM_REF_PHONE || kind == WIM_REF_KEY) {
        static const std::uint8_t kNone[WIM_REFERENCE_SIZE] = {};
        // Gives PhoneSave a reference to look at when the request named no target.
        if (!record->reference) record->reference = static_cast<std::uint8_t*>(wim_pemba_memdup(kNone, sizeof kNone));
        status = record->reference ? PhoneSave(*record, kind) : WIM_STATUS_NO_MEMORY;
        wim_pemba_free_save_record(&record);
        StoreDone();
        // With a callback the outcome goes there, and the 0 returned means that it was delivered,
        // not that the save succeeded. Without one the status itself is returned.
        if (!callback) return status;
        callback(handle, 0, status);
        return WIM_STATUS_OK;
    }
    // Saves on the card are the card operations' (their answer comes
    // through the callback); without a ready core its availability byte
    // answers.
    if (kind != WIM_REF_CARD_SAVE && kind != WIM_REF_CARD)
        status = WIM_STATUS_NOT_FOUND;
    else if (wimi_interface_state() != WIM_STATUS_OK)
        status = wimi_interface_state();
    else
        status = wim_card_ops.cert_save(handle, record, callback);
    // The card operation has the record for the length of the call only, even when its answer
    // comes later.
    wim_pemba_free_save_record(&record);
    return status;
}

// Takes the reference over. A phone deletion is finished before the return, a card deletion
// answers through the card operation.
std::uint8_t wim_ds_cert_delete(WimDsStatusCallback callback, std::uint8_t* reference, std::uint8_t handle) {
    if (!reference) return WIM_STATUS_BAD_ARGUMENT;
    std::uint8_t status;
    if (IsPhoneReference(reference)) {
        // Copied because the original is freed at once, while both deletes still need the place.
        std::uint8_t ref[WIM_REFERENCE_SIZE];
        std::memcpy(ref, reference, sizeof ref);
        wim_pemba_free(reference);
        // The certificate goes first and the index record follows only if that worked. After a
        // failure here the index still points at the certificate, and the deletion can be tried
        // again.
        status = DeleteStatus(wim_pemba_pmm_record_delete(ref[4], ReferenceIndex(ref)));
        if (status == WIM_STATUS_OK) {
            std::uint16_t indexRecord = 0;
            status = IndexFind(ref, &indexRecord, nullptr);
            if (status == WIM_STATUS_OK)
                status = DeleteStatus(wim_pemba_pmm_record_delete(WIM_DS_GROUP_INDEX, indexRecord));
        }
        StoreDone();
        // Same convention as in wim_ds_cert_save: 0 with a callback means that the outcome was
        // delivered.
        if (!callback) return status;
        callback(handle, 0, status);
        return WIM_STATUS_OK;
    }
    if (reference[1] != WIM_REF_CARD) {
        status = WIM_STATUS_NOT_FOUND;
    } else if (wimi_interface_state() != WIM_STATUS_OK) {
        status = wimi_interface_state();
    } else {
        // The card operation takes the reference over.
        return wim_card_ops.cert_delete(handle, reference, callback);
    }
    // Reached by the refusals; the card path returned earlier, with the reference no longer ours.
    wim_pemba_free(reference);
    return status;
}

std::uint8_t wim_ds_cert_details(std::uint8_t* reference, std::uint8_t handle, WimDsRecordCallback callback) {
    // Takes the reference over and gives a decoded record to the callback. Details of card
    // certificates are not served: a ready card gives "not supported".
    if (!reference) return WIM_STATUS_BAD_ARGUMENT;
    if (!IsPhoneReference(reference)) {
        const std::uint8_t status =
            reference[1] == WIM_REF_CARD
                ? (wimi_interface_state() != WIM_STATUS_OK ? wimi_interface_state() : WIM_STATUS_NOT_SUPPORTED)
                : WIM_STATUS_NOT_FOUND;
        wim_pemba_free(reference);
        return status;
    }
    // The local copy is needed by both the record load and the index search after the original is
    // gone.
    std::uint8_t ref[WIM_REFERENCE_SIZE];
    std::memcpy(ref, reference, sizeof ref);
    wim_pemba_free(reference);
    WimDsCertRecord loaded{};
    if (wim_ds_record_load(ref[4], ReferenceIndex(ref), WIM_DS_PART_A | WIM_DS_PART_C | WIM_DS_PART_D, &loaded) !=
        WIM_STATUS_OK)
        return WIM_STATUS_NOT_SUPPORTED;
    WimDsIndex index{};
    std::uint8_t status = IndexFind(ref, nullptr, &index);
    WimiCertInfo* record = nullptr;
    if (status == WIM_STATUS_OK) {
        if (index.type == WIM_CERT_TYPE_X509 || index.type == WIM_CERT_TYPE_WTLS) {
            // The parse sets the status, so a certificate that fails to decode leaves through the
            // common release below.
            record = ParseStored(index.type, index.flags, loaded.partD, loaded.lengthD, &status);
            if (record) wim_cert_record_type_set(record, index.type, index.flags);
        } else {
            // Plain data has no fields to decode, so a record is filled by hand: the first 255
            // bytes stand as the subject, the label as the display text, and the data is attached
            // whole.
            record = static_cast<WimiCertInfo*>(wim_pemba_calloc(sizeof(WimiCertInfo)));
            status = record ? WIM_STATUS_OK : WIM_STATUS_NO_MEMORY;
            if (record) {
                wim_cert_record_type_set(record, index.type, index.flags);
                const std::uint8_t subjectLength = loaded.lengthD > 255 ? 255 : static_cast<std::uint8_t>(loaded.lengthD);
                record->subjectCharset = WIM_CHARSET_ASCII;
                record->subjectLength = subjectLength;
                record->subject = static_cast<std::uint8_t*>(wim_pemba_memdup(loaded.partD, subjectLength));
                if (wim_cert_record_data_set(record, loaded.partD, loaded.lengthD) != WIM_STATUS_OK)
                    status = WIM_STATUS_NO_MEMORY;
                auto* display = static_cast<WimCertText*>(wim_pemba_calloc(sizeof(WimCertText)));
                if (display) {
                    display->charset = WIM_CHARSET_ASCII;
                    display->length = loaded.lengthC > 255 ? 255 : static_cast<std::uint8_t>(loaded.lengthC);
                    wim_pemba_memcpy(display->text, loaded.partC, display->length);
                    // From here the text is released with the record.
                    record->further[WIM_CERT_SLOT_DISPLAY] = display;
                } else {
                    status = WIM_STATUS_NO_MEMORY;
                }
                if (index.hasKeyHash) {
                    record->publicKeyHash = static_cast<std::uint8_t*>(wim_pemba_memdup(index.keyHash, WIM_DS_HASH_SIZE));
                    if (!record->publicKeyHash) status = WIM_STATUS_NO_MEMORY;
                }
            }
        }
        // Added for parsed and hand-made records alike, as the key reference is kept in the index
        // and not in the certificate.
        if (record && status == WIM_STATUS_OK && index.hasKeyRef) {
            record->further[WIM_CERT_SLOT_KEY_REF] = wim_pemba_memdup(index.keyRef, WIM_REFERENCE_SIZE);
            if (!record->further[WIM_CERT_SLOT_KEY_REF]) status = WIM_STATUS_NO_MEMORY;
        }
    }
    wim_ds_record_free(&loaded);
    // Failures above only set the status, so a half-filled record is released in this one place.
    if (status != WIM_STATUS_OK) {
        wim_pemba_free_record(record);
        return status;
    }
    // Without a callback the record has no taker and is freed.
    if (!callback) {
        wim_pemba_free_record(record);
        return WIM_STATUS_BAD_ARGUMENT;
    }
    // The record is not freed after this: it passes to the callback.
    callback(handle, WIM_STATUS_OK, record);
    return WIM_STATUS_OK;
}

void wim_ds_cert_info_free(WimDsCertInfo* info) {
    if (!info) return;
    wim_pemba_free(info->label);
    wim_pemba_free(info->certificate);
    *info = WimDsCertInfo{};
}

std::uint8_t wim_ds_cert_info_get(std::uint8_t position, WimDsCertInfo* info) {
    if (!info) return WIM_STATUS_BAD_ARGUMENT;
    *info = WimDsCertInfo{};
    // Positions count from 1 in the order of the index records: position 1 is records[0]. User
    // certificates and others share the one count.
    if (position == 0) return WIM_STATUS_BAD_ARGUMENT;
    std::vector<std::uint16_t> records;
    if (GroupRecords(WIM_DS_GROUP_INDEX, &records) != WIM_STATUS_OK) return 21;
    // 8 past the last record, so a reader can count up from 1 until it comes.
    if (position > records.size()) return 8;
    WimDsIndex index{};
    // An index record that cannot be read keeps its position and gives an error there; the ones
    // after it do not move up.
    if (wim_ds_index_load(records[position - 1u], &index) != WIM_STATUS_OK) return WIM_STATUS_NOT_SUPPORTED;
    WimDsCertRecord loaded{};
    if (wim_ds_record_load(index.location[4], ReferenceIndex(index.location),
                           WIM_DS_PART_A | WIM_DS_PART_B | WIM_DS_PART_C | WIM_DS_PART_D, &loaded) != WIM_STATUS_OK)
        return WIM_STATUS_NOT_SUPPORTED;
    info->type = index.type;
    info->flags = index.flags;
    // Clipped to fit a byte; the label buffer itself may be longer.
    info->labelLength = loaded.lengthC > 255 ? 255 : static_cast<std::uint8_t>(loaded.lengthC);
    info->label = loaded.partC;
    // Label and certificate move to the info, so they are taken out of the record before it is
    // freed.
    loaded.partC = nullptr;
    info->length = loaded.lengthD;
    info->certificate = loaded.partD;
    loaded.partD = nullptr;
    info->hasKeyHash = index.hasKeyHash;
    std::memcpy(info->keyHash, index.keyHash, sizeof info->keyHash);
    info->hasKeyRef = index.hasKeyRef;
    std::memcpy(info->keyRef, index.keyRef, sizeof info->keyRef);
    // Taken at exactly 20 bytes and otherwise reported as absent, since the copy below has that
    // fixed size.
    info->lengthA = loaded.lengthA == WIM_DS_HASH_SIZE ? loaded.lengthA : 0;
    if (info->lengthA) std::memcpy(info->partA, loaded.partA, WIM_DS_HASH_SIZE);
    info->lengthB = loaded.lengthB == WIM_DS_HASH_SIZE ? loaded.lengthB : 0;
    if (info->lengthB) std::memcpy(info->partB, loaded.partB, WIM_DS_HASH_SIZE);
    wim_ds_record_free(&loaded);
    return WIM_STATUS_OK;
}

std::uint8_t wim_ds_cert_type_get(const std::uint8_t* reference) {
    // 0 stands for a reference that is not the phone's as well as for one without an index record.
    if (!IsPhoneReference(reference)) return 0;
    WimDsIndex index{};
    return IndexFind(reference, nullptr, &index) == WIM_STATUS_OK ? index.type : 0;
}

std::uint8_t* wim_ds_keyref_get(std::uint8_t* reference) {
    std::uint8_t* copy = nullptr;
    WimDsIndex index{};
    if (IsPhoneReference(reference) && IndexFind(reference, nullptr, &index) == WIM_STATUS_OK && index.hasKeyRef)
        copy = static_cast<std::uint8_t*>(wim_pemba_memdup(index.keyRef, WIM_REFERENCE_SIZE));
    // The reference is taken over and freed on each path. The result is a separate copy for the
    // caller to free, or null.
    wim_pemba_free(reference);
    return copy;
}

std::uint8_t wim_ds_clear_all() {
    // Stops at the first group that cannot be cleared; groups cleared before it stay empty.
    for (std::uint8_t group : {WIM_DS_GROUP_CERTS, WIM_DS_GROUP_USER_CERTS, WIM_DS_GROUP_INDEX})
        if (wim_pemba_pmm_group_clear(group) != WIM_STATUS_OK) return WIM_STATUS_NOT_SUPPORTED;
    return WIM_STATUS_OK;
}

std::uint8_t wim_ds_cert_stored(std::uint16_t flags, const std::uint8_t* data, std::uint16_t length) {
    if (!data || !length) return WIM_STATUS_NOT_SUPPORTED;
    // Looks in the one group the flags select, so a user certificate is not found with the user
    // flag missing.
    const std::uint8_t group = wim_ds_group_get(flags);
    std::vector<std::uint16_t> records;
    if (GroupRecords(group, &records) != WIM_STATUS_OK) return WIM_STATUS_NOT_SUPPORTED;
    for (std::uint16_t record : records) {
        WimDsCertRecord loaded{};
        // A record that cannot be read counts as different and the search goes on.
        if (wim_ds_record_load(group, record, WIM_DS_PART_D, &loaded) != WIM_STATUS_OK) continue;
        const bool same = wim_pemba_memcmp(loaded.partD, loaded.lengthD, data, length) == 0;
        wim_ds_record_free(&loaded);
        if (same) return WIM_STATUS_OK;
    }
    // The same status covers "not stored", bad arguments and a failed walk, so a caller can rely
    // on 0 alone.
    return WIM_STATUS_NOT_SUPPORTED;
}

namespace {
// Reads of card certificates whose answer comes later.
struct Waiting {
    // Ties the later answer to the read that asked for it.
    std::uint8_t handle;
    WimDsDataCallback callback;
};
std::vector<Waiting> g_waiting;
}  // namespace

// Forgets the waiting reads without running their callbacks.
void wim_ds_waiting_clear() { g_waiting.clear(); }

// Does not look for an equal handle: a handle added twice makes two entries, taken one at a time,
// oldest first.
void wim_ds_waiting_add(std::uint8_t handle, WimDsDataCallback callback) { g_waiting.push_back({handle, callback}); }

bool wim_ds_waiting_take(std::uint8_t handle, WimDsDataCallback* callback) {
    for (auto it = g_waiting.begin(); it != g_waiting.end(); ++it) {
        if (it->handle != handle) continue;
        // The callback is handed back and not run here; null just drops the entry.
        if (callback) *callback = it->callback;
        // Erasing makes the iterator invalid, so the loop must end right here.
        g_waiting.erase(it);
        return true;
    }
    return false;
}
