// INBOXServer: pushed service indications and loadings in, the inbox UI's
// requests served, the loadings opened or fetched while the phone is idle.
#include "inbox_server.h"

#include <cstring>

#include "SimStatusCounters.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "cont_disp.h"
#include "host/fatal.h"
#include "http_delegate.h"
#include "http_list.h"
#include "inbox_lib.h"
#include "inbox_parse.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "rtc_deleg.h"
#include "start_url_app.h"
#include "ucs2.h"
#include "zn.h"

// Turns pushed messages and inbox UI requests into store changes, replies and indications.
// MessageIn is the way in: content goes through ContentIn to the parsers, and requests from this
// device are sent on to their own handlers. A parsed SI waits in pendingSi and a parsed SL in the
// server's pendingSl until DateAnswer reports the clock, because expiry and reception dates depend
// on it. SlPump then picks one stored loading at a time, driven by the idle timer, by newly stored
// loadings and by the loader's shutdown. INBOXServer_Create has to run first, and the timers exist
// from the start event on.
InboxSi* pendingSi = nullptr;
// While this is nonzero, SiIn parks the first parsed indication in pendingSi without asking for
// the date, and frees the ones that follow.
std::uint8_t inboxUiBusy = 0;
extern const OocClass INBOXServer_Class;

namespace {

constexpr const char* kSiType = "application/vnd.wap.sic";
constexpr const char* kSlType = "application/vnd.wap.slc";
// One-byte form of the SI type, given in the subscription and compared by IsType when an offer
// carries no MIME string.
constexpr std::uint8_t kSiBinary = 0x2E;
constexpr std::uint8_t kSlBinary = 0x30;
// Handed to the idle timer by UiState. The phone counts as idle once this has run out, not when
// the idle report arrives.
constexpr std::uint16_t kIdlePeriod = 1000;
// Runs between SlPump choosing a high-priority loading and TimerExpired opening its link.
constexpr std::uint16_t kExecuteDelay = 1000;
constexpr OocWord kStartUrlMode = 1;
// Comes back as the second argument of the expiry event, where TimerExpired tells the two timers
// apart by it.
constexpr std::uint8_t kIdleTimerUser = 1;
constexpr std::uint8_t kExecuteTimerUser = 2;

// Events of the class.
constexpr std::uint16_t kListReq = 0x4501;
constexpr std::uint16_t kDeleteReq = 0x4502;
constexpr std::uint16_t kOpenReq = 0x4503;
constexpr std::uint16_t kDetailsReq = 0x4504;
constexpr std::uint16_t kUiState = 0x4505;
// The server sends this to itself when something waits for the clock. Sending it again while a
// query is open does no harm, since QueryDate then returns at once.
constexpr std::uint16_t kDateQuery = 0x4506;

constexpr std::uint16_t kScreenStateKey = 0x0E54;
constexpr std::uint16_t kFactoryResetKey = 0x3001;
constexpr std::uint8_t kCommonMessage = 0xF0;
constexpr std::uint8_t kCommonNotIdentified = 0x01;
constexpr std::uint8_t kCommonVersionReq = 0x02;
constexpr std::uint8_t kCommonVersionResp = 0x03;
constexpr char kBanner[] = "INBOXServer service inbox 1.0";

// The ConnLayer part comes first, so one address serves both as the Server and as the object
// handed to the framework; S depends on that. INBOXServer_Create zeroes the whole struct, so zero
// has to be a valid idle value for each member.
struct Server {
    ConnLayer cl;
    void* listRequester;  // a duplicated reference, released after the reply
    std::uint8_t listTid;
    // Non-null while a query is open. It is also the request block given to the delegate, so
    // DateAnswer frees it rather than QueryDate.
    RtcDelegStart* dateQuery;
    // A list request is waiting for the clock. DateAnswer serves it before a waiting SI or SL.
    std::uint8_t listPending;
    ucs2_char** cacheUrls;  // INBOX_SL_MAX entries, null where free
    // Parsed but not yet stored. While it is set, SlIn drops further loadings.
    InboxSl* pendingSl;
    // Owned here from the moment a loading is chosen until UrlOpened learns the outcome. SlPump
    // starts nothing new in between.
    InboxSl* slBeingOpened;
    std::uint32_t idleTimer;
    std::uint32_t executeTimer;
    // Set when a stored loading is to be announced to the user instead of opened automatically.
    // SlPump clears it after one indication or when no loading is found.
    std::uint8_t executeSlWaiting;
    // Derived from the settings and the store by AutoSlRecompute, so it is stale after either
    // changes until that runs again.
    std::uint8_t autoSlPending;
    std::uint8_t executeTimerRunning;
    std::uint8_t phoneIdle;
    // Cache loads still to be answered. SlPump chooses no further loading until it is back at
    // zero.
    std::uint8_t cacheLoadCount;
};

Server g_server;
bool g_created = false;
std::vector<InboxRequestSeen> g_seen;

void Seen(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    InboxRequestSeen r{static_cast<std::uint8_t>(key & 0xFF), 0, 0, false, {}};
    if (key == INBOX_KEY_OPEN_REQ && n >= sizeof(INBOX_OPEN_REQ)) {
        INBOX_OPEN_REQ o;
        std::memcpy(&o, p, sizeof o);
        r.index = o.index;
        r.type = o.type;
        r.hasUrl = o.url != nullptr;
        for (const ucs2_char* c = o.url; c && *c; ++c) r.url += static_cast<char16_t>(*c);
    } else if ((key == INBOX_KEY_DELETE_REQ || key == INBOX_KEY_DETAILS_REQ) && n >= 4) {
        r.index = p[2];
        r.type = p[3];
    }
    // The log keeps the first 256 requests and ignores later ones, which bounds its memory.
    if (g_seen.size() < 256) g_seen.push_back(r);
}
void* gpInboxHTTPLoader = nullptr;

Server* S(void* o) { return static_cast<Server*>(o); }

// ---- Helpers ----

ucs2_char* Copy(const ucs2_char* s) {
    // Null comes back both for a null string and for a failed allocation, so callers treat null as
    // "no string" without learning which it was.
    if (!s) return nullptr;
    const std::uint32_t n = ucs2_strlen(s);
    // One unit more than the length, for the terminator: a string of 5 units takes 6, which is 12
    // bytes with two-byte units.
    auto* b = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!b) return nullptr;
    std::memcpy(b, s, n * sizeof(ucs2_char));
    b[n] = 0;
    return b;
}


// Accepts null, which CacheUrlsFree depends on for the empty slots of its table.
void FreeBlock(void* p) {
    if (p) os_block_dealloc(p);
}

// An object that is no proxy lives on this device. For a proxy the low two bits of the device
// value are masked off before the comparison, so values differing only there count as the same
// device. A null sender is refused.
bool FromHere(void* sender) {
    if (!sender) return false;
    if (!CL_IsProxy(sender)) return true;
    return (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN;
}

// The caller gives up the message either way: it is sent on, or freed when there is no receiver. A
// null message, as from a failed pack, is ignored.
void Reply(Server* s, void* to, std::uint8_t* m) {
    if (!m) return;
    if (!to) {
        CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendResponse(to, s, m);
}

// A reply to the sender of a request: its reference is duplicated for the
// send and released after it.
void ReplyToSender(Server* s, void* sender, std::uint8_t* m) {
    if (!m) return;
    // With a null sender this stays null, and Reply then frees the message.
    void* to = sender ? reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE)) : nullptr;
    Reply(s, to, m);
    if (to) ooc_send0(to, CL_RELEASE);
}

// Takes the record over. It travels in the message as a pointer, so the caller must not touch or
// free it afterwards; if packing fails it is freed here, with isSl deciding which kind it is.
void Indicate(Server* s, void* record, std::uint16_t full, std::uint8_t stored, std::uint8_t isSl) {
    INBOX_NEW_IND ind{};
    ind.id = INBOX_MSG_NEW_IND;
    ind.record = record;
    ind.storeFull = full;
    ind.stored = stored;
    ind.isSl = isSl;
    std::uint8_t* m = InboxMsg_NewIndPack(ind);
    if (!m) {
        if (isSl) InboxSl_Free(static_cast<InboxSl*>(record));
        else InboxSi_Free(static_cast<InboxSi*>(record));
        return;
    }
    CM_ComMgr_SendInd(s, m);
}

// Unreadable settings count as off, and so does a stored value other than exactly 1.
std::uint8_t AutoSlOn() {
    std::uint8_t on = 0, autoOn = 0;
    if (InboxSett_Read(&on, &autoOn) != 0) return 0;
    return autoOn == 1 ? 1 : 0;
}

// Unlike the automatic switch, a nonzero value of any kind counts as on here; a failed read is
// off.
bool ServiceMessagesOn() {
    std::uint8_t on = 0, autoOn = 0;
    return InboxSett_Read(&on, &autoOn) == 0 && on != 0;
}

// Low-priority loadings are left out of the sum because they are announced through
// executeSlWaiting and not handled automatically. With the switch on, 0 cache and 1 high-priority
// loading give 1; with it off the result is 0 whatever the store holds.
void AutoSlRecompute(Server* s) {
    s->autoSlPending = AutoSlOn() &&
                       (InboxSl_CountByAction(INBOX_SL_CACHE) + InboxSl_CountByAction(INBOX_SL_EXECUTE_HIGH)) > 0;
}

// Takes the url block over: it goes to the start-URL application, or is freed when that
// application cannot be reached. The outcome returns as START_URL_APP_DONE and is handled by
// UrlOpened.
void OpenUrl(Server* s, ucs2_char* url) {
    if (!url) return;
    void* app = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, START_URL_APP_OBJECT));
    if (!app) {
        FreeBlock(url);
        return;
    }
    // The message carries bare pointers, which mean nothing to an object behind a proxy, so the
    // link is sent to a local object and freed otherwise.
    if (!CL_IsProxy(app)) ooc_send(app, START_URL_APP_LOAD_URL, ooc_ptr(s), ooc_ptr(url), kStartUrlMode);
    else FreeBlock(url);
    ooc_send0(app, CL_RELEASE);
}

// ---- The date-and-time query ----

void QueryDate(Server* s) {
    // One query at a time. What arrives meanwhile is served by the open query's answer or by the
    // one DateAnswer asks for next.
    if (s->dateQuery) return;
    auto* block = static_cast<RtcDelegStart*>(os_block_alloc(sizeof(RtcDelegStart)));
    if (!block) return;
    *block = RtcDelegStart{RTC_OP_DATE_TIME, 8, 0, 0, 0, 1, 1};
    // Recorded before the delegate starts, so that an answer arriving during the send already
    // finds the block.
    s->dateQuery = block;
    void* deleg = rtc_delegApplication_create(0, s);
    if (!deleg) {
        s->dateQuery = nullptr;
        FreeBlock(block);
        return;
    }
    ooc_send(deleg, RTC_DELEGATE_START, ooc_ptr(block), 0, 0);
}

// ---- The list ----

bool ItemNew(const InboxListItem& i) { return i.isNew != 0; }

// Whether a, before b, goes after it.
bool Swap(const InboxListItem& a, const InboxListItem& b) {
    // For a neighbouring pair: new items go before seen ones, new loadings before new indications,
    // high-priority loadings before low, and indications run high, medium, low.
    const bool an = ItemNew(a), bn = ItemNew(b);
    if (an && bn && a.isSl && b.isSl && a.action == INBOX_SL_EXECUTE_LOW && b.action == INBOX_SL_EXECUTE_HIGH)
        return true;
    if (an && bn && !a.isSl && b.isSl) return true;
    if (an && bn && !a.isSl && !b.isSl &&
        (a.action == INBOX_SI_SIGNAL_LOW || a.action == INBOX_SI_SIGNAL_MEDIUM) && b.action == INBOX_SI_SIGNAL_HIGH)
        return true;
    if (an && bn && !a.isSl && !b.isSl && a.action == INBOX_SI_SIGNAL_LOW && b.action == INBOX_SI_SIGNAL_MEDIUM)
        return true;
    if (!an && bn) return true;
    const bool alike = (an && bn && a.isSl == b.isSl && a.action == b.action) || (!an && !bn);
    // Here 0 from the comparison means a is the earlier one, so the later date moves forward.
    // Among seen items kind and action do not count: a seen SI of today goes before a seen SL of
    // yesterday.
    return alike && InboxDate_Compare(&a.date, &b.date) == 0;
}

void Sort(InboxListItem* items, unsigned n) {
    // Bounded: every pass of a consistent order moves one item home.
    for (unsigned pass = 0; pass <= n; ++pass) {
        bool swapped = false;
        // Written as i + 1 < n because n - 1 would wrap around for an unsigned n of 0.
        for (unsigned i = 0; i + 1 < n; ++i)
            if (Swap(items[i], items[i + 1])) {
                const InboxListItem t = items[i];
                items[i] = items[i + 1];
                items[i + 1] = t;
                swapped = true;
            }
        if (!swapped) return;
    }
}

// Returns a block of entries without a count, so one zeroed entry is kept behind the last. The
// caller owns the block; null stands for an empty list as well as for a failed allocation.
InboxListItem* ListBuild(bool purge) {
    if (purge) {
        const InboxDate now = INBOXServer_Now();
        // Done before the counts are taken, so the block is sized for what survives the purge.
        InboxSi_PurgeExpired(&now);
    }
    std::uint16_t sls[INBOX_SL_MAX];
    const std::uint16_t slCount = InboxSl_IndexList(0, sls, INBOX_SL_MAX);
    // The extra entry is the zeroed one at the end. With 2 SLs and 3 SIs the capacity is 6, and
    // the n + 1 < capacity tests stop at n = 5, leaving items[5] untouched.
    const unsigned capacity = slCount + InboxSi_Count() + 1u;
    auto* items = static_cast<InboxListItem*>(os_block_alloc(capacity * sizeof(InboxListItem)));
    if (!items) return nullptr;
    std::memset(items, 0, capacity * sizeof(InboxListItem));
    unsigned n = 0;
    for (std::uint16_t k = 0; k < slCount && n + 1 < capacity; ++k) {
        InboxSl* sl = nullptr;
        if (InboxSl_Read(sls[k], &sl) == INBOX_OK && sl) {
            // A summary without text is not counted. Its slot is wiped, so the next record can use
            // it and nothing half filled stays behind the last entry.
            if (InboxSl_SummaryMake(sl, sls[k], &items[n]) == INBOX_OK && items[n].text) ++n;
            else std::memset(&items[n], 0, sizeof items[n]);
        }
        InboxSl_Free(sl);
    }
    std::uint16_t index = INBOX_SI_END;
    // The SIs form a chain through their next indexes. A chain that loops while its summaries fail
    // would not advance n, so the number of reads is limited separately.
    unsigned guard = 0;
    if (InboxSi_HeadGet(&index) == INBOX_OK)
        while (index != INBOX_SI_END && n + 1 < capacity && guard++ < INBOX_SI_MAX + 1u) {
            InboxSi* si = nullptr;
            // Without the record its next index is unknown, so the walk ends here and the list
            // keeps what it has so far.
            if (InboxSi_Read(index, &si) != INBOX_OK || !si) break;
            if (InboxSi_SummaryMake(si, index, &items[n]) == INBOX_OK && items[n].text) ++n;
            else std::memset(&items[n], 0, sizeof items[n]);
            // Taken before the record is freed in the following step.
            index = si->next;
            InboxSi_Free(si);
        }
    if (n == 0) {
        os_block_dealloc(items);
        return nullptr;
    }
    Sort(items, n);
    return items;
}

// Answers the one waiting list request. Pass purge as false when the clock is not known, because
// expiry cannot be judged then.
void ListReply(Server* s, bool purge) {
    s->listPending = 0;
    INBOX_LIST_REPLY r{};
    r.tid = s->listTid;
    r.id = INBOX_MSG_LIST_REPLY;
    r.items = ListBuild(purge);
    void* to = s->listRequester;
    // The reference moves to the local variable, so a list request handled during the send cannot
    // release it a second time.
    s->listRequester = nullptr;
    std::uint8_t* m = InboxMsg_ListReplyPack(r);
    if (!m) InboxList_Free(r.items);
    else Reply(s, to, m);
    if (to) ooc_send0(to, CL_RELEASE);
}

// ---- SI processing ----

bool Present(const InboxDate& d) { return d.year != 0; }

}  // namespace

// Takes the record over: each path either frees it or passes it to Indicate. The order matters,
// since the id has to be filled in before the stored SIs are searched for it, and expired ones are
// purged before the new one is appended.
void INBOXServer_SiProcess(InboxSi* si) {
    if (!si) return;
    Server* s = &g_server;
    // A year of 0 marks a missing date. The id is tested before the link can stand in for it, so a
    // delete that has a link but no si-id is dropped.
    const bool empty = (si->action == INBOX_SI_DELETE && !si->siId) ||
                       (!si->text && !si->href && !si->siId && !Present(si->created) && !Present(si->expires));
    if (empty) {
        InboxSi_Free(si);
        return;
    }
    const InboxDate now = INBOXServer_Now();
    si->isNew = 1;
    if (Present(si->created) && !InboxDate_IsValid(&si->created) && !InboxDate_IsValid(&si->expires)) {
        InboxSi_Free(si);
        return;
    }
    // Kept if creation is earlier than expiry (result 0) and expiry is later than now (result 1).
    // Created at 10:00, expiring at 12:00 and received at 13:00, an SI passes the first test,
    // fails the second and is dropped.
    if (Present(si->expires) &&
        (InboxDate_Compare(&si->created, &si->expires) != 0 || InboxDate_Compare(&si->expires, &now) != 1)) {
        InboxSi_Free(si);
        return;
    }
    // The link serves as the id, so a later SI with the same link can be matched. It is a copy
    // because the record holds each string as its own block.
    if (!si->siId && si->href) si->siId = Copy(si->href);
    if (InboxSi_Count() >= 1) {
        InboxSi_PurgeExpired(&now);
        // An SI without a creation date is not matched against the stored ones, except when it
        // asks for a deletion.
        if ((Present(si->created) || si->action == INBOX_SI_DELETE) && si->siId) InboxSi_ReplaceById(si);
    }
    switch (si->action) {
        case INBOX_SI_SIGNAL_LOW:
            // A low-priority SI is stored quietly unless it takes the last place. With
            // INBOX_SI_MAX - 1 stored, the append fills the store and the user is told; with
            // fewer, the record is just freed below.
            if (InboxSi_Count() < INBOX_SI_MAX && InboxSi_Append(si) == INBOX_OK && InboxSi_Count() >= INBOX_SI_MAX) {
                Indicate(s, si, 1, 1, 0);
                return;
            }
            break;
        case INBOX_SI_SIGNAL_MEDIUM:
        case INBOX_SI_SIGNAL_HIGH:
            // An SI that could not be stored is still shown: the indication carries the record,
            // marked as not stored and with the store full.
            if (InboxSi_Append(si) != INBOX_OK) Indicate(s, si, 1, 0, 0);
            else Indicate(s, si, InboxSi_Count() >= INBOX_SI_MAX ? 1 : 0, 1, 0);
            return;
        // Other actions append nothing. A deletion has already done its work in
        // InboxSi_ReplaceById.
        default: break;
    }
    // Appending leaves the record with the caller, so the quiet low-priority case ends here too.
    InboxSi_Free(si);
}

namespace {

// ---- SL storing and the pump ----

void SlStore(Server* s) {
    InboxSl* sl = s->pendingSl;
    s->pendingSl = nullptr;
    if (!sl) return;
    // Loadings get their date on arrival, and the list sorts by it.
    sl->date = INBOXServer_Now();
    sl->isNew = 1;
    const std::uint8_t autoOn = AutoSlOn();
    const auto stored = [](std::uint8_t r) { return r == INBOX_SL_ADD_STORED || r == INBOX_SL_ADD_REPLACED; };
    switch (sl->action) {
        case INBOX_SL_EXECUTE_LOW:
            if (stored(InboxSl_Add(sl))) s->executeSlWaiting = 1;
            break;
        case INBOX_SL_EXECUTE_HIGH:
            // With automatic loading on, AutoSlRecompute counts this loading and SlPump opens it.
            // With it off, the user has to be told instead.
            if (stored(InboxSl_Add(sl)) && !autoOn) s->executeSlWaiting = 1;
            break;
        case INBOX_SL_CACHE:
            // Cache loadings are fetched without the user, so with automatic loading off they are
            // not stored at all.
            if (autoOn) InboxSl_Add(sl);
            break;
        default: host::assert_report("sl->action >= 5 && sl->action <= 7", __FILE__, __LINE__); break;
    }
    InboxSl_Free(sl);
}

void* LoaderNew(void* client) {
    auto* settings = static_cast<HTTP_Delegate_ClientSettings*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_ClientSettings)));
    if (!settings) return nullptr;
    std::memset(settings, 0, sizeof *settings);
    settings->wordB = 255;
    return http_delegate_new(client, settings);
}

// Called by CacheLoadsStart when there is no loader, and replaceable through
// INBOXServer_LoaderFactorySet.
void* (*g_loaderFactory)(void*) = LoaderNew;

// Each unit becomes one byte, so n + 1 bytes are enough; units from 0x80 up turn into '?', for
// example 0x00E9. The block comes from the HTTP allocator because LoadRequest frees it there.
char* Narrow(const ucs2_char* url) {
    const std::uint32_t n = ucs2_strlen(url);
    auto* out = static_cast<char*>(HTTP_Mem_Alloc(n + 1));
    if (!out) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<char>(url[i] < 0x80 ? url[i] : '?');
    out[n] = 0;
    return out;
}

void LoadRequest(void* loader, ucs2_char* url) {
    HTTP_Delegate_LoadRecord r{};
    r.url = Narrow(url);
    r.method = 0;
    r.headers = HTTP_List_New();
    r.body = nullptr;
    r.bodyLength = 0;
    r.loadType = 0;
    r.secondByte = 0;
    std::uint32_t loadId = 0;
    // The url pointer goes along as the mark of this load: LoadResponse finds the table entry by
    // comparing addresses, so the block must stay in place until then. The record itself is on the
    // stack and its parts are freed right after, so it holds good for this call alone.
    ooc_send(loader, PM_HTTPDELEGATE_LOAD, ooc_ptr(&r), ooc_ptr(url), ooc_ptr(&loadId));
    HTTP_Mem_Free(&r.url);
    HTTP_Headers_Delete(r.headers);
    HTTP_Mem_Free(&r.body);
}

// The entries go before the table that points to them, and the cleared pointer makes a second call
// harmless.
void CacheUrlsFree(Server* s) {
    if (!s->cacheUrls) return;
    for (unsigned i = 0; i < INBOX_SL_MAX; ++i) FreeBlock(s->cacheUrls[i]);
    os_block_dealloc(s->cacheUrls);
    s->cacheUrls = nullptr;
}

void CacheLoadsStart(Server* s) {
    // An existing loader is used again; LoaderShutDown is what deletes it and clears the pointer.
    if (!gpInboxHTTPLoader) gpInboxHTTPLoader = g_loaderFactory(s);
    if (!gpInboxHTTPLoader) {
        host::assert_report("gpInboxHTTPLoader", __FILE__, __LINE__);
        return;
    }
    std::uint16_t indexes[INBOX_SL_MAX];
    const std::uint16_t n = InboxSl_IndexList(1, indexes, INBOX_SL_MAX);
    CacheUrlsFree(s);
    s->cacheUrls = static_cast<ucs2_char**>(os_block_alloc(INBOX_SL_MAX * sizeof(ucs2_char*)));
    if (!s->cacheUrls) return;
    std::memset(s->cacheUrls, 0, INBOX_SL_MAX * sizeof(ucs2_char*));
    unsigned count = 0;
    for (std::uint16_t k = 0; k < n; ++k) {
        InboxSl* sl = nullptr;
        if (InboxSl_Read(indexes[k], &sl) == INBOX_OK && sl && sl->url) s->cacheUrls[count++] = Copy(sl->url);
        InboxSl_Free(sl);
    }
    // Set before the first request goes out, because LoadResponse counts down from it and may run
    // during a send.
    s->cacheLoadCount = static_cast<std::uint8_t>(count);
    // The table is checked on each round: a response handled during a send can empty an entry or
    // free the whole table.
    for (unsigned i = 0; i < count; ++i)
        if (s->cacheUrls && s->cacheUrls[i]) LoadRequest(gpInboxHTTPLoader, s->cacheUrls[i]);
}

// Cache loadings come first, then high priority, then low, and the oldest within each. A stored
// low-priority loading is thus not reached while one of the other two remains. The caller owns the
// record.
InboxSl* SlNext() {
    for (std::uint8_t action : {INBOX_SL_CACHE, INBOX_SL_EXECUTE_HIGH, INBOX_SL_EXECUTE_LOW}) {
        InboxSl* sl = nullptr;
        if (InboxSl_OldestByAction(action, &sl) == INBOX_OK && sl) return sl;
        InboxSl_Free(sl);
    }
    return nullptr;
}

// Starts at most one piece of work per call and returns without doing anything when the conditions
// do not hold, so it can be called after each change of state.
void SlPump(Server* s) {
    AutoSlRecompute(s);
    // An SL still being opened counts as a running delay: one at a time.
    const bool delay = s->executeTimerRunning || s->slBeingOpened;
    // Automatic work needs an idle phone. Announcing a loading does not, but it waits until no
    // automatic work is pending: one cache loading in the store with automatic loading on holds
    // back the announcement of a low-priority one.
    if (!delay && s->cacheLoadCount == 0 &&
        ((s->phoneIdle && s->autoSlPending) || (!s->autoSlPending && s->executeSlWaiting))) {
        InboxSl* sl = SlNext();
        if (!sl) {
            s->executeSlWaiting = 0;
        } else if (sl->action == INBOX_SL_EXECUTE_LOW) {
            Indicate(s, sl, 0, 1, 1);
            // Indicate has taken the record, so the pointer is cleared to keep the free below from
            // touching it.
            sl = nullptr;
            s->executeSlWaiting = 0;
        } else if (sl->action == INBOX_SL_EXECUTE_HIGH) {
            if (AutoSlOn()) {
                // The record stays with the server through the delay, and UrlOpened needs it
                // afterwards to update the store.
                s->slBeingOpened = sl;
                sl = nullptr;
                CM_Timer_Start(s->executeTimer, kExecuteDelay);
                s->executeTimerRunning = 1;
            } else {
                Indicate(s, sl, 0, 1, 1);
                sl = nullptr;
                s->executeSlWaiting = 0;
            }
        } else {
            // The record only served to choose this branch. CacheLoadsStart reads the loadings
            // again itself, and they leave the store one by one as LoadResponse handles them.
            CacheLoadsStart(s);
        }
        AutoSlRecompute(s);
        InboxSl_Free(sl);
    } else if (!s->phoneIdle && s->cacheLoadCount > 0 && gpInboxHTTPLoader) {
        ooc_send0(gpInboxHTTPLoader, PM_HTTPDELEGATE_SHUTDOWN);
    }
}

// ---- SI and SL in ----

void SiIn(Server* s, std::uint8_t* data, std::uint32_t length) {
    InboxSi* si = InboxSi_New();
    const bool ok = si && InboxSi_Parse(data, length, si);
    // The parser puts strings in blocks of their own, so the document can go whether or not it was
    // valid.
    FreeBlock(data);
    if (!ok) {
        SimTraceWrite("INBOXServer: a service indication that does not parse dropped\n");
        InboxSi_Free(si);
        return;
    }
    if (inboxUiBusy) {
        if (pendingSi) InboxSi_Free(si);
        else pendingSi = si;
        return;
    }
    // With the UI not busy, the newest SI replaces one still waiting for the clock. This is the
    // reverse of SlIn, where the first one stays.
    InboxSi_Free(pendingSi);
    pendingSi = si;
    ooc_send0(s, kDateQuery);
}

void SlIn(Server* s, std::uint8_t* data, std::uint32_t length) {
    if (s->pendingSl) {
        FreeBlock(data);
        return;
    }
    InboxSl* sl = InboxSl_New();
    const bool ok = sl && InboxSl_Parse(data, length, sl);
    FreeBlock(data);
    // The link is required because the store looks loadings up by it, and without one there is
    // nothing to open or fetch.
    if (!ok || !sl->url) {
        SimTraceWrite("INBOXServer: a service loading without a link dropped\n");
        InboxSl_Free(sl);
        return;
    }
    s->pendingSl = sl;
    ooc_send0(s, kDateQuery);
}

// The MIME string decides alone when present, even if the binary type says something else.
// Otherwise the binary type has to be exactly one byte and equal.
bool IsType(const ContDispDispatchInd* ind, const char* mime, std::uint8_t binary) {
    if (ind->mimeType) return std::strcmp(ind->mimeType, mime) == 0;
    return ind->binaryType && ind->binaryTypeLength == 1 && ind->binaryType[0] == binary;
}

void ContentIn(Server* s, const std::uint8_t* payload) {
    const std::uint32_t n = kmf_payload_available(payload);
    if (n < 1) return;
    // The answer reports success before the content is looked at, so a document dropped later is
    // not reported to the dispatcher.
    ContDisp_DispatchResp(s, payload[0], CONT_DISP_SUCCESS);
    // The offer is always taken back: its content source leaves the park
    // table, also when service messages are off.
    ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(payload);
    if (!ind) return;
    if (ServiceMessagesOn() && ind->data) {
        const bool si = IsType(ind, kSiType, kSiBinary);
        const bool sl = !si && IsType(ind, kSlType, kSlBinary);
        if (si || sl) {
            const std::uint32_t length = ind->dataLength;
            // Empty content still gets a one-byte block, so null means a failed allocation and
            // nothing else. SiIn and SlIn take the copy over and free it.
            auto* copy = static_cast<std::uint8_t*>(os_block_alloc(length ? length : 1));
            if (copy) {
                std::memcpy(copy, ind->data, length);
                if (si) SiIn(s, copy, length);
                else SlIn(s, copy, length);
            }
        }
    }
    ContDisp_FreeDispatchInd(ind);
}

// ---- Events ----

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Server* s = S(o);
    const std::uint8_t si = kSiBinary, sl = kSlBinary;
    ContDisp_SubscribeReq(1, s, kSiType, &si, 1);
    ContDisp_SubscribeReq(2, s, kSlType, &sl, 1);
    AutoSlRecompute(s);
    // The tests keep a repeated start from creating a second timer; Deactivate sets both to 0 so
    // that the next start makes new ones.
    if (!s->idleTimer) s->idleTimer = CM_Timer_Create(CM_TIMER_ONESHOT, kIdleTimerUser, s);
    if (!s->executeTimer) s->executeTimer = CM_Timer_Create(CM_TIMER_ONESHOT, kExecuteTimerUser, s);
    return ooc_send_super(&INBOXServer_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Server* s = S(o);
    ContDisp_UnsubscribeReq(1, s, kSiType);
    ContDisp_UnsubscribeReq(2, s, kSlType);
    if (s->idleTimer) CM_Timer_Delete(s->idleTimer);
    if (s->executeTimer) CM_Timer_Delete(s->executeTimer);
    s->idleTimer = s->executeTimer = 0;
    s->executeTimerRunning = 0;
    return ooc_send_super(&INBOXServer_Class, o, id, a1, a2, a3);
}

void Common(Server* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    if (n < 2) return;
    if (n > 2 && p[2] == kCommonNotIdentified) return;  // an answer, not a request
    // Room for the longer of the two answers. The banner is 30 bytes with its terminator, so the
    // version answer is 10 + 30 = 40 bytes and its last head byte is 30; the other answer takes 8.
    std::uint8_t bytes[10 + sizeof kBanner];
    std::uint32_t size = 0;
    if (n > 2 && p[2] == kCommonVersionReq) {
        const std::uint8_t head[] = {p[0], kCommonMessage, kCommonVersionResp, 1, 0, 0, 0, 0, 1,
                                     static_cast<std::uint8_t>(sizeof kBanner)};
        std::memcpy(bytes, head, sizeof head);
        std::memcpy(bytes + sizeof head, kBanner, sizeof kBanner);
        size = sizeof head + sizeof kBanner;
    } else {
        // The type byte of the message not understood is sent back, so the sender can tell which
        // one was meant.
        const std::uint8_t answer[] = {p[0], kCommonMessage, kCommonNotIdentified, p[1], 0, 0, 0, 0};
        std::memcpy(bytes, answer, sizeof answer);
        size = sizeof answer;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    std::memcpy(m, bytes, size);
    ReplyToSender(s, sender, m);
}

// Owns the message block. It is freed at the end, except for the UI requests, whose handlers take
// it over; a new case must do one or the other.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    Server* s = S(o);
    void* sender = ooc_as<void>(a1);
    auto* payload = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!payload) return 0;
    const std::uint32_t n = kmf_payload_available(payload);
    if ((key >> 8) == INBOX_SERVER_RESOURCE) Seen(key, payload, n);
    switch (key) {
        case INBOX_KEY_LIST_REQ:
        case INBOX_KEY_OPEN_REQ:
        case INBOX_KEY_DELETE_REQ:
        case INBOX_KEY_DETAILS_REQ: {
            // Their answers and the open request's link are pointers of this
            // device.
            if (!FromHere(sender)) {
                SimTraceWrite("INBOXServer: a request from another device dropped\n");
                break;
            }
            const std::uint16_t event = key == INBOX_KEY_LIST_REQ     ? kListReq
                                        : key == INBOX_KEY_OPEN_REQ   ? kOpenReq
                                        : key == INBOX_KEY_DELETE_REQ ? kDeleteReq
                                                                      : kDetailsReq;
            // The handler frees the block through TakeRequest, hence the return past the free
            // below.
            ooc_send(s, event, a1, a2, a3);
            return 0;
        }
        case CONTDISP_DISPATCH_IND:
            if (FromHere(sender)) ContentIn(s, payload);
            else SimTraceWrite("INBOXServer: content from another device dropped\n");
            break;
        case kScreenStateKey: ooc_send(s, kUiState, a2, 0, 0); break;
        case kFactoryResetKey:
            // The length is tested before the third byte is read, and the store is emptied for the
            // value 0xFF alone.
            if (n > 2 && payload[2] == 0xFF) Inbox_StoreReset();
            break;
        default:
            if (n >= 2 && payload[1] == kCommonMessage && (key >> 8) == INBOX_SERVER_RESOURCE)
                Common(s, sender, payload, n);
            break;
    }
    CM_KMFMes_Free(payload);
    return 0;
}

// The request in the message block of `a2` unpacked into *r; the block is
// freed either way.
template <class Request>
bool TakeRequest(OocWord a2, bool (*unpack)(const std::uint8_t*, Request*), Request* r) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    const bool ok = unpack(payload, r);
    CM_KMFMes_Free(payload);
    // On false the handlers return at once, so a request that cannot be unpacked gets no reply.
    return ok;
}

OocWord ListReq(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Server* s = S(o);
    INBOX_LIST_REQ r{};
    if (!TakeRequest(a2, InboxMsg_ListReqUnpack, &r)) return 0;
    // A new list request takes the place of one still waiting: the earlier requester's reference
    // is released and the reply goes to the later one.
    if (s->listRequester) ooc_send0(s->listRequester, CL_RELEASE);
    s->listRequester = reinterpret_cast<void*>(ooc_send0(ooc_as<void>(a1), CL_DUPLICATE));
    s->listTid = r.tid;
    // The clock is needed just to purge expired SIs. With none stored the list goes out at once.
    if (InboxSi_Count() >= 1) {
        s->listPending = 1;
        ooc_send0(s, kDateQuery);
    } else {
        ListReply(s, true);
    }
    return 0;
}

OocWord DeleteReq(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Server* s = S(o);
    INBOX_ITEM_REQ r{};
    if (!TakeRequest(a2, InboxMsg_ItemReqUnpack, &r)) return 0;
    if (r.type == INBOX_ITEM_SL) InboxSl_Delete(r.index);
    else InboxSi_Delete(r.index);
    // Sent whatever the store answered, so the reply confirms the request and not that the item
    // existed.
    ReplyToSender(s, ooc_as<void>(a1), InboxMsg_DeleteReplyPack({r.tid, INBOX_MSG_DELETE_REPLY, 0, 0}));
    return 0;
}

// The indication stored at `index`, marked as seen; null when it cannot be
// read.
InboxSi* ReadSiSeen(std::uint16_t index) {
    InboxSi* si = nullptr;
    if (InboxSi_Read(index, &si) == INBOX_OK && si) {
        si->isNew = 0;
        // Written back so that the next list sorts this SI among the seen items. The caller gets
        // the record even if this fails.
        InboxSi_Rewrite(index, si);
        return si;
    }
    InboxSi_Free(si);
    return nullptr;
}

OocWord OpenReq(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Server* s = S(o);
    INBOX_OPEN_REQ r{};
    if (!TakeRequest(a2, InboxMsg_OpenReqUnpack, &r)) return 0;
    ucs2_char* url = nullptr;
    // A link in the request is used as it is, without reading the record or marking it as seen.
    if (r.url) {
        url = r.url;  // the request's block passes to the server
    } else if (r.type == INBOX_ITEM_SL) {
        InboxSl* sl = nullptr;
        if (InboxSl_Read(r.index, &sl) == INBOX_OK && sl) {
            url = Copy(sl->url);
            // A loading from an earlier open is given up first. The new one is kept so that
            // UrlOpened can remove it from the store once it has opened.
            InboxSl_Free(s->slBeingOpened);
            s->slBeingOpened = sl;
        } else {
            host::assert_report("InboxSl_Read(index) == INBOX_OK", __FILE__, __LINE__);
            InboxSl_Free(sl);
        }
    } else {
        InboxSi* si = ReadSiSeen(r.index);
        if (si) {
            url = Copy(si->href);
        } else {
            // Nothing to open: the answer still goes.
            host::assert_report("InboxSi_Read(index) == INBOX_OK", __FILE__, __LINE__);
        }
        InboxSi_Free(si);
    }
    // With no link this does nothing, and the reply below still goes.
    OpenUrl(s, url);
    ReplyToSender(s, ooc_as<void>(a1), InboxMsg_OpenReplyPack({r.tid, INBOX_MSG_OPEN_REPLY, 0}));
    return 0;
}

OocWord DetailsReq(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Server* s = S(o);
    INBOX_ITEM_REQ r{};
    if (!TakeRequest(a2, InboxMsg_ItemReqUnpack, &r)) return 0;
    void* record = nullptr;
    if (r.type == INBOX_ITEM_SL) {
        InboxSl* sl = nullptr;
        if (InboxSl_Read(r.index, &sl) == INBOX_OK && sl) {
            // Changes the stored flag only. The record read above keeps its earlier value in the
            // reply, whereas ReadSiSeen clears it in the returned SI as well.
            InboxSl_NewFlagSet(r.index, 0);
            record = sl;
        } else {
            InboxSl_Free(sl);
        }
    } else {
        record = ReadSiSeen(r.index);
    }
    INBOX_DETAILS_REPLY d{};
    d.tid = r.tid;
    d.id = INBOX_MSG_DETAILS_REPLY;
    d.record = record;
    d.type = r.type;
    std::uint8_t* m = InboxMsg_DetailsReplyPack(d);
    // The reply would have carried the record as a pointer; without a reply it is still owned here
    // and is freed by its kind. A record that could not be read does not end up here: the reply is
    // packed with null.
    if (!m) {
        if (r.type == INBOX_ITEM_SL) InboxSl_Free(static_cast<InboxSl*>(record));
        else InboxSi_Free(static_cast<InboxSi*>(record));
        return 0;
    }
    ReplyToSender(s, ooc_as<void>(a1), m);
    return 0;
}

// Idle: byte 19 set, and either 9 and 26 set, or 9 clear with 37 and 43
// clear.
OocWord UiState(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Server* s = S(o);
    const auto* p = ooc_as<std::uint8_t>(a1);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // Bytes past the end read as 0, so a report shorter than 20 bytes has byte 19 clear and counts
    // as not idle.
    const auto b = [&](unsigned i) { return i < n ? p[i] : std::uint8_t{0}; };
    const bool idle = b(19) && ((b(9) && b(26)) || (!b(9) && !b(37) && !b(43)));
    if (idle) {
        SimSetPhoneIdle(1);
        // Idle takes effect when the timer expires, while the end of idle takes effect at once in
        // the other branch.
        CM_Timer_Start(s->idleTimer, kIdlePeriod);
    } else {
        SimSetPhoneIdle(0);
        CM_Timer_Stop(s->idleTimer);
        s->phoneIdle = 0;
        // Cache loads run only while the phone is idle.
        if (s->cacheLoadCount > 0 && gpInboxHTTPLoader) ooc_send0(gpInboxHTTPLoader, PM_HTTPDELEGATE_SHUTDOWN);
    }
    return 0;
}

OocWord DateQuery(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    QueryDate(S(o));
    return 0;
}

// Serves one waiting item per answer: the list, then the SI, then the SL. With all three waiting,
// the first answer sends the list and asks again for the SI, whose answer asks once more for the
// SL.
OocWord DateAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Server* s = S(o);
    const auto* result = ooc_as<const RtcDelegResultRecord>(a1);
    const bool set = result && result->status == RTC_STATUS_DONE;
    // The query stays marked as open while the item is served, so a date request made meanwhile is
    // ignored and the check at the end asks once for all.
    RtcDelegStart* block = s->dateQuery;
    if (set) {
        if (s->listPending) {
            ListReply(s, true);
        } else if (pendingSi) {
            InboxSi* si = pendingSi;
            pendingSi = nullptr;
            INBOXServer_SiProcess(si);
        } else if (s->pendingSl) {
            SlStore(s);
            SlPump(s);
        }
    } else if (s->listPending) {
        // The list goes without the clock: expired SIs stay until the next.
        ListReply(s, false);
    } else if (pendingSi) {
        // Without a clock neither dates nor expiry can be judged, so a waiting SI or SL is
        // dropped, unlike the list.
        InboxSi_Free(pendingSi);
        pendingSi = nullptr;
    } else {
        InboxSl_Free(s->pendingSl);
        s->pendingSl = nullptr;
    }
    if (s->dateQuery == block) s->dateQuery = nullptr;
    FreeBlock(block);
    // What came while the query was open asks again.
    if (!s->dateQuery && ((pendingSi && !inboxUiBusy) || s->pendingSl)) ooc_send0(s, kDateQuery);
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord TimerExpired(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    Server* s = S(o);
    const auto user = static_cast<std::uint8_t>(a2);
    if (user == kIdleTimerUser) {
        CM_Timer_Stop(s->idleTimer);
        s->phoneIdle = 1;
        SlPump(s);
    } else if (user == kExecuteTimerUser) {
        CM_Timer_Stop(s->executeTimer);
        s->executeTimerRunning = 0;
        // OpenUrl gives its block away, so it gets a copy; the record and its link are still
        // needed in UrlOpened.
        if (s->slBeingOpened) OpenUrl(s, Copy(s->slBeingOpened->url));
    }
    return 0;
}

OocWord UrlOpened(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Server* s = S(o);
    InboxSl* sl = s->slBeingOpened;
    // Links of SIs and links given in the request have no loading behind them, so their outcome
    // changes nothing.
    if (!sl) return 0;
    s->slBeingOpened = nullptr;
    const bool opened = static_cast<std::uint8_t>(a1) == 1;
    if (sl->action == INBOX_SL_EXECUTE_LOW) {
        // A loading that failed to open stays stored, so the user can try again.
        if (opened) InboxSl_DeleteByUrl(INBOX_SL_EXECUTE_LOW, sl->url);
    } else if (sl->action == INBOX_SL_EXECUTE_HIGH) {
        // Removed whatever the outcome. After a failure it is stored again as low priority, which
        // SlPump announces instead of opening by itself.
        InboxSl_DeleteByUrl(INBOX_SL_EXECUTE_HIGH, sl->url);
        if (!opened) {
            sl->action = INBOX_SL_EXECUTE_LOW;
            InboxSl_Add(sl);
        }
    }
    InboxSl_Free(sl);
    return 0;
}

OocWord LoadResponse(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Server* s = S(o);
    // The answer's content is not used; what counts is which link it belongs to.
    http_delegate_response_free(ooc_as<HTTP_Delegate_Response>(a1));
    const auto* url = ooc_as<ucs2_char>(a2);
    if (!s->cacheUrls || !url) return 0;
    for (unsigned i = 0; i < INBOX_SL_MAX; ++i) {
        // Addresses are compared, not text, so two loadings with the same link keep separate
        // entries.
        if (s->cacheUrls[i] != url) continue;
        // Repeats until no cache loading with this link is left, which covers duplicates in the
        // store.
        while (InboxSl_DeleteByUrl(INBOX_SL_CACHE, s->cacheUrls[i]) == INBOX_OK) {
        }
        FreeBlock(s->cacheUrls[i]);
        s->cacheUrls[i] = nullptr;
        // Tested first because the count is one byte: going below 0 would make it 255, and SlPump
        // would then wait for loads that do not exist.
        if (s->cacheLoadCount) --s->cacheLoadCount;
        if (s->cacheLoadCount == 0) {
            CacheUrlsFree(s);
            // The last answer ends the round. LoaderShutDown then deletes the loader and lets
            // SlPump look for the next loading.
            if (gpInboxHTTPLoader) ooc_send0(gpInboxHTTPLoader, PM_HTTPDELEGATE_SHUTDOWN);
        }
        return 0;
    }
    return 0;
}

// The count is cleared before SlPump runs, as it would otherwise start nothing. Loads cut short
// keep their loadings in the store, to be fetched in a later round.
OocWord LoaderShutDown(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Server* s = S(o);
    s->cacheLoadCount = 0;
    CacheUrlsFree(s);
    if (void* loader = gpInboxHTTPLoader) {
        // Cleared before the delete, so nothing reaches the loader while it goes, and the pump
        // below creates a new one if needed.
        gpInboxHTTPLoader = nullptr;
        ooc_send0(loader, OOC_DELETE);
    }
    SlPump(s);
    return 0;
}

const OocEvent kEvents[] = {
    {CL_START, Start},
    {CL_DEACTIVATE, Deactivate},
    {CL_MESSAGE_IN, MessageIn},
    {CM_TIMER_EXPIRY, TimerExpired},
    {kListReq, ListReq},
    {kDeleteReq, DeleteReq},
    {kOpenReq, OpenReq},
    {kDetailsReq, DetailsReq},
    {kUiState, UiState},
    {kDateQuery, DateQuery},
    {RTC_DELEGATE_RESULT, DateAnswer},
    {RTC_DELEGATE_ENDED, Ignored},
    {START_URL_APP_DONE, UrlOpened},
    {PM_HTTPDELEGATE_LOAD_RESP, LoadResponse},
    {PM_HTTPDELEGATE_SHUTDOWN_RESP, LoaderShutDown},
    {PM_HTTPDELEGATE_LOAD_ACK, Ignored},
    {0xC022, Ignored},
    {0xC024, Ignored},
    {0xC025, Ignored},
    {PM_HTTPDELEGATE_BEARER_STATUS, Ignored},
    {PM_HTTPDELEGATE_CANCELALL_RESP, Ignored},
    {PM_HTTPDELEGATE_CLEARCACHE_RESP, Ignored},
    {PM_HTTPDELEGATE_CLEARCOOKIE_RESP, Ignored},
    {0, nullptr},
};

const std::uint16_t kIndications[] = {0xFFFF, kFactoryResetKey, kScreenStateKey, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

}  // namespace

// The event count leaves out the closing {0, nullptr} entry, hence the - 1.
const OocClass INBOXServer_Class = {&INBOXServer_Class, &ConnLayer_Class, kEvents,
                                    sizeof kEvents / sizeof kEvents[0] - 1, sizeof(Server), "INBOXServer"};

void INBOXServer_Create(std::uint16_t object) {
    // A second call does nothing while the server is still registered. If its registration is
    // gone, it is built again from zero.
    if (g_created && CM_ComMgr_Record(&g_server)) return;
    std::memset(static_cast<void*>(&g_server), 0, sizeof g_server);
    g_server.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&INBOXServer_Class, &g_server, 0, 0);
    CM_ComMgr_Register(&g_server, object, INBOX_SERVER_RESOURCE);
    CM_ComMgr_SetSubscriptions(&g_server, kSubscriptions);
    // The store is checked before the server is set ready.
    Inbox_StoreCheck();
    g_server.listPending = 0;
    g_server.executeSlWaiting = 0;
    g_server.phoneIdle = 0;
    g_server.cacheLoadCount = 0;
    g_server.cacheUrls = nullptr;
    g_server.pendingSl = nullptr;
    g_server.executeTimerRunning = 0;
    CM_ComMgr_SetReady(&g_server);
    g_created = true;
}

void* INBOXServer_Instance() { return g_created ? &g_server : nullptr; }
std::uint32_t INBOXServer_IdleTimer() { return g_created ? g_server.idleTimer : 0; }
std::uint32_t INBOXServer_ExecuteTimer() { return g_created ? g_server.executeTimer : 0; }

// Null brings back the standard loader. A loader that already exists stays in use until it is shut
// down.
void INBOXServer_LoaderFactorySet(void* (*create)(void* client)) { g_loaderFactory = create ? create : LoaderNew; }

std::vector<InboxRequestSeen> INBOXServer_RequestsForTest() { return g_seen; }

void INBOXServer_ResetForTest() {
    // A new phone: what the server held lived on the old phone's heap.
    g_seen.clear();
    pendingSi = nullptr;
    inboxUiBusy = 0;
    gpInboxHTTPLoader = nullptr;
    g_loaderFactory = LoaderNew;
    if (!g_created) return;
    Server* s = &g_server;
    s->pendingSl = s->slBeingOpened = nullptr;
    s->cacheUrls = nullptr;
    s->dateQuery = nullptr;
    s->listRequester = nullptr;
    s->listPending = s->executeSlWaiting = s->autoSlPending = s->executeTimerRunning = s->phoneIdle = 0;
    s->cacheLoadCount = 0;
}
