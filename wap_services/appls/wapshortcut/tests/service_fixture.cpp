/*
 * Sets up the surroundings of the service tests and hands the test body what was recorded in them.
 * Start resets the shared state in the driving task, then registers the recorders, the peer and
 * the servers inside the UI task, and last clears whatever that setup itself recorded. After that
 * a test sends through SendFrom and reads back through Events, Messages and the decoding helpers.
 * The warranty record and the answer flag are shared between the test body and the UI task, so the
 * port functions and MtcReply take g_lock around them.
 */
#include "service_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "call_test_server.h"
#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "SettingsChanged.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "editor_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os.h"
#include "service_recorder.h"
#include "start_url_app.h"
#include "warranty_server.h"
#include "zn.h"

namespace svc_test {

namespace {

using namespace dialog_test;

constexpr std::uint16_t kPeerObject = 0x7D;
constexpr std::uint16_t kCallServerObject = 0x46;
constexpr std::uint16_t kMtcObject = 0x28;
constexpr std::uint8_t kMtcResource = 0x15;

std::mutex g_lock;
ConnLayer g_peer;
bool g_mtc_answers = true;
std::vector<std::uint8_t> g_record(WARRANTY_RECORD_SIZE);

// The terminal-control recorder answers the service-mode request (byte 1
// is 1) when told to.
void MtcReply(int who, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    bool answer;
    {
        // The lock covers only the copy of the flag, so the reply below is sent without holding
        // it.
        std::lock_guard<std::mutex> lock(g_lock);
        answer = g_mtc_answers;
    }
    // The length is tested before byte 1 is read, and a request without a sender gets no reply
    // because there is nobody to address it to.
    if (who == kMtc && answer && n >= 2 && p[1] == 1 && sender) {
        if (std::uint8_t* m = CM_KMFMes_Alloc(4)) {
            m[0] = p[0], m[1] = 100, m[2] = 0, m[3] = 0;
            ConnLayer_SendResponse(ooc_as<void>(sender), self, m);
        }
    }
}

// Swallows whatever is sent back to the peer. It frees the message itself and does not pass the
// event on to the base class, so the message is freed once.
OocWord PeerIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kPeerEvents[] = {{CL_MESSAGE_IN, PeerIn}, {0, nullptr}};
// The count 1 covers PeerIn alone; the zero entry that ends the table is not counted.
const OocClass kPeerClass = {&kPeerClass, &ConnLayer_Class, kPeerEvents, 1, sizeof(ConnLayer), "ServicePeer"};

// The 0 for other values is no usable object number; Start loops only over values below kWho, so
// it does not meet it.
std::uint16_t NumberOf(Who who) {
    switch (who) {
        case kMenu: return MENU_SERVER_OBJECT;
        case kEditor: return EDITOR_APP_OBJECT;
        case kStartUrl: return START_URL_APP_OBJECT;
        case kMtc: return kMtcObject;
        default: return 0;
    }
}
std::uint8_t ResourceOf(Who who) { return who == kMenu ? MENU_SERVER_RESOURCE : who == kMtc ? kMtcResource : 0; }

std::uint8_t Read(std::uint8_t* record) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::memcpy(record, g_record.data(), WARRANTY_RECORD_SIZE);
    return 0;
}
std::uint8_t Write(const std::uint8_t* record) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::memcpy(g_record.data(), record, WARRANTY_RECORD_SIZE);
    return 0;
}
const WarrantyPorts kPorts = {Read, Write};

}  // namespace

void Start() {
    srvtone_tunecontrol_requests_reset();
    call_test_server_reset();
    confq_test::Mark();
    settings_store_standin_reset();
    service_recorder::reset();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_record.assign(WARRANTY_RECORD_SIZE, 0);
        g_record[WARRANTY_TYPE] = 3;
        g_mtc_answers = true;
    }
    // Set before war_create runs below, so the server has the in-memory record behind it from its
    // creation.
    war_ports_set(&kPorts);
    // Taken here, outside InUi, this is the driving task's number; the same call inside the lambda
    // gives the UI task's. The route table maps each object number to the task that owns it.
    const auto driver = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = object_recorder::Routes();
    routes[kWtaServerObject] = driver;
    object_recorder::SetHooks(MtcReply, nullptr);
    InUi([routes] {
        const auto ui = static_cast<std::uint8_t>(os_running_task_get());
        for (std::uint16_t o : {kPeerObject, kCallServerObject, SRVTONE_OBJECT, WARRANTY_SERVER_OBJECT,
                                std::uint16_t{0x6C}, std::uint16_t{0x91}, std::uint16_t{0x93}})
            routes[o] = ui;
        for (int w = 0; w < kWho; ++w) routes[NumberOf(static_cast<Who>(w))] = ui;
        object_recorder::UseRoutes();
        // The UI task made the start-URL application at its start: the
        // recorder takes its place.
        if (StartUrlApp_Instance() && CM_ComMgr_Record(StartUrlApp_Instance()))
            CM_ComMgr_Unregister(StartUrlApp_Instance());
        for (int w = 0; w < kWho; ++w) {
            const Who who = static_cast<Who>(w);
            // A failed ASSERT leaves only this lambda, so Clear at the end of Start still runs.
            ASSERT_NE(object_recorder::Register(w, NumberOf(who), ResourceOf(who)), 0) << NumberOf(who);
        }
        g_peer = ConnLayer{&kPeerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_peer, kPeerObject, 0), 0);
        CM_ComMgr_SetReady(&g_peer);
        ASSERT_NE(call_test_server_create(kCallServerObject), nullptr);
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        ASSERT_NE(srvtone_tunecontrol_instance(), nullptr);
        war_create(WARRANTY_SERVER_OBJECT);
    });
    Clear();
}

std::vector<Seen> Events(Who who) { return object_recorder::Events(who); }

std::vector<Message> Messages(Who who) { return object_recorder::Messages(who); }

void Clear() {
    object_recorder::Clear();
    ClearResults();
}

void MtcAnswers(bool answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_mtc_answers = answer;
}

// Sends in the name of g_peer, so an answer to the sender ends up in PeerIn and is freed there.
void SendFrom(std::uint8_t resource, std::uint16_t object, const std::vector<std::uint8_t>& bytes) {
    object_recorder::SendFrom(&g_peer, resource, object, bytes);
}

std::vector<std::uint8_t>& WarrantyRecord() { return g_record; }

// Writes four bytes from offset: the year in the host's byte order, then month and flag. With
// offset 10 the year takes bytes 10 and 11, the month 12 and the flag 13, so offset + 3 must lie
// inside the record.
void WarrantyDate(unsigned offset, std::uint8_t month, std::uint16_t year, std::uint8_t flag) {
    std::lock_guard<std::mutex> lock(g_lock);
    std::memcpy(g_record.data() + offset, &year, 2);
    g_record[offset + 2] = month;
    g_record[offset + 3] = flag;
}

std::vector<MenuText> MenuTexts() {
    std::vector<MenuText> out;
    for (const Message& m : Messages(kMenu)) {
        // The size test comes first, so neither byte 1 nor the copy below reads past a short
        // payload.
        if (m.payload.size() < sizeof(MENU_ITEM_VALUE_REQ) || m.payload[1] != MENU_REQ_ITEM_VALUE) continue;
        MENU_ITEM_VALUE_REQ r;
        std::memcpy(&r, m.payload.data(), sizeof r);
        // The item number is sent high byte first: bytes 0x01, 0x2C give 300. The text is the
        // pointer out of the request and not a copy, so it can be read only while the sender's
        // string lives.
        out.push_back({static_cast<std::uint16_t>(r.item[0] << 8 | r.item[1]), r.slot,
                       ooc_as<const ucs2_char>(r.value)});
    }
    return out;
}

std::vector<std::uint16_t> MenuItemsTold() {
    std::vector<std::uint16_t> out;
    for (const Message& m : Messages(kMenu))
        if (m.payload.size() >= 4 && m.payload[1] == 4) out.push_back(static_cast<std::uint16_t>(m.payload[2] << 8 | m.payload[3]));
    return out;
}

std::vector<Note> Notes() {
    std::vector<Note> out;
    for (const object_recorder::Note& n : object_recorder::Notes()) out.push_back({n.definition, n.text});
    return out;
}

// Copies up to the terminating zero; a null pointer gives an empty string.
std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

}  // namespace svc_test
