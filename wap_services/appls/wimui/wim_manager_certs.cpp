// The WIM manager's certificate side: the certificate settings of the two
// kinds, the choice of the WIM for each kind, the certificate lists with
// details and deletion, and the storing of downloaded certificates with the
// verification code of hashed ones.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "wim_cert_struct.h"
#include "wim_manager_code.h"
#include "wim_manager_internal.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wimi_ds.h"
#include "wimui_common.h"

namespace wimmgr {

namespace {

// What follows the end of the note shown last.
enum After : std::uint8_t {
    kAfterEnd,
    kAfterSettings,  // the certificate settings screen, item 1 highlighted
    kAfterList,
    kAfterOptions,
    kAfterSaveQuestion,
    kAfterAskCode,
    kAfterAskPin,
    kAfterResume,
    kAfterUnblock,
    kAfterMenu,
    kAfterStoreList,
};
// One slot serves every note shown here. NoteThen fills it before the note opens, and
// CertNoteEnded reads and clears it once. Code that calls Note or NoteText directly must set it
// first, as ParseAnswer does, or the step left from an earlier note would follow.
After g_after = kAfterEnd;

void NoteThen(std::uint16_t id, int kind, After after) {
    g_after = after;
    Note(id, kind);
}

bool Is(std::uint32_t state0, std::uint32_t state1) { return g.state == state0 || g.state == state1; }
// This relies on the enum keeping each _1 state directly after its _0 state: WIMMGR_LIST_0 is 9,
// so kind 1 gives 10, WIMMGR_LIST_1. A state put between a pair would break it.
std::uint32_t ByKind(std::uint32_t state0) { return state0 + g.kind; }
// The reference that stands for no WIM, which means the phone itself. The code recognises it by
// its second byte alone: byte 1 of a reference being 1, or byte 3 of a kind record, where the
// reference starts at byte 2.
const std::uint8_t kNoWim[WIMMGR_REF_BYTES] = {0, 1};

// ---- Kind records (group 207) ----

struct KindRecord {
    // Layout: byte 0 the kind, byte 1 the label's length in bytes, from byte 2 the WIM reference,
    // from byte 24 up to 32 label characters with the high byte first. 24 + 2 * 32 fills the 88
    // bytes exactly.
    std::uint8_t bytes[WIM_MANAGER_KIND_RECORD_BYTES];
    const std::uint8_t* reference() const { return bytes + 2; }
    bool namesWim() const { return bytes[3] != 1; }
    std::u16string label() const {
        std::u16string s;
        // The stored length counts bytes, so 10 means 5 characters. The cap of 32 keeps a damaged
        // length from reading beyond byte 87, the last of the record.
        const unsigned n = std::min<unsigned>(bytes[1] / 2, 32);
        for (unsigned i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(bytes[24 + 2 * i] << 8 | bytes[25 + 2 * i]));
        return s;
    }
};

KindRecord MakeKindRecord(std::uint8_t kind, const std::u16string& label, const std::uint8_t* reference) {
    // Starting from zeros leaves the bytes after a short label defined. A label over 32 characters
    // is cut, so the length byte is at most 64.
    KindRecord r{};
    r.bytes[0] = kind;
    const unsigned n = std::min<unsigned>(static_cast<unsigned>(label.size()), 32);
    r.bytes[1] = static_cast<std::uint8_t>(2 * n);
    std::memcpy(r.bytes + 2, reference, WIMMGR_REF_BYTES);
    for (unsigned i = 0; i < n; ++i) {
        r.bytes[24 + 2 * i] = static_cast<std::uint8_t>(label[i] >> 8);
        r.bytes[25 + 2 * i] = static_cast<std::uint8_t>(label[i]);
    }
    return r;
}

// The index of the kind's record: the kind-th record of the group.
bool KindRecordIndex(std::uint8_t kind, std::uint16_t* index) {
    // The walk starts from no cursor and counts records, so kind 1 takes the second step's cursor.
    // The kind byte is not looked at here; ReadKindRecord compares it after reading.
    std::uint16_t cursor = PMM_CURSOR_NONE;
    for (unsigned i = 0;; ++i) {
        if (pmm_record_next(WIM_MANAGER_KIND_GROUP, &cursor) != PMM_OK || cursor == PMM_CURSOR_NONE) return false;
        if (i == kind) {
            *index = cursor;
            return true;
        }
    }
}

// Gives a usable record in every case: a missing or unreadable record, or one whose first byte is
// not its kind, makes the whole group new. Both kinds then lose their chosen WIM, since the group
// is cleared, not just the bad record.
KindRecord ReadKindRecord(std::uint8_t kind) {
    KindRecord r{};
    std::uint16_t index = 0;
    if (KindRecordIndex(kind, &index) &&
        pmm_record_read(WIM_MANAGER_KIND_GROUP, index, 0, WIM_MANAGER_KIND_RECORD_BYTES, r.bytes) == PMM_OK &&
        r.bytes[0] == kind)
        return r;
    // Unreadable: both made anew, naming no WIM.
    pmm_group_clear(WIM_MANAGER_KIND_GROUP);
    // Kind 0 is created before kind 1 because KindRecordIndex finds a record by its position. When
    // creation fails the caller still gets the fresh record, which names no WIM.
    for (std::uint8_t k = 0; k < 2; ++k) {
        KindRecord fresh = MakeKindRecord(k, Text(1311), kNoWim);
        std::uint16_t created = 0;
        if (pmm_record_create(WIM_MANAGER_KIND_GROUP, fresh.bytes, WIM_MANAGER_KIND_RECORD_BYTES, &created) != PMM_OK)
            Log("a kind record not written");
        if (k == kind) r = fresh;
    }
    return r;
}

void WriteKindRecord(std::uint8_t kind, const std::u16string& label, const std::uint8_t* reference) {
    ReadKindRecord(kind);  // both exist from here on
    KindRecord r = MakeKindRecord(kind, label, reference);
    std::uint16_t index = 0;
    if (!KindRecordIndex(kind, &index) ||
        pmm_record_write(WIM_MANAGER_KIND_GROUP, index, r.bytes, WIM_MANAGER_KIND_RECORD_BYTES) != PMM_OK)
        Log("a kind record not written");
}

// ---- Requests ----

void SendCertList(std::uint16_t filter, const std::uint8_t* reference) {
    // Message and filter are separate allocations, and if one is missing the other is released
    // before the application ends. After Send the filter and its copy of the reference travel with
    // the message and are not freed here.
    std::uint8_t* m = wim_msg_new(WIM_CERT_LIST_REQ, sizeof(WimCertListReq));
    auto* f = static_cast<WimCertFilter*>(wim_pemba_calloc(sizeof(WimCertFilter)));
    if (!m || !f) {
        if (m) CM_KMFMes_Free(m);
        wim_pemba_free(f);
        return Log("no memory for the certificate list request"), End(0);
    }
    f->value = filter;
    f->reference = RefCopy(reference);
    auto* r = reinterpret_cast<WimCertListReq*>(m);
    r->selector = 0xFF;
    r->filter = f;
    Send(m);
}

void CertList() {
    // The state is set before the request because CertAnswer frees a list that arrives outside the
    // list states. The old nodes and entries go too, so Choose finds nothing until the new answer
    // is in.
    g.state = ByKind(WIMMGR_LIST_0);
    wimui_free_node_list(&g.certs);
    g.entries.clear();
    SendCertList(g.kind == 1 ? 0 : 0xFFFF, nullptr);
}

std::uint16_t ListTitle() { return g.kind == 1 ? 3103 : 1229; }

// The answer's labels as entries, each remembering its position, sorted
// ascending (exchange sort: each entry against every later one); the
// answer's list is kept.
std::vector<std::u16string> TakeList(std::uint8_t status, WimListNode* list, std::uint8_t count) {
    // The new list is taken over whatever the status, so an answer with an error is released by
    // the next request or answer as well. The entries stay empty in that case.
    wimui_free_node_list(&g.certs);
    g.certs = list;
    g.entries.clear();
    // The position ties a sorted row to its node. Labels b, a arrive at positions 0 and 1 and are
    // shown as a (1), b (0); choosing row 0 then makes Choose walk to node 1.
    unsigned position = 0;
    for (WimListNode* n = list; n && status == 0 && position < count; n = n->next, ++position)
        g.entries.push_back(Entry{FromUtf8(n->label, n->labelLength), position});
    // Labels compare by UTF-16 code unit, not by language rules: Z (0x5A) comes before a (0x61).
    for (std::size_t i = 0; i < g.entries.size(); ++i)
        for (std::size_t j = i + 1; j < g.entries.size(); ++j)
            if (g.entries[i].label > g.entries[j].label) std::swap(g.entries[i], g.entries[j]);
    std::vector<std::u16string> labels;
    for (const Entry& e : g.entries) labels.push_back(e.label);
    return labels;
}

void ShowList(std::uint8_t status, WimListNode* list, std::uint8_t count) {
    const std::vector<std::u16string> labels = TakeList(status, list, count);
    // A failed answer and an empty store look alike here: one placeholder row. OptionsResult tells
    // it from a real row by the empty g.entries and ends instead of choosing.
    if (labels.empty()) {
        ShowOptions(TEXT_ID(ListTitle()), {Text(3112)}, 0, 2731, 0xC581, 0, OPT_ITEM_STYLE);
        return;
    }
    // listIndex is the row chosen last, so coming back from a certificate's options highlights it
    // again. CertSettingsResult resets it to 0 when the list is opened from the settings.
    ShowOptions(TEXT_ID(ListTitle()), labels, 2768, 2731, 0x1C400, g.listIndex);
}

// The chosen entry of the list shown: its reference and label; false when
// the entry or its node is gone.
bool Choose(unsigned index) {
    // Reference and label are copied into g because CertList and StoreListRequest free the nodes
    // and entries, while the options, details and delete steps still need the choice.
    if (index >= g.entries.size()) return false;
    WimListNode* node = nullptr;
    unsigned i = 0;
    for (node = g.certs; node && i < g.entries[index].position; node = node->next) ++i;
    if (!node || !node->reference) return false;
    std::memcpy(g.chosenRef, node->reference, WIMMGR_REF_BYTES);
    g.chosenLabel = g.entries[index].label;
    return true;
}

void CertOptions() {
    g.state = ByKind(WIMMGR_OPTIONS_0);
    // The row order is a contract with OptionsResult, which goes by index: row 0 asks for the
    // details, row 1 for the deletion. StoreOptions has the same rows.
    ShowOptions(W(g.chosenLabel), {Text(3135), Text(3123)}, 2776, 2731, 0x8400, 0);
}

// ---- Details text ----

std::u16string Hex(const std::uint8_t* bytes, unsigned n, char16_t separator, bool lastBlank) {
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string s;
    // The separator stands between bytes and the optional blank after the last one: 0A FF with a
    // colon and lastBlank gives "0A:FF ". A null pointer gives an empty text.
    for (unsigned i = 0; bytes && i < n; ++i) {
        s.push_back(static_cast<char16_t>(kHex[bytes[i] >> 4]));
        s.push_back(static_cast<char16_t>(kHex[bytes[i] & 15]));
        if (i + 1 < n) s.push_back(separator);
        else if (lastBlank) s.push_back(u' ');
    }
    return s;
}

// The date of `seconds` since 1970 with its month's text (day, year).
std::u16string Date(std::uint32_t seconds) {
    // The month texts from January to December, indexed by month - 1. Their ids follow no order,
    // so they cannot be computed from the month.
    static const std::uint16_t kMonths[12] = {3031, 3030, 3034, 3027, 3035, 3033, 3032, 3028, 3038, 3037, 3036, 3029};
    // Days to a civil date (proleptic Gregorian).
    std::int64_t z = seconds / 86400 + 719468;
    // Years are counted from March, which puts the leap day at the end. For 951782400, day 11016,
    // z is 730484, era 4, doe 146096, yoe 399, doy 365 and mp 11: day 29, month 2, year 399 + 1600
    // + 1 = 2000.
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year that began before them, so they need one
    // year more. 1 January 1970 gives yoe 369 and era 4, thus 1969 + 1.
    const auto year = static_cast<std::uint32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    const ucs2_char* t = text_format(TEXT_ID(kMonths[month - 1]), day, year);
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : std::u16string();
}

// CertWaitEnded asks this for issuer and subject before it shows a stored certificate; another
// value ends in the error note instead of the details.
bool KnownCharset(std::uint16_t c) { return c == 106 || c == 3 || c == 4; }

std::u16string DetailsText(const WimiCertInfo* r) {
    const auto nl = u"\n";
    if (wim_cert_record_type(r) == WIM_CERT_TYPE_DATA)
        return Text(1207) + nl + FromCharset(3, r->subject, r->subjectLength);
    // From here on both names and both dates are taken as present. Records of the data type have
    // returned above with their subject alone, so their other fields are not read.
    std::u16string s = Text(3039) + nl + FromCharset(r->issuerCharset, r->issuer, r->issuerLength);
    s += nl + Text(3026) + nl + FromCharset(r->subjectCharset, r->subject, r->subjectLength);
    s += nl + Text(3050) + nl + Date(r->notBefore);
    s += nl + Text(3051) + nl + Date(r->notAfter);
    s += nl + Text(3024) + nl + Hex(r->certificateDigest, 20, u':', true);
    if (wim_cert_record_type(r) == WIM_CERT_TYPE_X509 && r->serial && r->serialLength) {
        s += nl + Text(1247) + nl;
        // Hex runs for one byte at a time, so the blank comes from lastBlank and not from the
        // separator: 01 A0 is shown as "01 A0 ".
        for (unsigned i = 0; i < r->serialLength; ++i) s += Hex(r->serial + i, 1, u' ', true);
    }
    if (const auto* extra = static_cast<const WimCertText*>(r->further[WIM_CERT_SLOT_EXTRA]); extra && extra->length)
        s += nl + Text(1275) + nl + FromCharset(extra->charset, extra->text, extra->length);
    return s;
}

// ---- The download ----

std::uint8_t ParsedKind() { return g.certKind ? 1 : 0; }

// The first question of a download and the place a refused discard returns to. ConfirmResult
// answers it: code 1 opens the download menu, 6 saves at once, and other codes ask whether to
// discard.
void SaveQuestion() {
    g.state = WIMMGR_SAVE_QUESTION;
    const bool trusted = g.downloadType == 240 || g.downloadType == 241;

    Confirm(Formatted(trusted ? 1325 : 1331, g.label), 2768, 1148);
}

// Rows 0, 1 and 2 are save, details and discard, taken by index in OptionsResult. A cancelled PIN
// or code query, a refused deletion offer and a failed save also lead back here, with the parsed
// certificate still held.
void DownloadMenu() {
    g.state = WIMMGR_DOWNLOAD_MENU;
    ShowOptions(W(g.label), {Text(3133), Text(3135), Text(1305)}, 2776, 2731, 0xC400, 0);
}

void DiscardQuestion(std::uint32_t origin) {
    // The origin decides where a refusal leads: 22 back to the download menu, another value back
    // to the save question.
    g.discardOrigin = origin;
    g.state = WIMMGR_DISCARD_QUESTION;
    Confirm(Text(ParsedKind() == 1 ? 1326 : 3018), 2765, 2731);
}

void AskCode() {
    g.state = WIMMGR_VERIFY_CODE;
    ShowQuery(g.label.empty() ? std::u16string() : Formatted(1316, g.label), &g.code, WIMUI_CODE_LENGTH,
              QUERY_EDITOR_NUMBER, 1);
}

void Save() {
    // Callers settle the target before this; without one the certificate goes to the phone. It
    // runs for the first attempt and again after a PIN, a change of store or a deletion, and
    // SaveAnswer accepts the answer in this state alone.
    g.state = WIMMGR_SAVING;
    std::uint16_t length = 0;
    const std::uint8_t* bytes = g.parsed ? wim_cert_record_data(g.parsed, &length) : nullptr;
    std::uint8_t* m = wim_msg_new(WIM_CERT_SAVE_REQ, sizeof(WimCertSaveReq));
    auto* data = bytes && length ? static_cast<std::uint8_t*>(wim_pemba_malloc(length)) : nullptr;
    // A UCS-2 character takes at most 3 bytes in UTF-8, plus one for the closing zero. Two
    // characters of 2 and 3 bytes use 6 of the 7 reserved; labelBytes is then 5, without the zero.
    std::vector<std::uint8_t> utf8(g.label.size() * 3 + 1);
    const std::uint32_t labelBytes = wimui_ucs2_to_utf8(static_cast<std::uint32_t>(g.label.size()),
                                                        reinterpret_cast<const RZ_Ucs2*>(g.label.c_str()),
                                                        utf8.data()) -
                                     1;
    auto* label = static_cast<std::uint8_t*>(wim_pemba_malloc(labelBytes + 1));
    if (!m || !data || !label) {
        if (m) CM_KMFMes_Free(m);
        wim_pemba_free(data);
        wim_pemba_free(label);
        return Log("no memory or no certificate to save"), NoteThen(ParsedKind() ? 1212 : 3049, WIMMGR_NOTE_ERROR,
                                                                     kAfterEnd);
    }
    // The message gets its own copies, so g.parsed and g.label remain for another attempt when the
    // store is full or wants a PIN.
    std::memcpy(data, bytes, length);
    std::memcpy(label, utf8.data(), labelBytes + 1);
    auto* r = reinterpret_cast<WimCertSaveReq*>(m);
    r->type = g.certType;
    wim_be16_set(r->flags, g.certKind);
    wim_be16_set(r->length, length);
    r->labelLength = static_cast<std::uint8_t>(labelBytes > 255 ? 255 : labelBytes);
    // The key hash (20 bytes) of a user certificate, which the store needs
    // to file it under its key.
    if (g.parsed && g.parsed->publicKeyHash)
        r->keyHash = static_cast<std::uint8_t*>(wim_pemba_memdup(g.parsed->publicKeyHash, 20));
    r->reference = RefCopy(g.hasSaveTarget ? g.saveTarget : kNoWim);
    r->label = label;
    r->data = data;
    Send(m);
}

void TargetFromRecord(std::uint8_t kind) {
    // The reference is copied even when the record names no WIM. hasSaveTarget therefore says that
    // a target is settled, not that it is a WIM; code that needs to know also tests saveTarget[1].
    const KindRecord r = ReadKindRecord(kind);
    std::memcpy(g.saveTarget, r.reference(), WIMMGR_REF_BYTES);
    g.hasSaveTarget = 1;
}

void SaveItem() {
    // Type 240 is saved through the verification code, so the target is set later, in QueryResult.
    if (g.downloadType == 240) return AskCode();
    // The settings count the kinds the other way round from the parsed certificate: a parsed kind
    // 0 belongs to record 1, and a parsed kind 1 to record 0.
    TargetFromRecord(ParsedKind() == 0 ? 1 : 0);
    Save();
}

void ParseAnswer(const WimCertParseResp* r) {
    // The content comes back.
    wim_pemba_free(g.content);
    // CertAnswer gave the content away with the parse request and cleared g.content, so ownership
    // is taken back before the state check; a late answer would otherwise lose the buffer.
    g.content = r->data;
    WimiCertInfo* record = r->record;
    if (g.state != WIMMGR_DOWNLOAD_CHECK) {
        if (record) wim_pemba_free_record(record);
        return;
    }
    const std::uint8_t kind = record ? (wim_cert_record_flags(record) & 1) : 0;
    const bool keyRef = record && record->further[WIM_CERT_SLOT_KEY_REF];
    // A certificate of kind 1 is accepted only with a key reference; kind 0 needs none. On
    // acceptance g.parsed owns the record, while the other paths free it.
    if (r->status == 0 && g.downloadType != 0 && record && (keyRef || kind != 1)) {
        g.parsed = record;
        g.certKind = kind;
        g.certType = wim_cert_record_type(record);
        g.details = DetailsText(record);
        if (const auto* name = static_cast<const WimCertText*>(record->further[WIM_CERT_SLOT_DISPLAY]))
            g.label = FromCharset(name->charset, name->text, name->length);
        // Computed over the content as it came back and kept for the check of the typed code in
        // QueryResult, which must not run before this.
        wimui_cert_fingerprint(g.content, g.contentLength, g.fingerprint);
        const std::uint32_t now = wim_pemba_time_now(nullptr);
        // The date notes inform without ending the download, as the save question follows them.
        // The limits themselves count as valid: now equal to notAfter or notBefore gives no note.
        if (now > record->notAfter) {
            g.state = WIMMGR_DOWNLOAD_EXPIRED;
            return NoteThen(kind == 0 ? 3015 : 1236, WIMMGR_NOTE_INFO, kAfterSaveQuestion);
        }
        if (now < record->notBefore) {
            g.state = WIMMGR_DOWNLOAD_EXPIRED;
            return NoteThen(kind == 0 ? 3016 : 1219, WIMMGR_NOTE_INFO, kAfterSaveQuestion);
        }
        return SaveQuestion();
    }
    if (record) wim_pemba_free_record(record);
    // The notes below are shown without NoteThen, so the step after them is set once here: the
    // application ends.
    g_after = kAfterEnd;
    // With status 0 and a record, this point is reached only by kind 1 without a key reference.
    // The text depends on whether the WIM list request of DownloadStart succeeded.
    if (r->status == 0 && g.downloadType != 0 && record) return Note(g.wimPresent ? 1233 : 1232, WIMMGR_NOTE_INFO);
    if (r->status == 0) return Note(1211, WIMMGR_NOTE_INFO);
    switch (r->status) {
        case 8: return Note(1290, WIMMGR_NOTE_INFO);
        case 13: {
            static const char16_t kMissing[] = u"Missing text";
            WimManager_NotesForTest().push_back(0);
            return NoteText(reinterpret_cast<const ucs2_char*>(kMissing), WIMMGR_NOTE_INFO);
        }
        case 21: return Note(1300, WIMMGR_NOTE_INFO);
        case 24:
        case 30:
        case 31:
        case 32: return Note(1211, WIMMGR_NOTE_INFO);
        default:
            if (g.downloadType == 0) return Note(1211, WIMMGR_NOTE_INFO);
            return Note(!record || kind == 0 ? 3049 : 1212, WIMMGR_NOTE_ERROR);
    }
}

void StoreFull();

void SaveAnswer(std::uint8_t status) {
    if (g.state != WIMMGR_SAVING) return;
    switch (status) {
        case 0: {
            std::uint16_t id = 3043;
            int kind = WIMMGR_NOTE_INFO;
            // The full stop marks a save whose store was picked in the full-store question, so the
            // note names the place: 1270 for a WIM, 1269 for the phone. After a deletion the mark
            // is an asterisk and the download type picks the text.
            if (g.saveOrigin == '.') {
                id = g.hasSaveTarget && g.saveTarget[1] != 1 ? 1270 : 1269;
                kind = WIMMGR_NOTE_DONE;
            } else if (g.downloadType == 240 || g.downloadType == 241) {
                id = 1266;
            } else if (g.downloadType == 242) {
                id = 1272;
            }
            CloseIfNeeded();
            g.saveOrigin = 0;
            g.hasSaveTarget = 0;
            return NoteThen(id, kind, kAfterEnd);
        }
        case 4:
            // The store wants a PIN first. The PIN status answer fills g.pinRef and opens the
            // query, SendVerify sends what was typed, and a good answer comes back through Resume
            // to Save.
            g.state = WIMMGR_PIN_FOR_SAVE;
            g.closeNeeded = 1;
            return SendPinStatus(g.hasSaveTarget ? g.saveTarget : nullptr);
        case 5: return NoteThen(1232, WIMMGR_NOTE_INFO, kAfterEnd);
        case 10: return StoreFull();
        default:
            SendClose(nullptr);
            return NoteThen(ParsedKind() ? 1212 : 3049, WIMMGR_NOTE_ERROR, kAfterMenu);
    }
}

void AskPin(const std::u16string& label) {
    wimui_indicator_on(&g_app, 2);
    ShowQuery(Formatted(1244, label), &g.pin, 8, QUERY_EDITOR_PASSWORD, 0);
}

void SendVerify() {
    std::uint8_t* m = wim_msg_new(WIM_VERIFY_PIN_REQ, sizeof(WimPinReq));
    WimData* pin = wim_data_new();
    // One byte more than the PIN, zeroed, so the copy ends in a zero and an empty PIN still asks
    // for one byte.
    auto* bytes = static_cast<std::uint8_t*>(wim_pemba_calloc(static_cast<std::uint32_t>(g.pin.size()) + 1));
    if (!m || !pin || !bytes) {
        if (m) CM_KMFMes_Free(m);
        wim_data_free(pin);
        wim_pemba_wipe_free(bytes, static_cast<std::uint32_t>(g.pin.size()) + 1);
        Wipe(g.pin);
        return Log("no memory for the PIN verification"), End(0);
    }
    for (std::size_t i = 0; i < g.pin.size(); ++i) bytes[i] = static_cast<std::uint8_t>(g.pin[i]);
    pin->length = static_cast<std::uint16_t>(g.pin.size());
    pin->data = bytes;
    // The typed PIN is wiped once the message data holds it, and on the failure path above too.
    // Another attempt has to ask for it again.
    Wipe(g.pin);
    auto* r = reinterpret_cast<WimPinReq*>(m);
    // pinRef comes from the PIN status answer, so this must follow SendPinStatus and its answer.
    r->reference = RefCopy(g.pinRef);
    r->pin = pin;
    Send(m);
}

void SendDelete() {
    // The state is set again because Resume comes here from WIMMGR_PIN_FOR_DELETE, and CertAnswer
    // handles the delete answer only in a delete state.
    g.state = ByKind(WIMMGR_DELETE_0);
    std::uint8_t* m = wim_msg_new(WIM_CERT_DELETE_REQ, sizeof(WimCertDeleteReq));
    if (!m) return Log("no memory for the delete request"), End(0);
    reinterpret_cast<WimCertDeleteReq*>(m)->reference = RefCopy(g.chosenRef);
    Send(m);
}

void StartUnblock() {
    // One unblock object exists at a time; the one from an earlier blocked PIN is deleted before
    // its pointer is replaced.
    if (g.unblock) ooc_send0(g.unblock, OOC_DELETE);
    g.unblock = ooc_new(&WimUnblk_Class, nullptr, 0, 0);
    if (!g.unblock) return Log("no PIN unblock application"), End(0);
    ooc_send(g.unblock, WIMUNBLK_START, ooc_ptr(&g_app), ooc_ptr(g.pinRef), 1);
}

// ---- A full store ----

// The store list shows the certificates of the other kind than the parsed
// one: the room a deleted one leaves takes the download.
std::uint16_t StoreListTitle() { return ParsedKind() == 1 ? 1229 : 3103; }

void StoreListRequest(std::uint16_t filter, const std::uint8_t* reference) {
    g.state = WIMMGR_STORE_LIST;
    wimui_free_node_list(&g.certs);
    g.entries.clear();
    SendCertList(filter, reference);
}

void StoreListAgain() {
    // The target is read from the kind record again, which replaces a store picked in the
    // full-store question. List, deletion and the save that follows then concern the same store.
    TargetFromRecord(ParsedKind() == 0 ? 1 : 0);
    StoreListRequest(ParsedKind() == 1 ? 0xFFFF : 0, g.saveTarget);
}

void StoreList(std::uint8_t status, WimListNode* list, std::uint8_t count) {
    const std::vector<std::u16string> labels = TakeList(status, list, count);
    // With nothing to delete, a text viewer takes the place of the list while the state stays
    // WIMMGR_STORE_LIST; closing it leads CertViewerResult to the download menu.
    if (labels.empty()) return View(TEXT_ID(StoreListTitle()), 0, Text(3112));
    ShowOptions(TEXT_ID(StoreListTitle()), labels, 2768, 2731, 0xC400, 0);
}

void StoreOptions() {
    g.state = WIMMGR_STORE_OPTIONS;
    ShowOptions(W(g.chosenLabel), {Text(3135), Text(3123)}, 2776, 2731, 0x8400, 0);
}

// The save answered that the store is full. With one WIM the first time
// the other store is offered (the WIM, or the phone when the save named
// the WIM); else, or later, deleting a stored certificate. With several
// WIMs nothing is offered.
void StoreFull() {
    const bool first = g.storeFullCount++ == 0;
    if (!g.wims || g.wimCount == 0) {
        g.state = WIMMGR_STORE_FULL;
        return Confirm(Text(3023), 2795, 2763);
    }
    if (g.wimCount > 1) return Log("a full store with several WIMs: nothing offered");
    if (!first) {
        g.state = WIMMGR_STORE_FULL;
        return Confirm(Text(3023), 2795, 2763);
    }
    // The offer is the store not tried yet. A target of {0, 1} is the phone, so the WIM is offered
    // with text 1330; a WIM target offers the phone with 1329.
    const bool namesWim = g.hasSaveTarget && g.saveTarget[1] != 1;
    g.state = namesWim ? WIMMGR_STORE_OTHER : WIMMGR_STORE_WIM;
    Confirm(Text(namesWim ? 1329 : 1330), 2795, 2763);
}

// The suspended operation after a verified PIN.
void Resume() {
    if (g.state == WIMMGR_PIN_FOR_DELETE) return SendDelete();
    // Types 1 and 2 are saved again without a further question; for another type the user returns
    // to the menu and starts the save from there.
    if (g.certType == 1 || g.certType == 2) return Save();
    DownloadMenu();
}

}  // namespace

// ---- Certificate settings ----

void CertSettingsStart(std::uint8_t kind, std::uint16_t highlight) {
    // The kind is stored first because ByKind, here and in the later steps, builds the states from
    // it.
    g.kind = kind;
    const KindRecord r = ReadKindRecord(kind);
    g.state = ByKind(WIMMGR_CERT_SETTINGS_0);
    g.settItems[0] = SettListItem{TEXT_ID(1279), nullptr, 0};
    // The second row also shows the present choice, read from the record on each entry, so a
    // choice just made appears when its note ends.
    g.settItems[1] = SettListItem{TEXT_ID(1334), TEXT_ID(r.namesWim() ? 1315 : 1311), 1};
    g.settItems[2] = SettListItem{nullptr, nullptr, 0};
    ShowSettingsList(kind == 0 ? 1229 : 3103, highlight);
}

void CertSettingsResult(OocWord code, const SettListBlock* block) {
    if (code == SETTLIST_EXIT) return End(0);
    if (code == SETTLIST_BACK) return End(1);
    if (code != SETTLIST_CHOSEN || !block) return End(0);
    if (block->selected == 0) {
        g.listIndex = 0;
        return CertList();
    }
    g.state = ByKind(WIMMGR_WIM_CHOICE_0);
    // The choice is shown from CertWimList when the answer arrives; nothing is drawn before that.
    SendWimList();
}

void CertWimList(std::uint8_t status, WimWimListNode* list, std::uint8_t count) {
    wim_pemba_free_wim_list(g.wims);
    // List and count change together: after a failure they are null and 0, and a list that came
    // with the error is freed.
    g.wims = status == 0 ? list : nullptr;
    g.wimCount = status == 0 ? count : 0;
    if (status != 0) wim_pemba_free_wim_list(list);
    if (g.state == WIMMGR_DOWNLOAD_CHECK) {
        // During a download the answer only records whether the request succeeded. g.wims stays
        // filled, and StoreFull uses it later.
        g.wimPresent = status == 0;
        return;
    }
    if (!Is(WIMMGR_WIM_CHOICE_0, WIMMGR_WIM_CHOICE_1)) return;
    // Row 0 is the phone, so WIM rows start at 1. A single WIM is shown by the general text 1315,
    // several by their own labels; without one, row 0 stands alone.
    std::vector<std::u16string> items{Text(1311)};
    if (g.wimCount == 1) {
        items.push_back(Text(1315));
    } else {
        for (WimWimListNode* n = g.wims; n; n = n->next) items.push_back(FromUtf8(n->label, n->labelLength));
    }
    const KindRecord r = ReadKindRecord(g.kind);
    unsigned highlight = 0;
    // The highlight is found by the label saved with the choice. If that WIM is no longer listed,
    // row 0 stays highlighted, though the record is left unchanged.
    if (r.namesWim()) {
        const std::u16string label = r.label();
        for (unsigned i = 0; i < items.size(); ++i)
            if (items[i] == label) {
                highlight = i;
                break;
            }
    }
    ShowOptions(TEXT_ID(1283), items, 2776, 2731, 0xC400, highlight);
}

void OptionsResult(unsigned index, OocWord code) {
    if (Is(WIMMGR_WIM_CHOICE_0, WIMMGR_WIM_CHOICE_1)) {
        if (code != OPT_DELEG_SOFTKEY_A) return CertSettingsStart(g.kind, 1);
        if (index == 0) {
            WriteKindRecord(g.kind, Text(1311), kNoWim);
        } else {
            WimWimListNode* n = g.wims;
            // Row 1 is the first node: for index 2 the loop steps once and stops at the second. A
            // list that ends early gives null and returns to the settings without writing.
            for (unsigned i = 1; n && i < index; ++i) n = n->next;
            if (!n || !n->reference) return CertSettingsStart(g.kind, 1);
            // The row's text is saved as shown, since CertWimList compares the rows with it next
            // time.
            const std::u16string label = index < g.optTexts.size() ? g.optTexts[index] : std::u16string();
            WriteKindRecord(g.kind, label, n->reference);
        }
        return NoteThen(index == 0 ? 1268 : 1273, WIMMGR_NOTE_INFO, kAfterSettings);
    }
    if (Is(WIMMGR_LIST_0, WIMMGR_LIST_1)) {
        if (g.entries.empty()) return End(1);
        if (code != OPT_DELEG_SOFTKEY_A || !Choose(index)) return CertList();
        g.listIndex = index;
        return CertOptions();
    }
    if (Is(WIMMGR_OPTIONS_0, WIMMGR_OPTIONS_1)) {
        if (code != OPT_DELEG_SOFTKEY_A) return CertList();
        if (index == 0) {
            g.state = ByKind(WIMMGR_DETAILS_0);
            std::uint8_t* m = wim_msg_new(WIM_CERT_DETAILS_REQ, sizeof(WimCertDetailsReq));
            if (!m) return Log("no memory for the details request"), End(0);
            reinterpret_cast<WimCertDetailsReq*>(m)->reference = RefCopy(g.chosenRef);
            // The request goes out under a wait note. Its answer is stashed and closes that note,
            // and CertWaitEnded then shows the details.
            return Wait(1255, m);
        }
        g.state = ByKind(WIMMGR_DELETE_0);
        return Confirm(Text(3021), 2765, 2731);
    }
    if (g.state == WIMMGR_STORE_LIST) {
        if (code != OPT_DELEG_SOFTKEY_A) return DownloadMenu();
        if (!Choose(index)) return StoreListAgain();
        return StoreOptions();
    }
    if (g.state == WIMMGR_STORE_OPTIONS) {
        if (code != OPT_DELEG_SOFTKEY_A) return StoreListAgain();
        if (index == 0) {
            g.state = WIMMGR_STORE_DETAILS;
            std::uint8_t* m = wim_msg_new(WIM_CERT_DETAILS_REQ, sizeof(WimCertDetailsReq));
            if (!m) return Log("no memory for the details request"), End(0);
            reinterpret_cast<WimCertDetailsReq*>(m)->reference = RefCopy(g.chosenRef);
            return Wait(1255, m);
        }
        g.state = WIMMGR_STORE_DELETE;
        return Confirm(Text(3021), 2765, 2731);
    }
    if (g.state == WIMMGR_DOWNLOAD_MENU) {
        if (code != OPT_DELEG_SOFTKEY_A) return DownloadMenu();
        if (index == 0) return SaveItem();
        if (index == 1) {
            g.state = WIMMGR_DOWNLOAD_DETAILS;
            return View(W(g.label), 2774, g.details);
        }
        return DiscardQuestion(22);
    }
}

void OptionsBack() {
    // Each way back highlights the row it was opened from: 1 for the WIM choice, 0 for the list.
    if (Is(WIMMGR_WIM_CHOICE_0, WIMMGR_WIM_CHOICE_1)) return CertSettingsStart(g.kind, 1);
    if (Is(WIMMGR_LIST_0, WIMMGR_LIST_1)) return CertSettingsStart(g.kind, 0);
    if (Is(WIMMGR_OPTIONS_0, WIMMGR_OPTIONS_1)) return CertList();
    if (g.state == WIMMGR_DOWNLOAD_MENU) return SaveQuestion();
    if (g.state == WIMMGR_STORE_LIST) return DownloadMenu();
    if (g.state == WIMMGR_STORE_OPTIONS) return StoreListAgain();
    End(0);
}

void QueryResult(OocWord code) {
    // A query withdrawn by the manager itself answers as cancelled.
    if (code == QUERY_CANCELLED) return;
    if (g.state == WIMMGR_VERIFY_CODE) {
        if (code != QUERY_ACCEPTED) return Wipe(g.code), DownloadMenu();
        const int result = wimui_verification_code_check(reinterpret_cast<const std::uint16_t*>(g.code.c_str()),
                                                         g.fingerprint);
        Wipe(g.code);
        if (result == 0) {
            // The code is asked for downloads of type 240, which belong to record 1, so the target
            // is fixed and not derived from the parsed kind.
            TargetFromRecord(1);
            return Save();
        }
        return NoteThen(result == 6 ? 1296 : result == 7 ? 1304 : 1297, WIMMGR_NOTE_INFO, kAfterAskCode);
    }
    if (Is(WIMMGR_PIN_FOR_DELETE, WIMMGR_PIN_FOR_SAVE)) {
        if (code == QUERY_ACCEPTED) return SendVerify();
        Wipe(g.pin);
        if (g.state == WIMMGR_PIN_FOR_SAVE) return DownloadMenu();
        // Refusing the PIN gives up the deletion and returns to the certificate's options; the
        // chosen reference is still held.
        return CertOptions();
    }
}

void ConfirmResult(OocWord code) {
    if (Is(WIMMGR_DELETE_0, WIMMGR_DELETE_1)) {
        if (code == 1) return SendDelete();
        return CertList();
    }
    switch (g.state) {
        case WIMMGR_SAVE_QUESTION:
            if (code == 1) return DownloadMenu();
            if (code == 6) return SaveItem();
            return DiscardQuestion(0);
        case WIMMGR_DISCARD_QUESTION:
            if (code == 1) {
                CloseIfNeeded();
                return NoteThen(ParsedKind() == 0 ? 3019 : 1271, WIMMGR_NOTE_INFO, kAfterEnd);
            }
            if (g.discardOrigin == 22) return DownloadMenu();
            return SaveQuestion();
        case WIMMGR_STORE_OTHER:
        case WIMMGR_STORE_WIM:
            if (code == 1) {
                if (g.state == WIMMGR_STORE_OTHER) {
                    // Accepting one of the two offers turns the target to the other store: the
                    // phone here, the first listed WIM below. Without a usable WIM reference the
                    // menu returns.
                    std::memcpy(g.saveTarget, kNoWim, WIMMGR_REF_BYTES);
                } else if (g.wims && g.wims->reference) {
                    std::memcpy(g.saveTarget, g.wims->reference, WIMMGR_REF_BYTES);
                } else {
                    return DownloadMenu();
                }
                g.hasSaveTarget = 1;
                g.saveOrigin = '.';
                return Save();
            }
            // The second question shares the state of the deletion offer, so accepting it opens
            // the store list and refusing it returns to the download menu.
            g.state = WIMMGR_STORE_FULL;
            return Confirm(Text(1327), 2765, 2731);
        case WIMMGR_STORE_FULL:
            if (code == 1) return StoreListAgain();
            return DownloadMenu();
        case WIMMGR_STORE_DELETE:
            if (code == 1) {
                std::uint8_t* m = wim_msg_new(WIM_CERT_DELETE_REQ, sizeof(WimCertDeleteReq));
                if (!m) return Log("no memory for the delete request"), End(0);
                reinterpret_cast<WimCertDeleteReq*>(m)->reference = RefCopy(g.chosenRef);
                // The state stays WIMMGR_STORE_DELETE, by which CertAnswer knows that the download
                // must be saved again after the deletion.
                return Send(m);
            }
            return StoreListRequest(0, nullptr);
        default: return;
    }
}

void CertViewerResult(OocWord code) {
    if (code == TV_RESULT_LEFT) return End(0);
    if (code == TV_RESULT_CLOSED) return;
    if (Is(WIMMGR_DETAILS_0, WIMMGR_DETAILS_1)) return CertOptions();
    if (g.state == WIMMGR_STORE_DETAILS) return StoreOptions();
    if (g.state == WIMMGR_STORE_LIST) return DownloadMenu();
    if (g.state == WIMMGR_DOWNLOAD_DETAILS) {
        if (code == TV_RESULT_ACCEPTED) {
            if (g.downloadType == 240) return AskCode();
            // Reached from the details viewer for types other than 240: 241 goes by record 1, the
            // rest by record 0, as in DownloadStart.
            TargetFromRecord(g.downloadType == 241 ? 1 : 0);
            return Save();
        }
        return DownloadMenu();
    }
}

void CertNoteEnded() {
    const After after = g_after;
    // Cleared before the step runs, because that step may show a note and fill the slot again;
    // clearing it afterwards would lose the new value.
    g_after = kAfterEnd;
    switch (after) {
        case kAfterSettings: return CertSettingsStart(g.kind, 1);
        case kAfterList: return CertList();
        case kAfterOptions: return CertOptions();
        case kAfterSaveQuestion: return SaveQuestion();
        case kAfterAskCode: return AskCode();
        // The PIN is tried again from the status request, so its reference and label are fetched
        // anew: for a deletion those of the chosen certificate, for a save those of the target.
        case kAfterAskPin: return SendPinStatus(g.state == WIMMGR_PIN_FOR_DELETE ? g.chosenRef : g.saveTarget);
        case kAfterResume: return Resume();
        case kAfterUnblock: return StartUnblock();
        case kAfterMenu: return DownloadMenu();
        case kAfterStoreList: return StoreListAgain();
        case kAfterEnd: return End(1);
    }
}

void CertWaitEnded() {
    // The record is taken out of g first, so it has one owner here and is freed on each path
    // below.
    WimiCertInfo* record = g.stashRecord;
    g.stashRecord = nullptr;
    const bool store = g.state == WIMMGR_STORE_DETAILS;
    if (!store && !Is(WIMMGR_DETAILS_0, WIMMGR_DETAILS_1)) {
        if (record) wim_pemba_free_record(record);
        return;
    }
    // An empty text stands for every failure: a bad status, no record or an unknown character set.
    // The text is a copy, so the record can be freed before the viewer opens.
    std::u16string text;
    if (g.stashStatus == 0 && record && KnownCharset(record->subjectCharset) && KnownCharset(record->issuerCharset))
        text = DetailsText(record);
    if (record) wim_pemba_free_record(record);
    if (store) {
        // The store list holds the other kind's certificates.
        if (text.empty()) return NoteThen(ParsedKind() == 0 ? 3049 : 1212, WIMMGR_NOTE_ERROR, kAfterStoreList);
        return View(TEXT_ID(1229), 0, text);
    }
    if (text.empty()) return NoteThen(g.kind == 1 ? 3049 : 1212, WIMMGR_NOTE_ERROR, kAfterList);
    View(W(g.chosenLabel), 0, text);
}

void CertUnblockDone() {
    if (g.state == WIMMGR_PIN_FOR_SAVE) return DownloadMenu();
    if (g.mode == WIMMGR_MODE_WIM) return End(1);
}

void DownloadStart(std::uint8_t type, std::uint8_t* content, std::uint16_t length) {
    g.downloadType = type;
    // The content buffer is owned from here until the parse request takes it along.
    g.content = content;
    g.contentLength = length;
    g.state = WIMMGR_DOWNLOAD_CHECK;
    // The WIM list is asked for before the PIN status, because the answer to the latter starts the
    // parsing, whose notes depend on wimPresent.
    SendWimList();
    const KindRecord r = ReadKindRecord(type == 240 || type == 241 ? 1 : 0);
    if (r.namesWim()) {
        std::memcpy(g.saveTarget, r.reference(), WIMMGR_REF_BYTES);
        g.hasSaveTarget = 1;
    }
    // Without a WIM in the record the request carries no reference. Its answer is still needed, as
    // CertAnswer sends the parse request on it.
    SendPinStatus(g.hasSaveTarget ? g.saveTarget : nullptr);
}

bool CertAnswer(std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    switch (id) {
        case WIM_CERT_LIST_RESP: {
            if (n < sizeof(WimCertListResp)) return Log("a short certificate list answer dropped"), true;
            auto* r = reinterpret_cast<const WimCertListResp*>(p);
            WimListNode* list = r->list;
            if (g.state == WIMMGR_STORE_LIST) return StoreList(r->status, list, r->count), true;
            if (!Is(WIMMGR_LIST_0, WIMMGR_LIST_1)) {
                // A list that arrives after the user has left the screen has no taker, so it is
                // freed here.
                wim_pemba_free_node_list(list);
                return true;
            }
            ShowList(r->status, list, r->count);
            return true;
        }
        case WIM_CERT_DELETE_RESP: {
            if (g.state == WIMMGR_STORE_DELETE) {
                // Room made: the download is saved again.
                if (p[2] != 0) return NoteThen(1303, WIMMGR_NOTE_ERROR, kAfterStoreList), true;
                CloseIfNeeded();
                g.saveOrigin = '*';
                return Save(), true;
            }
            if (!Is(WIMMGR_DELETE_0, WIMMGR_DELETE_1)) return true;
            if (p[2] == 0) {
                CloseIfNeeded();
                return NoteThen(3022, WIMMGR_NOTE_INFO, kAfterList), true;
            }
            if (p[2] == 4) {
                // The deletion needs a PIN. The state moves on so that the PIN answers are
                // accepted, and SendDelete repeats the request with the same reference after a
                // good PIN.
                g.closeNeeded = 1;
                g.state = WIMMGR_PIN_FOR_DELETE;
                SendPinStatus(g.chosenRef);
                return true;
            }
            return NoteThen(1303, WIMMGR_NOTE_ERROR, kAfterList), true;
        }
        case WIM_PIN_STATUS_RESP: {
            if (n < sizeof(WimPinStatusResp)) return Log("a short PIN status answer dropped"), true;
            auto* r = reinterpret_cast<const WimPinStatusResp*>(p);
            WimData* label = r->label;
            if (!WimPinStatus(r)) {
                if (g.state == WIMMGR_DOWNLOAD_CHECK) {
                    std::uint8_t* m = wim_msg_new(WIM_CERT_PARSE_REQ, sizeof(WimCertParseReq));
                    if (m) {
                        auto* q = reinterpret_cast<WimCertParseReq*>(m);
                        q->type = g.downloadType;
                        wim_be16_set(q->value, g.downloadType == 242 ? 1 : 0);
                        wim_be16_set(q->length, g.contentLength);
                        q->data = g.content;
                        // The request now owns the buffer; clearing the pointer keeps it from
                        // being freed twice. ParseAnswer takes it back.
                        g.content = nullptr;
                        Send(m);
                    } else {
                        Log("no memory for the parse request");
                        End(0);
                    }
                } else if (Is(WIMMGR_PIN_FOR_DELETE, WIMMGR_PIN_FOR_SAVE)) {
                    if (r->buffer) std::memcpy(g.pinRef, r->buffer, WIMMGR_REF_BYTES);
                    AskPin(label ? FromUtf8(label->data, label->length) : std::u16string());
                }
            }
            // Buffer, label and item are freed here whichever branch used the answer, so what is
            // needed later, such as pinRef, must be copied before this.
            wim_pemba_free(r->buffer);
            wim_data_free(label);
            if (r->item) {
                wim_pemba_free(r->item->data);
                wim_pemba_free(r->item);
            }
            return true;
        }
        case WIM_VERIFY_PIN_RESP: {
            if (!Is(WIMMGR_PIN_FOR_DELETE, WIMMGR_PIN_FOR_SAVE)) return true;
            if (p[2] == 0) return NoteThen(1780, WIMMGR_NOTE_INFO, kAfterResume), true;
            if (p[2] == 3) return NoteThen(1216, WIMMGR_NOTE_ERROR, kAfterUnblock), true;
            return NoteThen(1781, WIMMGR_NOTE_ERROR, kAfterAskPin), true;
        }
        case WIM_CERT_SAVE_RESP: return SaveAnswer(p[2]), true;
        case WIM_CERT_PARSE_RESP: {
            if (n < sizeof(WimCertParseResp)) return Log("a short parse answer dropped"), true;
            ParseAnswer(reinterpret_cast<const WimCertParseResp*>(p));
            return true;
        }
        case WIM_CERT_DETAILS_RESP: {
            if (n < sizeof(WimCertDetailsResp)) return Log("a short details answer dropped"), true;
            auto* r = reinterpret_cast<const WimCertDetailsResp*>(p);
            // An answer counts only while its wait note is open. If the user has closed the note
            // or left the screen, the record is freed and nothing is shown.
            if ((!Is(WIMMGR_DETAILS_0, WIMMGR_DETAILS_1) && g.state != WIMMGR_STORE_DETAILS) || !g.waitOpen) {
                if (r->record) wim_pemba_free_record(r->record);
                return true;
            }
            if (g.stashRecord) wim_pemba_free_record(g.stashRecord);
            g.stashRecord = r->record;
            g.stashStatus = r->status;
            // Closing the wait note, not this answer, leads on to CertWaitEnded, so record and
            // status must be stashed before this call.
            ooc_send0(&g_app, PANELAPP_CLOSE);
            return true;
        }
        case WIM_CLOSE_RESP: return true;
        default: return false;
    }
}

}  // namespace wimmgr
