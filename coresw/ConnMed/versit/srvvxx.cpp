/*
 * Takes the messages addressed to the versit server, picks a router by the resource in the key's
 * high byte, and frees the message once routing is done. The state indication creates the two
 * stores and starts a chain of WDP binds in which each handle response triggers the next bind; the
 * handles gathered in srvvxx_state later tell which store a datagram belongs to. OBEX traffic is
 * shared out by session number, 0 meaning idle and 0xFF a connection still awaited. The root
 * folder handler answers folder listings and path changes itself. Until the started flag is set,
 * store, WDP and OBEX traffic is dropped.
 */
#include "srvvxx.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srvvcf.h"
#include "srvvcs.h"
#include "srvvxx_help.h"
#include "vcal_note.h"
#include "vcard_pb.h"

// The index has three uses: the order of the binds, the slot in srvvxx_state.handles, and the
// owner looked up for a datagram. A new row needs SRVVXX_PORTS raised with it, which also sizes
// the handle array.
const SrvvxxPort versit_port_table[SRVVXX_PORTS] = {
    {9204, SRVVXX_OWNER_VCARD}, {9205, SRVVXX_OWNER_VCAL}, {226, SRVVXX_OWNER_VCARD},  {49156, SRVVXX_OWNER_VCARD},
    {5501, SRVVXX_OWNER_VCARD}, {228, SRVVXX_OWNER_VCAL},  {49158, SRVVXX_OWNER_VCAL},
};
SrvvxxState srvvxx_state{};
void* srvvxx_self = nullptr;
// Exactly 40 characters.
#define SRVVXX_BANNER "R740 versit server - vCard and vCalendar"
static_assert(sizeof SRVVXX_BANNER == 41);
const char srvvxx_banner[41] = SRVVXX_BANNER;

// ToCard and ToNote test these for null, so a null pointer here drops the store's messages without
// a trace.
OocHandler srvvxx_vcard_handler = srvvcf_message;
OocHandler srvvxx_vcal_handler = srvvcs_message;

namespace {

// ---- Keys and message ids ----
constexpr std::uint8_t kStateResource = 0x15;
constexpr std::uint8_t kStateIndication = 0xC0;
constexpr std::uint8_t kPhonebookResource = 0x03;
constexpr std::uint8_t kCalendarResource = 0x13;
constexpr std::uint8_t kTimeResource = 0x19;

constexpr std::uint8_t kObexConnectAccepted = 0x02;
constexpr std::uint8_t kObexPutInd = 0x11;
constexpr std::uint8_t kObexPushInd = 0x16;
constexpr std::uint8_t kObexGetInd = 0x1B;
constexpr std::uint8_t kObexSetPathInd = 0x24;

// Full keys of the message numbers above: 0x361B is resource 0x36 with kObexGetInd (0x1B) in the
// low byte. The router decides by the payload's message byte and the root handler by this key, so
// the two sets must agree.
constexpr std::uint16_t kKeyGetInd = 0x361B;
constexpr std::uint16_t kKeyGetData = 0x361D;
constexpr std::uint16_t kKeyGetDone = 0x361F;
constexpr std::uint16_t kKeyAborted = 0x3623;
constexpr std::uint16_t kKeySetPathInd = 0x3624;
constexpr std::uint16_t kKeySetPathDone = 0x3626;
constexpr std::uint16_t kKeySessionClosed = 0x3627;

constexpr std::uint8_t kCardSend = 0x01;
constexpr std::uint8_t kCardLast = 0x09;
constexpr std::uint8_t kNoteSend = 0x20;
constexpr std::uint8_t kNoteLast = 0x30;
constexpr std::uint8_t kCommon = 0xF0;
constexpr std::uint8_t kCommonNotIdentified = 0x01;
constexpr std::uint8_t kCommonVersionQuery = 0x02;
constexpr std::uint8_t kCommonVersionAnswer = 0x03;
constexpr std::uint8_t kCommonKmfQuery = 0x12;
constexpr std::uint8_t kCommonKmfAnswer = 0x13;
constexpr std::uint32_t kVersionAnswerSize = 137;
constexpr std::uint32_t kCommonAnswerSize = 8;
constexpr std::uint8_t kBusy = 1;

constexpr std::uint8_t kNoHandleIndex = 0xFF;

// Each named key has the resource in its high byte and the message in the low one: 0x15C0 is
// kStateResource 0x15 with kStateIndication 0xC0, the message that gets the stores created.
const std::uint16_t kKeys[] = {0xFFFF, 0x15C0, 0x3602, 0x3603, 0x3609, 0x3627, 0x3611,
                               0x361B, 0x3616, 0x3622, 0x3624, 0};
const std::uint16_t* const kSubscriptions[] = {kKeys, nullptr};

const char kListingHead[] =
    "<?xml version=\"1.0\" ?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n<folder-listing>\n"
    "<parent-folder/>\n";
const char kListingBody[] =
    "<folder name=\"cal\" user-perm=\"R\"/>\n<folder name=\"pb\" user-perm=\"R\"/>\n"
    "<file name=\"cal.vcs\" user-perm=\"RW\"/>\n<file name=\"devinfo.txt\" user-perm=\"R\"/>\n"
    "<file name=\"pb.vcf\" user-perm=\"RW\"/>\n";
const char kListingTail[] = "</folder-listing>\n";
// Terminating zeros are not counted: 116 + 185 + 18 makes a listing of 319 bytes. An edit to the
// text must change these numbers too, or the build stops here.
static_assert(sizeof kListingHead - 1 == 116 && sizeof kListingBody - 1 == 185 && sizeof kListingTail - 1 == 18);

const char* const kFolders[] = {"/telecom", "\\telecom", "/telecom/pb", "\\telecom\\pb", "/telecom/cal",
                                "\\telecom\\cal"};

// Where a unitdata indication holds its data reference.
constexpr std::uint32_t kDataReferenceAt = 8;

// Nothing but the base object; the server's own data lives in srvvxx_state.
struct srvvxxApplication {
    ConnLayer cl;
};
srvvxxApplication g_server;

OocWord Receive(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) {
    return srvvxx_receive(self, id, sender, payload, key);
}
OocWord Root(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) {
    return srvvxx_root_request(self, id, sender, payload, key);
}

// The closing zero entry is not part of the 2 given in srvvxxApplication_Class, so an added event
// must raise that number.
const OocEvent kEvents[] = {{CL_MESSAGE_IN, Receive}, {SRVVXX_EV_ROOT, Root}, {0, nullptr}};

void Log(const char* what, std::uint16_t key) {
    SimTraceWritef("versit: message 0x%04X: %s", static_cast<unsigned>(key), what);
}

// ---- Delivery ----

struct Message {
    // The five arguments of a handler, bundled so that the routers can pass a message on
    // unchanged. The payload is only borrowed: srvvxx_receive frees it after the routing.
    void* self;
    std::uint16_t id;
    OocWord sender;
    OocWord payload;
    OocWord key;
};

// The store's own object replaces the server's as self; everything else is passed on as received.
void ToCard(const Message& m) {
    if (srvvxx_vcard_handler) srvvxx_vcard_handler(srvvcf_self, m.id, m.sender, m.payload, m.key);
}
void ToNote(const Message& m) {
    if (srvvxx_vcal_handler) srvvxx_vcal_handler(srvvcs_self, m.id, m.sender, m.payload, m.key);
}
// The event id is replaced by the root event, but the key stays, since srvvxx_root_request chooses
// its action by the key.
void ToRoot(const Message& m) { srvvxx_root_request(m.self, SRVVXX_EV_ROOT, m.sender, m.payload, m.key); }

// The block a unitdata indication still names when no store took it: the
// receiver of the indication owns it.
void FreeLeftBlock(std::uint8_t* p, std::uint32_t available) {
    // The reference occupies WDP_REF bytes from offset 8; a shorter message cannot hold one, and
    // reading it would run past the payload.
    if (available < kDataReferenceAt + WDP_REF) return;
    void* block = nullptr;
    std::memcpy(&block, p + kDataReferenceAt, WDP_REF);
    // A store that took the data has cleared the reference, so null means there is nothing left to
    // free. The check for a known block keeps a stray value from reaching the deallocator.
    if (block && os_block_known(block)) os_block_dealloc(block);
    std::memset(p + kDataReferenceAt, 0, WDP_REF);
}

// ---- Start-up and binding ----

void BindCurrent() {
    // The position must be below SRVVXX_PORTS here; StateIndication sets it to 0 and
    // HandleResponse tests it before calling.
    const SrvvxxPort& port = versit_port_table[srvvxx_state.bind_position];
    // The port goes out as two bytes, high one first: 9204 is 0x23F4 and is sent as 0x23 and 0xF4.
    srvvxx_wdp_bind_req(static_cast<std::uint8_t>(port.port >> 8), static_cast<std::uint8_t>(port.port));
}

void StateIndication(const std::uint8_t* p, std::uint32_t available) {
    // Only the indication with 1 in its third byte starts the server; other states are ignored
    // without a log entry.
    if (available < 3 || p[1] != kStateIndication || p[2] != 1) return;
    srvvcf_create();
    srvvcs_create();
    // The position has to be 0 before BindCurrent reads it. Just one bind is sent here; the
    // remaining six follow from the responses.
    srvvxx_state.bind_position = 0;
    BindCurrent();
    srvvxx_state.started = 1;
}

void HandleResponse(const std::uint8_t* p, std::uint32_t available, std::uint16_t key) {
    if (available < 3) return Log("a handle response cut short; dropped", key);
    // Only while a bind is outstanding: a stray answer would write past the
    // handle table.
    if (!srvvxx_state.started || srvvxx_state.bind_position >= SRVVXX_PORTS)
        return Log("a handle response without a bind; dropped", key);
    // The response is matched to its port by position alone, which works because only one bind is
    // outstanding at a time. The handle must be stored before the position moves on.
    srvvxx_wdp_handle_get(p, &srvvxx_state.handles[srvvxx_state.bind_position]);
    ++srvvxx_state.bind_position;
    srvvxx_state.bound_count = srvvxx_state.bind_position;
    // After the third response the position is 3, so port 49156 at index 3 is bound next. After
    // the seventh it is 7 and the chain ends.
    if (srvvxx_state.bind_position < SRVVXX_PORTS) BindCurrent();
}

// The table index of a bound port's handle, or kNoHandleIndex.
std::uint8_t HandleIndex(std::uint8_t handle) {
    // Only slots filled by a response are searched. Unfilled ones hold 0 and would otherwise match
    // a message carrying handle 0.
    const unsigned bound = srvvxx_state.bound_count < SRVVXX_PORTS ? srvvxx_state.bound_count : SRVVXX_PORTS;
    for (unsigned i = 0; i < bound; ++i)
        if (srvvxx_state.handles[i] == handle) return static_cast<std::uint8_t>(i);
    return kNoHandleIndex;
}

void RouteWdp(const Message& m, std::uint8_t* p, std::uint32_t available) {
    const std::uint8_t msg = p[1];
    if (msg == WDP_HANDLE_OK_RESP) return HandleResponse(p, available, static_cast<std::uint16_t>(m.key));
    if (msg == WDP_HANDLE_FAIL_RESP) return;  // binding stops here
    unsigned at;
    // The handle's place depends on the kind of message: byte 3 in the two answers to a unitdata
    // request, byte 2 in the indications.
    switch (msg) {
    case WDP_UNITDATA_OK_RESP:
    case WDP_UNITDATA_FAIL_RESP: at = 3; break;
    case WDP_UNITDATA_SENT_IND:
    case WDP_UNITDATA_ERROR_IND:
    case WDP_UNITDATA_IND: at = 2; break;
    default: return;  // the answers to holds and releases among them
    }
    if (!srvvxx_state.started) {
        Log("a WDP message before the stores exist; dropped", static_cast<std::uint16_t>(m.key));
    } else if (available <= at) {
        Log("a WDP message cut short; dropped", static_cast<std::uint16_t>(m.key));
    } else {
        const std::uint8_t index = HandleIndex(p[at]);
        // With an unknown handle the owner cannot be told, so both stores are offered the message.
        // Whichever reads the data first clears the reference, and the second then finds no block.
        if (index == kNoHandleIndex) {
            ToCard(m);
            ToNote(m);
        } else if (versit_port_table[index].owner == SRVVXX_OWNER_VCARD) {
            ToCard(m);
        } else {
            ToNote(m);
        }
    }
    // Runs after the drop branches too: a datagram refused before start-up, or cut short past its
    // reference, still names a block that nobody else would free.
    if (msg == WDP_UNITDATA_IND) FreeLeftBlock(p, available);
}

// Whether a store holding `held` takes a new request of `session`: when it
// holds none, or holds that session and waits there for the next request.
bool Free(std::uint8_t held, std::uint8_t session) {
    // For example, a store holding session 5 takes a request of session 5 but not of 6. One
    // holding 0xFF is waiting for its own connection and takes none, even if the message carries
    // 0xFF.
    return held == 0 || (session != 0 && session != 0xFF && held == session);
}

void RouteObex(const Message& m, const std::uint8_t* p, std::uint32_t available) {
    if (!srvvxx_state.started) return Log("an OBEX message before the stores exist; dropped",
                                          static_cast<std::uint16_t>(m.key));
    if (available < 3) return Log("an OBEX message cut short; dropped", static_cast<std::uint16_t>(m.key));
    const std::uint8_t msg = p[1];
    const std::uint8_t session = p[2];
    switch (msg) {
    case kObexConnectAccepted:
        // The accepted connection carries no hint of which store asked, so the one waiting with
        // 0xFF gets it; if both wait, the vCard store comes first.
        if (srvvcf_session() == 0xFF)
            ToCard(m);
        else if (srvvcs_session() == 0xFF)
            ToNote(m);
        else
            Log("a connection nobody asked for; dropped", static_cast<std::uint16_t>(m.key));
        return;
    case kObexPutInd:
    case kObexPushInd:
    case kObexGetInd:
        // Each takes only what is its own; who takes a request claims its
        // session. A store that went back to the session after its last
        // request keeps it and waits for the peer's next one there.
        if (srvvxx_state.root_session == 0) ToRoot(m);
        // Tested after the root handler has run and separately for each store, so one request can
        // be offered to all three. Each store's session is read just before its own turn.
        if (Free(srvvcf_session(), session)) ToCard(m);
        if (Free(srvvcs_session(), session)) ToNote(m);
        return;
    case kObexSetPathInd:
        if (srvvxx_state.root_session == 0)
            ToRoot(m);
        else
            Log("a set path during a root request; dropped", static_cast<std::uint16_t>(m.key));
        return;
    default: break;
    }
    // By session: one session may be claimed by both stores at once (a
    // request one store never answers and a later one the other takes), so
    // every holder of the session gets the message.
    const bool card = session != 0 && srvvcf_session() == session;
    // Session 0 marks an idle holder, so a message of session 0 must match nobody. All three
    // answers are taken before the first delivery, because a handler may change its session while
    // it works.
    const bool note = session != 0 && srvvcs_session() == session;
    const bool root = session != 0 && srvvxx_state.root_session == session;
    if (card) ToCard(m);
    if (note) ToNote(m);
    if (root) ToRoot(m);
    if (!card && !note && !root) Log("an OBEX message of no session; dropped", static_cast<std::uint16_t>(m.key));
}

void ReplyCommon(void* sender, std::uint8_t* answer) {
    if (!answer) return;
    ConnLayer_SendWithResource(sender, srvvxx_self, VERSIT_RESOURCE, answer);
}

void Common(const Message& m, const std::uint8_t* p, std::uint32_t available) {
    if (available < 3) return Log("a common message cut short; dropped", static_cast<std::uint16_t>(m.key));
    auto* sender = ooc_as<void>(m.sender);
    const std::uint8_t sub = p[2];
    // Not answered, since this is itself the answer to an unknown request; replying in kind could
    // send two servers into an endless exchange.
    if (sub == kCommonNotIdentified) return;
    // The version answer has its own length; the other two kinds share the 8-byte form.
    const std::uint32_t size = sub == kCommonVersionQuery ? kVersionAnswerSize : kCommonAnswerSize;
    std::uint8_t* a = CM_KMFMes_Alloc(size);
    if (!a) return Log("no memory for a common answer", static_cast<std::uint16_t>(m.key));
    // Bytes not written below go out as part of the answer, so they are cleared first.
    std::memset(a, 0, size);
    // The transaction number of the request is echoed so that the sender can match the answer.
    a[0] = p[0];
    a[1] = kCommon;
    if (sub == kCommonVersionQuery) {
        static const std::uint8_t kVersion[6] = {3, 11, 60, 3, 1, 17};
        a[2] = kCommonVersionAnswer;
        std::memcpy(a + 3, kVersion, sizeof kVersion);
        // The length includes the terminating zero: 41 here, then the text at bytes 10 to 50. The
        // rest of the 137 bytes stays zero.
        a[9] = sizeof srvvxx_banner;
        std::memcpy(a + 10, srvvxx_banner, sizeof srvvxx_banner);
    } else if (sub == kCommonKmfQuery) {
        a[2] = kCommonKmfAnswer;
        a[3] = 0;
        a[4] = 10;
    } else {
        a[2] = kCommonNotIdentified;
    }
    ReplyCommon(sender, a);
}

void RouteOwn(const Message& m, const std::uint8_t* p, std::uint32_t available) {
    const std::uint8_t msg = p[1];
    if (msg == kCommon) return Common(m, p, available);
    // Requests 0x01 to 0x09 belong to the vCard store and 0x20 to 0x30 to the vCalendar store;
    // numbers between or beyond are dropped.
    const bool card = msg >= kCardSend && msg <= kCardLast;
    const bool note = msg >= kNoteSend && msg <= kNoteLast;
    if (!card && !note) return Log("an unknown request; dropped", static_cast<std::uint16_t>(m.key));
    if (!srvvxx_state.started) return Log("a request before the stores exist; dropped", static_cast<std::uint16_t>(m.key));
    auto* sender = ooc_as<void>(m.sender);
    if (card) {
        // Only a new send is refused while the store has a session, including the waiting value
        // 0xFF. The other card requests pass, as they may concern the transfer under way.
        if (msg == kCardSend && srvvcf_session() != 0) return srvvcf_msg02_reply(srvvxx_self, sender, p[0], kBusy);
        return ToCard(m);
    }
    // The same rule for notes; mind that this reply takes the status before the transaction
    // number, the reverse of the card reply.
    if (msg == kNoteSend && srvvcs_session() != 0) {
        srvvcs_msg29_reply(srvvxx_self, sender, kBusy, p[0]);
        return;
    }
    ToNote(m);
}

// ---- The root folder ----

void FreeRec(ObexStdRec* rec) { obex_std_free(&rec); }

// An unpacked indication, or null (logged) for one that does not read.
ObexStdRec* Unpack(const std::uint8_t* p, std::uint16_t key) {
    // On success the record is the caller's and must go to FreeRec; on either failure nothing is
    // left to free.
    ObexStdRec* rec = obex_std_new();
    if (!rec) {
        Log("no memory for a root request", key);
        return nullptr;
    }
    if (!obex_std_unpack(p, kmf_payload_available(p), rec)) {
        Log("a root request that does not read; dropped", key);
        FreeRec(rec);
        return nullptr;
    }
    return rec;
}

void RootGet(const std::uint8_t* p, std::uint16_t key) {
    ObexStdRec* rec = Unpack(p, key);
    if (!rec) return;
    // The session is claimed before the request is judged, and given back below if it is not for
    // the root folder.
    srvvxx_state.root_session = p[2];
    const ObexHeaderItem* name = srvvxx_obex_item_find(rec, SRVVXX_HI_NAME);
    const ObexHeaderItem* type = srvvxx_obex_item_find(rec, SRVVXX_HI_TYPE);
    srvvxx_state.folder_listing = srvvxx_obex_is_folder_listing(type) ? 1 : 0;
    // The length 9 counts the terminating zero after the eight characters of "/telecom". A longer
    // name such as "/telecom/pb" therefore fails here and is left to the stores.
    const bool ours = name && type && srvvxx_state.folder_listing && name->value_length == 9 && name->value &&
                      (std::memcmp(name->value, "/telecom", 8) == 0 || std::memcmp(name->value, "\\telecom", 8) == 0);
    if (ours)
        srvvxx_obex_get_ind_resp(SRVVXX_TYPE_ROOT, srvvxx_state.root_session);
    else
        srvvxx_state.root_session = 0;
    // name and type point into the record, so it may be freed only after their last use.
    FreeRec(rec);
}

void RootListing(std::uint16_t key) {
    VersitBuffer& b = srvvxx_state.listing;
    // Drops whatever an earlier listing left in the shared buffer before it is set up anew.
    versit_buf_free(&b);
    if (versit_buf_init(&b, VERSIT_BUF_STORE) != 0) return Log("no memory for the folder listing", key);
    if (versit_buf_append_str(&b, kListingHead, 0) != 0 || versit_buf_append_str(&b, kListingBody, 0) != 0 ||
        versit_buf_append_str(&b, kListingTail, 0) != 0) {
        versit_buf_free(&b);
        return Log("the folder listing does not fit", key);
    }
    // The text is copied into the message's body item, so the buffer can be freed straight after.
    // The listing goes out whole, with the final flag set to 1.
    srvvxx_obex_get_data_resp(SRVVXX_TYPE_ROOT, srvvxx_state.root_session, &b, SRVVXX_GET_DATA, 1);
    versit_buf_free(&b);
}

void RootSetPath(const std::uint8_t* p, std::uint16_t key) {
    ObexStdRec* rec = Unpack(p, key);
    if (!rec) return;
    srvvxx_state.root_session = p[2];
    ObexHeaderItem* name = srvvxx_obex_item_find(rec, SRVVXX_HI_NAME);
    // A private copy with a terminating zero, needed because strcmp below must not run past the
    // item's value. It is null when there is no name or no memory, and the path then counts as
    // unknown.
    char* text = srvvxx_obex_name_text(name);
    bool known = false;
    if (text)
        for (const char* folder : kFolders)
            if (std::strcmp(text, folder) == 0) known = true;
    // Only an exact match is answered, and the session is then held until the set path is done,
    // aborted or closed. An unknown path gets no response from here and frees the root handler at
    // once.
    if (known)
        srvvxx_obex_setpath_resp(SRVVXX_TYPE_ROOT, srvvxx_state.root_session, name, 1);
    else
        srvvxx_state.root_session = 0;
    if (text) os_block_dealloc(text);
    // The response borrows name, which lives in this record, so the record is freed last.
    FreeRec(rec);
}

}  // namespace

const OocClass srvvxxApplication_Class = {&srvvxxApplication_Class, &ConnLayer_Class, kEvents, 2,
                                          sizeof(srvvxxApplication), "srvvxxApplication"};

void srvvxx_create(std::uint16_t object) {
    // Created again while registered in this task (the start-up group made
    // anew): the running server stays as it is.
    if (srvvxx_self && CM_ComMgr_Record(srvvxx_self)) return;
    // A phone booted again in the same process starts from nothing.
    srvvxx_state = SrvvxxState{};
    std::memset(static_cast<void*>(&g_server), 0, sizeof g_server);
    ooc_new(&srvvxxApplication_Class, &g_server, 0, 0);
    g_server.cl.cls = &srvvxxApplication_Class;
    srvvxx_self = &g_server;
    // srvvxx_self stays set when this fails, but a later create also asks for the registration
    // record and so starts over instead of returning early.
    if (CM_ComMgr_Register(&g_server, object, VERSIT_RESOURCE) == 0) {
        SimTraceWrite("versit: the server's registration failed\n");
        return;
    }
    CM_ComMgr_SetSubscriptions(&g_server, kSubscriptions);
    // Ready at once: the state server's start indication must reach the
    // server whether or not a group activation follows.
    CM_ComMgr_SetReady(&g_server);
}

OocWord srvvxx_receive(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) {
    auto* p = ooc_as<std::uint8_t>(payload);
    if (!p) return 0;
    const Message m{self, id, sender, payload, key};
    const std::uint32_t available = kmf_payload_available(p);
    // Key 0x361B gives resource 0x36; the low byte plays no part in choosing the router.
    const auto resource = static_cast<std::uint8_t>(static_cast<std::uint16_t>(key) >> 8);
    // The routers read the message number in byte 1 without a test of their own, so shorter
    // payloads must stop here.
    if (available < 2) {
        Log("a message cut short; dropped", static_cast<std::uint16_t>(key));
    } else {
        switch (resource) {
        case kStateResource: StateIndication(p, available); break;
        case kPhonebookResource:
            if (srvvxx_state.started) ToCard(m);
            break;
        case kCalendarResource:
        case kTimeResource:
            if (srvvxx_state.started) ToNote(m);
            break;
        case WDP_RESOURCE: RouteWdp(m, p, available); break;
        case OBEX_RESOURCE: RouteObex(m, p, available); break;
        case VERSIT_RESOURCE: RouteOwn(m, p, available); break;
        default: Log("a message of another resource; dropped", static_cast<std::uint16_t>(key)); break;
        }
    }
    // The one place where the message is freed, reached by each branch above. Handlers must
    // neither free the payload nor keep a pointer into it.
    CM_KMFMes_Free(p);
    return 0;
}

OocWord srvvxx_root_request(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) {
    (void)self;
    (void)id;
    (void)sender;
    const auto* p = ooc_as<const std::uint8_t>(payload);
    const auto k = static_cast<std::uint16_t>(key);
    // Three bytes are needed because the GET and set path branches read the session from byte 2.
    // The payload is not freed here; that is left to srvvxx_receive.
    if (!p || kmf_payload_available(p) < 3) return 0;
    switch (k) {
    case kKeyGetInd: RootGet(p, k); break;
    case kKeyGetData: RootListing(k); break;
    case kKeyGetDone:
    case kKeyAborted:
    case kKeySetPathDone:
    case kKeySessionClosed:
        // The root handler holds no WDP ports: nothing to release.
        srvvxx_state.root_session = 0;
        break;
    case kKeySetPathInd: RootSetPath(p, k); break;
    default: break;
    }
    return 0;
}

void srvvxx_reset() {
    // The listing's memory must go before the state is overwritten, or its pointer would be lost.
    versit_buf_free(&srvvxx_state.listing);
    srvvxx_state = SrvvxxState{};
    srvvxx_self = nullptr;
    // The counters return to their initial values, so numbering after a reset repeats that of a
    // fresh start.
    srvvxx_trans_vcard = 0;
    srvvxx_trans_vcal = 50;
    srvvxx_vcard_handler = srvvcf_message;
    srvvxx_vcal_handler = srvvcs_message;
    std::memset(static_cast<void*>(&g_server), 0, sizeof g_server);
    srvvcf_reset();
    srvvcs_reset();
}
