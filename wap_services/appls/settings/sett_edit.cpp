// The setting-set editor: a table of the set's fields, two lists built
// from it (the general rows and the rows of the set's bearer), one dialog
// per field and a note after each change, which is written to the store at
// once. Also the completion of URLs and the proxy report to the host.
#include <cstring>

#include "SimBrowserInterface.h"
#include "brsett.h"
#include "host/fatal.h"
#include "opt_app.h"
#include "os_mem.h"
#include "query_deleg.h"
#include "sett_dialogs.h"
#include "sett_store.h"
#include "text.h"

namespace {

// ---- The field table ----

enum Kind : std::uint8_t { kOptions = 0, kText = 1, kHiddenNumber = 2, kTwice = 3, kAddress = 5, kSeparator = 6 };
enum Group : std::uint8_t { kAll = 0, kDataCall = SETT_BEARER_DATA_CALL, kGprs = SETT_BEARER_GPRS };

struct Option {
    std::uint16_t text;  // 0 ends the table
    std::uint16_t value;
};

// Where a row's value lives: a string of the set, a byte of the set, the
// bearer selector, a string or a byte of the bearer's record.
enum Place : std::uint8_t { kSetString, kSetByte, kBearer, kFieldString, kFieldByte, kProxy, kNowhere };

struct Field {
    std::uint16_t note;   // shown when the row is focused (0 none)
    std::uint16_t title;  // 0 none
    const Option* options;
    Kind kind;
    std::uint16_t max;
    Group group;
    Place place;
    std::uint8_t offset;  // in the set or the bearer record; the proxy entry for kProxy
    std::uint16_t saved;  // the note after a change (rows 2, 3, 4: see SavedNote)
};

const Option kProxyOptions[] = {{1404, 0}, {1403, 1}, {0, 0}};
const Option kBearerOptions[] = {{2996, SETT_BEARER_DATA_CALL}, {2998, SETT_BEARER_GPRS}, {0, 0}};
const Option kAuthOptions[] = {{2993, 0}, {2992, 1}, {0, 0}};
const Option kCallTypeOptions[] = {{3060, 0}, {3061, 1}, {0, 0}};
const Option kSpeedOptions[] = {{3066, 0}, {3065, 1}, {3064, 2}, {0, 0}};
const Option kSecondSpeedOptions[] = {{3065, 1}, {3064, 2}, {0, 0}};
const Option kLoginOptions[] = {{1382, 0}, {1383, 1}, {0, 0}};

constexpr unsigned kRows = 20;
const Field kFields[kRows] = {
    {1426, 1413, nullptr, kText, 20, kAll, kSetString, SETT_SET_NAME, 1375},
    {0, 3105, nullptr, kAddress, 93, kAll, kSetString, SETT_SET_HOME_PAGE, 1362},
    {1428, 1392, kProxyOptions, kOptions, 0, kAll, kSetByte, SETT_SET_NO_PROXY, 0},
    {1427, 1411, nullptr, kAddress, 100, kAll, kProxy, 0, 0},
    {1429, 1411, nullptr, kAddress, 100, kAll, kProxy, 1, 0},
    {2997, 2995, kBearerOptions, kOptions, 0, kAll, kBearer, 0, 1352},
    {1386, 0, nullptr, kSeparator, 0, kAll, kNowhere, 0, 0},
    {3070, 3069, nullptr, kHiddenNumber, 20, kDataCall, kFieldString, SETT_DATA_CALL_NUMBER, 1360},
    {2994, 2991, kAuthOptions, kOptions, 0, kDataCall, kFieldByte, 0, 1348},
    {3062, 3068, kCallTypeOptions, kOptions, 0, kDataCall, kFieldByte, 1, 1351},
    {3067, 3063, kSpeedOptions, kOptions, 0, kDataCall, kFieldByte, 2, 1359},
    {3067, 3063, kSecondSpeedOptions, kOptions, 0, kDataCall, kFieldByte, 3, 1358},
    {1381, 1391, kLoginOptions, kOptions, 0, kDataCall, kFieldByte, 4, 1358},
    {3185, 3184, nullptr, kAddress, 32, kDataCall, kFieldString, SETT_DATA_CALL_USER, 1364},
    {3141, 3140, nullptr, kTwice, 20, kDataCall, kFieldString, SETT_DATA_CALL_PASSWORD, 1376},
    {669, 663, nullptr, kAddress, 100, kGprs, kFieldString, SETT_GPRS_ACCESS_POINT, 3137},
    {2994, 2991, kAuthOptions, kOptions, 0, kGprs, kFieldByte, 0, 1348},
    {1381, 1391, kLoginOptions, kOptions, 0, kGprs, kFieldByte, 1, 1351},
    {3185, 3184, nullptr, kAddress, 32, kGprs, kFieldString, SETT_GPRS_USER, 1364},
    {3141, 3140, nullptr, kTwice, 20, kGprs, kFieldString, SETT_GPRS_PASSWORD, 1376},
};
constexpr unsigned kRowName = 0, kRowHome = 1, kRowProxyFlag = 2, kRowProxy1 = 3, kRowProxy2 = 4,
                   kRowSeparator = 6, kRowSpeed = 10, kRowSecondSpeed = 11, kRowLogin = 12, kRowGprsUser = 18;

// ---- Texts ----

constexpr std::uint16_t kTxtSelect = 2776, kTxtBack = 2731;
constexpr std::uint16_t kTxtAddress = 1411, kTxtPort = 1412, kTxtFirst = 3139, kTxtSecond = 3142, kTxtMismatch = 3138;
constexpr std::uint16_t kTxtNoName = 1406, kTxtNoName0 = 1407;
constexpr std::uint16_t kTxtAddressSaved = 1350, kTxtPortSaved = 1367;
constexpr std::uint16_t kTxtProxyOff = 1368, kTxtProxyOn = 1369;
constexpr unsigned kHomeKey = 8;

constexpr std::uint8_t kQueryText = 2, kQueryHidden = 11, kQueryAddress = 6, kQueryPortKind = 13,
                       kQueryTwice = 23;
constexpr unsigned kPortDigits = 5;
constexpr unsigned kBufferMax = 100;

// ---- The editor ----

enum State : std::uint8_t {
    kGeneral = 0, kBearerList = 1, kAddressQuery = 2, kPortQuery = 3, kField = 4, kSaved = 5, kFirstEntry = 6,
    kSecondEntry = 7, kMismatch = 8, kDone = 9, kLeft = 10,
};

struct Value {
    ucs2_char* text;      // string rows and the proxy rows' addresses
    std::uint16_t number; // options rows; the proxy rows' ports
    std::uint16_t id;     // the string's store id
    std::uint8_t loaded;  // read from the store: only then may it be written
};

struct Editor {
    const OocClass* cls;
    void* owner;
    BrowserSettEditDone done;
    std::uint8_t type, index;
    std::uint8_t state, previous;
    std::uint8_t list;          // 0 general, 1 bearer: the list shown last
    std::uint8_t row;           // the row being edited
    std::uint8_t lastGeneral;   // the row last chosen in the general list
    std::uint8_t lastBearer;
    std::uint8_t changed, result, readOnly;
    std::uint8_t bearer;        // the set's bearer state
    std::uint8_t savedAddress;  // the proxy row's save was the address (1) or the port (0)
    std::uint8_t set[SETT_SET_BYTES];
    std::uint8_t field[SETT_FIELD_MAX_BYTES];
    Value values[kRows];
    SettListItem general[kRows + 1];
    SettListItem bearerItems[kRows + 1];
    ucs2_char* seconds[kRows];  // the rows' second texts, built with the lists
    ucs2_char title[21];
    SettListBlock request;
    OptListDelegStart options;
    std::uint8_t optionValues[OPT_DELEG_ITEMS_MAX_COUNT];
    QueryParams query;
    ucs2_char buffer[kBufferMax + 1];
    ucs2_char first[kBufferMax + 1];  // the first of two hidden entries
};

Editor* E(void* o) { return static_cast<Editor*>(o); }
void Unexpected(int line) { host::assert_report("FALSE", __FILE__, line); }

std::uint32_t Length(const ucs2_char* s) { return s ? ucs2_strlen(s) : 0; }

bool Same(const ucs2_char* a, const ucs2_char* b) {
    const std::uint32_t n = Length(a);
    if (n != Length(b)) return false;
    return n == 0 || std::memcmp(a, b, n * sizeof(ucs2_char)) == 0;
}

void CopyInto(ucs2_char* out, unsigned max, const ucs2_char* text) {
    unsigned n = 0;
    while (text && text[n] && n < max) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

// "text" as a UCS-2 copy (8-bit source).
void Ascii(ucs2_char* out, unsigned max, const char* text) {
    unsigned n = 0;
    while (text[n] && n < max) {
        out[n] = static_cast<unsigned char>(text[n]);
        ++n;
    }
    out[n] = 0;
}

void NumberText(ucs2_char* out, std::uint32_t value) {
    char digits[12];
    unsigned n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && n < sizeof digits);
    for (unsigned i = 0; i < n; ++i) out[i] = static_cast<ucs2_char>(digits[n - 1 - i]);
    out[n] = 0;
}

// The digits as a number; false for anything else or a number above 65535.
bool ParsePort(const ucs2_char* text, std::uint16_t* port) {
    std::uint32_t value = 0;
    unsigned n = 0;
    for (; text[n]; ++n) {
        if (text[n] < '0' || text[n] > '9' || n >= kPortDigits) return false;
        value = value * 10 + (text[n] - '0');
    }
    if (n == 0 || value > 0xFFFF) return false;
    *port = static_cast<std::uint16_t>(value);
    return true;
}

const ucs2_char* OptionText(const Field& f, std::uint16_t value) {
    for (const Option* o = f.options; o && o->text; ++o)
        if (o->value == value) return TEXT_ID(o->text);
    return nullptr;
}

void FreeValues(Editor* e) {
    for (Value& v : e->values) {
        if (v.text) os_block_dealloc(v.text);
        v.text = nullptr;
    }
    for (ucs2_char*& s : e->seconds) {
        if (s) os_block_dealloc(s);
        s = nullptr;
    }
}

ucs2_char* Empty() { return SettStore_Copy(nullptr, 0); }

// ---- Building the lists ----

void Load(Editor* e) {
    FreeValues(e);
    std::memset(e->set, 0, sizeof e->set);
    std::memset(e->field, 0, sizeof e->field);
    const bool haveSet = SettStore_ReadSet(e->type, e->index, e->set) == 0;
    e->readOnly = haveSet && (e->set[SETT_SET_FLAGS] & SETT_FLAG_READ_ONLY) && e->set[SETT_SET_FLAGS] < 16;
    std::uint8_t bearer = 0;
    if (SettStore_ReadState(e->type, e->index, &bearer) != 0) bearer = 0;
    e->bearer = bearer;
    const std::size_t fieldBytes = bearer == SETT_BEARER_DATA_CALL ? SETT_DATA_CALL_BYTES
                                   : bearer == SETT_BEARER_GPRS    ? SETT_GPRS_BYTES
                                                                   : 0;
    const bool haveField =
        fieldBytes && SettStore_ReadField(e->type, e->index, bearer, e->field, fieldBytes) == 0;
    for (unsigned r = 0; r < kRows; ++r) {
        const Field& f = kFields[r];
        Value& v = e->values[r];
        v = Value{nullptr, 0, 0, 0};
        switch (f.place) {
            case kSetString:
                if (!haveSet) break;
                v.id = SettWord(e->set + f.offset);
                v.text = SettStore_ReadString(v.id);
                v.loaded = 1;
                break;
            case kSetByte:
                if (haveSet) v.number = e->set[f.offset];
                v.loaded = haveSet;
                break;
            case kBearer:
                v.number = bearer;
                v.loaded = 1;
                break;
            case kProxy: {
                if (!haveSet) break;
                const std::uint8_t* p = e->set + SETT_SET_PROXY + SETT_SET_PROXY_BYTES * f.offset;
                v.id = SettWord(p);
                v.number = SettWord(p + 2);
                v.text = SettStore_ReadString(v.id);
                v.loaded = 1;
                break;
            }
            case kFieldString:
                if (!haveField || f.group != bearer) break;
                v.id = SettWord(e->field + f.offset);
                v.text = SettStore_ReadString(v.id);
                v.loaded = 1;
                break;
            case kFieldByte:
                if (haveField && f.group == bearer) v.number = e->field[f.offset];
                v.loaded = haveField && f.group == bearer;
                break;
            case kNowhere: break;
        }
        if ((f.kind != kOptions && f.kind != kSeparator) && !v.text) v.text = Empty();
    }
    // The list's title: the name, or the default names.
    const ucs2_char* name = e->values[kRowName].text;
    if (name && name[0]) CopyInto(e->title, 20, name);
    else CopyInto(e->title, 20, text_get(TEXT_ID(e->index == 0 ? kTxtNoName0 : kTxtNoName), text_current_language));
}

bool Skipped(const Editor* e, unsigned r) {
    if ((r == kRowProxy1 || r == kRowProxy2) && e->values[kRowProxyFlag].number == 1) return true;
    if (r == kRowSecondSpeed && e->values[kRowSpeed].number == 1) return true;
    if (r == kRowLogin && e->values[kRowSpeed].number == 0) return true;
    if (r == kRowGprsUser && e->type == 1) return true;
    return false;
}

// The second text of a row: the current option, the text, or for the proxy
// rows the address, a colon and the port.
ucs2_char* Second(const Editor* e, unsigned r) {
    const Field& f = kFields[r];
    const Value& v = e->values[r];
    ucs2_char* out = static_cast<ucs2_char*>(os_block_alloc((kBufferMax + 8) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    out[0] = 0;
    switch (f.kind) {
        case kOptions: CopyInto(out, kBufferMax, text_get(OptionText(f, v.number), text_current_language)); break;
        case kText:
        case kAddress:
            if (r == kRowHome) {
                CopyInto(out, kBufferMax,
                         text_get(TEXT_ID(BrowserSett_KindText(SettStore_Kind(e->type), kHomeKey)),
                                  text_current_language));
            } else if (f.place == kProxy) {
                CopyInto(out, kBufferMax, v.text);
                const std::uint32_t n = Length(out);
                out[n] = ':';
                NumberText(out + n + 1, v.number);
            } else {
                CopyInto(out, kBufferMax, v.text);
            }
            break;
        default: break;
    }
    return out;
}

void Build(Editor* e) {
    unsigned g = 0, b = 0;
    for (unsigned r = 0; r < kRows; ++r) {
        const Field& f = kFields[r];
        if (Skipped(e, r)) continue;
        const bool general = f.group == kAll;
        if (!general && f.group != e->bearer) continue;
        e->seconds[r] = Second(e, r);
        const ucs2_char* text = TEXT_ID(f.title ? f.title : f.note);
        const SettListItem item{text, e->seconds[r], r};
        if (general) e->general[g++] = item;
        else e->bearerItems[b++] = item;
    }
    e->general[g] = SettListItem{nullptr, nullptr, 0};
    e->bearerItems[b] = SettListItem{nullptr, nullptr, 0};
}

void Rebuild(Editor* e) {
    Load(e);
    Build(e);
}

// ---- Dialogs ----

void Run(Editor* e);
void Go(Editor* e, std::uint8_t state) {
    e->previous = e->state;
    e->state = state;
    Run(e);
}
std::uint8_t LastList(const Editor* e) { return e->list == 1 ? kBearerList : kGeneral; }

void ShowList(Editor* e, bool bearer) {
    e->list = bearer ? 1 : 0;
    e->request = SettListBlock{};
    e->request.leftKey = e->readOnly ? nullptr : TEXT_ID(kTxtSelect);
    e->request.rightKey = TEXT_ID(kTxtBack);
    e->request.title = e->title;
    e->request.items = bearer ? e->bearerItems : e->general;
    e->request.selected = bearer ? e->lastBearer : e->lastGeneral;
    void* list = SettListDeleg_Create(e);
    if (!list) return Go(e, kLeft);
    ooc_send2(list, SETTLIST_SHOW, ooc_ptr(e), ooc_ptr(&e->request));
}

void ShowOptions(Editor* e) {
    const Field& f = kFields[e->row];
    std::memset(&e->options, 0, sizeof e->options);
    unsigned n = 0;
    for (const Option* o = f.options; o && o->text && n < OPT_DELEG_ITEMS_MAX_COUNT; ++o, ++n) {
        e->options.items[n] = TEXT_ID(o->text);
        e->optionValues[n] = static_cast<std::uint8_t>(o->value);
        if (o->value == e->values[e->row].number) e->options.selected = static_cast<std::uint8_t>(n);
    }
    e->options.count = static_cast<std::uint8_t>(n);
    e->options.title = TEXT_ID(f.title);
    e->options.texts[0] = TEXT_ID(kTxtSelect);
    e->options.texts[1] = TEXT_ID(kTxtBack);
    e->options.flags = 0xC800;
    void* dialog = opt_delegApplication_create(0, e);
    if (!dialog) return Go(e, LastList(e));
    ooc_send1(dialog, OPT_DELEG_START, ooc_ptr(&e->options));
}

void Query(Editor* e, std::uint16_t prompt, std::uint16_t max, std::uint8_t kind) {
    std::memset(&e->query, 0, sizeof e->query);
    e->query.second_label = TEXT_ID(kTxtBack);
    e->query.buffer = e->buffer;
    e->query.max_length = max > kBufferMax ? kBufferMax : max;
    e->query.editor_kind = kind;
    e->query.input_mode = kind == QUERY_EDITOR_NUMBER ? QUERY_INPUT_NUMBER : QUERY_INPUT_TEXT;
    e->query.prompt = TEXT_ID(prompt);
    void* dialog = query_delegApplication_create(0, e);
    if (!dialog) return Go(e, LastList(e));
    ooc_send1(dialog, QUERY_DELEG_START, ooc_ptr(&e->query));
}

std::uint16_t SavedNote(const Editor* e) {
    const unsigned r = e->row;
    if (r == kRowProxyFlag) return e->values[r].number == 1 ? kTxtProxyOff : kTxtProxyOn;
    if (r == kRowProxy1 || r == kRowProxy2) return e->savedAddress ? kTxtAddressSaved : kTxtPortSaved;
    return kFields[r].saved;
}

void NoteClosed(void* user, std::uint8_t result);
void MismatchClosed(void* user, std::uint8_t result);

void End(Editor* e) {
    const BrowserSettEditDone done = e->done;
    void* owner = e->owner;
    const std::uint8_t result = e->result, changed = e->changed;
    FreeValues(e);
    std::memset(e->buffer, 0, sizeof e->buffer);
    std::memset(e->first, 0, sizeof e->first);
    ooc_send0(e, OOC_DELETE);
    if (done) done(owner, result, changed);
}

void Run(Editor* e) {
    switch (e->state) {
        case kGeneral: ShowList(e, false); break;
        case kBearerList: ShowList(e, true); break;
        case kAddressQuery: {
            const Value& v = e->values[e->row];
            CopyInto(e->buffer, kBufferMax, v.text);
            Query(e, kTxtAddress, kFields[e->row].max, kQueryAddress);
            break;
        }
        case kPortQuery:
            NumberText(e->buffer, e->values[e->row].number);
            Query(e, kTxtPort, kPortDigits, kQueryPortKind);
            break;
        case kField: {
            const Field& f = kFields[e->row];
            if (f.kind == kOptions) return ShowOptions(e);
            CopyInto(e->buffer, kBufferMax, e->values[e->row].text);
            if (e->row == kRowHome) {
                if (e->buffer[0]) BrowserSett_NormalizeUrl(e->buffer, f.max);
                else Ascii(e->buffer, f.max, "http://");
            }
            const std::uint8_t kind = f.kind == kText ? kQueryText : f.kind == kHiddenNumber ? kQueryHidden
                                                                                             : kQueryAddress;
            Query(e, f.title, f.max, kind);
            break;
        }
        case kSaved: BrowserSett_ShowNote(NoteClosed, e, SavedNote(e), 0); break;
        case kFirstEntry:
            e->buffer[0] = 0;
            Query(e, kTxtFirst, kFields[e->row].max, kQueryTwice);
            break;
        case kSecondEntry:
            CopyInto(e->first, kBufferMax, e->buffer);
            e->buffer[0] = 0;
            Query(e, kTxtSecond, kFields[e->row].max, kQueryTwice);
            break;
        case kMismatch: BrowserSett_ShowNote(MismatchClosed, e, kTxtMismatch, 1); break;
        case kDone:
        case kLeft:
            e->result = e->state == kDone ? 1 : 0;
            End(e);
            break;
        default: Unexpected(__LINE__); break;
    }
}

// ---- Storing ----

void Changed(Editor* e) {
    if (e->row != kRowName && e->row != kRowHome) e->changed = 1;
    SettStore_MarkDefined(e->type, e->index);
    Rebuild(e);
}

// Writes a string row's new text (cut to its maximum).
bool StoreString(Editor* e, const ucs2_char* text) {
    const Field& f = kFields[e->row];
    const Value& v = e->values[e->row];
    if (!v.loaded || SettStore_WriteString(v.id, text, f.max) != 0) return false;
    if (e->row == kRowName && e->type == 0) SimSetNameMirror(e->index, text, f.max);
    return true;
}

bool StoreNumber(Editor* e, std::uint16_t value) {
    const Field& f = kFields[e->row];
    // A record that could not be read is not written over.
    if (!e->values[e->row].loaded) return false;
    switch (f.place) {
        case kSetByte:
            e->set[f.offset] = static_cast<std::uint8_t>(value);
            return SettStore_WriteSet(e->type, e->index, e->set) == 0;
        case kBearer: return SettStore_WriteState(e->type, e->index, static_cast<std::uint8_t>(value)) == 0;
        case kFieldByte: {
            const std::size_t size = e->bearer == SETT_BEARER_DATA_CALL ? SETT_DATA_CALL_BYTES : SETT_GPRS_BYTES;
            e->field[f.offset] = static_cast<std::uint8_t>(value);
            return SettStore_WriteField(e->type, e->index, e->bearer, e->field, size) == 0;
        }
        case kProxy: {
            std::uint8_t* p = e->set + SETT_SET_PROXY + SETT_SET_PROXY_BYTES * f.offset;
            SettSetWord(p + 2, value);
            return SettStore_WriteSet(e->type, e->index, e->set) == 0;
        }
        default: return false;
    }
}

void ProxyStored(Editor* e) {
    if (e->row == kRowProxy1 && e->type == 0) BrowserSett_ReportProxy(e->index);
}

// ---- Answers ----

void ListAnswer(Editor* e, OocWord code, const SettListBlock* block) {
    if (e->state != kGeneral && e->state != kBearerList) return Unexpected(__LINE__);
    const bool general = e->state == kGeneral;
    if (code == SETTLIST_CHOSEN && block) {
        const unsigned r = block->selected;
        if (r >= kRows) return Unexpected(__LINE__);
        e->row = static_cast<std::uint8_t>(r);
        if (general) e->lastGeneral = e->row;
        else e->lastBearer = e->row;
        const Field& f = kFields[r];
        if (r == kRowSeparator) return Go(e, e->bearerItems[0].text ? kBearerList : kGeneral);
        if (r == kRowProxy1 || r == kRowProxy2) return Go(e, kAddressQuery);
        if (f.kind == kTwice) return Go(e, kFirstEntry);
        return Go(e, kField);
    }
    if (code == SETTLIST_BACK) return Go(e, general ? kDone : kGeneral);
    if (code == SETTLIST_EXIT) return Go(e, kLeft);
    if (code == SETTLIST_BUSY) return Go(e, kLeft);
    Unexpected(__LINE__);
}

void OptionChosen(Editor* e, unsigned index) {
    if (e->state != kField || index >= e->options.count) return Unexpected(__LINE__);
    const std::uint16_t value = e->optionValues[index];
    if (value == e->values[e->row].number) return Go(e, kSaved);
    if (!StoreNumber(e, value)) return Go(e, LastList(e));
    Changed(e);
    Go(e, kSaved);
}

void Accepted(Editor* e) {
    const Field& f = kFields[e->row];
    Value& v = e->values[e->row];
    switch (e->state) {
        case kAddressQuery:
            if (Same(e->buffer, v.text)) return Go(e, kPortQuery);
            if (!v.loaded || SettStore_WriteString(v.id, e->buffer, f.max) != 0) return Go(e, LastList(e));
            e->savedAddress = 1;
            ProxyStored(e);
            Changed(e);
            return Go(e, kSaved);
        case kPortQuery: {
            std::uint16_t port = 0;
            if (!ParsePort(e->buffer, &port) || port == v.number) return Go(e, LastList(e));
            if (!StoreNumber(e, port)) return Go(e, LastList(e));
            e->savedAddress = 0;
            ProxyStored(e);
            Changed(e);
            return Go(e, kSaved);
        }
        case kField: {
            if (e->row == kRowHome) BrowserSett_NormalizeUrl(e->buffer, f.max);
            if (Same(e->buffer, v.text)) return Go(e, LastList(e));
            if (!StoreString(e, e->buffer)) return Go(e, LastList(e));
            Changed(e);
            return Go(e, kSaved);
        }
        case kFirstEntry: return Go(e, kSecondEntry);
        case kSecondEntry:
            if (!Same(e->first, e->buffer)) {
                std::memset(e->first, 0, sizeof e->first);
                return Go(e, kMismatch);
            }
            std::memset(e->first, 0, sizeof e->first);
            if (!StoreString(e, e->buffer)) return Go(e, LastList(e));
            std::memset(e->buffer, 0, sizeof e->buffer);
            Changed(e);
            return Go(e, kSaved);
        default: Unexpected(__LINE__);
    }
}

void NoteClosed(void* user, std::uint8_t result) {
    Editor* e = E(user);
    if (e->state != kSaved) return Unexpected(__LINE__);
    Go(e, result == 0 ? kLeft : LastList(e));
}

void MismatchClosed(void* user, std::uint8_t result) {
    Editor* e = E(user);
    if (e->state != kMismatch) return Unexpected(__LINE__);
    Go(e, result == 0 ? kLeft : kFirstEntry);
}

OocWord ListEvent(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    ListAnswer(E(o), a2, ooc_as<const SettListBlock>(a3));
    return 0;
}

OocWord OptionsChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    OptionChosen(E(o), static_cast<unsigned>(a1));
    return 0;
}

OocWord OptionsBack(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Editor* e = E(o);
    if (e->state != kField) return Unexpected(__LINE__), 0;
    Go(e, LastList(e));
    return 0;
}

OocWord OptionsKey(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Editor* e = E(o);
    if (e->state != kField) return Unexpected(__LINE__), 0;
    Go(e, kLeft);
    return 0;
}

OocWord QueryWord(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Accepted(E(o));
    return 0;
}

OocWord QueryNoWord(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Editor* e = E(o);
    std::memset(e->buffer, 0, sizeof e->buffer);
    std::memset(e->first, 0, sizeof e->first);
    if (e->state == kPortQuery && a1 == 1) return Go(e, LastList(e)), 0;
    Go(e, a1 == 1 ? LastList(e) : kLeft);
    return 0;
}

OocWord Ignore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {SETTLIST_ANSWER, ListEvent},   {OPT_DELEG_CHOSEN, OptionsChosen}, {OPT_DELEG_BACK, OptionsBack},
    {OPT_DELEG_KEY, OptionsKey},    {OPT_DELEG_GONE, Ignore},          {QUERY_DELEG_WORD, QueryWord},
    {QUERY_DELEG_NO_WORD, QueryNoWord}, {0, nullptr},
};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 7, sizeof(Editor), "BrowserSett_Edit"};

const char* const kSchemes[] = {"http", "https", "wtai",   "ftp",  "gopher", "mailto",
                                "news", "nntp",  "telnet", "wais", "file",   "prospero"};

}  // namespace

void* BrowserSett_Edit_Start(void* owner, BrowserSettEditDone done, std::uint8_t type, std::uint8_t index) {
    auto* e = static_cast<Editor*>(ooc_new(&kClass, nullptr, 0, 0));
    if (!e) return nullptr;
    std::memset(reinterpret_cast<std::uint8_t*>(e) + sizeof(const OocClass*), 0, sizeof *e - sizeof(const OocClass*));
    e->owner = owner;
    e->done = done;
    e->type = type;
    e->index = index;
    e->state = kGeneral;
    Rebuild(e);
    Run(e);
    return e;
}

void BrowserSett_NormalizeUrl(ucs2_char* url, std::uint16_t max) {
    if (!url || url[0] == 0) return;
    const std::uint32_t n = ucs2_strlen(url);
    for (std::uint32_t i = 0; i + 2 < n; ++i) {
        if (url[i] != ':' || url[i + 1] != '/' || url[i + 2] != '/') continue;
        // The first "://" decides; at the very start it names no scheme.
        if (i == 0) break;
        for (const char* scheme : kSchemes) {
            const std::size_t k = std::strlen(scheme);
            if (k != i) continue;
            std::size_t j = 0;
            for (; j < k; ++j) {
                ucs2_char c = url[j];
                if (c >= 'A' && c <= 'Z') c = static_cast<ucs2_char>(c - 'A' + 'a');
                if (c != static_cast<unsigned char>(scheme[j])) break;
            }
            if (j == k) return;
        }
        break;
    }
    static const char kPrefix[] = "http://";
    constexpr std::uint32_t kPrefixLength = sizeof kPrefix - 1;
    const std::uint32_t total = n + kPrefixLength < max ? n + kPrefixLength : max;
    // The old text moves right, its end cut where the whole exceeds max.
    for (std::uint32_t i = total; i-- > kPrefixLength;) url[i] = url[i - kPrefixLength];
    for (std::uint32_t i = 0; i < kPrefixLength && i < total; ++i) url[i] = static_cast<ucs2_char>(kPrefix[i]);
    url[total] = 0;
}

void BrowserSett_ReportProxy(std::uint8_t index) {
    std::uint8_t set[SETT_SET_BYTES] = {};
    if (SettStore_ReadSet(0, index, set) != 0) return;
    const std::uint8_t* p = set + SETT_SET_PROXY;
    ucs2_char* address = SettStore_ReadString(SettWord(p));
    if (!address) return;
    SimProxyMirror(index, set[SETT_SET_NO_PROXY], SettWord(p + 2), address, ucs2_strlen(address));
    os_block_dealloc(address);
}
