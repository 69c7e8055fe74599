/*
 * Logs the network results handed to the ss_net functions and runs a scripted SS server object.
 * MessageIn follows the SIM's fixed-dialling state and gives requests to Request, which records
 * them, checks them against the list where needed and lets Answer send scripted or default
 * indications. ss_string_build makes the text that the check compares for service requests. The
 * log, the answer table, the list and the served requests share one mutex, which is not held while
 * a message is sent.
 */
#include "SsServer.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

#include "cm_commgr.h"
#include "gsm_dial_string.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {
std::mutex lock;
std::vector<SsServerEntry> entries;

void add(SsServerEntry entry) {
    std::lock_guard<std::mutex> guard(lock);
    entries.push_back(std::move(entry));
}
}  // namespace

void ss_net_service_result(std::uint8_t operation, std::uint16_t ss_code, SsResultRecord* record) {
    SsServerEntry e;
    e.call = SsServerCall::Result;
    e.operation = operation;
    e.ss_code = ss_code;
    if (record) {
        e.has_record = true;
        std::memcpy(&e.result, record, sizeof e.result);
        // The record belongs to this function: it is freed once the entry has its copy, and the
        // caller must not use it afterwards.
        os_block_dealloc(record);
    }
    add(std::move(e));
}

void ss_net_error_kind2(std::uint8_t error, void* record) {
    SsServerEntry e;
    e.call = SsServerCall::Error;
    e.operation = error;
    if (record) {
        e.has_record = true;
        const auto* bytes = static_cast<const std::uint8_t*>(record);
        // The record comes untyped, so its sizeof(SsErrorRecord) bytes are kept raw.
        e.extra.assign(bytes, bytes + sizeof(SsErrorRecord));
        os_block_dealloc(record);
    }
    add(std::move(e));
}

void ss_net_ussd_result(UssdRecord* record) {
    SsServerEntry e;
    e.call = SsServerCall::Ussd;
    if (record) {
        e.has_record = true;
        e.ussd = *record;
        // The copied struct would otherwise keep pointing at the data block that is freed below;
        // the bytes themselves go to e.data.
        e.ussd.data = nullptr;
        if (record->data) {
            e.data.assign(record->data, record->data + record->length);
            // The data block goes before the record, because its pointer is read from the record.
            os_block_dealloc(record->data);
        }
        os_block_dealloc(record);
    }
    add(std::move(e));
}

void ss_net_raw_result(std::uint8_t* record) {
    SsServerEntry e;
    e.call = SsServerCall::Info;
    if (record) {
        e.has_record = true;
        // The record must span SS_INFO_TEXT_SIZE bytes: all of them are copied, however short the
        // text is.
        e.data.assign(record, record + SS_INFO_TEXT_SIZE);
        os_block_dealloc(record);
    }
    add(std::move(e));
}

void ss_net_notify(SsNotifyRecord* record) {
    SsServerEntry e;
    e.call = SsServerCall::Notify;
    if (record) {
        e.has_record = true;
        e.notify = *record;
        os_block_dealloc(record);
    }
    add(std::move(e));
}

std::vector<SsServerEntry> ss_server_standin_log() {
    std::lock_guard<std::mutex> guard(lock);
    return entries;
}

void ss_server_standin_clear() {
    std::lock_guard<std::mutex> guard(lock);
    entries.clear();
}

// ---- The SS string of a request ----

std::uint8_t ss_call_count = 0;

namespace {

// A bounded text of at most 48 characters.
struct SsText {
    // Add stops at 48 characters, so the last byte stays zero and text is always terminated.
    char text[49] = {};
    std::size_t n = 0;
    bool over = false;
    void Add(const char* s) {
        for (; *s; ++s) {
            if (n == 48) {
                // Text that does not fit is flagged, and ss_string_build then gives up the whole
                // string instead of returning a cut one.
                over = true;
                return;
            }
            text[n++] = *s;
        }
    }
    void Digits(unsigned value, int width) {
        char b[8];
        // The width is a minimum filled with leading zeros: 2 at width 3 gives 002.
        std::snprintf(b, sizeof b, "%0*u", width, value);
        Add(b);
    }
};

// Writes the codes it knows, such as 2 as 002, 21 as 21 and 330 as 330. Any other code adds
// nothing, and the string goes on without it.
void AddCode(SsText& t, std::uint16_t code) {
    if (code == 2 || code == 4) t.Digits(code, 3);
    else if (code >= 10 && code <= 99) t.Digits(code, 2);
    else if (code == 300 || (code >= 330 && code <= 333) || code == 351 || code == 353) t.Digits(code, 3);
}

void AddChars(SsText& t, const std::uint8_t* chars, std::size_t n) {
    char b[5] = {};
    std::size_t k = 0;
    // Stops at a zero byte, so a field with fewer than 4 characters is written short. The input
    // need not be terminated.
    for (; k < n && k < 4 && chars[k]; ++k) b[k] = static_cast<char>(chars[k]);
    b[k] = 0;
    t.Add(b);
}

}  // namespace

char* ss_string_build(const SsRequest* r) {
    if (!r) return nullptr;
    static const char* const kPrefix[] = {"", "*", "#", "**", "##", "*#", "*03*"};
    SsText t;
    t.Add(r->operation <= 6 ? kPrefix[r->operation] : "");
    AddCode(t, r->ss_code);
    if (r->info_kind == SS_INFO_FORWARDING) {
        // For forwarding, info holds the number first, the number's length right after it and the
        // no-reply value in its last byte.
        const std::uint8_t number_length = r->info[SS_REQ_NUMBER_SIZE];
        const std::uint8_t noreply = r->info[SS_INFO_SIZE - 1];
        // Fields are told apart by position, so an empty one keeps its star when a later one is
        // filled. Operation 3, code 21, a number that reads 123 and no-reply 20 give
        // **21*123**20#; with basic service 11 added, **21*123*11*20#.
        if (number_length || r->basic_service || noreply) t.Add("*");
        if (number_length) {
            char number[2 * SS_REQ_NUMBER_SIZE + 2] = {};
            // The length byte comes from the request, so it is capped at the size of the number
            // field.
            gsm_bcd_number_to_ascii(number_length > SS_REQ_NUMBER_SIZE ? SS_REQ_NUMBER_SIZE : number_length, r->info, number);
            t.Add(number);
        }
        if (r->basic_service || noreply) {
            t.Add("*");
            if (r->basic_service) t.Digits(r->basic_service, 2);
        }
        if (noreply) {
            t.Add("*");
            t.Digits(noreply, 1);
        }
    } else {
        if (r->info_kind == SS_INFO_PASSWORD) {
            t.Add("*");
            AddChars(t, r->info, 4);
        } else if (r->info_kind == SS_INFO_PASSWORD_CHANGE) {
            // Three fields of 4 characters, at offsets 0, 4 and 8 of info.
            for (int i = 0; i < 3; ++i) {
                t.Add("*");
                AddChars(t, r->info + 4 * i, 4);
            }
        }
        if (r->basic_service) {
            t.Add("*");
            t.Digits(r->basic_service, 2);
        }
    }
    t.Add("#");
    // Checked before the allocation, so there is no block to give back.
    if (t.over) return nullptr;
    auto* out = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(t.n + 1)));
    if (!out) return nullptr;
    // n + 1 takes the terminating zero along.
    std::memcpy(out, t.text, t.n + 1);
    return out;
}

// ---- The server ----

namespace {

std::vector<SsStandinAnswer> g_answers;
std::vector<std::string> g_fdn_listed;
std::vector<SsServed> g_served;

void DefaultIndicate(void* server, std::uint8_t* msg) { CM_ComMgr_SendInd(server, msg); }
void DefaultReply(void* server, void* requester, std::uint8_t* msg) {
    if (requester) ConnLayer_SendResponse(requester, server, msg);
    else CM_KMFMes_Free(msg);
}
const SsServerPort kDefaultPort = {DefaultIndicate, DefaultReply};
const SsServerPort* g_port = &kDefaultPort;

// Makes a zeroed message that starts with the bytes of head; length must be at least their number.
// Null when no memory could be had, which Indicate takes as nothing to send.
std::uint8_t* Build(std::uint32_t length, std::initializer_list<std::uint8_t> head) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (!m) return nullptr;
    std::memset(m, 0, length);
    std::size_t i = 0;
    for (std::uint8_t b : head) m[i++] = b;
    return m;
}

void Indicate(SS_Server* s, std::uint8_t* m) {
    if (m) g_port->indicate(s, m);
}

// The answers of the table for a request of `id` (or the default answer).
void Answer(SS_Server* s, std::uint8_t id, std::uint8_t tid, const std::uint8_t* p) {
    bool any = false;
    std::vector<SsStandinAnswer> answers;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Works on a copy, so that the lock is free while the indications go out.
        answers = g_answers;
    }
    for (const SsStandinAnswer& a : answers) {
        if (a.request_id != id || a.from_id.empty()) continue;
        any = true;
        // Service, USSD and error answers are filled up with zeros to their fixed length. Others
        // are as long as given plus the transaction byte: 3 bytes make a message of 4.
        const std::uint32_t length = a.from_id[0] == SS_SERVICE_RESP ? SS_SERVICE_RESP_LEN
                                     : a.from_id[0] == SS_USSD_IND   ? SS_USSD_IND_LEN
                                     : a.from_id[0] == SS_ERROR_RESP ? SS_ERROR_RESP_LEN
                                                                     : static_cast<std::uint32_t>(a.from_id.size() + 1);
        // An entry longer than the fixed length widens the message, so that the copy below fits.
        std::uint8_t* m = Build(length < a.from_id.size() + 1 ? static_cast<std::uint32_t>(a.from_id.size() + 1) : length,
                                {tid});
        if (!m) continue;
        std::memcpy(m + 1, a.from_id.data(), a.from_id.size());
        Indicate(s, m);
    }
    // A matching entry rules out the default answer even when its message could not be allocated.
    if (any) return;
    // The default gives a service request its bytes 2 to 5 back, with a 1 between bytes 4 and 5; a
    // USSD request gets its byte 2 back.
    if (id == SS_SERVICE_REQ) Indicate(s, Build(SS_SERVICE_RESP_LEN, {tid, SS_SERVICE_RESP, p[2], p[3], p[4], 1, p[5], 0}));
    else Indicate(s, Build(SS_USSD_IND_LEN, {tid, SS_USSD_IND, 0, p[2], 2, 0}));
}

// The text the fixed-dialling check looks up; empty when none can be made.
std::string CheckText(const std::uint8_t* p, std::uint32_t n) {
    if (p[1] == SS_SERVICE_REQ) {
        SsRequest r{};
        if (!ss_msg_service_req_unpack(p, n, nullptr, &r)) return {};
        char* text = ss_string_build(&r);
        std::string out = text ? text : "";
        if (text) os_block_dealloc(text);
        return out;
    }
    UssdStringBlock b{};
    if (!ss_msg_ussd_req_unpack(p, n, nullptr, &b)) return {};
    UssdData record{1, b.dcs, 1, b.length, {}};
    std::memcpy(record.data, b.data, sizeof record.data);
    ucs2_char text[200] = {};
    gsm_ussd_string_decode(&record, text, 200);
    std::string out;
    // Only 8-bit characters survive; one from 0x100 up, such as 0x20AC, becomes a question mark.
    for (std::size_t i = 0; text[i]; ++i) out.push_back(text[i] < 0x100 ? static_cast<char>(text[i]) : '?');
    return out;
}

void Request(SS_Server* s, void* sender, const std::uint8_t* p, std::uint32_t n, std::uint16_t key) {
    const std::uint8_t id = p[1];
    const std::uint8_t tid = p[0];
    const bool known = (id == SS_SERVICE_REQ && n >= SS_SERVICE_REQ_LEN) || (id == SS_USSD_REQ && n >= 5);
    // A request of a known id that is too short lands here as well. It leaves the stored
    // transaction id unchanged and is recorded as not checked.
    if (!known) {
        g_port->reply(s, sender, Build(2, {tid, SS_NOT_SUPPORTED_RESP}));
        std::lock_guard<std::mutex> guard(lock);
        g_served.push_back({key, std::vector<std::uint8_t>(p, p + n), false});
        return;
    }
    s->transaction = tid;
    const bool check = s->fdn_active && tid != SS_TID_FDN_EXEMPT;
    {
        std::lock_guard<std::mutex> guard(lock);
        g_served.push_back({key, std::vector<std::uint8_t>(p, p + n), check});
    }
    if (check) {
        const std::string text = CheckText(p, n);
        bool listed = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            // An empty text means that none could be made; it must not match an empty list entry,
            // so such a request is refused.
            for (const std::string& l : g_fdn_listed) listed = listed || (!text.empty() && l == text);
        }
        if (!listed) {
            Indicate(s, Build(SS_ERROR_RESP_LEN, {tid, SS_ERROR_RESP, 1, 2, 13}));
            return;
        }
    }
    Answer(s, id, tid, p);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&SS_Server_Class, o, id, a1, a2, a3);
    auto* s = static_cast<SS_Server*>(o);
    s->transaction = 0;
    s->fdn_active = 0;
    s->sim_unusable = 0;
    s->derived_byte = 0;
    return r;
}

// Owns the payload: each path after the null check ends in the free at the bottom. Whatever is
// called from here must copy what it keeps, as Request does for its record.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<SS_Server*>(o);
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    // A key passed in a3 is taken as it is. Otherwise the resource of the message header becomes
    // the high byte and the message id the low one: resource 6 with id 0x01 gives 0x0601. A
    // payload under 2 bytes counts as id 0.
    const std::uint16_t key =
        a3 ? static_cast<std::uint16_t>(a3)
           : static_cast<std::uint16_t>(zn_resource(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p))) << 8 |
                                        (n >= 2 ? p[1] : 0));
    if (n >= 2) {
        switch (key >> 8) {
        case SS_RESOURCE: Request(s, sender, p, n, key); break;
        case 9:
            if (p[1] == 0x59 && n >= 4 && p[2] == 9) s->fdn_active = p[3] == 0x2E ? 1 : 0;
            if (p[1] == 0xEF && n >= 4) {
                if (p[2] == 9 && p[3] == 0x1E) s->fdn_active = 1;
                if (p[2] == 9 && p[3] == 0x1F) s->fdn_active = 0;
                // The flag is set by byte 3 = 2 when byte 2 is 1, and by byte 3 = 6 when byte 2 is
                // anything else; byte 3 = 11 clears it whatever byte 2 holds.
                if (p[2] == 1 && p[3] == 2) s->sim_unusable = 1;
                if (p[2] != 1 && p[3] == 6) s->sim_unusable = 1;
                if (p[3] == 11) s->sim_unusable = 0;
            }
            break;
        default: break;
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass SS_Server_Class = {&SS_Server_Class, &ConnLayer_Class, kEvents, 2, sizeof(SS_Server), "SS_Server"};

void SS_Server_init(SS_Server* server, const OocClass* cls) {
    std::memset(static_cast<void*>(server), 0, sizeof *server);
    // The class has to be in the object before the construct event is sent, since the event is
    // dispatched through it.
    server->cl = ConnLayer{cls ? cls : &SS_Server_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ooc_send0(server, OOC_CONSTRUCT);
}

bool SS_Server_create(SS_Server* server, const OocClass* cls, std::uint16_t object, const std::uint16_t* extra) {
    SS_Server_init(server, cls);
    if (CM_ComMgr_Register(server, object, SS_RESOURCE) == 0) return false;
    static std::uint16_t indications[16];
    std::size_t k = 0;
    indications[k++] = 0xFFFF;
    indications[k++] = 0x09EF;
    // k runs from 2 to 14, which leaves room for 13 extra keys and the closing 0; further keys are
    // left out.
    for (; extra && *extra && k + 1 < std::size(indications); ++extra) indications[k++] = *extra;
    indications[k] = 0;
    static const std::uint16_t* lists[] = {indications, nullptr};
    CM_ComMgr_SetSubscriptions(server, lists);
    CM_ComMgr_SetReady(server);
    return true;
}

// Only the pointer is kept, so the port must outlive its use.
void ss_server_port_set(const SsServerPort* port) { g_port = port ? port : &kDefaultPort; }
const SsServerPort& ss_server_port() { return *g_port; }

void ss_server_standin_answers_set(const std::vector<SsStandinAnswer>& answers) {
    std::lock_guard<std::mutex> guard(lock);
    g_answers = answers;
}

void ss_server_standin_fdn_set(const std::vector<std::string>& listed) {
    std::lock_guard<std::mutex> guard(lock);
    g_fdn_listed = listed;
}

std::vector<SsServed> ss_server_standin_served() {
    std::lock_guard<std::mutex> guard(lock);
    return g_served;
}

// Leaves the log of network results and the port alone; ss_server_standin_clear empties the log.
void ss_server_standin_reset() {
    std::lock_guard<std::mutex> guard(lock);
    g_answers.clear();
    g_fdn_listed.clear();
    g_served.clear();
}
