#include "smsread_servers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "StandinServer.h"
#include "cldr_msg.h"
#include "cldr_server.h"
#include "cldr_server_object.h"
#include "cldr_test_peers.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "SimConfig.h"
#include "pb_test_responder.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "time_text.h"
#include "sms_msg.h"
#include "sms_alphabet.h"
#include "sms_tpdu.h"
#include "ui_scenario.h"

namespace smsread_test {
namespace {

constexpr std::uint16_t kCalendarObject = 0x44, kTimeObject = 0x1D, kMemoryObject = 0x4C, kSimObject = 0x32,
                        kSmsObject = 0x50, kPhonebookObject = 0x45;
// The calendar server's fake time server (its date-and-time reads) and the
// tests' calendar client.
constexpr std::uint16_t kCalendarTimeObject = 0x7E, kCalendarClientObject = 0x7D;
// The transaction of the tests' own calendar requests.
constexpr std::uint8_t kClientTransaction = 0x7F;
// The date format the tests' pictures show: day-month-year with '.'.
constexpr std::uint8_t kDateFormat = DATE_ORDER_DMY | DATE_SEP_DOT;

// Guards the recorded requests and calendar replies, the scripted answers and g_read_sender. It is
// not recursive, so code here releases it before sending anything: CalendarReply and the handlers
// take it themselves.
std::mutex g_server_lock;
std::vector<Request> g_requests;
Bytes g_read, g_header, g_sim;
bool g_read_set = false;
// Who asked for the latest read. Set even when the reply is withheld, so that SendRead knows where
// to deliver it later.
void* g_read_sender = nullptr;

StandinServer g_time, g_memory, g_sim_server, g_sms;

// The calendar server's replies, recorded at its reply port and then sent
// as the server sends them.
std::vector<Bytes> g_calendar_replies;
CldrServerPorts g_calendar_ports;
// Tells ServersReset whether a calendar server exists to take the date format write.
bool g_calendar_up = false;

// The bytes are copied before the reply is passed on, so the record does not depend on what
// happens to the buffer afterwards. A null reply is passed on too, but leaves no record.
void CalendarReply(CalendarServer* server, CldrRequestEntry* entry, std::uint8_t* reply) {
    if (reply) {
        std::lock_guard<std::mutex> lock(g_server_lock);
        g_calendar_replies.emplace_back(reply, reply + CM_KMFMes_GetLength(reply));
    }
    cldr_fake_time::Ports()->reply(server, entry, reply);
}

// The date format the tests' pictures show, stored as the clock settings
// would store it.
void CalendarDateFormatWrite() { EXPECT_EQ(CalendarDateFormatStore(kDateFormat), 0); }

// Byte 0 of a message is the transaction. Scripts leave it 0 and it is overwritten here, so that
// an answer carries the number of the request it belongs to. Returns null when the allocation
// fails.
std::uint8_t* Message(const Bytes& b, std::uint8_t transaction) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (!m) return nullptr;
    std::memcpy(m, b.data(), b.size());
    if (!b.empty()) m[0] = transaction;
    return m;
}

void Record(std::uint8_t resource, const std::uint8_t* p) {
    const std::uint32_t n = kmf_payload_available(p);
    std::lock_guard<std::mutex> lock(g_server_lock);
    g_requests.push_back({resource, Bytes(p, p + n)});
}

// The key holds the resource in its high byte and the message id in its low byte, so the one
// request answered here is 0x191F. Anything else is neither recorded nor answered.
std::uint16_t Time(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    if (key != (0x19 << 8 | 0x1F)) return 0;
    Record(0x19, p);
    standin_server_answer(self, sender, Message({0, 0x20, 0, 0}, p[0]));
    return 0;
}

// Records each request before looking at its id, so a test can also count those that get no
// answer.
std::uint16_t Memory(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    Record(0x14, p);
    Bytes answer;
    {
        std::lock_guard<std::mutex> lock(g_server_lock);
        if (key == (0x14 << 8 | 0x22)) {
            g_read_sender = sender;
            // Withheld: the request is on record and its sender known, but the reader keeps
            // waiting until SendRead.
            if (!g_read_set) return 0;
            answer = g_read;
        } else if (key == (0x14 << 8 | 0x0E)) {
            answer = g_header;
        } else {
            return 0;
        }
    }
    standin_server_answer(self, sender, Message(answer, p[0]));
    return 0;
}

std::uint16_t Sim(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    if (key != (0x09 << 8 | 0x33)) return 0;
    Record(0x09, p);
    Bytes answer;
    {
        std::lock_guard<std::mutex> lock(g_server_lock);
        answer = g_sim;
    }
    standin_server_answer(self, sender, Message(answer, p[0]));
    return 0;
}

}  // namespace

void UseServers() {
    dialog_test::PhoneExtras extras;
    for (std::uint16_t o : {kCalendarObject, kCalendarTimeObject, kCalendarClientObject, kMemoryObject, kSimObject, kSmsObject})
        extras.routes.push_back({o, ui_scenario::kUi});
    // The calendar server's permanent memory, on a fresh test folder,
    // started with the phone before its groups.
    pmm_test_folder_anew();
    extras.before_groups = [] { pmm_init(); };
    dialog_test::UsePhoneExtras(extras);
}

// Back to the defaults: reads withheld, a header answer with no record behind its four bytes, a
// SIM answer with no string, and an empty phonebook.
void ServersReset() {
    {
        std::lock_guard<std::mutex> lock(g_server_lock);
        g_requests.clear();
        g_read.clear();
        g_read_set = false;
        g_header = {0, 0x0F, 2, 0};
        g_sim = {0, 0x34, 0, 0};
        g_read_sender = nullptr;
        g_calendar_replies.clear();
    }
    // Done between the two locked blocks because the server's reply to this write passes through
    // CalendarReply, which takes the same lock. The second block then drops that reply, leaving
    // only those a test causes.
    if (g_calendar_up) CalendarDateFormatWrite();
    {
        std::lock_guard<std::mutex> lock(g_server_lock);
        g_calendar_replies.clear();
    }
    pb_test_responder_read_entries({});
}

void ServersUp() {
    g_calendar_up = false;
    ServersReset();
    ASSERT_TRUE(pmm_started());
    dialog_test::InUi([] {
        ASSERT_NE(pb_test_responder_create(kPhonebookObject), nullptr);
        // The clock settings record the date format lives in.
        const std::uint8_t clock[3] = {TIME_CLOCK_DEFAULT, DATE_ORDER_DEFAULT, DATE_ORDER_DEFAULT};
        ASSERT_EQ(time_format_setting_write(clock), 0);
        cldr_fake_time::Reset();
        cldr_fake_time::Create(kCalendarTimeObject);
        // A copy, with only the reply port exchanged. CalendarReply forwards through the fake's
        // own ports, so putting it in there would make it call itself.
        g_calendar_ports = *cldr_fake_time::Ports();
        g_calendar_ports.reply = CalendarReply;
        srvcldr_ports_set(&g_calendar_ports);
        ASSERT_NE(cldr_test::ServerStart(kCalendarObject), nullptr);
        cldr_client::Create(kCalendarClientObject);
        // The SMS server gets no handler, as it only sends indications. The cast gives its null
        // the same type as the other handlers, which the list needs for its tuples to match.
        for (auto [server, object, resource, handler] :
             {std::tuple{&g_time, kTimeObject, std::uint8_t{0x19}, &Time},
              std::tuple{&g_memory, kMemoryObject, std::uint8_t{0x14}, &Memory},
              std::tuple{&g_sim_server, kSimObject, std::uint8_t{0x09}, &Sim},
              std::tuple{&g_sms, kSmsObject, std::uint8_t{0x02},
                         static_cast<std::uint16_t (*)(StandinServer*, void*, std::uint8_t*, std::uint16_t)>(nullptr)}}) {
            std::memset(static_cast<void*>(server), 0, sizeof *server);
            standin_server_create(server, object, resource, handler);
            CM_ComMgr_SetReady(server);
        }
    });
    g_calendar_up = true;
    CalendarDateFormatWrite();
    std::lock_guard<std::mutex> lock(g_server_lock);
    g_calendar_replies.clear();
}

// Does nothing unless ServersUp got through, so a second call is harmless. The calendar server
// stops before the permanent memory it was started on.
void ServersDown() {
    if (!g_calendar_up) return;
    g_calendar_up = false;
    dialog_test::InUi([] { cldr_test::ServerStop(); });
    pmm_stop();
}

// Clears the client's earlier replies first, so that the first one found answers this write.
// Returns the reply's status byte, 0 for stored; 0xFF stands for no answer or one too short to
// hold a status. It waits for the reply, so it must not be called with g_server_lock held.
std::uint8_t CalendarDateFormatStore(std::uint8_t format) {
    cldr_client::Clear();
    dialog_test::InUi([format] { cldr_client::Send({kClientTransaction, CLDR_DATE_FORMAT_SET_REQ, format}); });
    if (!dialog_test::SettleUntil([] { return !cldr_client::Id(CLDR_DATE_FORMAT_SET_RESP).empty(); })) {
        ADD_FAILURE() << "no answer to the date format's write";
        return 0xFF;
    }
    const Bytes reply = cldr_client::Id(CLDR_DATE_FORMAT_SET_RESP)[0];
    EXPECT_EQ(reply.size(), 3u);
    return reply.size() > 2 ? reply[2] : 0xFF;
}

std::vector<Bytes> CalendarReplies(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_server_lock);
    std::vector<Bytes> out;
    for (const Bytes& b : g_calendar_replies)
        if (b.size() > 1 && b[1] == id) out.push_back(b);
    return out;
}

// Copies, in order of arrival. The id is byte 1, after the transaction, so shorter requests never
// match.
std::vector<Request> Requests(std::uint8_t resource, std::uint8_t id) {
    std::lock_guard<std::mutex> lock(g_server_lock);
    std::vector<Request> out;
    for (const Request& r : g_requests)
        if (r.resource == resource && r.bytes.size() > 1 && r.bytes[1] == id) out.push_back(r);
    return out;
}

void ClearRequests() {
    std::lock_guard<std::mutex> lock(g_server_lock);
    g_requests.clear();
}

// Stands for every later read until replaced, held or reset. A read already waiting is not
// answered by it; that takes SendRead.
void ReadReply(const Bytes& reply) {
    std::lock_guard<std::mutex> lock(g_server_lock);
    g_read = reply;
    g_read_set = true;
}

void HoldReads() {
    std::lock_guard<std::mutex> lock(g_server_lock);
    g_read_set = false;
}

// Needs a read request since the last ServersReset. The sender is kept afterwards, so several
// replies can be sent for one request, as the test of foreign replies does. They carry transaction
// 0, not the request's own.
void SendRead(const Bytes& reply) {
    void* to = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_server_lock);
        to = g_read_sender;
    }
    ASSERT_NE(to, nullptr);
    standin_server_answer(&g_memory, to, Message(reply, 0));
}

void HeaderReply(const Bytes& reply) {
    std::lock_guard<std::mutex> lock(g_server_lock);
    g_header = reply;
}

void SimReply(const Bytes& reply) {
    std::lock_guard<std::mutex> lock(g_server_lock);
    g_sim = reply;
}

void IndicateArrived(const Bytes& indication) {
    std::uint8_t* m = Message(indication, 0);
    ASSERT_NE(m, nullptr);
    CM_ComMgr_SendIndWithResource(&g_sms, 0x02, m);
}

// The location goes high byte first: 0x0103 becomes 1, 3 at bytes 6 and 7. The count of sub-blocks
// is byte 11, and the sub-blocks follow from byte 12.
Bytes ReadAnswer(std::uint8_t memory, std::uint16_t location, const std::vector<Bytes>& subblocks,
                 std::uint8_t status) {
    Bytes b = {0, 0x23, 0, status, memory, 255, static_cast<std::uint8_t>(location >> 8),
               static_cast<std::uint8_t>(location), 0, 0, 0, static_cast<std::uint8_t>(subblocks.size())};
    for (const Bytes& s : subblocks) b.insert(b.end(), s.begin(), s.end());
    return b;
}

// One part of a joined message in 16-bit text. Bit 0x40 of the first octet announces the user data
// header, whose fixed reference 0x42 makes parts from separate calls belong together. The text
// must fit the user data after that header.
Bytes PartSubblock(const std::u16string& text, std::uint8_t parts, std::uint8_t part) {
    SmsTpduRecord r{};
    r.kind = SMS_TPDU_DELIVER;
    r.first_octet = 0x04 | 0x40;
    r.u.deliver.dcs = 0x08;
    const std::u16string originator = u"+447700900123";
    sms_address_pack(r.u.deliver.originator, reinterpret_cast<const ucs2_char*>(originator.c_str()), SMS_ADDRESS_TP);
    r.u.deliver.scts[0] = 0x72;
    r.u.deliver.scts[1] = 0x10;
    r.u.deliver.scts[2] = 0x10;
    const std::uint8_t udh[] = {5, 0, 3, 0x42, parts, part};
    std::memcpy(r.u.deliver.user_data, udh, sizeof udh);
    std::size_t n = sizeof udh;
    for (char16_t c : text) {
        r.u.deliver.user_data[n++] = static_cast<std::uint8_t>(c >> 8);
        r.u.deliver.user_data[n++] = static_cast<std::uint8_t>(c);
    }
    // With this coding the length counts octets, header included: "world" gives 6 + 2 * 5 = 16.
    r.u.deliver.udl = static_cast<std::uint8_t>(n);
    std::uint8_t* sb = sms_tpdu_to_subblock(&r);
    Bytes b;
    if (sb) {
        // Byte 1 of a sub-block is its own length. The block is ours to free once copied; if the
        // conversion fails, the result is empty.
        b.assign(sb, sb + sb[1]);
        sms_buf_free(sb);
    }
    return b;
}

Bytes FlaggedSubblock(const std::u16string& text) {
    SmsTpduRecord r{};
    r.kind = SMS_TPDU_DELIVER;
    r.first_octet = 0x04;
    r.u.deliver.dcs = 0x08;
    std::uint8_t data[SIM_SMS_RESERVED_ORIGINATOR_SIZE] = {};
    SimSmsReservedOriginatorGet(data);
    // The address length counts half-octets, and 0xD0 marks an alphanumeric originator. The name
    // comes from the SIM module's own reserved value, so the message is recognised as special.
    r.u.deliver.originator[0] = 11;
    r.u.deliver.originator[1] = 0xD0;
    std::memcpy(r.u.deliver.originator + 2, data, sizeof data);
    r.u.deliver.scts[0] = 0x72;
    r.u.deliver.scts[1] = 0x10;
    r.u.deliver.scts[2] = 0x10;
    std::size_t n = 0;
    for (char16_t c : text) {
        r.u.deliver.user_data[n++] = static_cast<std::uint8_t>(c >> 8);
        r.u.deliver.user_data[n++] = static_cast<std::uint8_t>(c);
    }
    r.u.deliver.udl = static_cast<std::uint8_t>(n);
    std::uint8_t* sb = sms_tpdu_to_subblock(&r);
    Bytes b;
    if (sb) {
        b.assign(sb, sb + sb[1]);
        sms_buf_free(sb);
    }
    return b;
}

// A four-byte head, then one record of 132 bytes. For kind 2 and "Bob" the record has 2 at byte
// 44, 3 at byte 45 and the letters, high byte first, at 46 to 51. At most 40 characters are
// copied, ending at byte 125, inside the record.
Bytes HeaderAnswer(std::uint8_t kind, const std::u16string& name) {
    Bytes b = {0, 0x0F, 0, 1};
    Bytes h(132, 0);
    h[1] = 132;
    h[44] = kind;
    h[45] = static_cast<std::uint8_t>(name.size());
    for (std::size_t i = 0; i < name.size() && i < 40; ++i) {
        h[46 + 2 * i] = static_cast<std::uint8_t>(name[i] >> 8);
        h[47 + 2 * i] = static_cast<std::uint8_t>(name[i]);
    }
    b.insert(b.end(), h.begin(), h.end());
    return b;
}

}  // namespace smsread_test
