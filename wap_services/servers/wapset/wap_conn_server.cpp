/*
 * Serves client requests to read and change connection setting sets and bookmarks, and clears both
 * stores on a factory reset message. A payload enters through Deliver; MessageIn filters it by
 * origin, key and registration, takes both store locks and passes a bounds-checked Reader to
 * Serve. A handler either sends its own success answer or returns a cause, which Serve turns into
 * the failure answer. Blocks that handlers obtain are parked on the server's cleanup list and
 * freed once the handler is done. The registration request fixes the settings type that all later
 * handlers work on, so it has to come first.
 */
#include "wap_conn_server.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <tuple>
#include <vector>

#include "SimTrace.h"
#include "bookmark_store.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ucs2.h"
#include "wapsett_store.h"
#include "zn.h"

namespace {

WAP_CONNServer g_server;
WAP_CONNServer* g_instance = nullptr;
// One pointer shared by all servers: while it is set, Send and the change indication go to it
// instead of the message layer, whichever server is answering.
WapConnOutput g_output = nullptr;  // set only outside a task

// The common message of every server: its version request and the answer
// to a request it does not know.
constexpr std::uint8_t kCommonMessage = 0xF0;
constexpr std::uint8_t kCommonNotIdentified = 0x01;
constexpr std::uint8_t kCommonVersionReq = 0x02;
constexpr std::uint8_t kCommonVersionResp = 0x03;
constexpr char kBanner[] = "WAP_CONNServer: WAP connection settings and bookmarks, resource 0x3F";

const std::uint16_t kFactoryReset[] = {0xFFFF, WAP_CONN_FACTORY_RESET_KEY, 0};
const std::uint16_t* const kSubscriptions[] = {kFactoryReset, nullptr};

// ---- Cleanup list ----

void Keep(WAP_CONNServer* s, void* block) {
    // Null is ignored, so callers can keep the result of a read first and test it afterwards.
    if (!block) return;
    if (s->cleanupTop == s->cleanup + WAP_CONN_CLEANUP_SLOTS) {
        // A caller that goes on reading a block after keeping it relies on a slot having been free
        // here.
        WapSett_Free(block);  // the list is full: freed at once
        return;
    }
    *s->cleanupTop++ = block;
}

// Frees from the newest block to the oldest and leaves the list empty, so a second call does
// nothing. Each slot is cleared before its block goes.
void FreeKept(WAP_CONNServer* s) {
    while (s->cleanupTop != s->cleanup) {
        void* b = *--s->cleanupTop;
        *s->cleanupTop = nullptr;
        WapSett_Free(b);
    }
}

// A password's block zeroed, then kept for freeing.
void KeepSecret(WAP_CONNServer* s, std::uint16_t* text) {
    if (!text) return;
    // The length is measured before the wipe, and the terminator is included. What remains is an
    // empty string, so the caller must have copied the text out first, as BearerTexts does.
    std::memset(text, 0, (ucs2_strlen(text) + 1) * sizeof(std::uint16_t));
    Keep(s, text);
}

// ---- Reading a request within its payload ----

struct Reader {
    // The payload is borrowed, not owned; Deliver frees it after the request.
    const std::uint8_t* p;
    std::uint32_t n;
    // Sticky: the first read past the end clears it and nothing sets it again, so a handler can
    // read several fields and test once.
    bool ok = true;
    // The subtraction runs only when at <= n, so nothing wraps. With n = 10, at = 8 allows 2 bytes
    // but not 3, and at = 11 fails on the first test.
    bool has(std::uint32_t at, std::uint32_t bytes) const { return at <= n && bytes <= n - at; }
    // Past the end it returns 0, which is also a legal value of many fields, so a result counts
    // only once ok has been tested.
    std::uint8_t u8(std::uint32_t at) {
        if (!has(at, 1)) {
            ok = false;
            return 0;
        }
        return p[at];
    }
    // High byte first: 0x12 then 0x34 gives 0x1234. If just the second byte is missing, ok is
    // cleared as well.
    std::uint16_t be16(std::uint32_t at) { return static_cast<std::uint16_t>(u8(at) << 8 | u8(at + 1)); }
};

// A text of the wire (count, then big-endian UCS-2) at `at` inside
// [.., end): a new terminated UCS-2 block, or null with r.ok cleared when it
// runs past `end`. `next` gets the offset after it.
std::uint16_t* WireText(Reader& r, std::uint32_t at, std::uint32_t end, std::uint32_t* next) {
    const std::uint8_t count = r.u8(at);
    // The count is in characters, two bytes each: a count of 3 at offset 3 takes offsets 3 to 9
    // and leaves next at 10. A text that ends exactly at end is accepted.
    if (!r.ok || at + 1 + 2u * count > end) {
        r.ok = false;
        return nullptr;
    }
    // A count of 0 still yields a block holding just the terminator, so null from this function
    // means failure and never an empty text.
    auto* b = static_cast<std::uint16_t*>(os_block_alloc((count + 1u) * sizeof(std::uint16_t)));
    // A failed allocation clears r.ok like a malformed text does, so the callers report both with
    // the same cause.
    if (!b) {
        r.ok = false;
        return nullptr;
    }
    // These reads bypass u8 and its check, so end must itself lie inside the payload. Callers pass
    // r.n or the end of a sub-block that SetWrite has already checked.
    for (unsigned i = 0; i < count; ++i) b[i] = static_cast<std::uint16_t>(r.p[at + 1 + 2 * i] << 8 | r.p[at + 2 + 2 * i]);
    b[count] = 0;
    *next = at + 1 + 2u * count;
    return b;
}

// ---- Building answers ----

struct Out {
    std::vector<std::uint8_t> v;
    void u8(std::uint8_t b) { v.push_back(b); }
    void be16(std::uint16_t x) {
        u8(static_cast<std::uint8_t>(x >> 8));
        u8(static_cast<std::uint8_t>(x));
    }
    // A UCS-2 text as count and big-endian characters, at most 255.
    void text(const std::uint16_t* s) {
        // Null is written like an empty text, as a count of 0.
        std::uint32_t n = s ? ucs2_strlen(s) : 0;
        // The count has one byte on the wire, so a longer text is cut to its first 255 characters.
        if (n > 255) n = 255;
        u8(static_cast<std::uint8_t>(n));
        for (std::uint32_t i = 0; i < n; ++i) be16(s[i]);
    }
    // Pads with zeros relative to from, not to the whole message: 9 bytes since from get 3 more, 8
    // get none.
    void pad4(std::size_t from) {
        while ((v.size() - from) % 4) u8(0);
    }
};

// The caller keeps its bytes: they are copied into a new message, or lent to g_output for the
// call. The false passed there marks an answer, as opposed to the indication sent by Serve.
void Send(WAP_CONNServer* s, void* sender, const std::uint8_t* bytes, std::size_t size) {
    if (g_output) {
        g_output(bytes, static_cast<std::uint32_t>(size), false);
        return;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    // Without memory the answer is dropped silently; the handler still counts as successful.
    if (!m) return;
    std::memcpy(m, bytes, size);
    ConnLayer_SendResponse(sender, s, m);
}

// Each answer starts with the request's own first byte, so callers pass p[0] as tid, followed by
// the answer's id.
void Answer(WAP_CONNServer* s, void* sender, std::uint8_t tid, std::uint8_t id, std::initializer_list<std::uint8_t> fields) {
    std::vector<std::uint8_t> v{tid, id};
    v.insert(v.end(), fields);
    Send(s, sender, v.data(), v.size());
}

// Relies on the numbering of the protocol, where a request's failure answer has the request's id
// plus 2. FailureOf must list the request for this to be reached through FailIfAny.
void Fail(WAP_CONNServer* s, void* sender, std::uint8_t tid, std::uint8_t request, std::uint8_t cause) {
    Answer(s, sender, tid, static_cast<std::uint8_t>(request + 2), {cause});
}

// The failure answer's id of a request, 0 for a request without one.
std::uint8_t FailureOf(std::uint8_t id) {
    // This list also decides what IsRequest accepts, so a new request with a failure answer has to
    // be added here or MessageIn drops it.
    switch (id) {
        case WAP_CONN_REGISTER_REQ:
        case WAP_CONN_UNREGISTER_REQ:
        case WAP_CONN_BOOKMARK_READ_REQ:
        case WAP_CONN_BOOKMARK_WRITE_REQ:
        case WAP_CONN_BOOKMARK_DELETE_REQ:
        case WAP_CONN_ACTIVE_SET_READ_REQ:
        case WAP_CONN_ACTIVE_SET_WRITE_REQ:
        case WAP_CONN_SETTING_SET_READ_REQ:
        case WAP_CONN_SETTING_SET_WRITE_REQ:
        case WAP_CONN_RESERVED_21_REQ:
        case WAP_CONN_RESERVED_24_REQ:
        case WAP_CONN_PROTECT_REQ:
        case WAP_CONN_UNPROTECT_REQ:
        case WAP_CONN_MODE_WRITE_REQ: return static_cast<std::uint8_t>(id + 2);
        default: return 0;
    }
}

// Adds the requests that have no failure answer of their own; any other id is dropped by MessageIn
// without a reply.
bool IsRequest(std::uint8_t id) {
    return FailureOf(id) || id == WAP_CONN_RESERVED_1B_REQ || id == WAP_CONN_RESERVED_1E_REQ ||
           id == WAP_CONN_MODE_READ_REQ || id == WAP_CONN_INFO_REQ;
}

void FailIfAny(WAP_CONNServer* s, void* sender, std::uint8_t tid, std::uint8_t id, std::uint8_t cause) {
    if (FailureOf(id)) Fail(s, sender, tid, id, cause);
}

// ---- The store's protection flag ----

// 0 with `value` true for a protected set; the store's status otherwise.
int IsProtected(std::uint8_t type, std::uint8_t set, bool* value) {
    // The value is meaningful only when 0 is returned: without the store's operations it is not
    // written, and after a failed call it reflects whatever v holds.
    const WapSett_ProtectOps_t* ops = WapSett_GetProtectOps();
    if (!ops || !ops->isProtected) return WAP_CONN_CAUSE_STORE;
    std::uint8_t v = 0;
    const int st = ops->isProtected(type, set, &v);
    *value = v != 0;
    return st;
}

// ---- Registration ----

void Register(WAP_CONNServer* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    // There is one registration at a time. A second request gets the busy cause and leaves the
    // settings type of the first unchanged.
    if (s->registrations) {
        Answer(s, sender, p[0], WAP_CONN_REGISTER_FAIL_RESP, {WAP_CONN_REGISTER_BYTE, WAP_CONN_CAUSE_BUSY});
        return;
    }
    s->registrations = 1;
    // The type byte is optional: exactly 1 selects type 1, while a missing byte or another value
    // selects type 0.
    s->settingsType = n > 2 && p[2] == 1 ? 1 : 0;
    Answer(s, sender, p[0], WAP_CONN_REGISTER_OK_RESP, {WAP_CONN_REGISTER_BYTE});
}

// Returns true only when a registration really ended, which tells MessageIn to put the state back
// to 0.
bool Unregister(WAP_CONNServer* s, void* sender, const std::uint8_t* p) {
    if (s->registrations == 1) {
        s->registrations = 0;
        Answer(s, sender, p[0], WAP_CONN_UNREGISTER_OK_RESP, {});
        return true;
    }
    Answer(s, sender, p[0], WAP_CONN_UNREGISTER_FAIL_RESP, {0});
    return false;
}

// ---- Handlers, called with both locks held. Each answers and returns the
// cause it failed with, or -1 on success. ----

constexpr int kDone = -1;

std::uint8_t Type(const WAP_CONNServer* s) { return static_cast<std::uint8_t>(s->settingsType); }

// The number of sets depends on the registered type: with a count of 5, indexes 0 to 4 pass. If
// the count cannot be read, the index is treated as invalid.
bool IndexValid(const WAP_CONNServer* s, std::uint8_t set) {
    std::uint8_t count = 0;
    return WapSett_GetSetCount(Type(s), &count) == 0 && set < count;
}

int ActiveSetRead(WAP_CONNServer* s, void* sender, const std::uint8_t* p) {
    std::uint8_t set = 0;
    if (WapSett_GetActiveSet(Type(s), &set) != 0) return WAP_CONN_CAUSE_STORE;
    Answer(s, sender, p[0], WAP_CONN_ACTIVE_SET_READ_OK_RESP, {set});
    return kDone;
}

// The index is checked against the set count before the store is touched, so a bad index and a
// store failure get different causes.
int ActiveSetWrite(WAP_CONNServer* s, void* sender, Reader& r) {
    const std::uint8_t set = r.u8(2);
    if (!r.ok) return WAP_CONN_CAUSE_REFUSED;
    if (!IndexValid(s, set)) return WAP_CONN_CAUSE_INVALID;
    if (WapSett_SetActiveSet(Type(s), set) != 0) return WAP_CONN_CAUSE_STORE;
    Answer(s, sender, r.p[0], WAP_CONN_ACTIVE_SET_WRITE_OK_RESP, {});
    return kDone;
}

// A stored string, kept for freeing; null when it cannot be read.
std::uint16_t* String(std::uint16_t id) {
    std::uint16_t* t = nullptr;
    // Only the remains of a failed read are freed here. A block that is returned belongs to the
    // caller, who has to put it on the cleanup list.
    if (WapSett_ReadStringUcs2(id, &t) != 0) {
        WapSett_Free(t);
        return nullptr;
    }
    return t;
}

// The sub-block header and, at the end, its length and padding.
std::size_t SubBlockStart(Out& o, std::uint8_t kind, std::uint8_t second = 0) {
    // An offset is returned rather than a pointer, because the vector may move its bytes while the
    // block is filled.
    const std::size_t at = o.v.size();
    o.u8(kind);
    o.u8(second);
    // A placeholder for the length, filled in by SubBlockEnd at offsets 2 and 3 of the block.
    o.be16(0);
    return at;
}
// The length counts header and padding too: 13 bytes of header and content become 16, and 16 is
// what is written. A reader can therefore step from one block to the next by length alone.
void SubBlockEnd(Out& o, std::size_t at) {
    o.pad4(at);
    const std::size_t length = o.v.size() - at;
    o.v[at + 2] = static_cast<std::uint8_t>(length >> 8);
    o.v[at + 3] = static_cast<std::uint8_t>(length);
}

// Texts of a bearer record: each read, written as count and characters
// behind a zero byte (none before the first), the blocks kept for freeing;
// the last one a password. False when one cannot be read.
bool BearerTexts(WAP_CONNServer* s, Out& o, std::initializer_list<std::uint16_t> ids) {
    std::size_t i = 0;
    for (std::uint16_t id : ids) {
        std::uint16_t* t = String(id);
        // Texts read before this one are already on the cleanup list, and the half-written answer
        // is thrown away by SetRead.
        if (!t) return false;
        if (i) o.u8(0);
        o.text(t);
        // The position decides which text is wiped, so callers must list the password last.
        if (++i == ids.size()) {
            KeepSecret(s, t);
        } else {
            Keep(s, t);
        }
    }
    return true;
}

bool DataCallBlock(WAP_CONNServer* s, Out& o, std::uint8_t set) {
    std::uint8_t* b = nullptr;
    if (WapSett_ReadSetField(Type(s), set, WAPSETT_BEARER_DATA_CALL, &b) != 0) {
        // A block left by a failed read is not on the cleanup list yet, so it is freed on the
        // spot.
        WapSett_Free(b);
        return false;
    }
    Keep(s, b);
    WapDataCallRecord rec;
    // The record is copied out of the raw byte block and its fields are read from the typed copy;
    // the block must hold at least sizeof rec bytes.
    std::memcpy(&rec, b, sizeof rec);
    const std::size_t at = SubBlockStart(o, WAP_CONN_SB_DATA_CALL);
    // Five bytes after the 4-byte header put the first text at offset 9, where WriteDataCall
    // expects it.
    for (std::uint8_t v : {rec.authentication, rec.callType, rec.callSpeed, rec.speed2, rec.login}) o.u8(v);
    if (!BearerTexts(s, o, {rec.gateway, rec.dialNumber, rec.userName, rec.password})) return false;
    SubBlockEnd(o, at);
    return true;
}

bool GprsBlock(WAP_CONNServer* s, Out& o, std::uint8_t set) {
    std::uint8_t* b = nullptr;
    if (WapSett_ReadSetField(Type(s), set, WAPSETT_BEARER_GPRS, &b) != 0) {
        WapSett_Free(b);
        return false;
    }
    Keep(s, b);
    WapGprsRecord rec;
    std::memcpy(&rec, b, sizeof rec);
    const std::size_t at = SubBlockStart(o, WAP_CONN_SB_GPRS);
    o.u8(rec.authentication);
    // A filler at offset 5 that keeps login at offset 6 and the first text at 7, matching the
    // offsets in WriteGprs.
    o.u8(0);
    o.u8(rec.login);
    if (!BearerTexts(s, o, {rec.accessPoint, rec.gateway, rec.userName, rec.password})) return false;
    SubBlockEnd(o, at);
    return true;
}

bool ProxyBlock(WAP_CONNServer* s, Out& o, const WapSettingSet& set) {
    std::uint16_t* a[2] = {String(set.proxies[0].address), String(set.proxies[1].address)};
    // Both blocks are kept before either is tested, so if one read fails the other is still freed.
    Keep(s, a[0]);
    Keep(s, a[1]);
    if (!a[0] || !a[1]) return false;
    std::uint32_t len[2];
    for (int i = 0; i < 2; ++i) {
        len[i] = ucs2_strlen(a[i]);
        if (len[i] > 255) len[i] = 255;
    }
    // The second header byte is the reverse of the stored field: 1 when noProxy is 0, otherwise 0.
    const std::size_t at = SubBlockStart(o, WAP_CONN_SB_PROXIES, set.noProxy == 0 ? 1 : 0);
    // Both lengths and both ports come before the addresses, which therefore start at offset 10,
    // as in WriteProxies.
    o.u8(static_cast<std::uint8_t>(len[0]));
    o.u8(static_cast<std::uint8_t>(len[1]));
    o.be16(set.proxies[0].port);
    o.be16(set.proxies[1].port);
    // Addresses go out as one byte per character, without separator or terminator; only the low
    // byte of each character is sent.
    for (int i = 0; i < 2; ++i)
        for (std::uint32_t c = 0; c < len[i]; ++c) o.u8(static_cast<std::uint8_t>(a[i][c]));
    SubBlockEnd(o, at);
    return true;
}

// This block goes out only. SetWrite has no slot for its kind, so a write request that contains
// one ends up refused.
bool SecondUrlBlock(WAP_CONNServer* s, Out& o, const WapSettingSet& set) {
    std::uint16_t* url = String(set.secondUrl);
    if (!url) return false;
    Keep(s, url);
    const std::size_t at = SubBlockStart(o, WAP_CONN_SB_SECOND_URL);
    o.u8(0);
    o.text(url);
    SubBlockEnd(o, at);
    return true;
}

// The whole answer is built in memory before anything is sent, so a failure at any block can still
// be reported as a single failure answer.
int SetRead(WAP_CONNServer* s, void* sender, Reader& r) {
    const std::uint8_t index = r.u8(2);
    if (!r.ok) return WAP_CONN_CAUSE_REFUSED;
    if (!IndexValid(s, index)) return WAP_CONN_CAUSE_INVALID;
    WapSettingSet* block = nullptr;
    if (WapSett_ReadSet(Type(s), index, &block) != 0) {
        WapSett_Free(block);
        return WAP_CONN_CAUSE_STORE;
    }
    Keep(s, block);
    const WapSettingSet set = *block;
    std::uint16_t* name = String(set.name);
    Keep(s, name);
    std::uint16_t* home = String(set.homePage);
    Keep(s, home);
    // Stored values outside 0 and 1 are reported as a store failure instead of being passed to the
    // client.
    if (!name || !home || set.sessionMode > 1 || set.security > 1) return WAP_CONN_CAUSE_STORE;
    std::uint8_t selector = 0;
    bool protectedSet = false;
    if (WapSett_ReadSetState(Type(s), index, &selector) != 0 || IsProtected(Type(s), index, &protectedSet) != 0)
        return WAP_CONN_CAUSE_STORE;
    const bool mms = Type(s) == 1;
    Out o;
    o.u8(r.p[0]);
    o.u8(WAP_CONN_SETTING_SET_READ_OK_RESP);
    o.u8(0);
    o.text(name);
    o.u8(0);
    o.text(home);
    o.u8(set.sessionMode);
    o.u8(set.security);
    o.u8(selector == WAPSETT_BEARER_DATA_CALL ? WAP_CONN_BEARER_DATA_CALL
         : selector == WAPSETT_BEARER_GPRS    ? WAP_CONN_BEARER_GPRS
                                              : WAP_CONN_BEARER_OTHER);
    o.u8(protectedSet ? 1 : 0);
    // Must equal the number of sub-blocks appended below: GPRS, proxies, second URL and the fixed
    // one make 4, and the data call block, left out for type 1, makes 5.
    o.u8(mms ? 4 : 5);
    // Aligned from the start of the message, so each sub-block, itself padded to 4, begins on a
    // multiple of 4.
    o.pad4(0);
    if (!mms && !DataCallBlock(s, o, index)) return WAP_CONN_CAUSE_STORE;
    if (!GprsBlock(s, o, index) || !ProxyBlock(s, o, set) || !SecondUrlBlock(s, o, set)) return WAP_CONN_CAUSE_STORE;
    // A 4-byte header and four zeros give a length of 8, so no padding is added.
    const std::size_t fixed = SubBlockStart(o, WAP_CONN_SB_FIXED);
    for (int i = 0; i < 4; ++i) o.u8(0);
    SubBlockEnd(o, fixed);
    Send(s, sender, o.v.data(), o.v.size());
    // The answer's copy of the passwords goes to the client; ours is wiped.
    std::memset(o.v.data(), 0, o.v.size());
    return kDone;
}

// A sub-block of a set write request: where it starts and its length.
struct SubBlock {
    // The offset of the block's header in the payload, and a length that includes that header.
    std::uint32_t at = 0, length = 0;
    bool found = false;
};

// Writes a wire text to a stored string (cut to `maximum`); the block is
// freed by the store. Sets `defined` for a non-empty one.
int StoreText(Reader& r, std::uint32_t* pos, std::uint32_t end, std::uint16_t id, std::uint16_t maximum,
              bool* defined) {
    // Advances pos past the text, ready for Separator.
    std::uint16_t* t = WireText(r, *pos, end, pos);
    if (!r.ok) return WAP_CONN_CAUSE_REFUSED;
    // Only ever raised here, so one non-empty text anywhere in the request is enough to mark the
    // set as defined.
    if (t[0]) *defined = true;
    return WapSett_WriteStringUcs2(id, t, maximum) == 0 ? kDone : WAP_CONN_CAUSE_STORE;
}

// The zero byte that separates two texts of a sub-block.
bool Separator(Reader& r, std::uint32_t* pos, std::uint32_t end) {
    // The value of the byte is not looked at; it only has to lie before end.
    if (*pos >= end) {
        r.ok = false;
        return false;
    }
    ++*pos;
    return true;
}

int WriteDataCall(WAP_CONNServer* s, Reader& r, const SubBlock& sb, std::uint8_t index, bool* defined) {
    // Sets of type 1 take no data call block; SetRead leaves it out for them too.
    if (Type(s) == 1) return WAP_CONN_CAUSE_REFUSED;
    const std::uint32_t end = sb.at + sb.length;
    // Nine bytes are the 4-byte header and the five fields read below; the texts follow at offset
    // 9.
    if (sb.length < 9) return WAP_CONN_CAUSE_REFUSED;
    const std::uint8_t auth = r.u8(sb.at + 4), callType = r.u8(sb.at + 5), speed = r.u8(sb.at + 6),
                       speed2 = r.u8(sb.at + 7), login = r.u8(sb.at + 8);
    // All fields are checked before the first text is written, so a bad value here leaves this
    // bearer's record and texts as they were.
    if (auth > 1 || callType > 1 || speed > 2 || (speed2 != 1 && speed2 != 2) || login > 1)
        return WAP_CONN_CAUSE_REFUSED;
    std::uint8_t* b = nullptr;
    // The old record is needed for its string ids: the request carries texts, and they are stored
    // under the ids the record already holds.
    if (WapSett_ReadSetField(Type(s), index, WAPSETT_BEARER_DATA_CALL, &b) != 0) {
        WapSett_Free(b);
        return WAP_CONN_CAUSE_STORE;
    }
    WapDataCallRecord rec;
    std::memcpy(&rec, b, sizeof rec);
    rec.authentication = auth;
    rec.callType = callType;
    rec.callSpeed = speed;
    rec.speed2 = speed2;
    rec.login = login;
    std::uint32_t pos = sb.at + 9;
    // The texts must come in this order. A text stored before a later one fails stays stored; only
    // the record is held back.
    int st = StoreText(r, &pos, end, rec.gateway, WAPSETT_MAX_DC_GATEWAY, defined);
    if (st == kDone && Separator(r, &pos, end)) st = StoreText(r, &pos, end, rec.dialNumber, WAPSETT_MAX_DC_NUMBER, defined);
    if (st == kDone && Separator(r, &pos, end)) st = StoreText(r, &pos, end, rec.userName, WAPSETT_MAX_DC_USER, defined);
    if (st == kDone && Separator(r, &pos, end))
        st = StoreText(r, &pos, end, rec.password, WAPSETT_MAX_DC_PASSWORD, defined);
    // A missing separator leaves st at kDone and merely clears r.ok, so this line is what turns it
    // into a refusal.
    if (st == kDone && !r.ok) st = WAP_CONN_CAUSE_REFUSED;
    if (st != kDone) {
        WapSett_Free(b);
        return st;
    }
    // The block from the read is reused for the write. It is freed here only on the paths that do
    // not reach the write call.
    std::memcpy(b, &rec, sizeof rec);
    return WapSett_WriteSetField(Type(s), index, WAPSETT_BEARER_DATA_CALL, b) == 0 ? kDone : WAP_CONN_CAUSE_STORE;
}

int WriteGprs(WAP_CONNServer* s, Reader& r, const SubBlock& sb, std::uint8_t index, bool* defined) {
    const std::uint32_t end = sb.at + sb.length;
    // Seven bytes are the 4-byte header and three fields; the one at offset 5 is skipped unread.
    if (sb.length < 7) return WAP_CONN_CAUSE_REFUSED;
    const std::uint8_t auth = r.u8(sb.at + 4), login = r.u8(sb.at + 6);
    // For type 1 a login of 0 is refused, while type 0 accepts 0 and 1.
    if (auth > 1 || login > 1 || (login == 0 && Type(s) == 1)) return WAP_CONN_CAUSE_REFUSED;
    std::uint8_t* b = nullptr;
    if (WapSett_ReadSetField(Type(s), index, WAPSETT_BEARER_GPRS, &b) != 0) {
        WapSett_Free(b);
        return WAP_CONN_CAUSE_STORE;
    }
    WapGprsRecord rec;
    std::memcpy(&rec, b, sizeof rec);
    rec.authentication = auth;
    rec.login = login;
    std::uint32_t pos = sb.at + 7;
    int st = StoreText(r, &pos, end, rec.accessPoint, WAPSETT_MAX_GPRS_ACCESS_POINT, defined);
    if (st == kDone && Separator(r, &pos, end)) st = StoreText(r, &pos, end, rec.gateway, WAPSETT_MAX_GPRS_GATEWAY, defined);
    if (st == kDone && Separator(r, &pos, end)) st = StoreText(r, &pos, end, rec.userName, WAPSETT_MAX_GPRS_USER, defined);
    if (st == kDone && Separator(r, &pos, end))
        st = StoreText(r, &pos, end, rec.password, WAPSETT_MAX_GPRS_PASSWORD, defined);
    if (st == kDone && !r.ok) st = WAP_CONN_CAUSE_REFUSED;
    if (st != kDone) {
        WapSett_Free(b);
        return st;
    }
    std::memcpy(b, &rec, sizeof rec);
    return WapSett_WriteSetField(Type(s), index, WAPSETT_BEARER_GPRS, b) == 0 ? kDone : WAP_CONN_CAUSE_STORE;
}

int WriteProxies(Reader& r, const SubBlock& sb, WapSettingSet* set) {
    if (sb.length < 10) return WAP_CONN_CAUSE_REFUSED;
    const std::uint8_t a = r.u8(sb.at + 4), b = r.u8(sb.at + 5);
    // The ten fixed bytes and both addresses must fit, with padding allowed: lengths 12 and 0 need
    // a sub-block of at least 22. The direct copy below depends on this test.
    if (10u + a + b > sb.length) return WAP_CONN_CAUSE_REFUSED;
    // The ports only change the set in memory and are saved by the last step of SetWrite, whereas
    // the addresses are stored at once.
    set->proxies[0].port = r.be16(sb.at + 6);
    set->proxies[1].port = r.be16(sb.at + 8);
    const std::uint8_t len[2] = {a, b};
    std::uint32_t pos = sb.at + 10;
    for (int i = 0; i < 2; ++i) {
        // Room for the longest length a byte can give, 255, plus the terminator.
        char text[256];
        std::memcpy(text, r.p + pos, len[i]);
        text[len[i]] = '\0';
        pos += len[i];
        if (WapSett_WriteString(set->proxies[i].address, text, WAPSETT_MAX_PROXY_ADDRESS) != 0) return WAP_CONN_CAUSE_STORE;
    }
    return kDone;
}

int SetWrite(WAP_CONNServer* s, void* sender, Reader& r) {
    const std::uint8_t index = r.u8(2);
    if (!r.ok) return WAP_CONN_CAUSE_REFUSED;
    bool protectedSet = false;
    // Protection is tested before the index is validated, so the causes from this check take
    // precedence over the invalid index cause.
    if (IsProtected(Type(s), index, &protectedSet) != 0) return WAP_CONN_CAUSE_STORE;
    if (protectedSet) return WAP_CONN_CAUSE_PROTECTED;
    if (!IndexValid(s, index)) return WAP_CONN_CAUSE_INVALID;
    // The fixed fields and where the sub-blocks lie, all within the message.
    std::uint32_t pos = 3;
    // The name starts at offset 3, right after the set index. It is kept before r.ok is tested,
    // which also covers a null result.
    std::uint16_t* name = WireText(r, pos, r.n, &pos);
    Keep(s, name);
    const bool separated = r.ok && Separator(r, &pos, r.n);
    std::uint16_t* home = separated ? WireText(r, pos, r.n, &pos) : nullptr;
    Keep(s, home);
    // These reads are harmless after a failed text, since ok stays cleared and the test below
    // catches it.
    const std::uint8_t session = r.u8(pos), security = r.u8(pos + 1), bearer = r.u8(pos + 2),
                       count = r.u8(pos + 3);
    if (!r.ok) return WAP_CONN_CAUSE_REFUSED;
    if (session > 1) return WAP_CONN_CAUSE_INVALID;
    // Type 1 accepts GPRS only; type 0 also accepts the two data call values.
    const bool bearerValid = Type(s) == 1 ? bearer == WAP_CONN_BEARER_GPRS
                                          : bearer == WAP_CONN_BEARER_DATA_CALL || bearer == WAP_CONN_BEARER_GPRS ||
                                                bearer == WAP_CONN_BEARER_DATA_CALL_4;
    if (!bearerValid) return WAP_CONN_CAUSE_REFUSED;
    SubBlock dataCall, gprs, proxies;
    // At most WAP_CONN_SUBBLOCKS_READ blocks are looked at. A larger count is not refused here but
    // at the last step, where it exceeds the number used.
    const unsigned readable = count < WAP_CONN_SUBBLOCKS_READ ? count : WAP_CONN_SUBBLOCKS_READ;
    // Rounds the offset after the four fields up to a multiple of 4: pos = 18 gives 22, rounded to
    // 24, and pos = 20 gives 24 unchanged.
    std::uint32_t at = (pos + 4 + 3) & ~3u;
    for (unsigned i = 0; i < readable; ++i) {
        const std::uint8_t kind = r.u8(at);
        const std::uint16_t length = r.be16(at + 2);
        // A length below 4 could not even hold its header, and 0 would keep the walk on the same
        // spot. The has test is what lets the writers treat at + length as a valid end.
        if (!r.ok || length < 4 || !r.has(at, length)) return WAP_CONN_CAUSE_REFUSED;
        SubBlock* slot = kind == WAP_CONN_SB_DATA_CALL || kind == WAP_CONN_SB_DATA_CALL_4 ? &dataCall
                         : kind == WAP_CONN_SB_GPRS                                      ? &gprs
                         : kind == WAP_CONN_SB_PROXIES                                   ? &proxies
                                                                                         : nullptr;
        // The first block of a kind wins. A repeated one is passed over but still counts in the
        // request's total, which leads to a refusal at the end.
        if (slot && !slot->found) *slot = SubBlock{at, length, true};
        // The length is not rounded up, so a sender has to include the padding in it, as
        // SubBlockEnd does.
        at += length;
    }

    // Step 1: the set's own fields.
    WapSettingSet* set = nullptr;
    if (WapSett_ReadSet(Type(s), index, &set) != 0) {
        WapSett_Free(set);
        return WAP_CONN_CAUSE_STORE;
    }
    Keep(s, set);
    bool defined = name[0] || home[0];
    // Cleared in the memory copy first and set again at the end only if some text was not empty,
    // so writing all texts empty makes the set undefined.
    set->flags = static_cast<std::uint8_t>(set->flags & ~WAPSETT_FLAG_DEFINED);
    // The store frees the block it is given, while name and home are on the cleanup list. Passing
    // them directly would free them twice, hence a copy of each.
    for (auto [text, id, maximum] : {std::tuple{name, set->name, WAPSETT_MAX_NAME},
                                     std::tuple{home, set->homePage, WAPSETT_MAX_HOME_PAGE}}) {
        const std::uint32_t n = ucs2_strlen(text);
        auto* copy = static_cast<std::uint16_t*>(os_block_alloc((n + 1) * sizeof(std::uint16_t)));
        if (!copy) return WAP_CONN_CAUSE_STORE;
        std::memcpy(copy, text, (n + 1) * sizeof(std::uint16_t));
        if (WapSett_WriteStringUcs2(id, copy, maximum) != 0) return WAP_CONN_CAUSE_STORE;
    }
    set->sessionMode = session;
    // This refusal comes after the two texts have gone to the store but before the set record is
    // written.
    if (security > 1 || (security == 1 && Type(s) == 1)) return WAP_CONN_CAUSE_REFUSED;
    set->security = security;
    // Both data call values of the wire map to the same stored selector.
    const std::uint8_t selector = bearer == WAP_CONN_BEARER_GPRS ? WAPSETT_BEARER_GPRS : WAPSETT_BEARER_DATA_CALL;
    if (WapSett_WriteSetState(Type(s), index, selector) != 0) return WAP_CONN_CAUSE_STORE;

    // Steps 2 to 4: the sub-blocks it keeps.
    unsigned used = 0;
    // The number used is compared with the announced count after the last writer. Two GPRS blocks
    // and one proxies block announce 3 but use 2, so the request is refused; an unknown kind has
    // the same effect.
    int st = kDone;
    if (dataCall.found) {
        ++used;
        st = WriteDataCall(s, r, dataCall, index, &defined);
        if (st != kDone) return st;
    }
    if (gprs.found) {
        ++used;
        st = WriteGprs(s, r, gprs, index, &defined);
        if (st != kDone) return st;
    }
    if (proxies.found) {
        ++used;
        st = WriteProxies(r, proxies, set);
        if (st != kDone) return st;
    }
    // Step 5.
    if (used < count) return WAP_CONN_CAUSE_REFUSED;
    if (defined) set->flags |= WAPSETT_FLAG_DEFINED;
    // A copy again, because set stays on the cleanup list while the store takes over the block it
    // writes. The record goes last, when its flags and ports are final.
    auto* copy = static_cast<WapSettingSet*>(os_block_alloc(sizeof(WapSettingSet)));
    if (!copy) return WAP_CONN_CAUSE_STORE;
    *copy = *set;
    if (WapSett_WriteSet(Type(s), index, copy) != 0) return WAP_CONN_CAUSE_STORE;
    Answer(s, sender, r.p[0], WAP_CONN_SETTING_SET_WRITE_OK_RESP, {});
    return kDone;
}

int Protect(WAP_CONNServer* s, void* sender, Reader& r, bool protect) {
    const std::uint8_t index = r.u8(2);
    if (!r.ok) return WAP_CONN_CAUSE_REFUSED;
    if (!IndexValid(s, index)) return WAP_CONN_CAUSE_INVALID;
    const WapSett_ProtectOps_t* ops = WapSett_GetProtectOps();
    if (!ops) return WAP_CONN_CAUSE_STORE;
    if (protect) {
        bool already = false;
        if (IsProtected(Type(s), index, &already) != 0) return WAP_CONN_CAUSE_STORE;
        // Protecting a set that is already protected skips the store and still answers with
        // success.
        if (!already && ops->protect(Type(s), index) != 0) return WAP_CONN_CAUSE_STORE;
        Answer(s, sender, r.p[0], WAP_CONN_PROTECT_OK_RESP, {});
    } else {
        if (ops->unprotect(Type(s), index) != 0) return WAP_CONN_CAUSE_STORE;
        Answer(s, sender, r.p[0], WAP_CONN_UNPROTECT_OK_RESP, {});
    }
    return kDone;
}

int ModeRead(WAP_CONNServer* s, void* sender, const std::uint8_t* p) {
    std::uint8_t mode = 0;
    // Answers 1 when the store reports mode 4 and 0 in every other case, a failed read included,
    // so this request never fails.
    const bool four = WapSett_GetFixedMode(Type(s), &mode) == 0 && mode == 4;
    Answer(s, sender, p[0], WAP_CONN_MODE_READ_RESP, {static_cast<std::uint8_t>(four ? 1 : 0)});
    return kDone;
}

int ModeWrite(WAP_CONNServer* s, void* sender, Reader& r) {
    const std::uint8_t value = r.u8(2);
    if (!r.ok) return WAP_CONN_CAUSE_REFUSED;
    // Only 1 is accepted, and it sets mode 4, the one ModeRead reports as 1. Zero has a cause of
    // its own and larger values are refused.
    if (value == 0) return WAP_CONN_CAUSE_MODE_ZERO;
    if (value != 1) return WAP_CONN_CAUSE_REFUSED;
    if (WapSett_SetModeFlag(Type(s), 4) != 0) return WAP_CONN_CAUSE_STORE;
    Answer(s, sender, r.p[0], WAP_CONN_MODE_WRITE_OK_RESP, {});
    return kDone;
}

// ---- Bookmarks ----

int BookmarkRead(WAP_CONNServer* s, void* sender, Reader& r) {
    // The client asks by position in the list, and the answer carries the entry's index, which is
    // what the write and delete requests take.
    const std::uint16_t position = r.be16(2);
    if (!r.ok) return WAP_CONN_CAUSE_REFUSED;
    std::uint16_t index = 0;
    std::uint8_t st = BookmarkStore_GetIndexAt(position, &index);
    if (st == BOOKMARK_STORE_NOT_FOUND) return WAP_CONN_CAUSE_INVALID;
    if (st != BOOKMARK_STORE_DONE) return WAP_CONN_CAUSE_STORE;
    Bookmark* e = nullptr;
    st = BookmarkStore_ReadEntry(&e, index);
    if (st != BOOKMARK_STORE_DONE) return st == BOOKMARK_STORE_NOT_FOUND ? WAP_CONN_CAUSE_INVALID : WAP_CONN_CAUSE_STORE;
    Out o;
    o.u8(r.p[0]);
    o.u8(WAP_CONN_BOOKMARK_READ_OK_RESP);
    o.be16(index);
    o.u8(0);
    o.text(e->title);
    o.u8(0);
    o.text(e->url);
    o.u8(0);
    o.u8(0);
    // The texts have been copied into the answer by now, so the entry can go before sending.
    Bookmark_Delete(e);
    Send(s, sender, o.v.data(), o.v.size());
    return kDone;
}

int BookmarkWrite(WAP_CONNServer* s, void* sender, Reader& r) {
    const std::uint16_t index = r.be16(2);
    // The byte at offset 4, between the index and the title, is skipped unread.
    std::uint32_t pos = 5;
    std::uint16_t* title = r.ok ? WireText(r, pos, r.n, &pos) : nullptr;
    Keep(s, title);
    // The return value is not needed, because a missing separator clears r.ok and that stops the
    // next read.
    if (r.ok) Separator(r, &pos, r.n);
    std::uint16_t* url = r.ok ? WireText(r, pos, r.n, &pos) : nullptr;
    Keep(s, url);
    const std::uint8_t flag = r.u8(pos);
    if (!r.ok) return WAP_CONN_CAUSE_REFUSED;
    if (flag == 1) {
        // A sub-block the server does not use; it must lie in the message.
        const std::uint32_t at = (pos + 1 + 3) & ~3u;
        const std::uint16_t length = r.be16(at + 2);
        if (!r.ok || length < 4 || !r.has(at, length)) return WAP_CONN_CAUSE_REFUSED;
    }
    Bookmark* e = nullptr;
    if (Bookmark_New(&e, url, title) != BOOKMARK_STORE_DONE) return WAP_CONN_CAUSE_STORE;
    // When an entry is replaced, the answer returns the index the client sent; for a new entry it
    // is looked up after the append.
    std::uint16_t position = 0, stored = index;
    if (index == WAP_CONN_BOOKMARK_NEW) {
        std::uint16_t count = 0;
        if (BookmarkStore_CountExceptKind32(&count) != BOOKMARK_STORE_DONE) {
            Bookmark_Delete(e);
            return WAP_CONN_CAUSE_STORE;
        }
        // Tested before the append, so a full list gets its own cause and stays unchanged.
        if (count >= WAP_CONN_BOOKMARK_LIMIT) {
            Bookmark_Delete(e);
            return WAP_CONN_CAUSE_LIST_FULL;
        }
        // From here the entry belongs to the store: it is deleted by hand only on paths that reach
        // neither the append nor the replace.
        if (BookmarkStore_Append(e) != BOOKMARK_STORE_DONE) return WAP_CONN_CAUSE_STORE;
        // The new entry is the last of the list, whatever kinds lie before it.
        if (BookmarkStore_FindLast(&stored) != BOOKMARK_STORE_DONE ||
            BookmarkStore_GetPosition(stored, &position) != BOOKMARK_STORE_DONE)
            return WAP_CONN_CAUSE_STORE;
    } else {
        // Looks up the position for the answer and at the same time proves that the entry exists
        // before it is replaced.
        const std::uint8_t st = BookmarkStore_GetPosition(index, &position);
        if (st != BOOKMARK_STORE_DONE) {
            Bookmark_Delete(e);
            return st == BOOKMARK_STORE_NOT_FOUND ? WAP_CONN_CAUSE_INVALID : WAP_CONN_CAUSE_STORE;
        }
        if (BookmarkStore_Replace(index, e) != BOOKMARK_STORE_DONE) return WAP_CONN_CAUSE_STORE;
    }
    Answer(s, sender, r.p[0], WAP_CONN_BOOKMARK_WRITE_OK_RESP,
           {static_cast<std::uint8_t>(position >> 8), static_cast<std::uint8_t>(position),
            static_cast<std::uint8_t>(stored >> 8), static_cast<std::uint8_t>(stored)});
    return kDone;
}

int BookmarkDelete(WAP_CONNServer* s, void* sender, Reader& r) {
    const std::uint16_t index = r.be16(2);
    if (!r.ok) return WAP_CONN_CAUSE_REFUSED;
    std::uint16_t position = 0;
    // The position itself is not used; the lookup tells a missing entry from a store failure.
    const std::uint8_t st = BookmarkStore_GetPosition(index, &position);
    if (st == BOOKMARK_STORE_NOT_FOUND) return WAP_CONN_CAUSE_INVALID;
    if (st != BOOKMARK_STORE_DONE || BookmarkStore_Remove(index) != BOOKMARK_STORE_DONE) return WAP_CONN_CAUSE_STORE;
    Answer(s, sender, r.p[0], WAP_CONN_BOOKMARK_DELETE_OK_RESP, {});
    return kDone;
}

// ---- Dispatch ----

// One request with both locks held: its handler, its failure answer, the
// indication after a change.
void Serve(WAP_CONNServer* s, void* sender, Reader& r) {
    // The first two bytes are present, since MessageIn drops payloads shorter than 2.
    const std::uint8_t id = r.p[1];
    int st = kDone;
    switch (id) {
        case WAP_CONN_BOOKMARK_READ_REQ: st = BookmarkRead(s, sender, r); break;
        case WAP_CONN_BOOKMARK_WRITE_REQ: st = BookmarkWrite(s, sender, r); break;
        case WAP_CONN_BOOKMARK_DELETE_REQ: st = BookmarkDelete(s, sender, r); break;
        case WAP_CONN_ACTIVE_SET_READ_REQ: st = ActiveSetRead(s, sender, r.p); break;
        case WAP_CONN_ACTIVE_SET_WRITE_REQ: st = ActiveSetWrite(s, sender, r); break;
        case WAP_CONN_SETTING_SET_READ_REQ: st = SetRead(s, sender, r); break;
        case WAP_CONN_SETTING_SET_WRITE_REQ: st = SetWrite(s, sender, r); break;
        // These two are recognised but always answered with the store failure cause.
        case WAP_CONN_RESERVED_21_REQ:
        case WAP_CONN_RESERVED_24_REQ: st = WAP_CONN_CAUSE_STORE; break;
        case WAP_CONN_PROTECT_REQ: st = Protect(s, sender, r, true); break;
        case WAP_CONN_UNPROTECT_REQ: st = Protect(s, sender, r, false); break;
        case WAP_CONN_MODE_READ_REQ: st = ModeRead(s, sender, r.p); break;
        case WAP_CONN_MODE_WRITE_REQ: st = ModeWrite(s, sender, r); break;
        default: break;  // 1B and 1E: accepted, never answered
    }
    // Done before any failure answer and while both locks are still held.
    FreeKept(s);
    if (st != kDone) {
        FailIfAny(s, sender, r.p[0], id, static_cast<std::uint8_t>(st));
        return;
    }
    // Sent only after a successful change and after its answer. The first byte is 0, as no request
    // belongs to it.
    if (id == WAP_CONN_ACTIVE_SET_WRITE_REQ || id == WAP_CONN_SETTING_SET_WRITE_REQ) {
        const std::uint8_t bytes[2] = {0, WAP_CONN_SETTINGS_CHANGED_IND};
        if (g_output) {
            g_output(bytes, sizeof bytes, true);
            return;
        }
        std::uint8_t* ind = CM_KMFMes_Alloc(2);
        if (ind) {
            ind[0] = 0;
            ind[1] = WAP_CONN_SETTINGS_CHANGED_IND;
            CM_ComMgr_SendInd(s, ind);
        }
    }
}

void Common(WAP_CONNServer* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    if (n > 2 && p[2] == kCommonVersionReq) {
        std::vector<std::uint8_t> v{p[0], kCommonMessage, kCommonVersionResp, 1, 0, 0, 0, 0, 1};
        // The size includes the banner's terminator, which is sent as well. It has to fit in one
        // byte, so the banner can have at most 254 characters.
        v.push_back(static_cast<std::uint8_t>(sizeof kBanner));
        v.insert(v.end(), kBanner, kBanner + sizeof kBanner);
        Send(s, sender, v.data(), v.size());
        return;
    }
    // Replying to this would let two servers answer each other without end.
    if (n > 2 && p[2] == kCommonNotIdentified) return;  // an answer, not a request
    Answer(s, sender, p[0], kCommonMessage, {kCommonNotIdentified, p[1], 0, 0, 0, 0});
}

// Messages are traced by key and length, never by their bytes.
void Dropped(std::uint16_t key, std::uint32_t n, std::uint8_t device) {
    char line[96];
    std::snprintf(line, sizeof line, "WAP_CONN: message 0x%04X (%u bytes) from device 0x%02X dropped", key,
                  static_cast<unsigned>(n), device);
    SimTraceWriteFolded("WAP_CONN dropped", line);
}

void MessageIn(WAP_CONNServer* s, void* sender, std::uint8_t* payload, std::uint16_t key) {
    // The header lies directly before the payload, so the pointer must come from a message with
    // that layout.
    const std::uint8_t* header = payload - KMF_HEADER_SIZE;
    const std::uint32_t n = kmf_payload_available(payload);
    const std::uint8_t device = zn_sdev(header);
    // The mask drops the low two bits of the device, so four neighbouring device values are
    // accepted.
    if (zn_media(header) != 0 || (device & 0xFC) != ZN_DEV_OWN) {
        Dropped(key, n, device);
        return;
    }
    SimTrace("WAP_CONN: received 0x%04X, %u bytes", key, static_cast<unsigned>(n));
    if (n < 2) return;
    // Tested before the resource because this message has its own key. It needs no registration
    // and gets no answer.
    if (key == WAP_CONN_FACTORY_RESET_KEY) {
        if (n > 2 && payload[2] == WAP_CONN_FACTORY_RESET_ALL) {
            BookmarkStore_Clear();
            WapSett_ResetUnprotected();
        }
        return;
    }
    if ((key >> 8) != WAP_CONN_RESOURCE) return;
    const std::uint8_t id = payload[1];
    if (id == kCommonMessage) {
        Common(s, sender, payload, n);
        return;
    }
    if (!IsRequest(id)) return;
    // Answered before the registration test, so a client can ask for it at any time.
    if (id == WAP_CONN_INFO_REQ) {
        std::vector<std::uint8_t> v{payload[0], WAP_CONN_INFO_RESP};
        v.insert(v.end(), std::begin(WAP_CONN_INFO_BYTES), std::end(WAP_CONN_INFO_BYTES));
        Send(s, sender, v.data(), v.size());
        return;
    }
    // The state and the registration count move together; if either is 0 the client counts as
    // unregistered, and the state is put back in line.
    if (s->state == 0 || s->registrations == 0) {
        s->state = 0;
        if (id == WAP_CONN_REGISTER_REQ) {
            Register(s, sender, payload, n);
            s->state = 1;
        } else if (id == WAP_CONN_UNREGISTER_REQ) {
            Unregister(s, sender, payload);
        } else {
            FailIfAny(s, sender, payload[0], id, WAP_CONN_CAUSE_NOT_REGISTERED);
        }
        return;
    }
    if (id == WAP_CONN_REGISTER_REQ) {
        Register(s, sender, payload, n);
        return;
    }
    if (id == WAP_CONN_UNREGISTER_REQ) {
        if (Unregister(s, sender, payload)) s->state = 0;
        return;
    }
    // Both locks, or none: a user of either store makes the request wait.
    if (!BookmarkStore_Lock()) {
        FailIfAny(s, sender, payload[0], id, WAP_CONN_CAUSE_BUSY);
        return;
    }
    if (!WapSett_Lock()) {
        // The bookmark lock must be released here, or the refused request would leave that store
        // locked.
        BookmarkStore_Unlock();
        FailIfAny(s, sender, payload[0], id, WAP_CONN_CAUSE_BUSY);
        return;
    }
    // A fresh Reader for each request, since a cleared ok is never set again.
    Reader r{payload, n};
    Serve(s, sender, r);
    // Released in the reverse order of taking them.
    WapSett_Unlock();
    BookmarkStore_Unlock();
}

// ---- The class ----

void Reset(WAP_CONNServer* s) {
    // Forgets the kept blocks without freeing them, so it is meant for a new server and not for
    // one with blocks still on its list.
    std::memset(s->cleanup, 0, sizeof s->cleanup);
    s->cleanupTop = s->cleanup;
    s->settingsType = 0;
    s->registrations = 0;
    s->state = 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class is constructed first; the server's own fields are set before it is registered
    // and can be sent messages.
    ooc_send_super(&WAP_CONNServer_Class, o, id, a1, a2, a3);
    Reset(static_cast<WAP_CONNServer*>(o));
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), WAP_CONN_RESOURCE);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

// Takes over the payload and frees it on every path, dropped messages included, so the caller must
// not touch it afterwards.
void Deliver(WAP_CONNServer* s, void* sender, std::uint8_t* payload, std::uint16_t key) {
    MessageIn(s, sender, payload, key);
    FreeKept(s);
    // A set write carries passwords: its bytes are wiped before it goes.
    const std::uint32_t n = kmf_payload_available(payload);
    // The first test guards the read of the id byte in a payload of one byte or none.
    if (n > 1 && payload[1] == WAP_CONN_SETTING_SET_WRITE_REQ && (key >> 8) == WAP_CONN_RESOURCE)
        std::memset(payload, 0, n);
    CM_KMFMes_Free(payload);
}

OocWord OnMessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Deliver(static_cast<WAP_CONNServer*>(o), ooc_as<void>(a1), ooc_as<std::uint8_t>(a2), static_cast<std::uint16_t>(a3));
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, OnMessageIn}, {0, nullptr}};

}  // namespace

const OocClass WAP_CONNServer_Class = {&WAP_CONNServer_Class, &ConnLayer_Class, kEvents, 2, sizeof(WAP_CONNServer),
                                       "WAP_CONNServer"};

void WAP_CONNServer_Create(std::uint16_t object) {
    // The one static server is constructed in place, so a second call would reset it while it is
    // in use.
    g_instance = static_cast<WAP_CONNServer*>(ooc_new(&WAP_CONNServer_Class, &g_server, object, WAP_CONN_RESOURCE));
    WapSett_Init();
    BookmarkStore_Init();
}

// Null until WAP_CONNServer_Create has run.
WAP_CONNServer* WAP_CONNServer_Instance() { return g_instance; }

// Sets up a server in the caller's memory without running Construct, so the fields are filled by
// hand and nothing is registered with the communication manager. Passing null as out returns all
// servers to normal sending.
void WAP_CONNServer_InitDetached(WAP_CONNServer* memory, WapConnOutput out) {
    std::memset(memory, 0, sizeof *memory);
    memory->cl.cls = &WAP_CONNServer_Class;
    memory->cl.resource = WAP_CONN_RESOURCE;
    memory->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    Reset(memory);
    g_output = out;
}

// Takes the same path as a message from the task, so the payload needs a header before it and must
// be one that CM_KMFMes_Free can release.
void WAP_CONNServer_Deliver(WAP_CONNServer* server, void* sender, std::uint8_t* payload, std::uint16_t key) {
    Deliver(server, sender, payload, key);
}
