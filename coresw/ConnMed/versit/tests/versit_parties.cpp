// The real versit server beside answering test objects in the caller's task.
#include "versit_parties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "obex_headers.h"
#include "obex_server.h"
#include "os_mem.h"
#include "srvvcf.h"
#include "srvvxx.h"
#include "wdp_messages.h"
#include "wdp_server.h"
#include "zn.h"

namespace versit_parties {

namespace {

constexpr std::uint8_t kStateResource = 0x15;
constexpr std::uint8_t kClientSession = 5;  // the session of the server's client puts
constexpr std::uint8_t kObexOk = 100;

enum class Who { Obex, Wdp };
// The ConnLayer comes first because the class system and the message manager handle a party
// through a pointer to its base. Moving it would break the casts.
struct Party {
    ConnLayer cl;
    Who who;
};
// Static objects, so their addresses stay valid as senders throughout the program; start() zeroes
// and constructs them again.
Party g_obex{}, g_wdp{};

// Guards the records and most of the switches below; g_started and g_own_wdp are used without it.
// The mutex is not recursive, so the lock is dropped before anything is sent, and a handler
// entered during a send can take it.
std::mutex g_lock;
std::vector<Put> g_puts;
std::vector<std::uint8_t> g_obex_ids;
std::vector<Datagram> g_datagrams;
std::vector<std::vector<std::uint8_t>> g_card_requests;
std::vector<std::vector<std::uint8_t>> g_app_answers;
std::uint8_t g_put_result = 115;
// g_hold is the caller's wish to leave put data unanswered, while g_held says that such a put is
// waiting now.
bool g_hold = false;
bool g_held = false;
// Set by the first put data and cleared only by start(), so answer_put also works when the put has
// already been answered or aborted.
bool g_put_seen = false;
bool g_session_open = false;
std::uint8_t g_unitdata_answer = WDP_UNITDATA_SENT_IND;
unsigned g_bound = 0;  // binds answered
bool g_started = false;
bool g_own_wdp = true;  // the WDP party registered, else messages handed in

// The packers' results come here unchecked. A null message becomes a test failure at this one
// place and is not sent.
void SendFrom(Party* from, std::uint8_t resource, std::uint8_t* p) {
    if (!p) {
        ADD_FAILURE() << "no memory for a message to the versit server";
        return;
    }
    (void)CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, VERSIT_OBJECT), from, resource, p);
}

// Packs a message with eight head bytes: the id at 1, the session at 2, a byte that differs by
// message at 3 and the item count at 7. The sizes of the items have to be worked out before
// packing, and the bytes they point to must live until then.
std::uint8_t* Std(std::uint8_t id, std::uint8_t session, std::uint8_t b3, std::vector<ObexHeaderItem> items = {}) {
    ObexStdRec rec{};
    const std::uint8_t head[8] = {0, id, session, b3, 0, 0, 0, static_cast<std::uint8_t>(items.size())};
    std::memcpy(rec.head, head, 8);
    for (ObexHeaderItem& i : items) obex_item_size(&i);
    rec.items = items.empty() ? nullptr : items.data();
    return obex_std_pack(id, &rec);
}
std::uint8_t* Short(std::uint8_t id, std::uint8_t session) {
    ObexShortRec rec{};
    const std::uint8_t head[4] = {0, id, session, 0};
    std::memcpy(rec.head, head, 4);
    return obex_short_pack(id, &rec);
}
std::uint8_t* Connected(std::uint8_t session) {
    ObexConnectRec rec{};
    rec.message = 0x03;
    rec.session = session;
    rec.result = kObexOk;
    return obex_connect_pack(0x03, &rec);
}
void ToServer(std::uint8_t* p) { SendFrom(&g_obex, OBEX_RESOURCE, p); }
// A WDP answer: from the WDP party, or (not registered) from the OBEX
// party's object under the WDP resource, which the router reads.
void WdpToServer(std::uint8_t* p) { SendFrom(g_own_wdp ? &g_wdp : &g_obex, WDP_RESOURCE, p); }

// The item borrows the string's storage, so the string must outlive it. With a terminator the
// length includes the zero byte that c_str() supplies: "a.vcf" gives 6. The length field has 16
// bits.
ObexHeaderItem ItemOf(std::uint8_t id, const std::string& bytes, bool terminated) {
    ObexHeaderItem i{};
    i.id = id;
    i.value_length = static_cast<std::uint16_t>(bytes.size() + (terminated ? 1 : 0));
    i.value = reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.c_str()));
    return i;
}

// Returns the value of the first item that carries either id, or an empty string. Callers looking
// for a single id pass it twice.
std::string ItemText(const ObexStdRec& rec, std::uint8_t a, std::uint8_t b) {
    for (unsigned k = 0; rec.items && k < obex_rec_count(&rec); ++k) {
        const ObexHeaderItem& i = rec.items[k];
        if ((i.id == a || i.id == b) && i.value) {
            std::string s(reinterpret_cast<const char*>(i.value), i.value_length);
            if (a == 0x01) s = s.c_str();  // up to the terminator
            return s;
        }
    }
    return {};
}

// Plays the OBEX server for the requests the versit server sends. It needs at least three bytes,
// since the session is read from p[2]; MessageIn checks that.
void ObexIn(const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t id = p[1];
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_obex_ids.push_back(id);
    }
    switch (id) {
    case 0x01:  // connect
        ToServer(Std(0x02, kClientSession, kObexOk));
        ToServer(Connected(kClientSession));
        return;
    case 0x0D:
    case 0x0F: {  // put headers, put data
        ObexStdRec rec{};
        if (!obex_std_unpack(p, n, &rec)) {
            ADD_FAILURE() << "a put the OBEX party cannot read";
            return;
        }
        bool hold = false;
        std::uint8_t result = 0;
        {
            std::lock_guard<std::mutex> g(g_lock);
            if (id == 0x0D) {
                // Put headers open a new record, and each data message after them is appended to
                // its body, so an object sent in several parts ends up whole. Data without a
                // preceding header, as after clear(), gets a record without a name.
                g_puts.push_back({ItemText(rec, 0x01, 0x01), {}});
            } else {
                if (g_puts.empty()) g_puts.push_back({});
                g_puts.back().body += ItemText(rec, 0x48, 0x49);
                hold = g_hold;
                g_held = hold;
                g_put_seen = true;
                result = g_put_result;
            }
            g_session_open = true;
        }
        // The texts have been copied out by now, so the unpacked items can be given back.
        obex_items_free(rec.items, obex_rec_count(&rec));
        // Headers are accepted at once. Put data gets the configured result, or nothing while
        // holding is on; answer_put, an abort or a disconnect then ends the wait.
        if (id == 0x0D) ToServer(Std(0x0E, kClientSession, kObexOk));
        else if (!hold) ToServer(Std(0x10, kClientSession, result));
        return;
    }
    case 0x07:  // disconnect
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_session_open = false;
            g_held = false;
        }
        ToServer(Short(0x08, p[2]));
        ToServer(Short(0x09, p[2]));
        return;
    // An abort ends a held put but leaves the session marked open, unlike a disconnect.
    case 0x20:  // abort
        {
            std::lock_guard<std::mutex> g(g_lock);
            g_held = false;
        }
        ToServer(Short(0x21, p[2]));
        ToServer(Short(0x22, p[2]));
        return;
    default: return;  // the answers to peers' requests: kept only
    }
}

// Plays the WDP server: it answers requests for a handle and records datagrams. It needs at least
// two bytes, which both callers check.
void WdpIn(const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t id = p[1];
    if (id == WDP_HANDLE_REQ) {
        // The handle of the port's place in the server's table, however
        // often the server binds.
        const std::uint16_t port = n > 7 ? static_cast<std::uint16_t>(p[6] << 8 | p[7]) : 0;
        unsigned index = 0;
        while (index < SRVVXX_PORTS && versit_port_table[index].port != port) ++index;
        {
            std::lock_guard<std::mutex> g(g_lock);
            ++g_bound;
        }
        WDP_HandleRespRecord a{p[0], handle_of(index), static_cast<std::uint8_t>(n > 2 ? p[2] : 0), 0, 0};
        WdpToServer(wdp_handle_ok_resp_pack(WDP_HANDLE_OK_RESP, &a));
        return;
    }
    if (id != WDP_UNITDATA_REQ) return;  // holds and releases: kept only
    WDP_SendRecord s{};
    if (!wdp_unitdata_req_unpack(p, n, &s)) {
        ADD_FAILURE() << "a unitdata request the WDP party cannot read";
        return;
    }
    Datagram d;
    if (s.data) {
        // The data comes in a block of its own, which the receiver has to free once the bytes are
        // copied.
        d.data.assign(reinterpret_cast<const char*>(s.data), s.dataLength);
        os_block_dealloc(s.data);
    }
    // The port is taken from the request only when the form is 0, high byte first: 0x12 and 0x34
    // give 0x1234.
    if (s.form == 0) d.port = static_cast<std::uint16_t>(s.six[3] << 8 | s.six[4]);
    const std::uint8_t centre = s.field12[0];
    // The first byte is the length of what follows and is kept with it, so a length of 7 stores 8
    // bytes. A zero or a length that does not fit the field stores nothing.
    d.centre.assign(s.field12, s.field12 + (centre && centre < sizeof s.field12 ? centre + 1 : 0));
    d.recipient.assign(s.address, s.address + (s.addressLen <= WDP_ADDRESS_MAX ? s.addressLen : 0));
    std::uint8_t answer;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_datagrams.push_back(std::move(d));
        // Read under the same lock that stores the datagram, so a later change of the answer does
        // not affect this one. An id that is neither "sent" nor "failed" leaves the request
        // unanswered.
        answer = g_unitdata_answer;
    }
    const std::uint8_t handle = s.form;
    std::uint8_t* m = nullptr;
    if (answer == WDP_UNITDATA_SENT_IND) {
        WDP_SentIndRecord r{0, handle, 0, 0};
        m = wdp_unitdata_sent_ind_pack(answer, &r);
    } else if (answer == WDP_UNITDATA_FAIL_RESP) {
        WDP_UnitdataRespRecord r{0, handle, 5, 0, 0};
        m = wdp_unitdata_fail_resp_pack(answer, &r);
    } else {
        return;
    }
    WdpToServer(m);
}

// Receives for both parties. The resource is the high byte of the 16-bit key, so 0x5D00 means
// 0x5D. It is tested first because answers to app_send come back to the OBEX party and must not be
// read as OBEX messages.
OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* self = static_cast<Party*>(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    const auto resource = static_cast<std::uint8_t>(static_cast<std::uint16_t>(a3) >> 8);
    if (resource == VERSIT_RESOURCE) {
        // An answer to a request a party sent in an application's place.
        std::lock_guard<std::mutex> g(g_lock);
        g_app_answers.emplace_back(p, p + n);
    } else if (n >= 3 && self->who == Who::Obex) {
        ObexIn(p, n);
    } else if (n >= 2 && self->who == Who::Wdp) {
        WdpIn(p, n);
    }
    // The receiver frees the payload, whether or not it was understood, so whatever is kept has
    // been copied before this point.
    CM_KMFMes_Free(p);
    return 0;
}

// Declared ahead because the class needs the event table, the table needs this function, and its
// body needs the class.
OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass Party_Class = {&Party_Class, &ConnLayer_Class, kEvents, 2, sizeof(Party), "VersitParty"};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&Party_Class, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    return ooc_ptr(o);
}

struct PartyOf {
    Party* obj;
    Who who;
    std::uint16_t number;
    std::uint8_t resource;
};
const PartyOf kParties[] = {
    {&g_obex, Who::Obex, OBEX_OBJECT, OBEX_RESOURCE},
    {&g_wdp, Who::Wdp, WDP_SERVER_OBJECT, WDP_RESOURCE},
};

// The vCard store's handler, the requests of resource 0x5D kept first.
OocWord CardHandler(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) {
    const auto* p = ooc_as<const std::uint8_t>(payload);
    if (p && (static_cast<std::uint16_t>(key) >> 8) == VERSIT_RESOURCE) {
        std::lock_guard<std::mutex> g(g_lock);
        g_card_requests.emplace_back(p, p + kmf_payload_available(p));
    }
    return srvvcf_message(self, id, sender, payload, key);
}

}  // namespace

const std::uint16_t kObjects[3] = {VERSIT_OBJECT, OBEX_OBJECT, WDP_SERVER_OBJECT};

// Starts the server and the parties from a known state. The parties are registered and ready
// before the state indication goes out, since the server's requests that follow need someone to
// answer them.
void start(bool wdp_party) {
    clear();
    g_own_wdp = wdp_party;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_bound = 0;
        g_put_result = 115;
        g_hold = g_held = g_session_open = g_put_seen = false;
        g_unitdata_answer = WDP_UNITDATA_SENT_IND;
    }
    srvvxx_create(VERSIT_OBJECT);
    srvvxx_vcard_handler = CardHandler;
    for (const PartyOf& p : kParties) {
        std::memset(static_cast<void*>(p.obj), 0, sizeof *p.obj);
        // Marked before the WDP party may be skipped, so stop() can see from the index which
        // parties were really registered.
        p.obj->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        if (p.who == Who::Wdp && !wdp_party) continue;
        ooc_new(&Party_Class, p.obj, p.number, 0);
        // The role and the resource are set before the party is made ready. Until then the zeroed
        // role reads as OBEX, and a WDP message would be taken for an OBEX one.
        p.obj->who = p.who;
        p.obj->cl.resource = p.resource;
        CM_ComMgr_SetReady(p.obj);
    }
    CM_ComMgr_UpdateSubscriptions();
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    ASSERT_NE(m, nullptr);
    const std::uint8_t started[4] = {0, 0xC0, 1, 4};
    std::memcpy(m, started, 4);
    // The state-control server's indication: the router reads its key.
    SendFrom(&g_obex, kStateResource, m);
    g_started = true;
}

// Does nothing unless start() ran to its end, so it can be called repeatedly. The objects are
// unregistered before the server's state is reset.
void stop() {
    if (!g_started) return;
    g_started = false;
    for (const PartyOf& p : kParties)
        if (p.obj->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(p.obj);
    if (srvvxx_self && static_cast<ConnLayer*>(srvvxx_self)->app_index != COMMMGR_NOT_REGISTERED_INDEX)
        CM_ComMgr_Unregister(srvvxx_self);
    srvvxx_reset();
    clear();
}

bool bound() {
    std::lock_guard<std::mutex> g(g_lock);
    // Read from any task: the parties' own count, not the server's state.
    return g_bound >= SRVVXX_PORTS;
}

void put_result(std::uint8_t result) {
    std::lock_guard<std::mutex> g(g_lock);
    g_put_result = result;
}
// Affects put data that arrives later; switching holding off does not answer a put already held.
void hold_put(bool hold) {
    std::lock_guard<std::mutex> g(g_lock);
    g_hold = hold;
}
bool put_held() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_held;
}
bool answer_put(std::uint8_t result) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_put_seen) return false;
        g_held = false;
    }
    ToServer(Std(0x10, kClientSession, result));
    return true;
}
// The flags are cleared under the lock before the indication is sent, so a second call returns
// false and sends nothing.
bool close_put_session() {
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_session_open) return false;
        g_session_open = false;
        g_held = false;
    }
    session_closed(kClientSession);
    return true;
}
void unitdata_answer(std::uint8_t id) {
    std::lock_guard<std::mutex> g(g_lock);
    g_unitdata_answer = id;
}

// This and the getters below return copies made under the lock, so a caller can go through them
// while the handlers add more.
std::vector<Put> puts() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_puts;
}
std::vector<std::uint8_t> obex_ids() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_obex_ids;
}
std::vector<Datagram> datagrams() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_datagrams;
}
std::vector<std::vector<std::uint8_t>> card_requests() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_card_requests;
}
std::vector<std::uint8_t> card_request_ids() {
    std::vector<std::uint8_t> ids;
    // The lock is taken inside card_requests(), and taking it here as well would block for good. A
    // request too short to hold an id is listed as 0.
    for (const auto& r : card_requests()) ids.push_back(r.size() > 1 ? r[1] : 0);
    return ids;
}
// Empties the records only: the put and datagram answers, the session flags and the count of binds
// stay as they are.
void clear() {
    std::lock_guard<std::mutex> g(g_lock);
    g_puts.clear();
    g_obex_ids.clear();
    g_datagrams.clear();
    g_card_requests.clear();
    g_app_answers.clear();
}

void push(std::uint8_t session, const std::string& name, const std::string& body) {
    ToServer(Std(0x16, session, 0, {ItemOf(0x01, name, true), ItemOf(0x49, body, false)}));
}

// Sends a datagram to the server as if it had arrived on the port at this place in its table.
// Empty data travels as a null pointer with length 0.
void unitdata(unsigned index, const std::string& data) {
    ASSERT_LT(index, SRVVXX_PORTS);
    WDP_UnitdataRecord u{};
    u.handle = handle_of(index);
    u.port[0] = static_cast<std::uint8_t>(versit_port_table[index].port >> 8);
    u.port[1] = static_cast<std::uint8_t>(versit_port_table[index].port);
    u.dataLength = static_cast<std::uint16_t>(data.size());
    if (!data.empty()) {
        u.data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(data.size())));
        ASSERT_NE(u.data, nullptr);
        std::memcpy(u.data, data.data(), data.size());
    }
    std::uint8_t* m = wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &u);
    // When packing fails the data block is still owned here and has to be freed; the null message
    // is then reported as a failure by SendFrom.
    if (!m && u.data) os_block_dealloc(u.data);
    WdpToServer(m);
}

// Hands a request straight to the WDP party's code, for a start without that party registered. The
// answer then leaves from the OBEX party's object.
void wdp_in(const std::vector<std::uint8_t>& payload) {
    if (payload.size() >= 2) WdpIn(payload.data(), static_cast<std::uint32_t>(payload.size()));
}

// Sends a request in an application's place. The OBEX party is the sender, so the server's answer
// reaches MessageIn and is kept for app_answers().
void app_send(const std::vector<std::uint8_t>& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    if (m && !payload.empty()) std::memcpy(m, payload.data(), payload.size());
    SendFrom(&g_obex, VERSIT_RESOURCE, m);
}

std::vector<std::vector<std::uint8_t>> app_answers() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_app_answers;
}

void peer_put(std::uint8_t session, const std::string& name) {
    ToServer(Std(0x11, session, 0, {ItemOf(0x01, name, true)}));
}

void session_closed(std::uint8_t session) { ToServer(Short(0x27, session)); }

}  // namespace versit_parties
