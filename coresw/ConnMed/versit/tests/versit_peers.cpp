// The real versit server and its answering parties in an application
// test's task.
#include "versit_peers.h"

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
#include "versit_wdp_party.h"
#include "vcs_cal_msg.h"
#include "wdp_messages.h"
#include "wdp_server.h"
#include "zn.h"

namespace versit_peers {

namespace {

// Runs the versit server inside a test's task, with registered test objects answering its OBEX and
// WDP messages. create() registers the server and the parties, then sends the start indication
// that sets the port binds going. Incoming messages reach PartyIn, which hands them to a handler
// by object; the handlers record what came under g_lock and answer at once, or leave the answer to
// a later call from the test. Wrappers around the server's entry and the vCard handler keep copies
// of requests before passing them on. Tests read the records as copies, and destroy() unregisters
// everything.
constexpr std::uint16_t kStateObject = 0x28;   // resource 0x15
constexpr std::uint16_t kViewerObject = 0x63;  // an application of resource 0x5D
constexpr std::uint8_t kStateResource = 0x15;
// Every answer to the store's client connection carries this one session number, so
// close_put_session() needs no record of which session was opened.
constexpr std::uint8_t kSession = 3;  // the session of the store's client connection
constexpr std::uint8_t kObexOk = 100;

using versit_wdp_party::handle_of;

// ---- The records and the parties' behaviour ----
std::mutex g_lock;
// These records and the behaviour settings below are shared between the task that handles messages
// and the test that reads or sets them, so they are touched under g_lock. Handlers copy what they
// need and let go of the lock before sending: std::mutex is not recursive, so a send that led back
// into a handler with the lock held would hang.
std::vector<Request> g_requests;
std::vector<Bytes> g_card_requests;
std::vector<Put> g_puts;
std::vector<std::uint8_t> g_obex_ids;
std::vector<Datagram> g_datagrams;
// Carried from the put headers (0x0D) to the put data (0x0F), where it is joined with the body to
// make one Put.
std::string g_put_name;
std::uint8_t g_connect_result = kObexOk;
bool g_put_at_once = true;
std::uint8_t g_put_result = 115;
bool g_put_held = false;
bool g_put_open = false;  // the store's client session holds a put
bool g_wdp_at_once = true;
bool g_wdp_sent = true;
bool g_wdp_held = false;
// Counts answers, not distinct ports: a server that binds again raises it past SRVVXX_PORTS, which
// is why bound() compares with >=.
unsigned g_bound = 0;      // binds answered
// Set by create() before any party is registered. It decides through WdpFrom() which object the
// WDP answers are sent from.
bool g_own_wdp = true;     // the WDP party made, else its messages handed in
bool g_receiver = false;
std::uint8_t g_receiver_status = 2;
std::vector<std::uint8_t> g_received_kinds;

// The ConnLayer comes first, so a Party pointer can be handed to the manager as a connection-layer
// object. kPartyClass gives this struct's size as the instance size.
struct Party {
    ConnLayer cl;
};
Party g_obex{}, g_wdp{}, g_state{}, g_viewer{};

// The WDP answers: from the WDP party, or (none made) from the OBEX
// party's object under the WDP resource, which the router reads.
Party* WdpFrom() { return g_own_wdp ? &g_wdp : &g_obex; }

// ---- Sending as a party ----
void SendFrom(Party* from, std::uint8_t resource, std::uint8_t* p) {
    // A failed allocation or pack arrives here as null and nothing is sent, so callers can pass a
    // pack result straight in.
    if (!p) return;
    (void)CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, VERSIT_OBJECT), from, resource, p);
}
// Unlike SendFrom(), this names no destination: the message goes out as an indication of the
// resource. Answers meant for the server's object alone use SendFrom().
void IndicateFrom(Party* from, std::uint8_t resource, std::uint8_t* p) {
    if (p) CM_ComMgr_SendIndWithResource(from, resource, p);
}

// Packs the long OBEX form, whose last head byte is the number of header items. The items are
// taken by value, so the sizes filled in below do not change the caller's list, and the list lives
// until the pack is done. The items' value pointers are still the caller's and must stay valid
// through the call.
std::uint8_t* ObexStd(std::uint8_t id, std::uint8_t session, std::uint8_t b3,
                      std::vector<ObexHeaderItem> items = {}) {
    ObexStdRec rec{};
    const std::uint8_t head[8] = {0, id, session, b3, 0, 0, 0, static_cast<std::uint8_t>(items.size())};
    std::memcpy(rec.head, head, 8);
    // Each item's size has to be worked out before obex_std_pack() runs on the record.
    for (ObexHeaderItem& i : items) obex_item_size(&i);
    rec.items = items.empty() ? nullptr : items.data();
    return obex_std_pack(id, &rec);
}
std::uint8_t* ObexShort(std::uint8_t id, std::uint8_t session) {
    ObexShortRec rec{};
    const std::uint8_t head[4] = {0, id, session, 0};
    std::memcpy(rec.head, head, 4);
    return obex_short_pack(id, &rec);
}

void PutResult(std::uint8_t result) { SendFrom(&g_obex, OBEX_RESOURCE, ObexStd(0x10, kSession, result)); }

void WdpResult(bool sent) {
    SendFrom(WdpFrom(), WDP_RESOURCE,
             versit_wdp_party::unitdata_answer(sent ? WDP_UNITDATA_SENT_IND : WDP_UNITDATA_FAIL_RESP, 0));
}

// ---- The OBEX server ----
std::string ItemText(const ObexStdRec& rec, std::uint8_t id) {
    // The first item with the id and a value wins; with none, or with no items at all, the result
    // is an empty string.
    for (unsigned k = 0; rec.items && k < obex_rec_count(&rec); ++k) {
        const ObexHeaderItem& i = rec.items[k];
        if (i.id != id || !i.value) continue;
        std::string s(reinterpret_cast<const char*>(i.value), i.value_length);
        // A Name arrives with its terminator counted in the length: the six bytes of "a.vcf" and
        // its zero give the five-character text. Without a zero, find() returns npos and the whole
        // value is kept. Bodies are not cut, since they may hold zero bytes.
        if (id == 0x01) s = s.substr(0, s.find('\0'));
        return s;
    }
    return {};
}

// Plays the OBEX server for the store's client connection: connect, put headers, put data,
// disconnect. The id is recorded before the switch, so ids without an answer show up in obex_ids()
// too. The caller has checked that at least two bytes are there.
void ObexIn(const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t id = p[1];
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_obex_ids.push_back(id);
    }
    switch (id) {
    case 0x01: {  // connect
        std::uint8_t result = 0;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            result = g_connect_result;
        }
        // The first connect message goes out whatever the result. The second, 0x03, follows only a
        // result of 100, so a refused connection ends with the 0x02 message.
        IndicateFrom(&g_obex, OBEX_RESOURCE, ObexStd(0x02, kSession, result));
        if (result == kObexOk) {
            ObexConnectRec rec{};
            rec.message = 0x03;
            rec.session = kSession;
            rec.result = kObexOk;
            IndicateFrom(&g_obex, OBEX_RESOURCE, obex_connect_pack(0x03, &rec));
        }
        return;
    }
    case 0x0D: {  // put headers
        ObexStdRec rec{};
        if (obex_std_unpack(p, n, &rec)) {
            std::lock_guard<std::mutex> lock(g_lock);
            g_put_name = ItemText(rec, 0x01);
            // ItemText() has already copied the text, so the unpacked items can be released here.
            obex_items_free(rec.items, obex_rec_count(&rec));
        }
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_put_open = true;
        }
        SendFrom(&g_obex, OBEX_RESOURCE, ObexStd(0x0E, kSession, kObexOk));
        return;
    }
    case 0x0F: {  // put data
        ObexStdRec rec{};
        Put put;
        if (obex_std_unpack(p, n, &rec)) {
            // The data may come as Body (0x48) or End of Body (0x49). An absent one yields an
            // empty string, so joining the two covers either case and keeps the order when both
            // are there.
            put.body = ItemText(rec, 0x48) + ItemText(rec, 0x49);
            obex_items_free(rec.items, obex_rec_count(&rec));
        }
        bool at_once = true;
        std::uint8_t result = 0;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            put.name = g_put_name;
            g_puts.push_back(put);
            at_once = g_put_at_once;
            result = g_put_result;
            // The flag is set again by each put: one answered at once clears it, one held back
            // raises it for put_result_now().
            g_put_held = !at_once;
        }
        if (at_once) PutResult(result);
        return;
    }
    case 0x07:  // disconnect
        {
            std::lock_guard<std::mutex> lock(g_lock);
            // From here close_put_session() returns false, as the store has ended the session
            // itself.
            g_put_open = false;
        }
        SendFrom(&g_obex, OBEX_RESOURCE, ObexShort(0x08, kSession));
        IndicateFrom(&g_obex, OBEX_RESOURCE, ObexShort(0x09, kSession));
        return;
    case 0x20:  // abort
        SendFrom(&g_obex, OBEX_RESOURCE, ObexShort(0x21, kSession));
        IndicateFrom(&g_obex, OBEX_RESOURCE, ObexShort(0x22, kSession));
        return;
    default: return;
    }
}

// ---- The WDP server ----
void WdpIn(std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t id = p[1];
    if (id == WDP_HANDLE_REQ) {
        // The handle of the port's place in the server's table, however
        // often the server binds (a second start indication changes none).
        const std::uint16_t port = n > 7 ? static_cast<std::uint16_t>(p[6] << 8 | p[7]) : 0;
        // The port is read high byte first: 0x23 0xF4 is 9204. The search stops at SRVVXX_PORTS
        // when the table has no such port, and a request too short to hold a port is looked up as
        // 0.
        unsigned index = 0;
        while (index < SRVVXX_PORTS && versit_port_table[index].port != port) ++index;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            ++g_bound;
        }
        // Bytes 0 and 2 of the request are echoed in the answer, with 0 for byte 2 if the request
        // ends before it.
        WDP_HandleRespRecord a{p[0], handle_of(index), static_cast<std::uint8_t>(n > 2 ? p[2] : 0), 0, 0};
        SendFrom(WdpFrom(), WDP_RESOURCE, wdp_handle_ok_resp_pack(WDP_HANDLE_OK_RESP, &a));
        return;
    }
    if (id != WDP_UNITDATA_REQ) return;  // holds and releases go unanswered
    WDP_SendRecord s{};
    if (!wdp_unitdata_req_unpack(p, n, &s)) return;
    Datagram d;
    d.port = versit_wdp_party::sent_port(s);
    const std::uint8_t centre = s.field12[0];
    // The first byte of the field is the length of what follows, and it is kept: a length of 7
    // copies 8 bytes. A zero length, or one that would run past the field, leaves the centre
    // empty.
    d.centre.assign(s.field12, s.field12 + (centre && centre < sizeof s.field12 ? centre + 1 : 0));
    // A length above WDP_ADDRESS_MAX gives an empty recipient instead of a read past the address
    // array.
    d.recipient.assign(s.address, s.address + (s.addressLen <= WDP_ADDRESS_MAX ? s.addressLen : 0));
    if (s.data) {
        d.data.assign(reinterpret_cast<const char*>(s.data), s.dataLength);
        os_block_dealloc(s.data);  // the receiver's block
        // The block is gone, so its reference in the payload is wiped and whoever handles the
        // payload next finds no pointer to freed memory.
        std::memset(p + 6, 0, WDP_REF);
    }
    bool at_once = true, sent = true;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_datagrams.push_back(d);
        at_once = g_wdp_at_once;
        sent = g_wdp_sent;
        g_wdp_held = !at_once;
    }
    if (at_once) WdpResult(sent);
}

// The receiving application: each note indicated answered with 0x2B.
void ViewerIn(const std::uint8_t* p, std::uint32_t n, std::uint16_t key) {
    // Other indications are ignored. Three bytes are the least needed, because byte 2 is recorded
    // as the kind and byte 0 is echoed as the transaction id.
    if (key != SRVVCS_KEY_NOTE_RECEIVED || n < 3) return;
    SrvvcsStatus s{};
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // With the receiver switched off, a note is neither recorded nor answered, as if no
        // application took it.
        if (!g_receiver) return;
        g_received_kinds.push_back(p[2]);
        s.status = g_receiver_status;
    }
    s.tid = p[0];
    s.id = SRVVCS_NOTE_RECEIVED_ANSWER;
    SendFrom(&g_viewer, VERSIT_RESOURCE, srvvcs_status_msg_pack(SRVVCS_NOTE_RECEIVED_ANSWER, &s));
}

// The common entry of all parties: a2 is the payload and a3 the message key. The object's address
// picks the handler; the state party has none, so its messages are just freed. The payload is
// freed here in every case, so handlers must copy what they keep.
OocWord PartyIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    // The handlers read the id at byte 1 without a check of their own, so shorter payloads stop
    // here.
    if (n >= 2) {
        if (o == &g_obex) ObexIn(p, n);
        else if (o == &g_wdp) WdpIn(p, n);
        else if (o == &g_viewer) ViewerIn(p, n, static_cast<std::uint16_t>(a3));
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kPartyEvents[] = {{CL_MESSAGE_IN, PartyIn}, {0, nullptr}};
const OocClass kPartyClass = {&kPartyClass, &ConnLayer_Class, kPartyEvents, 1, sizeof(Party), "VersitPeer"};

// Clears the party, gives it its class and registers it under `number`. The index is marked
// unregistered before the call, because the memset left it 0 and PartyDrop() goes by that field.
// The party is made ready last, once its resource is set.
bool PartyMake(Party* party, std::uint16_t number, std::uint8_t resource) {
    std::memset(static_cast<void*>(party), 0, sizeof *party);
    party->cl.cls = &kPartyClass;
    party->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    if (CM_ComMgr_Register(party, number, 0) == 0) return false;
    party->cl.resource = resource;
    CM_ComMgr_SetReady(party);
    return true;
}
void PartyDrop(Party* party) {
    if (party->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(party);
    // Marking the party again makes a second drop do nothing.
    party->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
}

// ---- The applications' requests as the server receives them ----
// The server's object gets a class of its own over the server's class:
// every message still reaches the server's entry, the requests of resource
// 0x5D recorded first.
OocWord ServerIn(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) {
    const auto* p = ooc_as<const std::uint8_t>(payload);
    // The high byte of the key is the resource and the low byte the message id, so 0x5D2B is
    // message 0x2B of resource 0x5D. The payload is only copied; it passes on to the server
    // untouched, and the lock is released before the server's entry runs.
    if (p && (static_cast<std::uint16_t>(key) >> 8) == VERSIT_RESOURCE) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back({static_cast<std::uint16_t>(key), Bytes(p, p + kmf_payload_available(p))});
    }
    return srvvxx_receive(self, id, sender, payload, key);
}
// The vCard store's handler, the requests of resource 0x5D it gets kept
// first.
OocWord CardIn(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) {
    const auto* p = ooc_as<const std::uint8_t>(payload);
    if (p && (static_cast<std::uint16_t>(key) >> 8) == VERSIT_RESOURCE) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_card_requests.emplace_back(p, p + kmf_payload_available(p));
    }
    return srvvcf_message(self, id, sender, payload, key);
}
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &srvvxxApplication_Class, kServerEvents, 1,
                               sizeof(ConnLayer), "VersitServerRecorded"};

std::u16string Units(const ucs2_char* text) {
    // Copies up to the zero unit, so the text must be terminated; a null pointer gives an empty
    // string.
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// Takes no lock itself: callers already hold g_lock, and locking it again here would deadlock.
void Defaults() {
    g_connect_result = kObexOk;
    g_put_at_once = true;
    g_put_result = 115;
    g_put_held = false;
    g_wdp_at_once = true;
    g_wdp_sent = true;
    g_wdp_held = false;
    g_receiver = false;
    g_receiver_status = 2;
    g_received_kinds.clear();
}

}  // namespace

std::vector<std::uint16_t> objects() {
    return {VERSIT_OBJECT, OBEX_OBJECT, WDP_SERVER_OBJECT, kStateObject, kViewerObject};
}

bool create(bool wdp_party) {
    srvvxx_reset();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.clear();
        g_card_requests.clear();
        g_puts.clear();
        g_obex_ids.clear();
        g_datagrams.clear();
        Defaults();
        g_put_open = false;
        g_bound = 0;
    }
    g_own_wdp = wdp_party;
    // PartyMake() does not run for this party when wdp_party is false, yet destroy() still passes
    // it to PartyDrop(), which needs the mark to skip it.
    g_wdp.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    srvvxx_create(VERSIT_OBJECT);
    // In place before the start indication is sent, so the vCard store's requests are recorded
    // from the first one. CardIn passes each of them on to the store's own handler.
    srvvxx_vcard_handler = CardIn;
    if (!srvvxx_self || static_cast<ConnLayer*>(srvvxx_self)->app_index == COMMMGR_NOT_REGISTERED_INDEX) return false;
    // The manager keeps the entry it found at the registration.
    static_cast<ConnLayer*>(srvvxx_self)->cls = &kServerClass;
    if (CM_ComMgrRecord* r = CM_ComMgr_Record(srvvxx_self)) r->msg_in = ServerIn;
    if (!PartyMake(&g_obex, OBEX_OBJECT, OBEX_RESOURCE) ||
        (wdp_party && !PartyMake(&g_wdp, WDP_SERVER_OBJECT, WDP_RESOURCE)) ||
        !PartyMake(&g_state, kStateObject, kStateResource) || !PartyMake(&g_viewer, kViewerObject, VERSIT_RESOURCE))
        return false;
    // The viewer party hears the notes indicated to the receiving applications.
    static const std::uint16_t kViewerKeys[] = {0xFFFF, SRVVCS_KEY_NOTE_RECEIVED, 0};
    static const std::uint16_t* const kViewerSubscriptions[] = {kViewerKeys, nullptr};
    CM_ComMgr_SetSubscriptions(&g_viewer, kViewerSubscriptions);
    CM_ComMgr_UpdateSubscriptions();
    // The state-control server's "started": the stores are made and the
    // first port's bind goes out; the WDP party answers each bind.
    std::uint8_t* started = CM_KMFMes_Alloc(4);
    if (!started) return false;
    // Byte 1 is the message id 0xC0, which with resource 0x15 makes the 0x15C0 indication; byte 2
    // is 1. It is sent last, when the parties that answer the binds are registered.
    const std::uint8_t bytes[4] = {0, 0xC0, 1, 4};
    std::memcpy(started, bytes, 4);
    IndicateFrom(&g_state, kStateResource, started);
    return true;
}

// Reads the server's own state without a lock, so it belongs in the server's task. bound() counts
// the answers sent and can turn true earlier, before the server has handled the last of them.
bool ready() { return srvvxx_state.started && srvvxx_state.bound_count == SRVVXX_PORTS; }

bool bound() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_bound >= SRVVXX_PORTS;
}

void wdp_in(const Bytes& payload) {
    if (payload.size() < 2) return;
    // WdpIn() wipes the data reference in the payload it is given, so it works on a copy and the
    // caller's bytes stay as they were. The data block itself is freed, so a unitdata request may
    // be handed in only once.
    Bytes copy = payload;
    WdpIn(copy.data(), static_cast<std::uint32_t>(copy.size()));
}

void destroy() {
    PartyDrop(&g_obex);
    PartyDrop(&g_wdp);
    PartyDrop(&g_state);
    PartyDrop(&g_viewer);
    // The server's object is unregistered before srvvxx_reset() clears the server. The records are
    // left alone and can still be read until the next create() or clear().
    if (srvvxx_self) {
        auto* server = static_cast<ConnLayer*>(srvvxx_self);
        if (server->app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(server);
    }
    srvvxx_reset();
}

std::vector<Request> requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

std::vector<std::uint8_t> request_ids() {
    std::vector<std::uint8_t> ids;
    // A payload too short to hold an id counts as 0, so the list keeps one entry per request and
    // its positions match requests().
    for (const Request& r : requests()) ids.push_back(r.payload.size() > 1 ? r.payload[1] : 0);
    return ids;
}

// Rebuilds a message block from recorded bytes and runs the server's own unpacking on it. Returns
// false, with `out` untouched, when an allocation or the unpacking fails. The texts are copied
// into `out`, so the unpacked object can be freed before returning.
bool note_read(const Bytes& payload, Note* out) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    if (!m) return false;
    if (!payload.empty()) std::memcpy(m, payload.data(), payload.size());
    SrvvcsNote* n = srvvcs_note_msg_new();
    const bool read = n && srvvcs_note_msg_unpack(m, n);
    CM_KMFMes_Free(m);
    if (!read) {
        srvvcs_obj_msg_free(&n);
        return false;
    }
    Note& s = *out;
    s = Note{};
    s.tid = n->tid;
    s.id = n->id;
    s.transport = n->kind;
    s.noteClass = n->todo;
    s.alarm = n->alarm;
    s.category = n->category;
    s.alarmTone = n->alarm_tone;
    s.startYear = n->start_year;
    s.startMonth = n->start_month;
    s.startDay = n->start_day;
    s.startHour = n->start_hour;
    s.startMinute = n->start_minute;
    s.endYear = n->end_year;
    s.endMonth = n->end_month;
    s.endDay = n->end_day;
    s.endHour = n->end_hour;
    s.endMinute = n->end_minute;
    s.repeat = n->repeat;
    s.birthYear = n->birth_year;
    s.priority = n->priority;
    s.todoStatus = n->todo_status;
    s.extra = n->extra;
    s.blockFlag = n->block;
    s.noteType = n->note_type;
    s.text1 = Units(n->text1);
    s.subject = Units(n->text2);
    s.number = Units(n->text3);
    if (n->sms) {
        s.sms = true;
        // The centre may fill its array with no terminator, so the count stops at
        // SRVVCS_NUMBER_UNITS or at the first zero unit, whichever comes first.
        const auto* centre = reinterpret_cast<const char16_t*>(n->sms->number);
        std::size_t units = 0;
        while (units < SRVVCS_NUMBER_UNITS && centre[units]) ++units;
        s.centre.assign(centre, units);
        s.recipientLength = n->sms->recipient_length;
        s.recipient = Units(n->sms->recipient);
    }
    if (n->link) {
        s.link = true;
        s.linkDevice = n->link->device;
        s.linkObject = n->link->object;
    }
    s.payload = payload;
    srvvcs_obj_msg_free(&n);
    return true;
}

std::vector<Note> notes() {
    std::vector<Note> out;
    for (const Request& r : requests()) {
        Note n;
        // The full key is compared, so a message of another resource with the same id is not taken
        // for a note. Notes that fail to unpack are left out, so this list can be shorter than the
        // matching requests.
        if (r.key == (VERSIT_RESOURCE << 8 | SRVVCS_NOTE_SEND) && note_read(r.payload, &n)) out.push_back(std::move(n));
    }
    return out;
}

std::vector<Bytes> card_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_card_requests;
}

std::vector<std::uint8_t> card_request_ids() {
    std::vector<std::uint8_t> ids;
    for (const Bytes& r : card_requests()) ids.push_back(r.size() > 1 ? r[1] : 0);
    return ids;
}

void app_send(const Bytes& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    // If the allocation failed, the null goes on to SendFrom(), which drops it.
    if (m && !payload.empty()) std::memcpy(m, payload.data(), payload.size());
    SendFrom(&g_viewer, VERSIT_RESOURCE, m);
}

// Empties the records and restores the default answers between test steps. The bind count and the
// open put session are kept, because the server stays bound and connected.
void clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_card_requests.clear();
    g_puts.clear();
    g_obex_ids.clear();
    g_datagrams.clear();
    Defaults();
}

// ---- OBEX ----
void obex_connect_result(std::uint8_t result) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_connect_result = result;
}

// Applies to put data that arrives afterwards. A put already held back is answered through
// put_result_now() with the result given there.
void obex_put(bool at_once, std::uint8_t put_result) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_put_at_once = at_once;
    g_put_result = put_result;
}

bool put_result_now(std::uint8_t put_result) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_put_held) return false;
        // Cleared under the lock before the answer is sent, so one held put gets one answer; a
        // second call returns false.
        g_put_held = false;
    }
    PutResult(put_result);
    return true;
}

bool put_held() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_put_held;
}

bool close_put_session() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_put_open) return false;
        g_put_open = false;
        // A held answer is dropped together with its session, so put_result_now() returns false
        // afterwards.
        g_put_held = false;
    }
    session_closed(kSession);
    return true;
}

std::vector<Put> puts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_puts;
}

std::vector<std::uint8_t> obex_ids() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_obex_ids;
}

namespace {
// An indication of the OBEX server with a Name as it hands one over: 8-bit
// with its terminator, then UCS-2 in host order with its terminator; and,
// when `body` is given, the whole body.
void NamedIndication(std::uint8_t id, std::uint8_t session, const std::string& name, const std::string* body) {
    // The name is sent in two forms: "ab" becomes 3 narrow bytes and 6 wide ones, terminators
    // included. These buffers and `content` are only pointed to by the items, so they have to live
    // until ObexStd() has packed them.
    Bytes narrow(name.begin(), name.end());
    narrow.push_back(0);
    Bytes wide;
    for (char c : name) {
        // Going through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9
        // becomes 0x00E9, not 0xFFE9.
        const std::uint16_t u = static_cast<unsigned char>(c);
        wide.resize(wide.size() + 2);
        std::memcpy(wide.data() + wide.size() - 2, &u, 2);
    }
    wide.resize(wide.size() + 2, 0);
    Bytes content;
    if (body) content.assign(body->begin(), body->end());
    std::vector<ObexHeaderItem> items(body ? 3 : 2);
    items[0].id = 0x01;
    items[0].value = narrow.data();
    items[0].value_length = static_cast<std::uint16_t>(narrow.size());
    items[1].id = OBEX_ITEM_NAME_UCS2;
    items[1].value = wide.data();
    items[1].value_length = static_cast<std::uint16_t>(wide.size());
    if (body) {
        items[2].id = 0x49;
        // An empty body still sends the 0x49 item, with a null value and length 0, which differs
        // from passing no body at all. The length field has 16 bits, so a body must stay within
        // 65535 bytes.
        items[2].value = content.empty() ? nullptr : content.data();
        items[2].value_length = static_cast<std::uint16_t>(content.size());
    }
    IndicateFrom(&g_obex, OBEX_RESOURCE, ObexStd(id, session, 0, items));
}
}  // namespace

void push(const std::string& name, const std::string& body, std::uint8_t session) {
    NamedIndication(0x16, session, name, &body);
}

void peer_get(const std::string& name, std::uint8_t session) { NamedIndication(0x1B, session, name, nullptr); }

void peer_put(const std::string& name, std::uint8_t session) { NamedIndication(0x11, session, name, nullptr); }

void session_closed(std::uint8_t session) { IndicateFrom(&g_obex, OBEX_RESOURCE, ObexShort(0x27, session)); }

// ---- A viewer ----
void viewer_data(const std::string& vcalendar, std::uint8_t kind) {
    SrvvcsData d{};
    d.tid = 9;
    d.id = SRVVCS_DATA_STORE;
    d.kind = kind;
    d.length = static_cast<std::uint16_t>(vcalendar.size());
    // The cast is needed because the record's pointer is not const; the text has to outlive the
    // pack call, which it does as the caller's string.
    d.data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(vcalendar.data()));
    if (vcalendar.empty()) d.data = nullptr;
    SendFrom(&g_viewer, VERSIT_RESOURCE, srvvcs_data_msg_pack(SRVVCS_DATA_STORE, &d));
}

void receiver_answers(bool on, std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_receiver = on;
    g_receiver_status = status;
}

std::vector<std::uint8_t> received_kinds() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_received_kinds;
}

// ---- WDP ----
void wdp_send(bool at_once, bool sent) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_wdp_at_once = at_once;
    g_wdp_sent = sent;
}

bool datagram_result_now(bool sent) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_wdp_held) return false;
        // As with a held put, the flag is cleared before sending, so each held datagram result is
        // given once.
        g_wdp_held = false;
    }
    WdpResult(sent);
    return true;
}

std::vector<Datagram> datagrams() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_datagrams;
}

void short_message(unsigned index, const std::string& data) {
    // An index outside the port table has no bound handle, so nothing is sent.
    if (index >= SRVVXX_PORTS) return;
    SendFrom(WdpFrom(), WDP_RESOURCE, versit_wdp_party::unitdata_ind(handle_of(index), data));
}

}  // namespace versit_peers
