// The WTA telephony and UI controllers on a running UI task. In the UI
// task: a test server in the place of the WTA manager server (it sends the
// controllers' requests and offers what it receives to them, as the
// dispatcher does), a requester that records the completions it gets, a UI
// client that records what the server sends it, the tests' phonebook
// and the call server, dial and save stand-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "call_test_server.h"
#include "dial_common_double.h"
#include "dial_gsm.h"
#include "memsave_drive.h"
#include "pb_test_responder.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "os.h"
#include "os_mem.h"
#include "text.h"
#include "wta_controllers.h"

namespace wta_controllers_test {

namespace {

using namespace dialog_test;

constexpr std::uint16_t kServerObject = 0x7E;
constexpr std::uint16_t kClientObject = 0x7F;
constexpr std::uint16_t kCallObject = 0x46;

// ---- Recorders ----

struct Done {
    // The event tells progress, telephony completions and UI completions apart, as their type
    // numbers overlap.
    std::uint16_t event;
    std::uint32_t type;
    OocWord value;
    std::u16string name;  // a looked-up name (freed here)
    // All four members count, so comparing two lists checks the completions' order and number as
    // well as their content.
    bool operator==(const Done& o) const {
        return event == o.event && type == o.type && value == o.value && name == o.name;
    }
};
// Lets gtest print a failed comparison. The name is narrowed character by character, which is
// enough for the ASCII names used here.
std::ostream& operator<<(std::ostream& os, const Done& d) {
    return os << "{" << std::hex << d.event << std::dec << ", " << d.type << ", " << d.value << ", "
              << std::string(d.name.begin(), d.name.end()) << "}";
}

// A received message is copied because the handler frees it, or has it freed, before the test
// looks.
struct Seen {
    std::uint16_t key;
    std::vector<std::uint8_t> bytes;
};

// The handlers fill the recorders in the UI task while the test reads them from outside it, so the
// lists below are read and written under this lock.
std::mutex g_lock;
std::vector<Done> g_done;      // what the requester got
std::vector<Done> g_disp_done;  // what the dispatcher got
std::vector<Seen> g_client_in;
std::vector<Seen> g_left;       // offered to the controller and not taken
// Raised in the UI task around a request call. A completion that arrives while it is set was
// delivered from inside the call instead of being posted, which g_done_in_request remembers.
bool g_in_request = false;
bool g_done_in_request = false;  // a completion arrived while a request call ran

// A null pointer gives an empty string.
std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// Declared ahead because the event table needs the handler, while the handler needs g_dispatcher,
// whose class is built on that table.
OocWord RequesterEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord);

const OocEvent kRequesterEvents[] = {{WTA_EV_TEL_PROGRESS, RequesterEvent},
                                     {WTA_EV_TEL_DONE, RequesterEvent},
                                     {WTA_EV_UI_DONE, RequesterEvent},
                                     {0, nullptr}};
// The count of 3 leaves out the terminating entry of the table.
const OocClass kRequesterClass = {&kRequesterClass, &Object_Class, kRequesterEvents, 3, sizeof(OocObject),
                                  "TestRequester"};
// Requester and dispatcher share one class and one handler; the handler tells them apart by the
// object's address.
OocObject g_requester{&kRequesterClass};
OocObject g_dispatcher{&kRequesterClass};

OocWord RequesterEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    Done d{id, static_cast<std::uint32_t>(a1), a2, {}};
    // Only a name lookup carries a pointer as its value. The receiver owns that name, so it is
    // copied and freed here, and the value becomes 1 because an address could not be compared with
    // an expected record.
    if (id == WTA_EV_TEL_DONE && a1 == WTA_TEL_LOOKUP_NAME && a2) {
        d.name = Str(ooc_as<ucs2_char>(a2));
        os_block_dealloc(ooc_as<void>(a2));
        d.value = 1;  // a name came
    }
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_in_request) g_done_in_request = true;
    (o == &g_dispatcher ? g_disp_done : g_done).push_back(d);
    return 0;
}

// Valid between Make and Unmake, and used in the UI task.
WTA_Telephony_Controller* g_tel = nullptr;
WTA_Ui_Controller* g_ui = nullptr;

// The server: offers every message to the controllers as the dispatcher
// does (the client's to the UI controller) and frees what they leave.
OocWord ServerIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // Only the client's answer belongs to the UI controller; every other key goes to the telephony
    // controller. A nonzero return means the controller took the message over, so it must not be
    // touched here afterwards.
    const int taken = key == WTA_KEY_UI_RESP ? ooc_send(g_ui, CL_SEND_REQUEST, a1, a2, key)
                                              : ooc_send(g_tel, CL_SEND_REQUEST, a1, a2, key);
    if (!taken) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_left.push_back({key, std::vector<std::uint8_t>(p, p + kmf_payload_available(p))});
        }
        CM_KMFMes_Free(p);
    }
    return 0;
}
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 1, sizeof(ConnLayer), "TestWtaServer"};
ConnLayer g_server;

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_client_in.push_back({static_cast<std::uint16_t>(a3), std::vector<std::uint8_t>(p, p + kmf_payload_available(p))});
    }
    CM_KMFMes_Free(p);
    return 0;
}
// The table's handler type picks the ClientIn with five arguments; the one without arguments below
// returns a snapshot of what was received.
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "TestWtaClient"};
ConnLayer g_client;

const std::uint16_t kIndications[] = {0xFFFF, 0x0153, 0x0159, 0x0103, 0x0109, 0x0104, 0x0154, 0};
// A list of key lists: each key list ends with 0, the outer one with a null pointer.
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

// Returns a copy made under the lock, so a test can go through it while the UI task adds more
// records.
std::vector<Done> DoneList() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_done;
}
std::vector<Seen> ClientIn() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_client_in;
}
std::vector<Seen> Left() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_left;
}
// Called between the cases of a test too, so that DoneCount starts from nothing and a completion
// of the case before cannot satisfy the next wait.
void ClearSeen() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_done.clear();
    g_disp_done.clear();
    g_client_in.clear();
    g_left.clear();
    g_done_in_request = false;
}

// Everything made anew in the UI task; `client`: the UI client registered.
void Make(bool client = true) {
    ClearSeen();
    call_test_server_reset();
    pb_test_responder_reset();
    dial_double::Reset();
    dial_gsm_common_requests_clear();
    std::uint8_t* routes = object_recorder::Routes();
    InUi([client, routes] {
        // The objects of this test live in the UI task.
        const auto ui = static_cast<std::uint8_t>(os_running_task_get());
        // The phonebook and dialler ids are routed here as well as the test's own, so messages
        // between all these objects stay in the one task and their handlers never run side by
        // side.
        for (std::uint16_t o : {kServerObject, kClientObject, kCallObject, PHONEBOOK_SERVER_OBJECT, DIAL_GSM_COMMON_OBJECT})
            routes[o] = ui;
        object_recorder::UseRoutes();
        g_server = ConnLayer{&kServerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        // An ASSERT inside the lambda leaves only the lambda, not the test that called Make.
        ASSERT_NE(CM_ComMgr_Register(&g_server, kServerObject, 0), 0);
        CM_ComMgr_SetSubscriptions(&g_server, kSubscriptions);
        CM_ComMgr_SetReady(&g_server);
        g_client = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_client, kClientObject, 0), 0);
        CM_ComMgr_SetReady(&g_client);
        ASSERT_NE(call_test_server_create(kCallObject), nullptr);
        ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
        // The dialler itself, over the test's call server.
        dial_gsm_common_create(DIAL_GSM_COMMON_OBJECT);
        // The server is registered by now, since both controllers are given it to send through.
        // The dispatcher is the second object that can receive completions.
        g_tel = static_cast<WTA_Telephony_Controller*>(
            ooc_new(&WTA_Telephony_Controller_Class, nullptr, ooc_ptr(&g_dispatcher), ooc_ptr(&g_server)));
        g_ui = WTA_Ui_Controller_new(&g_dispatcher, &g_server);
        ASSERT_NE(g_tel, nullptr);
        ASSERT_NE(g_ui, nullptr);
        if (client) {
            // Both controllers have to know the client: the UI controller sends it the UI
            // requests, the telephony controller the indication that a call attempt ended.
            ooc_send(g_ui, CL_SEND_REQUEST, ooc_ptr(&g_client), 0, WTA_KEY_UI_REGISTER_REQ);
            ooc_send(g_tel, CL_SEND_REQUEST, ooc_ptr(&g_client), 0, WTA_KEY_UI_REGISTER_REQ);
        }
    });
}

void Unmake() {
    InUi([] {
        // The controllers go first, while the server and client they were given are still
        // registered.
        ooc_send0(g_tel, OOC_DELETE);
        ooc_send0(g_ui, OOC_DELETE);
        g_tel = nullptr;
        g_ui = nullptr;
        CM_ComMgr_Unregister(&g_server);
        CM_ComMgr_Unregister(&g_client);
        call_test_server_delete();
        pb_test_responder_delete();
        // A test may have put the double in the dialler's place, and the double has its own way of
        // being deleted. The object is therefore looked up and compared, and nothing happens when
        // there is none.
        if (void* dialler = dial_gsm_common_find()) {
            if (dialler == dial_double::Object())
                dial_double::Delete();
            else
                ooc_send0(dialler, OOC_DELETE);
        }
    });
}

// A telephony request from the requester, in the UI task.
void TelRequest(std::uint32_t type, void* data) {
    InUi([type, data] {
        {
            // The lock is held only to set the flag. Keeping it during the request would deadlock
            // if a completion came from inside the call, because RequesterEvent takes the same
            // mutex, which is not recursive.
            std::lock_guard<std::mutex> lock(g_lock);
            g_in_request = true;
        }
        wta_tel_request(g_tel, &g_requester, type, data);
        std::lock_guard<std::mutex> lock(g_lock);
        g_in_request = false;
    });
}

// Waits for at least n completions. Extra ones pass here and are caught where the test compares
// the whole list.
bool DoneCount(std::size_t n) {
    return SettleUntil([n] { return DoneList().size() >= n; });
}

// A message {bytes} offered to the telephony controller as the server
// would: whether it was taken (a message left is freed here).
bool Offer(std::uint16_t key, const std::vector<std::uint8_t>& bytes) {
    // The message goes straight into the controller without passing the server's queue, so a test
    // decides exactly when it arrives. InUi returns after the lambda has run, which is why locals
    // can be captured by reference and the result read after it.
    bool taken = false;
    InUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(m, bytes.data(), bytes.size());
        taken = wta_tel_controller_message(g_tel, &g_requester, m, key) != 0;
        if (!taken) CM_KMFMes_Free(m);
    });
    return taken;
}

// Expected records have an empty name, so they suit every completion except a lookup that found
// one.
const Done TelDone(std::uint32_t type, OocWord value) { return {WTA_EV_TEL_DONE, type, value, {}}; }
const Done TelProgress(std::uint32_t type, OocWord value) { return {WTA_EV_TEL_PROGRESS, type, value, {}}; }
const Done UiDone(std::uint32_t type, OocWord value) { return {WTA_EV_UI_DONE, type, value, {}}; }

// ======================= Result tables =======================

TEST(WtaControllers, CauseToCallResult) {
    // The table starts with the fallback and names only the exceptions, so all 256 causes are
    // checked, including those that must stay a plain failure. Cause 0 is the only one that means
    // connected.
    std::vector<std::uint32_t> expected(256, WTA_TEL_CALL_FAILED);
    expected[0] = WTA_TEL_CALL_CONNECTED;
    for (int c : {17, 152}) expected[c] = WTA_TEL_CALL_BUSY;
    for (int c : {18, 19, 133, 167}) expected[c] = WTA_TEL_CALL_NO_ANSWER;
    for (int c : {32, 41, 42, 44, 162, 163}) expected[c] = WTA_TEL_CALL_NO_NETWORK;
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(wta_tel_cause_to_result(static_cast<std::uint8_t>(c)), expected[c]) << "cause " << c;
}

// The default holds for what the lines below do not name, which lies between 33 and 66: status 40
// stays not stored, 47 is too long, 53 is memory full, and 67 is already a failure again.
TEST(WtaControllers, SaveStatusToSaveResult) {
    std::vector<std::uint32_t> expected(256, WTA_TEL_SAVE_NOT_STORED);
    expected[0] = WTA_TEL_SAVE_FAILED;
    expected[1] = WTA_TEL_SAVE_STORED;
    for (int s = 2; s <= 32; ++s) expected[s] = WTA_TEL_SAVE_FAILED;
    for (int s = 67; s <= 255; ++s) expected[s] = WTA_TEL_SAVE_FAILED;
    for (int s : {47, 50}) expected[s] = WTA_TEL_SAVE_TOO_LONG;
    for (int s : {53, 54, 55}) expected[s] = WTA_TEL_SAVE_MEMORY_FULL;
    expected[57] = WTA_TEL_SAVE_BUSY;
    for (int s = 0; s < 256; ++s)
        EXPECT_EQ(wta_tel_save_status_to_result(static_cast<std::uint8_t>(s)), expected[s]) << "status " << s;
}

// ======================= UI controller =======================

// The strings of a packed list at `at`.
std::vector<std::u16string> Strings(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The list is a 16-bit count followed by zero-terminated 16-bit strings. With little-endian
    // bytes 1 0 'O' 0 'K' 0 0 0 from `at`, the count is 1 and the result is "OK". A list cut short
    // returns the strings that were complete, so a comparison fails instead of reading past the
    // end.
    std::vector<std::u16string> out;
    if (b.size() < at + 2) return out;
    std::uint16_t n;
    std::memcpy(&n, b.data() + at, 2);
    std::size_t p = at + 2;
    for (unsigned i = 0; i < n; ++i) {
        std::u16string s;
        for (;;) {
            if (p + 2 > b.size()) return out;
            std::uint16_t c;
            // Copied rather than cast, because a byte vector promises no alignment at this
            // position.
            std::memcpy(&c, b.data() + p, 2);
            p += 2;
            if (!c) break;
            s += static_cast<char16_t>(c);
        }
        out.push_back(s);
    }
    return out;
}

void UiRequestLayouts() {
    Make();
    static const ucs2_char kQuestion[] = {'C', 'a', 'l', 'l', '?', 0};
    static const ucs2_char kKey[] = {'O', 'K', 0};
    std::u16string keyText;
    InUi([&] {
        // The expected text is looked up in the current language, so the test does not depend on
        // which language is set.
        keyText = Str(text_get(TEXT_ID(2765), text_current_language));
        // The second of the three texts is a text id, not a string; the client must receive it
        // resolved, in its place between the other two.
        WtaUiData confirm{{kQuestion, TEXT_ID(2765), kKey}, 3, 0};
        wta_ui_request(g_ui, &g_requester, WTA_UI_CONFIRM, &confirm);
        WtaUiData panel{{kQuestion, kKey, nullptr}, 2, 7};
        wta_ui_request(g_ui, &g_requester, WTA_UI_PANEL_OPEN, &panel);
        wta_ui_request(g_ui, &g_requester, WTA_UI_PANEL_CLOSE, nullptr);
        WtaUiData note{{kQuestion, nullptr, nullptr}, 1, 1};
        // This one is sent for the dispatcher, so the context check below can tell a carried
        // requester from a fixed one.
        wta_ui_request(g_ui, &g_dispatcher, WTA_UI_NOTE, &note);
        for (std::uint32_t t : {4u, 5u, 6u, 7u}) wta_ui_request(g_ui, &g_requester, t, nullptr);
        WtaUiData close{{nullptr, nullptr, nullptr}, 0, 1};
        wta_ui_request(g_ui, &g_requester, WTA_UI_BROWSER_CLOSE, &close);
        wta_ui_request(g_ui, &g_requester, 9, &close);  // no such type: nothing
    });
    // Nine messages are awaited, one for each type from 0 to 8. The further rounds give a message
    // for type 9 time to appear before the count is compared.
    ASSERT_TRUE(SettleUntil([] { return ClientIn().size() >= 9; }));
    for (int i = 0; i < 3; ++i) Settle();
    const std::vector<Seen> in = ClientIn();
    ASSERT_EQ(in.size(), 9u);
    const std::vector<std::uint32_t> types = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // A 0 marks a request with texts, whose size is not compared. 20 bytes are the head alone, 24
    // the head and one 32-bit value.
    const std::vector<std::size_t> sizes = {0, 0, 20, 0, 20, 20, 20, 20, 24};
    for (std::size_t i = 0; i < in.size(); ++i) {
        const Seen& s = in[i];
        EXPECT_EQ(s.key, WTA_KEY_UI_REQ);
        ASSERT_GE(s.bytes.size(), WTA_UI_REQ_HEAD_SIZE);
        WTA_UI_REQ head{};
        std::memcpy(&head, s.bytes.data(), WTA_UI_REQ_HEAD_SIZE);
        EXPECT_EQ(head.transaction, 0);
        EXPECT_EQ(head.id, WTA_MSG_UI_REQ);
        EXPECT_EQ(head.type, types[i]);
        // The context is the address of the object that asked. The client sends it back in its
        // answer, and that is how the answer finds its receiver.
        EXPECT_EQ(head.context, ooc_ptr(i == 3 ? static_cast<void*>(&g_dispatcher) : &g_requester)) << i;
        if (sizes[i]) EXPECT_EQ(s.bytes.size(), sizes[i]) << "type " << types[i];
    }
    // A confirm has its texts right after the 20-byte head; the panel and the note have their
    // value at 20, which moves the texts to 24.
    EXPECT_EQ(Strings(in[0].bytes, 20), (std::vector<std::u16string>{u"Call?", keyText, u"OK"}));
    std::uint32_t value = 0;
    std::memcpy(&value, in[1].bytes.data() + 20, 4);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(Strings(in[1].bytes, 24), (std::vector<std::u16string>{u"Call?", u"OK"}));
    std::memcpy(&value, in[3].bytes.data() + 20, 4);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(Strings(in[3].bytes, 24), (std::vector<std::u16string>{u"Call?"}));
    std::memcpy(&value, in[8].bytes.data() + 20, 4);
    EXPECT_EQ(value, 1u);
    Unmake();
}

// The client's answer goes to the context it carries: the requester or the
// dispatcher; an answer for a context never sent, or too short, is dropped.
void UiAnswersReachTheirContext() {
    Make();
    InUi([] {
        // Both contexts must have sent a request before the answers below, since an answer is
        // delivered only to a context that has. The requests carry no data, which a null pointer
        // stands for.
        wta_ui_request(g_ui, &g_requester, WTA_UI_CONFIRM, nullptr);
        wta_ui_request(g_ui, &g_dispatcher, WTA_UI_NOTE, nullptr);
    });
    // The message gets exactly `size` bytes, so a size below that of WTA_UI_RESP makes a truncated
    // answer; a larger one would read past r.
    const auto answer = [](void* context, std::uint32_t type, std::uint32_t result, std::size_t size) {
        InUi([=] {
            auto* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
            WTA_UI_RESP r{};
            r.id = WTA_MSG_UI_RESP;
            r.context = ooc_ptr(context);
            r.type = type;
            r.result = result;
            std::memcpy(m, &r, size);
            // The answer as the client sends it: to the server.
            ConnLayer_SendWithResource(&g_server, &g_client, WTA_SERVER_RESOURCE, m);
        });
    };
    // The stranger has the requester's class, so an answer wrongly delivered to it would be
    // recorded in g_done and break the comparison below.
    static OocObject stranger{&kRequesterClass};
    answer(&g_requester, WTA_UI_CONFIRM, 3, sizeof(WTA_UI_RESP));
    answer(&g_dispatcher, WTA_UI_NOTE, 0, sizeof(WTA_UI_RESP));
    answer(&stranger, WTA_UI_CONFIRM, 2, sizeof(WTA_UI_RESP));
    // One byte short, and with result 4, so it could be told from the accepted answer with result
    // 3.
    answer(&g_requester, WTA_UI_CONFIRM, 4, sizeof(WTA_UI_RESP) - 1);
    for (int i = 0; i < 3; ++i) Settle();
    EXPECT_EQ(DoneList(), (std::vector<Done>{UiDone(WTA_UI_CONFIRM, 3)}));
    {
        std::lock_guard<std::mutex> lock(g_lock);
        EXPECT_EQ(g_disp_done, (std::vector<Done>{UiDone(WTA_UI_NOTE, 0)}));
    }
    // A dropped answer still counts as taken: the controller frees it and the server is left with
    // nothing.
    EXPECT_TRUE(Left().empty()) << "every answer taken and freed";
    Unmake();
}

// Without a client a UI request is refused (result 1), after the request
// call has returned.
void UiWithoutClient() {
    Make(false);
    InUi([] {
        {
            // TelRequest raises this flag for telephony requests only, so the UI request does it
            // by hand, again without holding the lock during the call.
            std::lock_guard<std::mutex> lock(g_lock);
            g_in_request = true;
        }
        wta_ui_request(g_ui, &g_requester, WTA_UI_BROWSER_TO_BACKGROUND, nullptr);
        std::lock_guard<std::mutex> lock(g_lock);
        g_in_request = false;
    });
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(DoneList(), (std::vector<Done>{UiDone(WTA_UI_BROWSER_TO_BACKGROUND, 1)}));
    EXPECT_FALSE(g_done_in_request);
    EXPECT_TRUE(ClientIn().empty());
    // A client that registered and went again leaves the requests refused.
    ClearSeen();
    // Register, unregister and request run in one lambda, so the controller handles them in this
    // order with no other UI work between them.
    InUi([] {
        ooc_send(g_ui, CL_SEND_REQUEST, ooc_ptr(&g_client), 0, WTA_KEY_UI_REGISTER_REQ);
        ooc_send(g_ui, CL_SEND_REQUEST, 0, 0, WTA_KEY_UI_UNREGISTER_REQ);
        wta_ui_request(g_ui, &g_requester, WTA_UI_CONFIRM, nullptr);
    });
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(DoneList(), (std::vector<Done>{UiDone(WTA_UI_CONFIRM, 1)}));
    EXPECT_TRUE(ClientIn().empty());
    Unmake();
}

// ======================= Call machine =======================

CallRecord Call(std::uint8_t kind, std::uint8_t state) {
    CallRecord r = call_test_server_record(kind);
    r[7] = state;
    return r;
}

void CallStatus() {
    Make();
    struct Case {
        std::vector<CallRecord> calls;
        std::uint32_t status;
    };
    // Only kind 5 counts as a voice call: kinds 3 and 4 give no call even in state 5. For a voice
    // call, state 5 is active, 1 is setup, and 2 stands here for the remaining states.
    const std::vector<Case> cases = {
        {{}, WTA_TEL_STATUS_NO_CALL},
        {{Call(3, 5), Call(4, 1)}, WTA_TEL_STATUS_NO_CALL},
        {{Call(5, 5)}, WTA_TEL_STATUS_ACTIVE},
        {{Call(5, 1)}, WTA_TEL_STATUS_SETUP},
        {{Call(5, 2)}, WTA_TEL_STATUS_OTHER},
        // The first of two voice calls decides.
        {{Call(3, 1), Call(5, 5), Call(5, 1)}, WTA_TEL_STATUS_ACTIVE},
        {{Call(5, 1), Call(5, 5)}, WTA_TEL_STATUS_SETUP},
    };
    for (const Case& c : cases) {
        ClearSeen();
        call_test_server_calls_set(c.calls);
        TelRequest(WTA_TEL_CALL_STATUS, nullptr);
        ASSERT_TRUE(DoneCount(1));
        EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(WTA_TEL_CALL_STATUS, c.status)})) << c.calls.size();
        // The machine must be idle again after each answer, or the next case's request would meet
        // a busy one.
        EXPECT_EQ(wta_tel_machine_state(WTA_TEL_CALL_STATUS), 0u);
    }
    const auto sent = call_test_server_requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (std::vector<std::uint8_t>{0, 0x20}));
    // A list whose count runs past the message reads only its whole
    // records: here the second, cut short, would say an active voice call.
    ClearSeen();
    call_test_server_calls_set({});
    InUi([] {
        wta_tel_request(g_tel, &g_requester, WTA_TEL_CALL_STATUS, nullptr);
        // The stand-in's answer is still queued: this one comes first.
        std::vector<std::uint8_t> list(4 + 212 + 8, 0);
        // The message has 224 bytes: a 4-byte head, one whole record of 212 and the first 8 bytes
        // of another, while the count at byte 2 says 2. Kind is at byte 4 of a record and state at
        // byte 7, so the second record's kind lies at 220 and its state at 223, the last byte
        // there is. A reader that trusted the count would report an active call.
        list[1] = 0x21;
        list[2] = 2;
        list[4 + 4] = 3;
        list[4 + 212 + 4] = 5;
        list[4 + 212 + 7] = 5;
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(list.size()));
        std::memcpy(m, list.data(), list.size());
        EXPECT_EQ(wta_tel_controller_message(g_tel, &g_requester, m, 0x0121), 1);
    });
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(WTA_TEL_CALL_STATUS, WTA_TEL_STATUS_NO_CALL)}));
    ASSERT_TRUE(SettleUntil([] { return !Left().empty(); }));
    EXPECT_EQ(Left()[0].key, 0x0121) << "the late answer finds the machine idle";
    Unmake();
}

void MakeCallConnects() {
    Make();
    static ucs2_char number[] = {'0', '1', '2', '3', 0};
    static ucs2_char name[] = {'A', 'n', 'n', 'a', 0};
    // The name comes first in the block, then the number.
    static WTA_CALL_BLOCK block{name, number};
    TelRequest(WTA_TEL_MAKE_CALL, &block);
    ASSERT_TRUE(DoneCount(2));
    // One request gives two completions of the same type, setup and then the outcome; neither is a
    // progress event.
    EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(0, WTA_TEL_CALL_SETUP), TelDone(0, WTA_TEL_CALL_CONNECTED)}));
    const auto dials = dial_gsm_common_requests();
    ASSERT_EQ(dials.size(), 1u);
    EXPECT_EQ(dials[0].event, DIAL_COMMON_DIAL);
    EXPECT_EQ(dials[0].number, u"0123");
    EXPECT_EQ(dials[0].name, u"Anna");
    EXPECT_EQ(dials[0].call_kind, 5);
    EXPECT_EQ(dials[0].name_type, 0);
    EXPECT_EQ(dials[0].name_lookup, 0u) << "the name was looked up already";
    // The dialler answers the controller, not the object that asked; the controller turns those
    // answers into the completions checked above.
    EXPECT_EQ(dials[0].requester, static_cast<void*>(g_tel));
    ASSERT_TRUE(SettleUntil([] { return !ClientIn().empty(); }));
    // The client is told that the attempt has ended also when the call was connected, not only
    // when it failed.
    EXPECT_EQ(ClientIn()[0].key, WTA_KEY_CALL_ATTEMPT_END_IND);
    EXPECT_EQ(ClientIn()[0].bytes, (std::vector<std::uint8_t>{0, WTA_MSG_CALL_ATTEMPT_END_IND}));
    Unmake();
}

void MakeCallRefused() {
    Make();
    static ucs2_char number[] = {'1', 0};
    static WTA_CALL_BLOCK block{nullptr, number};
    // A dialler that refuses during the request.
    InUi([] {
        // The real dialler has to go before the double takes its place. Unmake finds out which of
        // the two is there.
        ooc_send0(dial_gsm_common_find(), OOC_DELETE);
        ASSERT_TRUE(dial_double::Create());
    });
    // Set before the request, because the double answers from inside the dial call.
    dial_double::AnswerWith(DIAL_DONE_FINISHED);
    TelRequest(WTA_TEL_MAKE_CALL, &block);
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(0, WTA_TEL_CALL_REFUSED)}));
    EXPECT_FALSE(g_done_in_request) << "the refusal came inside the request: posted";
    ASSERT_EQ(dial_double::Requests().size(), 1u);
    // A null name in the block reaches the dialler as no name at all.
    EXPECT_FALSE(dial_double::Requests()[0].named);
    ASSERT_TRUE(SettleUntil([] { return !ClientIn().empty(); }));
    EXPECT_EQ(ClientIn()[0].key, WTA_KEY_CALL_ATTEMPT_END_IND);
    EXPECT_EQ(wta_tel_machine_state(WTA_TEL_MAKE_CALL), 0u);
    Unmake();
}

// How a call in progress ends: the message and its cause.
void MakeCallEnds() {
    Make();
    struct Case {
        std::uint16_t key;
        std::vector<std::uint8_t> bytes;
        std::uint32_t result;
    };
    // The cause is at byte 4 in 0x0104 and at byte 3 in 0x0154; a message that ends before it
    // counts as a plain failure. 0x0109 carries no cause, so the controller supplies 133, which
    // the cause table turns into no answer. 0x0103 is the only one of these that connects the
    // call.
    const std::vector<Case> cases = {
        {0x0104, {0, 0x04, 0, 0, 17}, WTA_TEL_CALL_BUSY},
        {0x0104, {0, 0x04, 0, 0, 32}, WTA_TEL_CALL_NO_NETWORK},
        {0x0104, {0, 0x04, 0, 0}, WTA_TEL_CALL_FAILED},  // no cause byte
        {0x0154, {0, 0x54, 0, 19}, WTA_TEL_CALL_NO_ANSWER},
        {0x0154, {0, 0x54, 0}, WTA_TEL_CALL_FAILED},
        {0x0109, {0, 0x09}, WTA_TEL_CALL_NO_ANSWER},  // released by us: 133
        {0x0103, {0, 0x03}, WTA_TEL_CALL_CONNECTED},
    };
    static ucs2_char number[] = {'5', 0};
    static WTA_CALL_BLOCK block{nullptr, number};
    // The dialler's call request is set up, not connected.
    call_test_server_create_script(false);
    for (const Case& c : cases) {
        ClearSeen();
        // The ends below reach only the machine: the dialler starts anew,
        // or it would still be following the call before.
        InUi([] {
            ooc_send0(dial_gsm_common_find(), OOC_DELETE);
            dial_gsm_common_create(DIAL_GSM_COMMON_OBJECT);
        });
        TelRequest(WTA_TEL_MAKE_CALL, &block);
        ASSERT_TRUE(DoneCount(1));
        // State 5 is the wait for the call's outcome. Checking it first proves that the message
        // offered below is what ends the call, not an answer from the dialler.
        ASSERT_EQ(wta_tel_machine_state(WTA_TEL_MAKE_CALL), 5u);
        // Anything else is held while the call lasts.
        EXPECT_TRUE(Offer(0x0159, {0, 0x59, 0, 0}));
        // Held means taken without a completion. The exact list compared below would show a third
        // entry if one of these two had ended the call.
        EXPECT_TRUE(Offer(0x0121, {0, 0x21, 0, 0}));
        EXPECT_TRUE(Offer(c.key, c.bytes));
        ASSERT_TRUE(DoneCount(2));
        EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(0, WTA_TEL_CALL_SETUP), TelDone(0, c.result)})) << c.key;
        EXPECT_EQ(wta_tel_machine_state(WTA_TEL_MAKE_CALL), 0u);
    }
    // Idle, the call machine takes nothing.
    EXPECT_FALSE(Offer(0x0103, {0, 0x03, 0, 0}));
    Unmake();
}

void ReleaseCall() {
    Make();
    call_test_server_release_answer_set(true);
    TelRequest(WTA_TEL_RELEASE_CALL, nullptr);
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(WTA_TEL_RELEASE_CALL, 0)}));
    ASSERT_FALSE(call_test_server_requests().empty());
    // The last byte, 0x85, is 133, the number the controller also uses for a call it released
    // itself.
    EXPECT_EQ(call_test_server_requests().back(), (std::vector<std::uint8_t>{0, 0x08, 0x7C, 0x85}));
    Unmake();
}

// ======================= Name lookup =======================

void NameLookup() {
    Make();
    static ucs2_char number[] = {'+', '4', '9', '1', 0};
    static WTA_CALL_BLOCK block{nullptr, number};
    struct Case {
        std::vector<std::u16string> entries;
        std::u16string name;
    };
    const std::vector<Case> cases = {
        {{u"Anna"}, u"Anna"},
        {{}, u""},
        {{u"Anna", u"Bert"}, u""},  // several entries: no name
    };
    // Counted after Make, so the objects of the test are in the baseline and only what the lookups
    // leave behind could raise it.
    const unsigned blocks = LiveBlocks();
    for (const Case& c : cases) {
        ClearSeen();
        pb_test_responder_read_entries(c.entries);
        TelRequest(WTA_TEL_LOOKUP_NAME, &block);
        ASSERT_TRUE(DoneCount(1));
        const Done d = DoneList()[0];
        EXPECT_EQ(d.type, WTA_TEL_LOOKUP_NAME);
        // RequesterEvent has put the name into the record and its value to 1. Without a name the
        // value stays the null pointer, 0.
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.value, c.name.empty() ? 0u : 1u);
    }
    EXPECT_EQ(LiveBlocks(), blocks) << "requests, answers and names freed";
    const auto sent = pb_test_responder_requests();
    // One request for each case, and no second one when several entries are found. All three ask
    // for the same number, so checking the first is enough.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].tid, 0);
    EXPECT_EQ(sent[0].id, PB_READ_REQ);
    ASSERT_GE(sent[0].header.size(), 14u);
    EXPECT_EQ(sent[0].header[2], 1);
    EXPECT_EQ(sent[0].header[3], 3);
    EXPECT_EQ(sent[0].header[5], 2);
    EXPECT_EQ(sent[0].header[6], 255);
    EXPECT_EQ(sent[0].header[7], 254);
    EXPECT_EQ(sent[0].header[12], 0xFF);
    EXPECT_EQ(sent[0].header[13], 0xFF);
    ASSERT_EQ(sent[0].fields.size(), 1u);
    EXPECT_EQ(sent[0].fields[0].type, PB_FT_NUMBER);
    // The number is searched as given, with its plus sign.
    EXPECT_EQ(sent[0].fields[0].text, u"+491");
    // No phonebook: no name, posted.
    ClearSeen();
    // With the phonebook gone there is nobody to answer, so the controller has to complete the
    // lookup itself, and only after the request call has returned.
    InUi([] { pb_test_responder_delete(); });
    TelRequest(WTA_TEL_LOOKUP_NAME, &block);
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(WTA_TEL_LOOKUP_NAME, 0)}));
    EXPECT_FALSE(g_done_in_request);
    Unmake();
}

// ======================= Tone machine =======================

void TonesSent() {
    Make();
    // The array must be writable: the controller replaces the comma with p in place, and the test
    // checks that in the caller's own buffer.
    static ucs2_char tones[] = {'1', ',', '2', 0};
    TelRequest(WTA_TEL_SEND_DTMF, tones);
    ASSERT_TRUE(DoneCount(1));
    // The start of sending is reported as progress. The completion follows only with the answer to
    // the send request.
    EXPECT_EQ(DoneList(), (std::vector<Done>{TelProgress(WTA_TEL_SEND_DTMF, WTA_TEL_DTMF_SENDING)}));
    EXPECT_EQ(Str(tones), u"1p2") << "the comma is the pause";
    EXPECT_EQ(call_test_server_dtmf_sent(), (std::vector<std::string>{"1p2"}));
    const auto sent = call_test_server_requests();
    ASSERT_FALSE(sent.empty());
    // The request as the call message codec reads it: the tones with the
    // pauses of one second.
    EXPECT_EQ(sent.back(), (std::vector<std::uint8_t>{0, CALL_DTMF_SEND_REQ, 3, '1', 'p', '2', 0, 1}));
    CallMsgRecord r;
    ASSERT_TRUE(call_msg_handle_forward(sent.back().data(), static_cast<std::uint32_t>(sent.back().size()), &r, 0));
    EXPECT_EQ(r.dtmf_send.digit_count, 3);
    EXPECT_STREQ(r.dtmf_send.digits, "1p2");
    EXPECT_EQ(r.dtmf_send.pause_selector, 1);
    // Released only after the checks, which still read the digits.
    call_msg_texts_free(&r);
    EXPECT_EQ(wta_tel_machine_state(WTA_TEL_SEND_DTMF), 2u);
    // A call end indication while sending is taken; the answer ends it.
    EXPECT_TRUE(Offer(0x0104, {0, 0x04, 0, 0}));
    InUi([] { ASSERT_TRUE(call_test_server_dtmf_finish(1, 0)); });
    ASSERT_TRUE(DoneCount(2));
    EXPECT_EQ(DoneList()[1], TelDone(WTA_TEL_SEND_DTMF, WTA_TEL_DTMF_SENT));
    EXPECT_EQ(wta_tel_machine_state(WTA_TEL_SEND_DTMF), 0u);
    Unmake();
}

// The answer to the send request: at the start and while sending.
void ToneAnswers() {
    Make();
    struct Case {
        bool sending;  // the answer comes after 0x0159
        std::uint8_t status, cause;
        std::uint32_t result;
    };
    const std::vector<Case> cases = {
        {false, 1, 0, WTA_TEL_DTMF_FAILED},    // before sending began, even status 1
        {false, 0, 105, WTA_TEL_DTMF_NO_CALL},
        {false, 0, 104, WTA_TEL_DTMF_FAILED},
        {true, 0, 105, WTA_TEL_DTMF_NO_CALL},
        {true, 0, 3, WTA_TEL_DTMF_FAILED},
    };
    static ucs2_char tones[] = {'#', 0};
    for (const Case& c : cases) {
        ClearSeen();
        call_test_server_dtmf_script(c.sending, c.status, c.cause);
        TelRequest(WTA_TEL_SEND_DTMF, tones);
        if (c.sending) {
            // Waiting for the progress event makes sure the machine is in its sending state before
            // the answer comes; an answer too early would test the other half of the table.
            ASSERT_TRUE(DoneCount(1));
            InUi([&] { ASSERT_TRUE(call_test_server_dtmf_finish(c.status, c.cause)); });
        }
        // A case that got as far as sending has the progress event in front of its result, so two
        // records are awaited there and one otherwise.
        const std::size_t n = c.sending ? 2 : 1;
        ASSERT_TRUE(DoneCount(n));
        EXPECT_EQ(DoneList().back(), TelDone(WTA_TEL_SEND_DTMF, c.result)) << int(c.status) << "/" << int(c.cause);
        EXPECT_EQ(wta_tel_machine_state(WTA_TEL_SEND_DTMF), 0u);
    }
    Unmake();
}

void TonesStopped() {
    Make();
    static ucs2_char tones[] = {'9', '9', 0};
    for (std::uint8_t status : {1, 2, 3, 0}) {
        ClearSeen();
        // The tones are left sending with no answer given, so the stop meets a machine that is
        // still busy.
        call_test_server_dtmf_script(true);
        call_test_server_dtmf_stop_status_set(status);
        TelRequest(WTA_TEL_SEND_DTMF, tones);
        ASSERT_TRUE(DoneCount(1));
        TelRequest(WTA_TEL_STOP_DTMF, nullptr);
        ASSERT_TRUE(DoneCount(2));
        // Only statuses 2 and 3 make the stop fail; 0 counts as done just like 1.
        const std::uint32_t r = status == 2 || status == 3 ? WTA_TEL_STOP_FAILED : WTA_TEL_STOP_DONE;
        // The record at index 0 is the progress event of the send, so the stop's result is at
        // index 1.
        EXPECT_EQ(DoneList()[1], TelDone(WTA_TEL_STOP_DTMF, r)) << int(status);
        ASSERT_FALSE(call_test_server_requests().empty());
        EXPECT_EQ(call_test_server_requests().back(), (std::vector<std::uint8_t>{0, 0x5A}));
    }
    Unmake();
}

// Idle, the tone machine takes no indication, and a stop is done at once
// (posted).
void TonesIdle() {
    Make();
    // The same two keys drive a send that is under way; in the idle state they are left to the
    // server.
    EXPECT_FALSE(Offer(0x0159, {0, 0x59, 0, 0}));
    EXPECT_FALSE(Offer(0x0151, {0, 0x51, 1, 0}));
    TelRequest(WTA_TEL_STOP_DTMF, nullptr);
    ASSERT_TRUE(DoneCount(1));
    // Nothing was being sent, so the stop has nothing to wait for and still succeeds.
    EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(WTA_TEL_STOP_DTMF, WTA_TEL_STOP_DONE)}));
    EXPECT_FALSE(g_done_in_request);
    // While starting, only its keys are taken: others go back to the server.
    static ucs2_char tones[] = {'1', 0};
    call_test_server_dtmf_script(true);
    // Unlike a phonebook that is gone, which gives a lookup without a name, a missing call server
    // is reported as a failed send, with no progress event before it.
    InUi([] { call_test_server_delete(); });  // so that nothing answers
    ClearSeen();
    TelRequest(WTA_TEL_SEND_DTMF, tones);
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(WTA_TEL_SEND_DTMF, WTA_TEL_DTMF_FAILED)}))
        << "no call server: failed";
    Unmake();
}

// ======================= Save machine =======================

void SaveEntry() {
    Make();
    static const ucs2_char name[] = {'A', 'n', 'n', 'a', 0};
    static const ucs2_char number[] = {'1', '2', '3', 0};
    static WTA_SAVE_RECORD record{name, number, 1};
    // The baseline for the two leak checks below. They hold only when no save dialog is open any
    // more, as an open one keeps blocks of its own.
    const unsigned saveBlocks = LiveBlocks();

    // The phonebook's save application saves the entry as given (nothing
    // asked; the test's phonebook takes the write) and shows its note.
    ClearSeen();
    TelRequest(WTA_TEL_SAVE_ENTRY, &record);
    // The real save application serves this first request, so the values checked here are those
    // that came through its own interface. The table further down checks the recorded request
    // instead.
    const memsave_drive::Served s = memsave_drive::Serving();
    ASSERT_TRUE(s.running) << "the save application serves the request";
    EXPECT_EQ(s.requester, static_cast<void*>(g_tel));
    EXPECT_EQ(s.mode, MSAVE_MODE_AS_GIVEN);
    EXPECT_EQ((std::vector<int>{s.header, s.memory, s.location, s.field_index, s.notes, s.follow_up}),
              (std::vector<int>{255, 0xFE, 0xFFFF, 128, 1, 0}));
    EXPECT_EQ(s.fields, (std::vector<std::pair<std::uint8_t, std::u16string>>{{PB_FT_NAME, u"Anna"},
                                                                               {PB_FT_NUMBER, u"123"}}));
    EXPECT_EQ(s.number_types, std::vector<std::uint8_t>{10});
    // The note stays up until it is ended here; the application is waited for once more below, so
    // that the next save does not find it still running.
    ASSERT_TRUE(memsave_drive::EndNote()) << "the saved note";
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(WTA_TEL_SAVE_ENTRY, WTA_TEL_SAVE_STORED)}));
    ASSERT_TRUE(memsave_drive::WaitIdle());

    // The save dialog of another owner runs: answered at once, not stored.
    ClearSeen();
    void* other = memsave_drive::OtherOwnersDialog(g_tel);
    ASSERT_NE(other, nullptr);
    // The application is busy for somebody else, so the request is not queued behind that dialog:
    // the completion comes while it is still open.
    TelRequest(WTA_TEL_SAVE_ENTRY, &record);
    ASSERT_TRUE(DoneCount(1));
    EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(WTA_TEL_SAVE_ENTRY, WTA_TEL_SAVE_NOT_STORED)}));
    EXPECT_FALSE(g_done_in_request);
    ASSERT_TRUE(memsave_drive::EndOtherOwnersDialog(other));
    EXPECT_EQ(LiveBlocks(), saveBlocks) << "copies and answer records freed";

    // The answer kinds and statuses, answered as the application answers.
    struct Case {
        OocWord outcome;
        std::uint8_t status;
        std::uint32_t result;
    };
    // Saved means stored whatever the status says, and left means not stored even with status 1.
    // Only "nothing" lets the status decide, through the save table: 53 gives memory full, 47 too
    // long. An outcome outside the three known ones is a failure.
    const std::vector<Case> cases = {
        {MEMSAVE_SAVED, 0, WTA_TEL_SAVE_STORED},
        {MEMSAVE_NOTHING, 0, WTA_TEL_SAVE_FAILED},  // the library makes it -1
        {MEMSAVE_NOTHING, 1, WTA_TEL_SAVE_STORED},
        {MEMSAVE_NOTHING, 53, WTA_TEL_SAVE_MEMORY_FULL},
        {MEMSAVE_NOTHING, 47, WTA_TEL_SAVE_TOO_LONG},
        {MEMSAVE_LEFT, 1, WTA_TEL_SAVE_NOT_STORED},
        {3, 1, WTA_TEL_SAVE_FAILED},
    };
    // From here until Untap the requests are only recorded, so the machine waits in state 1 until
    // the test answers for the application.
    InUi([] { memsave_drive::Tap(); });
    for (const Case& c : cases) {
        ClearSeen();
        TelRequest(WTA_TEL_SAVE_ENTRY, &record);
        EXPECT_EQ(wta_tel_machine_state(WTA_TEL_SAVE_ENTRY), 1u) << "waiting for the answer";
        InUi([&c] { memsave_drive::Answer(g_tel, c.outcome, c.status); });
        ASSERT_TRUE(DoneCount(1));
        EXPECT_EQ(DoneList(), (std::vector<Done>{TelDone(WTA_TEL_SAVE_ENTRY, c.result)}))
            << c.outcome << "/" << int(c.status);
    }
    std::vector<memsave_drive::Request> seen;
    InUi([&seen] {
        // The recorded requests can still be read after the tap is removed.
        memsave_drive::Untap();
        seen = memsave_drive::Requests();
    });
    EXPECT_EQ(LiveBlocks(), saveBlocks) << "copies and answer records freed";
    // One request for each case. The cases share one record, so the first request stands for all
    // of them.
    ASSERT_EQ(seen.size(), cases.size());
    EXPECT_EQ(seen[0].requester, static_cast<void*>(g_tel));
    EXPECT_EQ(seen[0].name, u"Anna");
    EXPECT_EQ(seen[0].number, u"123");
    EXPECT_FALSE(seen[0].has_other);
    EXPECT_EQ((std::vector<int>{seen[0].location, seen[0].entry_header, seen[0].memory, seen[0].sub_type,
                                seen[0].field_index, seen[0].kind, seen[0].follow_up}),
              (std::vector<int>{0xFFFF, 255, 254, 10, 128, MEMSAVE_KIND_AS_GIVEN, 0}));
    // A stray answer: its record freed, nothing done.
    const unsigned blocks = LiveBlocks();
    ClearSeen();
    // No save is waiting now. The answer must not produce a completion, but its record still
    // belongs to the controller and has to be freed.
    InUi([] { memsave_drive::Answer(g_tel, MEMSAVE_SAVED, 1); });
    EXPECT_EQ(LiveBlocks(), blocks) << "a stray answer's record is freed";
    EXPECT_TRUE(DoneList().empty());
    Unmake();
}

// Requests above the last type do nothing; the machines' list by type.
void UnknownTypes() {
    Make();
    // 7 is the first number above the known types, the one a wrong bound would let through; 0xFFFF
    // is far outside.
    TelRequest(7, nullptr);
    TelRequest(0xFFFF, nullptr);
    // A completion that must not come cannot be waited for, so a few rounds of the UI task give a
    // posted one the chance to show up.
    for (int i = 0; i < 3; ++i) Settle();
    EXPECT_TRUE(DoneList().empty());
    EXPECT_TRUE(call_test_server_requests().empty());
    Unmake();
}

}  // namespace

// These bodies need the running UI task that InUi works in, so they go through dialog_test::Run.
// The two table tests above call plain functions and need none.
TEST(WtaControllers, UiRequestLayouts) { dialog_test::Run(UiRequestLayouts); }
TEST(WtaControllers, UiAnswersReachTheirContext) { dialog_test::Run(UiAnswersReachTheirContext); }
TEST(WtaControllers, UiWithoutClient) { dialog_test::Run(UiWithoutClient); }
TEST(WtaControllers, CallStatus) { dialog_test::Run(CallStatus); }
TEST(WtaControllers, MakeCallConnects) { dialog_test::Run(MakeCallConnects); }
TEST(WtaControllers, MakeCallRefused) { dialog_test::Run(MakeCallRefused); }
TEST(WtaControllers, MakeCallEnds) { dialog_test::Run(MakeCallEnds); }
TEST(WtaControllers, ReleaseCall) { dialog_test::Run(ReleaseCall); }
TEST(WtaControllers, NameLookup) { dialog_test::Run(NameLookup); }
TEST(WtaControllers, TonesSent) { dialog_test::Run(TonesSent); }
TEST(WtaControllers, ToneAnswers) { dialog_test::Run(ToneAnswers); }
TEST(WtaControllers, TonesStopped) { dialog_test::Run(TonesStopped); }
TEST(WtaControllers, TonesIdle) { dialog_test::Run(TonesIdle); }
TEST(WtaControllers, SaveEntry) { dialog_test::Run(SaveEntry); }
TEST(WtaControllers, UnknownTypes) { dialog_test::Run(UnknownTypes); }

}  // namespace wta_controllers_test
