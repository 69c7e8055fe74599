// Content_Dispatcher_Server: the content dispatcher of the CORE_LO task.
// Subscriptions and waiting dispatches live in two tables of entry
// pointers, each with a spare zero slot at its end; a content object travels
// as a parked content source.
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "cont_disp_internal.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "rzx_mem_ujx.h"
#include "zn.h"

namespace {

constexpr char kStarStar[] = "*/*";
constexpr std::uint8_t kStatic = 0, kDynamic = 1;
constexpr std::uint8_t kExtIdle = 0, kExtCollecting = 1, kExtDispatched = 2;

// One type in up to two forms, a MIME name and a binary code. Either may be missing, and length is
// kept at 0 when binary is none. The pointers are normally owned copies released by TypeFree;
// HandleDispatch is the exception, borrowing mime from the content source.
struct ContentType {
    char* mime;            // or none
    std::uint8_t* binary;  // or none
    std::uint8_t length;
};

// One entry per type and mask, with room for one static and one dynamic subscriber. Both are
// references the entry owns. The entry lives as long as at least one of them is set;
// RemoveSubscription frees it together with the last.
struct SubEntry {
    ContentType type;
    void* pSubscriber;
    void* pDynamicSubscriber;
    std::uint32_t mask;
};

// A dispatch waiting for its subscriber's verdict. The forwarded message carries key in place of
// the requester's own transaction id, so requesterTid is kept here to be put back into the final
// answer.
struct TransEntry {
    void* requester;
    std::uint8_t key;
    std::uint8_t requesterTid;
};

// The single external dispatch, collected fragment by fragment. It goes from idle to collecting to
// dispatched, and ExtReset brings it back to idle from any point. Until the send succeeds the
// buffer belongs to this state.
struct ExtState {
    void* requester;
    std::uint8_t tid;
    std::uint8_t reference;
    ContentType type;
    std::uint16_t total;
    // The number of fragments announced by the request; last below is the number of the newest one
    // accepted, so the next must be last + 1.
    std::uint8_t fragments;
    std::uint8_t last;
    std::uint8_t* buffer;  // browser heap: it becomes the content source's
    std::uint16_t collected;
    std::uint32_t timer;   // 0: none
    std::uint8_t state;
};

// The slot counts tell how many slots the tables have, not how many are in use; free slots are
// null and may lie anywhere. In keys, bit k is set while transaction key k is taken.
struct Server {
    ConnLayer cl;
    SubEntry** pSubscriptions;
    std::uint16_t currentMaxNbrOfSubEntries;
    std::uint16_t object;
    TransEntry** pTransactions;
    std::uint32_t keys;
    ExtState ext;
    std::uint8_t currentMaxNbrOfTransEntries;
};

Server* g_server = nullptr;
// When set, messages go to this function instead of the communication manager, nothing is
// registered, and CONTDISP_DETACHED_TIMER stands in for a real timer.
ContDispOutput g_output = nullptr;  // outside a task: where messages go

// ---- Bytes ----

void* Block(std::size_t n) {
    void* b = os_block_alloc(static_cast<std::uint32_t>(n));
    // The zero fill matters: a null pointer is how the tables mark a free slot, so a new table
    // starts out empty.
    if (b) std::memset(b, 0, n);
    return b;
}

void Free(void* p) {
    if (p) os_block_dealloc(p);
}

// A zero-terminated string within [p, p + n): its copy, or none when it has
// no terminator there (`bad` is then set). An empty string is no string: a
// type of none but its binary part.
char* TextCopy(const std::uint8_t* p, std::uint32_t n, bool* bad) {
    const void* end = n ? std::memchr(p, 0, n) : nullptr;
    if (!end) {
        *bad = true;
        return nullptr;
    }
    const std::size_t length = static_cast<const std::uint8_t*>(end) - p;
    if (length == 0) return nullptr;
    auto* s = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(length + 1)));
    // The copy includes the terminator, which was found inside the range. Running out of memory
    // also sets bad, so a caller can't take a lost name for an empty one.
    if (s) std::memcpy(s, p, length + 1);
    else *bad = true;
    return s;
}

// None stands both for no bytes and for a failed allocation. Callers then set the length to 0, so
// a type never claims bytes it doesn't have.
std::uint8_t* BytesCopy(const std::uint8_t* p, std::uint8_t n) {
    if (!p || !n) return nullptr;
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(n));
    if (b) std::memcpy(b, p, n);
    return b;
}

// Leaves the type empty, so freeing it a second time does nothing. HandleSubscribe relies on this
// after AddSubscription has taken the type over.
void TypeFree(ContentType& t) {
    Free(t.mime);
    Free(t.binary);
    t = ContentType{};
}

bool Usable(const ContentType& t) { return t.mime || (t.binary && t.length); }

// One matching form is enough: types with different names but the same binary code are equal. A
// form missing on either side never matches, so two empty types are not equal.
bool TypeEqual(const ContentType& a, const ContentType& b) {
    if (a.mime && b.mime && std::strcmp(a.mime, b.mime) == 0) return true;
    return a.binary && b.binary && a.length && a.length == b.length && std::memcmp(a.binary, b.binary, a.length) == 0;
}

bool MimeEqual(const ContentType& a, const ContentType& b) {
    return a.mime && b.mime && std::strcmp(a.mime, b.mime) == 0;
}

bool IsStarStar(const ContentType& t) { return t.mime && std::strcmp(t.mime, kStarStar) == 0; }

// ---- References ----

void* Keep(void* object) { return object ? ooc_as<void>(ooc_send0(object, CL_DUPLICATE)) : nullptr; }
// Takes the pointer by reference and clears it, so the owner's field can't be released twice and
// can be tested for empty right afterwards.
void Release(void*& ref) {
    if (ref) ooc_send0(ref, CL_RELEASE);
    ref = nullptr;
}
OocWord AddressOf(void* ref) { return ref ? ooc_send0(ref, CL_ADDRESS) : 0; }
// References made by Keep are compared by the address they report, not by pointer, since two
// references to one peer may be different objects. A missing reference equals nothing, not even
// another missing one.
bool Same(void* a, void* b) { return a && b && AddressOf(a) == AddressOf(b); }

// ---- Answers ----

void Reply(Server* s, void* to, std::uint8_t* m) {
    // The message is given up here in every case: it is freed when there is nobody to send it to,
    // otherwise handed on. Callers must not touch it afterwards.
    if (!m) return;
    if (!to) {
        CM_KMFMes_Free(m);
        return;
    }
    if (g_output) g_output(to, m);
    else ConnLayer_SendResponse(to, s, m);
}

void Answer(Server* s, void* to, std::uint8_t tid, std::uint8_t id, std::uint32_t status) {
    std::uint8_t* m = ContDisp_MessageAlloc(8);
    if (!m) return;
    m[0] = tid;
    m[1] = id;
    ContDisp_Put32(m + 4, status);
    Reply(s, to, m);
}

void TypeStatusInd(Server* s, const ContentType& t, std::uint8_t gained, std::uint32_t mask) {
    std::size_t length = t.mime ? std::strlen(t.mime) : 0;
    // The length byte below is a single byte holding the text length plus 10, so a text over 245
    // characters would wrap it without a cap. For "a/b" the text length is 3, n is 4, the message
    // has 19 bytes and the length byte is 13.
    if (length > CONTDISP_TYPE_STATUS_MAX_TEXT) length = CONTDISP_TYPE_STATUS_MAX_TEXT;
    const std::size_t n = length + 1;
    std::uint8_t* m = ContDisp_MessageAlloc(static_cast<std::uint32_t>(n + 15));
    if (!m) return;
    m[1] = CONT_DISP_TYPE_STATUS_IND;
    m[3] = 1;
    m[4] = 1;
    m[5] = static_cast<std::uint8_t>(n + 9);
    m[6] = gained;
    ContDisp_Put32(m + 8, mask);
    if (length) std::memcpy(m + 12, t.mime, length);
    if (g_output) g_output(nullptr, m);
    else CM_ComMgr_SendInd(s, m);
}

// ---- Subscriptions ----

void*& SlotOf(SubEntry* e, std::uint8_t kind) { return kind == kDynamic ? e->pDynamicSubscriber : e->pSubscriber; }

void* FindSubscriber(Server* s, const ContentType& t, std::uint32_t mask, std::uint8_t kind) {
    if (!HOST_CHECK(s->pSubscriptions != nullptr)) return nullptr;
    for (std::uint16_t i = 0; i < s->currentMaxNbrOfSubEntries; ++i) {
        SubEntry* e = s->pSubscriptions[i];
        if (!e) continue;
        HOST_CHECK(e->pSubscriber || e->pDynamicSubscriber);
        // One shared mask bit is enough: a subscription with mask 6 is found for mask 2, but not
        // for mask 1.
        if (!TypeEqual(e->type, t) || !(e->mask & mask)) continue;
        // An entry that fits but has nobody of this kind doesn't end the search; a later entry
        // with another mask may still have one. The reference returned stays the entry's, so
        // callers must not release it.
        if (void* found = SlotOf(e, kind)) return found;
    }
    return nullptr;
}

// The table one step bigger; false when it may not or cannot grow.
template <class Entry, class Count>
bool Grow(Entry**& table, Count& slots, unsigned limit) {
    // The limit counts usable slots, without the spare one.
    const unsigned grown = slots + CONTDISP_TABLE_STEP;
    if (grown > limit) return false;
    // With the spare zero slot after the last.
    auto** bigger = static_cast<Entry**>(Block((grown + 1) * sizeof(Entry*)));
    if (!bigger) return false;
    // The old table is freed only after the copy, and a failed allocation leaves it and its count
    // as they were. Entries keep their index, so the first new slot is at the old count.
    if (table) std::memcpy(bigger, table, slots * sizeof(Entry*));
    Free(table);
    table = bigger;
    slots = static_cast<Count>(grown);
    return true;
}

// Takes over `t` when it returns true.
bool AddSubscription(Server* s, ContentType& t, std::uint32_t mask, void* subscriber, std::uint8_t kind) {
    if (!HOST_CHECK(s->pSubscriptions != nullptr)) return false;
    int firstEmpty = -1;
    unsigned sameType = 0;
    for (std::uint16_t i = 0; i < s->currentMaxNbrOfSubEntries; ++i) {
        SubEntry* e = s->pSubscriptions[i];
        if (!e) {
            if (firstEmpty < 0) firstEmpty = i;
            continue;
        }
        if (!TypeEqual(e->type, t)) continue;
        ++sameType;
        // Entries are shared only when the masks are identical. The same type with another mask
        // gets an entry of its own, but still counts in sameType, so no second indication of a
        // gained type is sent.
        if (e->mask != mask) continue;
        void*& slot = SlotOf(e, kind);
        void* other = SlotOf(e, kind == kStatic ? kDynamic : kStatic);
        // A place already taken is refused, and so is a peer that already holds the other kind of
        // subscription on this very entry. On false the caller still owns both the type and the
        // reference.
        if (slot || Same(other, subscriber)) return false;
        slot = subscriber;
        TypeFree(t);  // the entry has its own
        return true;
    }
    if (firstEmpty < 0) {
        const std::uint16_t before = s->currentMaxNbrOfSubEntries;
        if (!Grow(s->pSubscriptions, s->currentMaxNbrOfSubEntries, CONTDISP_MAX_SUB_SLOTS)) return false;
        firstEmpty = before;
    }
    auto* e = static_cast<SubEntry*>(Block(sizeof(SubEntry)));
    if (!e) return false;
    e->type = t;
    // The strings now belong to the entry; emptying the caller's type keeps its later TypeFree
    // from freeing them.
    t = ContentType{};
    e->mask = mask;
    SlotOf(e, kind) = subscriber;
    s->pSubscriptions[firstEmpty] = e;
    if (sameType == 0 && !IsStarStar(e->type)) TypeStatusInd(s, e->type, 1, mask);
    return true;
}

bool RemoveSubscription(Server* s, const ContentType& t, std::uint32_t mask, std::uint8_t kind) {
    if (!HOST_CHECK(s->pSubscriptions != nullptr)) return false;
    unsigned count = 0;
    for (std::uint16_t i = 0; i < s->currentMaxNbrOfSubEntries; ++i) {
        SubEntry* e = s->pSubscriptions[i];
        // Matched by MIME name alone, because HandleUnsubscribe reads no binary part from the
        // request.
        if (!e || !MimeEqual(e->type, t)) continue;
        ++count;
        void*& slot = SlotOf(e, kind);
        // Unlike FindSubscriber, this needs the exact mask. With a subscription of mask 3, an
        // unsubscribe with mask 1 passes the lookup in HandleUnsubscribe but fails here, and is
        // answered with an unspecified failure.
        if (e->mask != mask || !slot) continue;
        // Release clears the slot through the reference, which the test for an abandoned entry
        // depends on.
        Release(slot);
        if (!e->pSubscriber && !e->pDynamicSubscriber) {
            TypeFree(e->type);
            Free(e);
            s->pSubscriptions[i] = nullptr;
            --count;
        }
        // The request's type is used, as the entry's strings have been freed by now.
        if (count == 0 && !IsStarStar(t)) TypeStatusInd(s, t, 0, mask);
        return true;
    }
    return false;
}

// ---- Transactions ----

std::uint8_t NewKey(Server* s) {
    // Keys are handed out from 31 downwards. Key 0 means none is free, so bit 0 is never used and
    // at most 31 dispatches can wait at a time, however many slots the table has.
    for (std::uint8_t k = 31; k >= 1; --k) {
        if (!(s->keys & (1u << k))) {
            s->keys |= 1u << k;
            return k;
        }
    }
    return 0;
}

void FreeKey(Server* s, std::uint8_t key) {
    if (!HOST_CHECK(key >= 1 && key <= MAX_NBR_OF_TRANS_KEYS)) return;
    // The shift is only defined for bits 0 to 31, hence the second check.
    if (key < 32) s->keys &= ~(1u << key);
}

TransEntry* NewTransaction(Server* s, void* requester, std::uint8_t tid) {
    if (!HOST_CHECK(s->pTransactions != nullptr)) return nullptr;
    int slot = -1;
    for (std::uint8_t i = 0; i < s->currentMaxNbrOfTransEntries; ++i)
        if (!s->pTransactions[i]) {
            slot = i;
            break;
        }
    if (slot < 0) {
        const std::uint8_t before = s->currentMaxNbrOfTransEntries;
        if (!Grow(s->pTransactions, s->currentMaxNbrOfTransEntries, CONTDISP_MAX_TRANS_SLOTS)) return nullptr;
        slot = before;
    }
    // The key is reserved before the entry is allocated, so the failure path below has to give it
    // back; otherwise it would stay taken for good.
    const std::uint8_t key = NewKey(s);
    if (!key) return nullptr;
    auto* t = static_cast<TransEntry*>(Block(sizeof(TransEntry)));
    if (!t) {
        FreeKey(s, key);
        return nullptr;
    }
    *t = TransEntry{requester, key, tid};
    s->pTransactions[slot] = t;
    return t;
}

// Removes the entry from the table, frees its key and hands the entry to the caller, who must free
// it and deal with the requester reference it still holds. The key may be reused from here on.
TransEntry* TakeTransaction(Server* s, std::uint8_t key) {
    if (!HOST_CHECK(s->pTransactions != nullptr)) return nullptr;
    for (std::uint8_t i = 0; i < s->currentMaxNbrOfTransEntries; ++i) {
        TransEntry* t = s->pTransactions[i];
        if (t && t->key == key) {
            s->pTransactions[i] = nullptr;
            FreeKey(s, key);
            return t;
        }
    }
    return nullptr;
}

// ---- Requests ----

// The content type of a subscribe or is-supported request; false when the
// request is too short for it.
bool ReadType(const std::uint8_t* p, std::uint32_t n, ContentType* t, std::uint32_t* mask) {
    *t = ContentType{};
    if (n < 9) return false;
    *mask = ContDisp_Get32(p + 4);
    const std::uint8_t length = p[8];
    // The binary length comes from the message, so it is checked against the payload before
    // anything is copied. With n = 20 a length of 11 passes and 12 does not; at 11 no byte is left
    // for the name's terminator, and TextCopy then refuses the request.
    if (9u + length > n) return false;
    bool bad = false;
    t->binary = BytesCopy(p + 9, length);
    t->length = t->binary ? length : 0;
    t->mime = TextCopy(p + 9 + length, n - 9 - length, &bad);
    if (bad) {
        TypeFree(*t);
        return false;
    }
    return true;
}

void HandleSubscribe(Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t kind = p[1] == CONT_DISP_DYN_SUBSCRIBE_REQ ? kDynamic : kStatic;
    const std::uint8_t answerId = kind == kDynamic ? CONT_DISP_DYN_SUBSCRIBE_RESP : CONT_DISP_SUBSCRIBE_RESP;
    ContentType t;
    std::uint32_t mask = 0;
    std::uint32_t status;
    if (!ReadType(p, n, &t, &mask) || !Usable(t) || mask == 0) {
        // Reached for a malformed request, a type without a name or binary code, or a mask of 0,
        // which could never match a dispatch.
        status = CONT_DISP_INVALID_REQUEST;
    } else if (FindSubscriber(s, t, mask, kind)) {
        // The lookup goes by overlapping masks, so a mask of 1 is refused as already subscribed
        // when the same type has a subscriber of this kind with mask 3.
        status = CONT_DISP_ALREADY_SUBSCRIBED;
    } else {
        void* ref = Keep(sender);
        status = AddSubscription(s, t, mask, ref, kind) ? CONT_DISP_SUCCESS : CONT_DISP_UNSPECIFIED_FAILURE;
        if (status != CONT_DISP_SUCCESS) Release(ref);
    }
    // On success the type is already empty and this does nothing; on the other paths it frees the
    // copies.
    TypeFree(t);
    Answer(s, sender, p[0], answerId, status);
}

void HandleUnsubscribe(Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t kind = p[1] == CONT_DISP_DYN_UNSUBSCRIBE_REQ ? kDynamic : kStatic;
    const std::uint8_t answerId = kind == kDynamic ? CONT_DISP_DYN_UNSUBSCRIBE_RESP : CONT_DISP_UNSUBSCRIBE_RESP;
    ContentType t{};
    std::uint32_t mask = 0;
    bool bad = n < 9;
    if (!bad) {
        mask = ContDisp_Get32(p + 4);
        t.mime = TextCopy(p + 8, n - 8, &bad);
    }
    std::uint32_t status;
    if (bad || !Usable(t) || mask == 0) status = CONT_DISP_INVALID_REQUEST;
    else if (!FindSubscriber(s, t, mask, kind)) status = CONT_DISP_NO_SUBSCRIBER;
    else status = RemoveSubscription(s, t, mask, kind) ? CONT_DISP_SUCCESS : CONT_DISP_UNSPECIFIED_FAILURE;
    Answer(s, sender, p[0], answerId, status);
    TypeFree(t);
}

void HandleIsSupported(Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    ContentType t;
    std::uint32_t mask = 0;
    std::uint32_t status;
    if (!ReadType(p, n, &t, &mask) || !Usable(t) || mask == 0) status = CONT_DISP_INVALID_REQUEST;
    else if (FindSubscriber(s, t, mask, kStatic) || FindSubscriber(s, t, mask, kDynamic)) status = CONT_DISP_SUCCESS;
    else status = CONT_DISP_NO_SUBSCRIBER;
    TypeFree(t);
    Answer(s, sender, p[0], CONT_DISP_IS_SUPPORTED_RESP, status);
}

// Sends the offer to `subscriber` in the requester's name; the transaction
// keeps the requester's reference until the verdict. False when no
// transaction could be opened (nothing sent).
bool ForwardDispatch(Server* s, void*& requester, void* subscriber, const std::uint8_t* p, std::uint32_t n) {
    // The request's first byte, its transaction id, is remembered in the entry, and the outgoing
    // copy gets the key instead.
    TransEntry* t = NewTransaction(s, requester, p[0]);
    if (!t) return false;
    std::uint8_t* m = ContDisp_MessageAlloc(n);
    if (!m) {
        // Undoes the transaction. The caller's requester has not been cleared yet, so the caller
        // still owns that reference and can answer with it.
        Free(TakeTransaction(s, t->key));
        return false;
    }
    std::memcpy(m, p, n);
    m[0] = t->key;
    m[1] = CONT_DISP_DISPATCH_IND;
    // Cleared before sending, so HandleDispatch won't release a reference the transaction now
    // holds. The forward below therefore reads it from the entry.
    requester = nullptr;  // the transaction's now
    if (g_output) g_output(subscriber, m);
    else CM_ComMgr_Forward(subscriber, t->requester, CONTDISP_RESOURCE, m);
    return true;
}

// A source id of this device's park table, read from the request.
bool ParkedHere(const CM_SourceId& id) {
    // Bits 16 to 30 must be zero and bits 8 to 15 must name this device; bit 31 is ignored. A
    // number of 0x00010005 is refused for its bit 16.
    return id.category == CM_SOURCE_PARKED && (id.number & 0x7FFF0000u) == 0 && ((id.number >> 8) & 0xFF) == ZN_DEV_OWN;
}

// Opens the parked source to read the type and mask, parks it again, then offers it to one
// subscriber. On success the requester hears nothing yet: the answer comes from
// HandleDispatchResp. Any other outcome is answered here at once.
void HandleDispatch(Server* s, void* sender, std::uint8_t* p, std::uint32_t n) {
    void* requester = Keep(sender);
    ContentType t{};
    std::uint32_t mask = 0;
    std::uint32_t status = CONT_DISP_INVALID_REQUEST;
    CM_SourceId id{}, again{0, CM_SOURCE_NONE};
    // The name ends within the payload, and the source is one of ours.
    if (n >= CONTDISP_DISPATCH_FIXED && std::memchr(p + 13, 0, n - 13)) {
        std::memcpy(&id.number, p + 4, 4);
        std::memcpy(&id.category, p + 8, 4);
    }
    CM_Source* source = ParkedHere(id) ? CM_Source_Create(&id) : nullptr;
    if (source) {
        // The MIME string is used where it lies, in the source.
        t.mime = reinterpret_cast<char*>(CM_Source_GetRequest(source, CONTDISP_KEY_MIME));
        if (t.mime && !t.mime[0]) t.mime = nullptr;
        if (auto* m = reinterpret_cast<const std::uint8_t*>(CM_Source_GetRequest(source, CONTDISP_KEY_MASK)))
            mask = ContDisp_Get32(m);
        if (auto* b = reinterpret_cast<const ContDispBinaryType*>(
                CM_Source_GetRequest(source, CONTDISP_KEY_BINARY_TYPE))) {
            t.binary = BytesCopy(b->bytes, b->length);
            t.length = t.binary ? b->length : 0;
        }
        // Parking again may give the source another id. It is written back into the payload before
        // ForwardDispatch copies it, so the subscriber gets the id that is valid now.
        again = *CM_Source_Park(source);
        std::memcpy(p + 4, &again.number, 4);
        std::memcpy(p + 8, &again.category, 4);
        if (Usable(t) && mask != 0) {
            void* hit = FindSubscriber(s, t, mask, kDynamic);
            if (!hit) hit = FindSubscriber(s, t, mask, kStatic);
            if (!hit) {
                const ContentType star{const_cast<char*>(kStarStar), nullptr, 0};
                hit = FindSubscriber(s, star, mask, kStatic);
            }
            if (!hit) {
                status = CONT_DISP_NO_SUBSCRIBER;
            } else if (Same(hit, requester)) {
                status = CONT_DISP_UNSPECIFIED_FAILURE;
            } else {
                status = ForwardDispatch(s, requester, hit, p, n) ? CONT_DISP_SUCCESS : CONT_DISP_UNSPECIFIED_FAILURE;
            }
        }
    } else {
        SimTrace("ContDisp: a dispatch without a parked source of this device (0x%08X/%u), refused",
                 static_cast<unsigned>(id.number), static_cast<unsigned>(id.category));
    }
    if (status != CONT_DISP_SUCCESS) {
        // Nobody takes the content: its source goes with the refusal (the
        // producer handed it over and holds nothing to take it back by).
        if (again.category != CM_SOURCE_NONE)
            if (CM_Source* back = CM_Source_Create(&again)) ooc_send0(back, OOC_DELETE);
        Answer(s, requester, p[0], CONT_DISP_DISPATCH_RESP, status);
        Release(requester);
    }
    // Only the binary copy is owned here. TypeFree would also free the name, which lies inside the
    // source.
    Free(t.binary);
}

void ExtReset(Server* s);

void HandleDispatchResp(Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t key = p[0];
    // The subscriber echoes the key in the first byte. A key out of range or not in use finds no
    // entry; no requester is told anything, but the sender still gets its acknowledgement.
    TransEntry* t = key >= 1 && key <= MAX_NBR_OF_TRANS_KEYS ? TakeTransaction(s, key) : nullptr;
    if (t) {
        // A verdict too short to hold a status counts as a failure, so the requester is still
        // answered.
        const std::uint32_t status = n >= 8 ? ContDisp_Get32(p + 4) : CONT_DISP_UNSPECIFIED_FAILURE;
        HOST_CHECK(status == CONT_DISP_SUCCESS || status == CONT_DISP_UNSPECIFIED_FAILURE);
        // The answer needs the requester's reference, so it goes out before the release.
        Answer(s, t->requester, t->requesterTid, CONT_DISP_DISPATCH_RESP, status);
        Release(t->requester);
        Free(t);
    }
    std::uint8_t* ack = ContDisp_MessageAlloc(4);
    if (!ack) return;
    ack[0] = key;
    ack[1] = CONT_DISP_DISPATCH_IND_ACK;
    Reply(s, sender, ack);
}

// ---- External dispatch ----

void StartTimer(std::uint32_t timer) {
    if (timer && timer != CONTDISP_DETACHED_TIMER) CM_Timer_Start(timer, CONTDISP_EXT_TIMEOUT_TICKS);
}
void StopTimer(std::uint32_t timer) {
    if (timer && timer != CONTDISP_DETACHED_TIMER) CM_Timer_Stop(timer);
}

// Serves refusals, errors, timeouts, the final verdict and destruction alike. Each resource is
// released only if present, so it also works on a half-filled state. Answers to the requester must
// be sent before it, as it drops the reference.
void ExtReset(Server* s) {
    ExtState& x = s->ext;
    if (x.timer && x.timer != CONTDISP_DETACHED_TIMER) CM_Timer_Delete(x.timer);
    if (x.buffer) RZ_Mem_Free(x.buffer);
    TypeFree(x.type);
    Release(x.requester);
    x = ExtState{};
}

void HandleExtDispatch(Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    if (s->ext.state != kExtIdle) {
        // One at a time: the one collecting goes on.
        Answer(s, sender, p[0], CONT_DISP_EXT_DISPATCH_RESP, CONT_DISP_UNSPECIFIED_FAILURE);
        return;
    }
    ExtState& x = s->ext;
    // Kept before the request has been checked; the refusal path returns it through ExtReset. The
    // state stays idle until everything has been obtained.
    x.requester = Keep(sender);
    std::uint32_t status = CONT_DISP_INVALID_REQUEST;
    ContentType t{};
    if (n >= 9 && 9u + p[7] <= n) {
        bool bad = false;
        const std::uint8_t length = p[7];
        t.binary = BytesCopy(p + 8, length);
        t.length = t.binary ? length : 0;
        t.mime = TextCopy(p + 9 + length, n - 9 - length, &bad);
        if (bad) TypeFree(t);
    }
    // High byte first: 0x01 and 0x2C give 300 bytes.
    const std::uint16_t total = n >= 7 ? static_cast<std::uint16_t>(p[4] << 8 | p[5]) : 0;
    if (Usable(t)) {
        // A static subscriber is looked for before any content is collected, so the peer doesn't
        // send fragments nobody wants.
        void* hit = FindSubscriber(s, t, CONTDISP_DEFAULT_MASK, kStatic);
        if (!hit) status = CONT_DISP_NO_SUBSCRIBER;
        else if (Same(hit, x.requester)) status = CONT_DISP_UNSPECIFIED_FAILURE;
        else status = CONT_DISP_SUCCESS;
    }
    // Reading p[6] is covered here: a success status needs a usable type, which is only read when
    // n is at least 9.
    if (status == CONT_DISP_SUCCESS && (p[6] == 0 || total == 0)) status = CONT_DISP_INVALID_REQUEST;
    if (status == CONT_DISP_SUCCESS) {
        x.buffer = static_cast<std::uint8_t*>(RZ_Mem_Malloc(total));
        // The timer is created only once the buffer exists. If either is missing, ExtReset frees
        // whichever was obtained.
        x.timer = !x.buffer ? 0
                  : g_output ? CONTDISP_DETACHED_TIMER
                             : CM_Timer_Create(CM_TIMER_ONESHOT, CONTDISP_EXT_TIMER_USER, s);
        if (!x.buffer || !x.timer) status = CONT_DISP_UNSPECIFIED_FAILURE;
    }
    if (status != CONT_DISP_SUCCESS) {
        TypeFree(t);
        Answer(s, x.requester, p[0], CONT_DISP_EXT_DISPATCH_RESP, status);
        ExtReset(s);
        return;
    }
    // The copies pass to the state here and are freed by ExtReset, so t must not be freed below.
    x.type = t;
    x.fragments = p[6];
    x.tid = p[0];
    x.reference = p[2];
    x.total = total;
    x.collected = 0;
    x.last = 0;
    x.state = kExtCollecting;
    std::uint8_t* ready = ContDisp_MessageAlloc(3);
    if (ready) {
        ready[0] = x.tid;
        ready[1] = CONT_DISP_EXT_DISPATCH_READY;
        ready[2] = x.reference;
        Reply(s, x.requester, ready);
    }
    // Started even when the ready message could not be allocated; the timeout then ends a
    // collection the peer never heard about.
    StartTimer(x.timer);
}

void FragmentAnswer(Server* s, void* to, std::uint8_t tid, std::uint8_t ref, std::uint8_t last, std::uint32_t status) {
    std::uint8_t* m = ContDisp_MessageAlloc(8);
    if (!m) return;
    m[0] = tid;
    m[1] = CONT_DISP_EXT_FRAGMENT_RESP;
    m[2] = ref;
    m[3] = last;
    ContDisp_Put32(m + 4, status);
    Reply(s, to, m);
}

void HandleExtFragment(Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    ExtState& x = s->ext;
    if (x.state == kExtDispatched) {
        // The content is on its way: the peer hears the final verdict.
        FragmentAnswer(s, sender, p[0], n > 2 ? p[2] : 0, x.last, CONT_DISP_UNEXPECTED_FRAGMENT);
        return;
    }
    // With no collection running, the sender is kept just for the refusal below; ExtReset then
    // releases it.
    if (!x.requester) x.requester = Keep(sender);
    StopTimer(x.timer);
    const std::uint16_t length = n >= 6 ? static_cast<std::uint16_t>(p[4] << 8 | p[5]) : 0;
    // The fragment's length must fit both the payload and what is left of the announced total.
    // With a total of 10 and 6 bytes collected, a fragment of 4 fits and one of 5 does not.
    const bool fits = n >= 6 && length > 0 && 6u + length <= n && x.collected + length <= x.total;
    // Fragments must come strictly in order, under the same transaction id and reference. A
    // repeated or skipped number isn't ignored: it is refused and the whole collection is dropped.
    const bool accepted = x.state == kExtCollecting && n >= 6 && p[0] == x.tid && p[2] == x.reference &&
                          p[3] == x.last + 1 && p[3] <= x.fragments && fits && x.buffer;
    std::uint32_t status = accepted ? CONT_DISP_SUCCESS : CONT_DISP_UNEXPECTED_FRAGMENT;
    if (accepted) {
        std::memcpy(x.buffer + x.collected, p + 6, length);
        x.collected = static_cast<std::uint16_t>(x.collected + length);
        x.last = p[3];
        if (x.last == x.fragments) {
            // Set before the send, because HandleOwnVerdict accepts a verdict only in this state.
            x.state = kExtDispatched;
            if (x.timer && x.timer != CONTDISP_DETACHED_TIMER) CM_Timer_Delete(x.timer);
            // Cleared so that ExtReset doesn't delete the timer again. From here on TimedOut no
            // longer applies.
            x.timer = 0;
            // The buffer goes to the content source; the collected bytes are
            // what is dispatched.
            if (ContDisp_SendContent(s, x.tid, x.type.mime, x.type.binary, x.type.length, 0, nullptr, x.collected,
                                     x.buffer, nullptr, 0, 0)) {
                // The content source owns the buffer now. After a failed send the pointer stays,
                // and ExtReset frees it.
                x.buffer = nullptr;
            } else {
                status = CONT_DISP_UNSPECIFIED_FAILURE;
            }
        }
    }
    const bool kept = x.state != kExtIdle;
    // Without a collection the state holds no ids, so the sender's own are echoed, with reference
    // 0 if the message is too short to have one.
    FragmentAnswer(s, x.requester, kept ? x.tid : p[0], kept ? x.reference : (n > 2 ? p[2] : 0), x.last, status);
    if (status != CONT_DISP_SUCCESS) ExtReset(s);
    else if (x.state == kExtCollecting) StartTimer(x.timer);
}

// The verdict on the server's own dispatch.
void HandleOwnVerdict(Server* s, const std::uint8_t* p, std::uint32_t n) {
    // A verdict arriving in any other state has nobody waiting for it and is ignored.
    if (s->ext.state != kExtDispatched) return;
    const std::uint32_t status = n >= 8 ? ContDisp_Get32(p + 4) : CONT_DISP_UNSPECIFIED_FAILURE;
    Answer(s, s->ext.requester, p[0], CONT_DISP_EXT_DISPATCH_RESP, status);
    ExtReset(s);
}

void TimedOut(Server* s, std::uint32_t handle) {
    ExtState& x = s->ext;
    // The handle is compared so that a late expiry of an earlier timer can't end the present
    // collection.
    if (x.state != kExtCollecting || handle != x.timer) return;
    Answer(s, x.requester, x.tid, CONT_DISP_EXT_DISPATCH_RESP, CONT_DISP_TIMEOUT);
    ExtReset(s);
}

// ---- Common messages ----

void NotIdentified(Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    std::uint8_t* m = ContDisp_MessageAlloc(CONTDISP_NOT_IDENTIFIED_SIZE);
    if (!m) return;
    m[0] = p[0];
    m[1] = COMMON_MESSAGE;
    m[2] = COMM_SERVICE_NOT_IDENTIFIED_RESP;
    m[3] = p[1];
    m[5] = n > 2 ? p[2] : 0;
    Reply(s, sender, m);
}

void HandleCommon(Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t sub = n > 2 ? p[2] : 0;
    // Not answered, as replying to such a notice could make two peers send notices back and forth
    // without end.
    if (sub == COMM_SERVICE_NOT_IDENTIFIED_RESP) return;
    if (sub == COMM_SERVER_VERSION_GET_REQ) {
        std::uint8_t* m = ContDisp_MessageAlloc(CONTDISP_VERSION_RESP_SIZE);
        if (!m) return;
        // The banner's size is a constant in a braced list of bytes, so a banner over 255 bytes
        // would not compile.
        const std::uint8_t head[] = {p[0], COMMON_MESSAGE, COMM_SERVER_VERSION_GET_RESP, 0, 0, 2, 1, 12, 1,
                                     sizeof CONTDISP_BANNER};
        std::memcpy(m, head, sizeof head);
        std::memcpy(m + sizeof head, CONTDISP_BANNER, sizeof CONTDISP_BANNER);
        Reply(s, sender, m);
        return;
    }
    NotIdentified(s, sender, p, n);
}

// ---- Message in ----

bool FromThisDevice(const std::uint8_t* payload) {
    // The payload pointer must point into a full message: its header lies directly before it and
    // holds the sending device.
    const std::uint8_t* h = payload - KMF_HEADER_SIZE;
    return (zn_media(h) & 0x7F) == 0 && (zn_sdev(h) & 0xFC) == ZN_DEV_OWN;
}

void Dropped(std::uint16_t key, std::uint32_t n) {
    SimTrace("ContDisp: message 0x%04X (%u bytes) from another device dropped", key, static_cast<unsigned>(n));
}

void MessageIn(Server* s, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    // Every handler may therefore read the transaction id and message id unchecked; anything
    // beyond them has to be checked against n.
    if (n < 2) return;
    if ((key >> 8) != CONTDISP_RESOURCE) return;
    const std::uint8_t id = p[1];
    switch (id) {
    // These requests are taken only from this device. The others, such as is-supported and the
    // external dispatch, go on to the second switch wherever they come from.
    case CONT_DISP_SUBSCRIBE_REQ:
    case CONT_DISP_DYN_SUBSCRIBE_REQ:
    case CONT_DISP_UNSUBSCRIBE_REQ:
    case CONT_DISP_DYN_UNSUBSCRIBE_REQ:
    case CONT_DISP_DISPATCH_REQ:
    case CONT_DISP_DISPATCH_IND_RESP:
        if (!FromThisDevice(p)) {
            Dropped(key, n);
            return;
        }
        break;
    default:
        break;
    }
    switch (id) {
    case CONT_DISP_SUBSCRIBE_REQ:
    case CONT_DISP_DYN_SUBSCRIBE_REQ: HandleSubscribe(s, sender, p, n); break;
    case CONT_DISP_UNSUBSCRIBE_REQ:
    case CONT_DISP_DYN_UNSUBSCRIBE_REQ: HandleUnsubscribe(s, sender, p, n); break;
    case CONT_DISP_IS_SUPPORTED_REQ: HandleIsSupported(s, sender, p, n); break;
    case CONT_DISP_DISPATCH_REQ: HandleDispatch(s, sender, p, n); break;
    case CONT_DISP_DISPATCH_RESP:
        // Only the verdict on the server's own dispatch comes here.
        HandleOwnVerdict(s, p, n);
        break;
    case CONT_DISP_DISPATCH_IND_RESP: HandleDispatchResp(s, sender, p, n); break;
    case CONT_DISP_EXT_DISPATCH_REQ: HandleExtDispatch(s, sender, p, n); break;
    case CONT_DISP_EXT_FRAGMENT_REQ: HandleExtFragment(s, sender, p, n); break;
    case COMMON_MESSAGE: HandleCommon(s, sender, p, n); break;
    default: NotIdentified(s, sender, p, n); break;
    }
}

// ---- The class ----

Server* S(void* o) { return static_cast<Server*>(o); }

// Only sets fields and frees nothing, so it may run only before the tables exist or after Destroy
// has freed them.
void Clear(Server* s) {
    s->pSubscriptions = nullptr;
    s->currentMaxNbrOfSubEntries = 0;
    s->pTransactions = nullptr;
    s->currentMaxNbrOfTransEntries = 0;
    s->keys = 0;
    s->ext = ExtState{};
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&Content_Dispatcher_Server_Class, o, id, a1, a2, a3);
    Server* s = S(o);
    Clear(s);
    s->object = static_cast<std::uint16_t>(a2);
    s->pSubscriptions = static_cast<SubEntry**>(Block((CONTDISP_TABLE_STEP + 1) * sizeof(SubEntry*)));
    // If the allocation fails, the count stays 0 beside a null table; the server exists, but the
    // subscription calls refuse to work.
    s->currentMaxNbrOfSubEntries = s->pSubscriptions ? CONTDISP_TABLE_STEP : 0;
    s->pTransactions = static_cast<TransEntry**>(Block((CONTDISP_TABLE_STEP + 1) * sizeof(TransEntry*)));
    s->currentMaxNbrOfTransEntries = s->pTransactions ? CONTDISP_TABLE_STEP : 0;
    if (g_output) s->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    else CM_ComMgr_Register(o, s->object, CONTDISP_RESOURCE);
    return ooc_ptr(o);
}

// Waiting requesters get no answer; only their references are released. The superclass runs last,
// once this class has given up its own resources.
OocWord Destroy(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Server* s = S(o);
    for (std::uint16_t i = 0; s->pSubscriptions && i < s->currentMaxNbrOfSubEntries; ++i) {
        SubEntry* e = s->pSubscriptions[i];
        if (!e) continue;
        Release(e->pSubscriber);
        Release(e->pDynamicSubscriber);
        TypeFree(e->type);
        Free(e);
    }
    Free(s->pSubscriptions);
    for (std::uint8_t i = 0; s->pTransactions && i < s->currentMaxNbrOfTransEntries; ++i) {
        TransEntry* t = s->pTransactions[i];
        if (!t) continue;
        Release(t->requester);
        Free(t);
    }
    Free(s->pTransactions);
    ExtReset(s);
    Clear(s);
    // Clears the global even when the object is deleted by another way than ContDisp_Delete.
    if (g_server == s) g_server = nullptr;
    return ooc_send_super(&Content_Dispatcher_Server_Class, o, id, a1, a2, a3);
}

OocWord OnMessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (p) {
        MessageIn(S(o), ooc_as<void>(a1), p, static_cast<std::uint16_t>(a3));
        // The payload is freed once the handler returns, so handlers must copy whatever they keep.
        CM_KMFMes_Free(p);
    }
    return 0;
}

OocWord OnTimer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    TimedOut(S(o), static_cast<std::uint32_t>(a1));
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Destroy},
                            {CL_MESSAGE_IN, OnMessageIn},
                            {CM_TIMER_EXPIRY, OnTimer},
                            {0, nullptr}};

}  // namespace

// The count of 4 leaves out the closing zero entry of kEvents.
const OocClass Content_Dispatcher_Server_Class = {&Content_Dispatcher_Server_Class, &ConnLayer_Class, kEvents, 4,
                                                  sizeof(Server), "Content_Dispatcher_Server"};

// A second call does nothing while a server exists. The global is set only after construction, so
// it is still null while Construct runs.
void ContDisp_Create(std::uint16_t object) {
    if (g_server) return;
    g_server = static_cast<Server*>(ooc_new(&Content_Dispatcher_Server_Class, nullptr, object, CONTDISP_RESOURCE));
}

void* ContDisp_Instance() { return g_server; }

void ContDisp_Delete() {
    if (!g_server) return;
    Server* s = g_server;
    ooc_send0(s, OOC_DELETE);
    g_server = nullptr;
}

// A snapshot by value, all zero when there is no server. It counts used slots apart from available
// ones.
ContDispServerView ContDisp_View() {
    ContDispServerView v{};
    const Server* s = g_server;
    if (!s) return v;
    v.subscriptionSlots = s->currentMaxNbrOfSubEntries;
    for (std::uint16_t i = 0; s->pSubscriptions && i < s->currentMaxNbrOfSubEntries; ++i)
        v.subscriptions = static_cast<std::uint16_t>(v.subscriptions + (s->pSubscriptions[i] ? 1 : 0));
    v.transactionSlots = s->currentMaxNbrOfTransEntries;
    for (std::uint8_t i = 0; s->pTransactions && i < s->currentMaxNbrOfTransEntries; ++i)
        v.transactions = static_cast<std::uint8_t>(v.transactions + (s->pTransactions[i] ? 1 : 0));
    v.keys = s->keys;
    v.extState = s->ext.state;
    v.extTimer = s->ext.timer;
    v.extCollected = s->ext.collected;
    return v;
}

void ContDisp_InitDetached(ContDispOutput output, ContDispRequestHook request) {
    if (g_server) return;
    // Set before the server is created, because Construct looks at it to decide whether to
    // register.
    g_output = output;
    g_contdisp_request_hook = request;
    ContDisp_Create(CONTDISP_SERVER_OBJECT);
}

void ContDisp_EndDetached() {
    ContDisp_Delete();
    g_output = nullptr;
    g_contdisp_request_hook = nullptr;
}

// Takes over the payload: it is freed here without a server, and by OnMessageIn otherwise.
void ContDisp_Deliver(void* sender, std::uint8_t* payload, std::uint16_t key) {
    if (!g_server) {
        CM_KMFMes_Free(payload);
        return;
    }
    ooc_send(g_server, CL_MESSAGE_IN, ooc_ptr(sender), ooc_ptr(payload), key);
}

void ContDisp_DetachedTimeout() {
    // Does something only during a detached collection, the one time the timer has this value.
    if (g_server && g_server->ext.timer == CONTDISP_DETACHED_TIMER) TimedOut(g_server, CONTDISP_DETACHED_TIMER);
}
