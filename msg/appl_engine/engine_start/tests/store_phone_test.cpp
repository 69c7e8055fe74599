// The message store on the running phone: MESSAGING_TASK and the UI task
// with the four engine servers started as the phone starts them, over the
// file services of a fresh data folder. From the UI side a message is
// stored into the drafts through the UI engine's MessageStorage; it lands
// as one file in "DRAFTS" whose name and data carry the message (tshark
// reads the data), a view lists it, it is moved on to the outbox and the
// sent folder, rewritten and deleted; a full store refuses the next
// message; an event of the storage side reaches an observer of the UI side
// with a reference it can read and delete the message by; a message in
// three pieces is imported into the inbox, and delivered by a framework
// object of the UI task to the delivery server (resource 0x66), whose
// answers come back to it; a retrieve confirmation injected into the
// content agent is stored in the inbox, also one that the UI task hands to
// the phone-services table as the host's inbox does (it reaches the agent
// in MESSAGING_TASK). In the reduced mode the delivery server's
// own minimal storage stores, also what is delivered to it. Times are the
// phone's, from a clock the driver sets.
// (The kernel, the two tasks and the driver: engine_phone_support.h.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mms_engine.h"
#include "SimPhoneServices.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "engine_contexts.h"
#include "engine_heap.h"
#include "engine_in_flight.h"
#include "engine_phone_support.h"
#include "engine_server.h"
#include "engine_tasks.h"
#include "fs.h"
#include "kavo_phone_main.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "message_folder.h"
#include "message_folder_store.h"
#include "message_import.h"
#include "message_name_codec.h"
#include "message_reference.h"
#include "message_storage.h"
#include "message_store_fs_support.h"
#include "messages_view.h"
#include "mms_content_agent.h"
#include "mms_message.h"
#include "os_mem.h"
#include "mms_pdu_samples.h"
#include "mms_tshark.h"
#include "mtc.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "storage_event_client.h"
#include "storage_view_bundle.h"
#include "store_phone_services.h"
#include "transaction_manager.h"
#include "test_png.h"

namespace store_phone_test {
namespace {

using namespace engine_phone;
using mms_samples::Bytes;

// The driver's words.
constexpr SimWord kStored = 1001, kStoreFailed = 1002, kFilled = 1003, kMoved = 1004, kRewritten = 1005,
                  kDeleted = 1006, kHeard = 1007, kLoaded = 1008, kAttributesStored = 1009, kAnswered = 1010;

// The phone's clock of the folder store, set by the driver.
std::uint32_t g_now = 0x5A3C1000;
std::uint32_t PhoneClock() { return g_now; }

// The file services' helpers of the store's tests.
struct Files : store_test::StoreFsCase {
    using StoreFsCase::Children;
    using StoreFsCase::Data;
    using StoreFsCase::EntryName;
    using StoreFsCase::PutFile;
};

// ---- The message ----

const char* const kSubject = "Gr\xC3\xBC\xC3\x9F" "e";
const char16_t* const kSubject16 = u"Grüße";
const char* const kText = "Bis morgen am Bahnhof.";
const char* const kRecipient = "+358401234567/TYPE=PLMN";

// A 12 x 8 RGB image with a gradient, written by libpng.
Bytes MakePng() {
    Bytes png = test_png::Rgb(12, 8);
    EXPECT_FALSE(png.empty());
    return png;
}

Bytes g_png;

// An m-send-req to one recipient with the subject in UTF-8 and a
// multipart/related body of a text part and the PNG.
MmsMessage* Draft() {
    MmsMessage* m = mms_message_new_request();
    EXPECT_NE(m, nullptr);
    EXPECT_TRUE(m->SetHeaderObject("To", mms_samples::Addresses({kRecipient})));
    EXPECT_TRUE(m->SetSubject(kSubject, "utf-8"));
    MmsContentTypeField* related = mms_samples::Type("multipart", "related");
    EXPECT_TRUE(related->Params().Set("Type", "text/plain", true, true));
    EXPECT_TRUE(m->SetContentType(related));
    auto* text = new MmsPart;
    MmsContentTypeField* plain = mms_samples::Type("text", "plain");
    EXPECT_TRUE(plain->Params().Set("Charset", "utf-8", true, true));
    EXPECT_TRUE(text->SetContentType(plain));
    EXPECT_TRUE(text->SetContentLocation("note.txt"));
    EXPECT_TRUE(text->SetBody(reinterpret_cast<const std::uint8_t*>(kText), std::strlen(kText), MMS_BODY_COPY));
    EXPECT_TRUE(m->AppendPart(text));
    auto* image = new MmsPart;
    EXPECT_TRUE(image->SetContentType(mms_samples::Type("image", "png")));
    EXPECT_TRUE(image->SetContentLocation("picture.png"));
    EXPECT_TRUE(image->SetBody(g_png.data(), static_cast<std::uint32_t>(g_png.size()), MMS_BODY_COPY));
    EXPECT_TRUE(m->AppendPart(image));
    return m;
}

// ---- What the tasks saw ----

struct Seen {
    os_task_id task;
    std::string what;
};
std::vector<Seen> g_seen;
void Note(const std::string& what) {
    std::lock_guard<std::mutex> lock(Lock());
    g_seen.push_back({os_running_task_get(), what});
}
os_task_id TaskOf(const std::string& what) {
    std::lock_guard<std::mutex> lock(Lock());
    for (const Seen& s : g_seen) {
        if (s.what == what) return s.task;
    }
    return 0;
}

// The UI side's and the storage side's message storage.
MessageStorage* UiStorage() {
    auto* starter = dynamic_cast<UiEngineStarter*>(engine_globals().ui_server->starter());
    EXPECT_NE(starter, nullptr);
    return starter ? starter->context()->message_storage() : nullptr;
}
StorageEngineContext* StorageContext() { return engine_globals().storage_context; }

// Observes the folders' stores, the references' operations and the view:
// what it is handed it keeps, and it tells the driver.
class Observer : public FolderStoreObserver, public MessageReferenceObserver, public MessagesViewObserver {
public:
    // tell: the driver is told of a store (not when it waits for the
    // routine that stores).
    explicit Observer(const char* side, bool tell) : side_(side), tell_(tell) {}
    ~Observer() override { Clear(); }

    void stored(MessageReference* r, MmsMessage* m) override {
        Note(side_ + " stored");
        Keep(r);
        delete m;
        if (tell_) os_msg_send_no_wait(kDriverTask, kStored);
    }
    void store_failed(MmsMessage* m, std::uint8_t c, std::uint32_t) override {
        Note("store failed");
        code = c;
        delete m;
        os_msg_send_no_wait(kDriverTask, kStoreFailed);
    }
    void loaded(MmsMessage* m) override {
        Note("loaded");
        delete message;
        message = m;
        os_msg_send_no_wait(kDriverTask, kLoaded);
    }
    void load_failed(std::uint8_t c) override { Fail("load", c); }
    void moved(MessageReference* r) override {
        Note("moved");
        Keep(r);
        os_msg_send_no_wait(kDriverTask, kMoved);
    }
    void move_failed(std::uint8_t c) override { Fail("move", c); }
    void delete_failed(std::uint8_t c) override { Fail("delete", c); }
    void deleted() override {
        Note("deleted");
        os_msg_send_no_wait(kDriverTask, kDeleted);
    }
    void rewrite_failed(MmsMessage* m, std::uint8_t c, std::uint32_t) override {
        delete m;
        Fail("rewrite", c);
    }
    void rewritten(MmsMessage* m) override {
        Note("rewritten");
        delete m;
        os_msg_send_no_wait(kDriverTask, kRewritten);
    }
    void attributes_stored() override {
        Note("attributes stored");
        os_msg_send_no_wait(kDriverTask, kAttributesStored);
    }
    void storing_failed(std::uint8_t c) override { Fail("attributes", c); }
    void filled() override {
        Note("filled");
        os_msg_send_no_wait(kDriverTask, kFilled);
    }
    void failed(std::uint8_t c) override { Fail("view", c); }

    // The newest reference handed over.
    MessageReference* last() const { return references.empty() ? nullptr : references.back(); }
    void Clear() {
        for (MessageReference* r : references) delete r;
        references.clear();
        delete message;
        message = nullptr;
        code = 0;
    }

    std::vector<MessageReference*> references;
    MmsMessage* message = nullptr;
    std::uint8_t code = 0;

private:
    std::string side_;
    bool tell_;
    void Keep(MessageReference* r) {
        if (r) references.push_back(r);
    }
    void Fail(const char* what, std::uint8_t c) {
        ADD_FAILURE() << what << " failed with " << int(c);
        code = c;
        os_msg_send_no_wait(kDriverTask, kStoreFailed);
    }
};

// The UI side's objects, made, used and deleted in the UI task.
Observer* g_ui;
Folder* g_drafts;
Folder* g_outbox;
Folder* g_sent;
MessagesView* g_view;
// The storage side's, in MESSAGING_TASK.
Observer* g_storage;
Folder* g_storage_inbox;

// ---- Routines (each runs in its task) ----

void UiStart() {
    MessageStorage* storage = UiStorage();
    ASSERT_NE(storage, nullptr);
    g_ui = new Observer("ui", true);
    g_drafts = MessageStorage_DraftsFolder(storage);
    g_outbox = MessageStorage_OutboxFolder(storage);
    g_sent = MessageStorage_SentFolder(storage);
    ASSERT_NE(g_drafts, nullptr);
    ASSERT_NE(g_outbox, nullptr);
    ASSERT_NE(g_sent, nullptr);
    g_view = g_drafts->create_view();
    ASSERT_NE(g_view, nullptr);
}
void UiStoreDraft() { EXPECT_EQ(g_drafts->store_message(g_ui, Draft()), 0); }
void UiRefresh() { EXPECT_EQ(g_view->refresh(g_ui), 0); }
void UiMoveToOutbox() { EXPECT_EQ(g_ui->last()->move_to(g_ui, g_outbox), 0); }
void UiMoveToSent() { EXPECT_EQ(g_ui->last()->move_to(g_ui, g_sent), 0); }
// The moved message takes the type of the folder it now lies in.
void UiTypeOfOutbox() {
    g_ui->last()->set_type(message_folder_type(g_outbox->folder_id()));
    EXPECT_EQ(g_ui->last()->store_attributes(g_ui, false), 0);
}
void UiTypeOfSent() {
    g_ui->last()->set_type(message_folder_type(g_sent->folder_id()));
    EXPECT_EQ(g_ui->last()->store_attributes(g_ui, false), 0);
}
void UiRewrite() { EXPECT_EQ(g_ui->last()->rewrite(g_ui, Draft()), 0); }
void UiRemove() { EXPECT_EQ(g_ui->last()->remove(g_ui), 0); }
void UiRead() { EXPECT_EQ(g_ui->last()->read(g_ui), 0); }
void UiEnd() {
    delete g_view;
    delete g_drafts;
    delete g_outbox;
    delete g_sent;
    delete g_ui;
    g_view = nullptr;
    g_ui = nullptr;
}

// The UI observer of indication 3: the reference it hears of is its own.
// Once the driver no longer waits for it (received messages the MMS engine
// saved), it only counts what it hears.
std::atomic<bool> g_driver_hears{true};
std::atomic<int> g_heard_received{0};
struct UiObserver3 : StorageObserver3 {
    int event1() override { return 0; }
    int event2(ReferenceBinding* binding) override {
        Note("observer 3 event 2");
        auto* reference = dynamic_cast<MessageReference*>(binding);
        EXPECT_NE(reference, nullptr);
        if (reference) g_ui->references.push_back(reference);
        if (g_driver_hears) os_msg_send_no_wait(kDriverTask, kHeard);
        else ++g_heard_received;
        return 1;
    }
    int event3(OocWord, OocWord) override { return 0; }
} g_observer3;

void UiSubscribe() {
    auto* starter = dynamic_cast<UiEngineStarter*>(engine_globals().ui_server->starter());
    ASSERT_NE(starter, nullptr);
    ASSERT_NE(starter->context()->event_client(), nullptr);
    starter->context()->event_client()->subscribe_3(&g_observer3);
}

// The storage side stores a message into its inbox at once (its commands
// run on the queue in this task).
void StorageStore() {
    ASSERT_NE(StorageContext(), nullptr);
    g_storage = new Observer("storage", false);
    g_storage_inbox = MessageStorage_InboxFolder(StorageContext()->message_storage());
    ASSERT_NE(g_storage_inbox, nullptr);
    EXPECT_EQ(g_storage_inbox->store_message(g_storage, Draft()), 0);
}
// A component of the storage side reports the new message through the
// observer of indication 3 that the event port subscribed to the bundle.
void StorageRaise() {
    StorageViewBundle* bundle = StorageContext()->view_bundle();
    ASSERT_NE(bundle, nullptr);
    StorageObserver3* observer = bundle->first_module()->observer(0);
    ASSERT_NE(observer, nullptr);
    ASSERT_NE(g_storage->last(), nullptr);
    // The reference crosses to the UI side, which keeps it.
    MessageReference* reference = g_storage->last();
    g_storage->references.pop_back();
    EXPECT_EQ(observer->event2(reference), 1);
}
// Three pieces of a message, as the delivery port hands them over, through
// an import session over the storage side's inbox.
struct ImportCodes : ImportRequester {
    std::vector<int> codes;
    void import_result(std::uint8_t code) override { codes.push_back(code); }
} g_import_codes;
Bytes g_import_pdu;
void StorageImport() {
    auto* session = new MessageImportSession(MessageStorage_InboxFolder(StorageContext()->message_storage()));
    const auto total = static_cast<std::uint32_t>(g_import_pdu.size());
    const std::uint32_t cut[4] = {0, total / 3, 2 * total / 3, total};
    for (std::uint32_t i = 0; i < 3; ++i) {
        session->piece(&g_import_codes, total, 3, i + 1, g_import_pdu.data() + cut[i], cut[i + 1] - cut[i]);
    }
    delete session;
}

void StorageEnd() {
    delete g_storage_inbox;
    delete g_storage;
    g_storage = nullptr;
}

// A framework object of the UI task that sends requests to resource 0x66
// (the delivery server) and keeps the answers it gets back, telling the
// driver of each.
struct DeliveryPeer {
    ConnLayer cl;
} g_peer;
std::vector<Bytes> g_peer_answers;  // the answers' KMF payloads
Bytes g_peer_request;               // the next request's KMF payload

OocWord PeerMessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(Lock());
        g_peer_answers.emplace_back(payload, payload + kmf_payload_available(payload));
    }
    CM_KMFMes_Free(payload);
    os_msg_send_no_wait(kDriverTask, kAnswered);
    return 0;
}
const OocEvent kPeerEvents[] = {{CL_MESSAGE_IN, PeerMessageIn}, {0, nullptr}};
const OocClass kPeerClass = {&kPeerClass, &ConnLayer_Class, kPeerEvents, 1, sizeof(DeliveryPeer), "DeliveryPeer"};

void PeerStart() {
    g_peer = DeliveryPeer{};
    g_peer.cl.cls = &kPeerClass;
    g_peer.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    EXPECT_EQ(CM_ComMgr_Register(&g_peer, kUiPeer, 0), kUiPeer);
    CM_ComMgr_SetReady(&g_peer);
}
void PeerSend() {
    std::uint8_t* kmf = CM_KMFMes_Alloc(static_cast<std::uint32_t>(g_peer_request.size()));
    ASSERT_NE(kmf, nullptr);
    std::memcpy(kmf, g_peer_request.data(), g_peer_request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(ENGINE_DELIVERY_RESOURCE, &g_peer, kmf), 0);
}
void PeerEnd() { CM_ComMgr_Unregister(&g_peer); }

// Request 7 of resource 0x66 with its transaction id: P (the piece's
// length, or `announced` when given), Q, R, S, twelve unread bytes, the
// piece.
Bytes PieceRequest(std::uint8_t transaction, std::uint32_t total, std::uint16_t count, std::uint16_t number,
                   const Bytes& piece, int announced = -1) {
    const auto p = static_cast<std::uint16_t>(announced >= 0 ? announced : static_cast<int>(piece.size()));
    Bytes out = {transaction,
                 7,
                 static_cast<std::uint8_t>(p >> 8),
                 static_cast<std::uint8_t>(p),
                 static_cast<std::uint8_t>(total >> 24),
                 static_cast<std::uint8_t>(total >> 16),
                 static_cast<std::uint8_t>(total >> 8),
                 static_cast<std::uint8_t>(total),
                 static_cast<std::uint8_t>(count >> 8),
                 static_cast<std::uint8_t>(count),
                 static_cast<std::uint8_t>(number >> 8),
                 static_cast<std::uint8_t>(number)};
    out.insert(out.end(), 12, 0x5A);
    out.insert(out.end(), piece.begin(), piece.end());
    return out;
}
// Sends the request from the peer and waits for its answer: its payload.
Bytes Ask(const Bytes& request) {
    g_peer_request = request;
    RunIn(kUiRoutines, PeerSend);
    WaitFor(kAnswered);
    std::lock_guard<std::mutex> lock(Lock());
    return g_peer_answers.back();
}
// Answer 8 of a piece carries its import result: {transaction, 8, 0, 0,
// the code in four bytes, high byte first}.
Bytes ResultAnswer(std::uint8_t transaction, std::uint8_t code) { return {transaction, 8, 0, 0, 0, 0, 0, code}; }

// The UI side's view of its inbox.
Folder* g_ui_inbox;
MessagesView* g_inbox_view;
void UiListInbox() {
    g_ui_inbox = MessageStorage_InboxFolder(UiStorage());
    ASSERT_NE(g_ui_inbox, nullptr);
    g_inbox_view = g_ui_inbox->create_view();
    ASSERT_NE(g_inbox_view, nullptr);
    EXPECT_EQ(g_inbox_view->refresh(g_ui), 0);
}
void UiInboxEnd() {
    delete g_inbox_view;
    delete g_ui_inbox;
    g_inbox_view = nullptr;
    g_ui_inbox = nullptr;
}

// A PDU injected into the transport engine's content agent, in its task.
Bytes g_agent_pdu;
MmsContentAgent* Agent() {
    TransportEngineContext* context = engine_globals().transport_context;
    return context ? dynamic_cast<MmsContentAgent*>(context->content_agent()) : nullptr;
}
void AgentReceive() {
    MmsContentAgent* agent = Agent();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent, mms_content_agent_current());
    // The saver is the storage engine's MMS engine.
    StorageEngineContext* storage = engine_globals().storage_context;
    ASSERT_NE(storage, nullptr);
    ASSERT_NE(storage->mms_engine(), nullptr);
    EXPECT_EQ(agent->ReceivedSaver(), static_cast<MmsReceivedSaver*>(storage->mms_engine()));
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(g_agent_pdu.size())));
    std::memcpy(block, g_agent_pdu.data(), g_agent_pdu.size());
    agent->InjectPdu(block, static_cast<std::uint32_t>(g_agent_pdu.size()));
}

// The host's inbox road: the UI task hands PDUs to the phone-services
// table; the saver (the agent's, with the test's in front) hears them in
// MESSAGING_TASK.
struct SaverCall {
    os_task_id task;
    std::uint8_t type;
};
class InTaskSaver final : public MmsReceivedSaver {
public:
    void SaveReceived(MmsMessage* message) override {
        {
            std::lock_guard<std::mutex> hold(Lock());
            calls.push_back({os_running_task_get(), message->MessageType()});
        }
        next->SaveReceived(message);
    }
    MmsReceivedSaver* next = nullptr;
    std::vector<SaverCall> calls;
};
InTaskSaver g_in_task_saver;
Bytes g_host_big;  // 46081 octets
bool g_host_open = false;
std::vector<int> g_host_results;
void HostSaverIn() {
    MmsContentAgent* agent = Agent();
    ASSERT_NE(agent, nullptr);
    g_in_task_saver.next = agent->ReceivedSaver();
    agent->SetReceivedSaver(&g_in_task_saver);
}
void HostSaverOut() {
    MmsContentAgent* agent = Agent();
    ASSERT_NE(agent, nullptr);
    agent->SetReceivedSaver(g_in_task_saver.next);
}
void UiHostInbox() {
    g_host_open = SimPhone().messageStoreOpen();
    g_host_results.push_back(SimPhone().messageStoreReceive(32, g_agent_pdu.data(), g_agent_pdu.size()));
    g_host_results.push_back(SimPhone().messageStoreReceive(32, g_host_big.data(), g_host_big.size()));
    g_host_results.push_back(SimPhone().messageStoreReceive(31, g_agent_pdu.data(), g_agent_pdu.size()));
    // The caller's bytes may go at once.
    g_agent_pdu.assign(g_agent_pdu.size(), 0);
}

// ---- The driver, in the state-control task's place ----

// The one file of the folder, or FS_NO_FILE.
fs_id OnlyFile(fs_id folder) {
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    EXPECT_EQ(fs_folder_list_sorted(folder, FS_SORT_STORED, nullptr, &count, &ids), FS_OK);
    const fs_id id = count == 1 ? ids[0] : FS_NO_FILE;
    EXPECT_EQ(count, 1u);
    fs_free(ids);
    return id;
}

std::unique_ptr<MessageAttributes> NameOf(fs_id id) {
    const std::u16string name = Files::EntryName(id);
    return std::unique_ptr<MessageAttributes>(
        MessageNameCodec::Decode(reinterpret_cast<const ucs2_char*>(name.c_str())));
}

// The services the engine's tasks stand on, for the terminal's target
// state; the engine heap's live blocks before the engine starts.
std::uint64_t StartServices(std::uint8_t target_state) {
    const std::uint64_t heap_before = StartStoreServices(target_state, PhoneClock);
    g_png = MakePng();
    return heap_before;
}

void Driver() {
    g_driver_hears = true;
    g_heard_received = 0;
    const std::uint64_t heap_before = StartServices(ENGINE_NORMAL_TARGET_STATE);

    const Groups groups = StartGroups();
    ASSERT_NE(groups.messaging, nullptr);
    ASSERT_NE(groups.ui, nullptr);
    RunIn(kUiRoutines, UiStart);

    // The draft stored from the UI task: one file in "DRAFTS", its name
    // the message's number, the drafts' type 6, the subject and the first
    // recipient; its data the message's PDU.
    RunIn(kUiRoutines, UiStoreDraft);
    WaitFor(kStored);
    EXPECT_EQ(TaskOf("ui stored"), kUiTask);
    ASSERT_NE(g_ui->last(), nullptr);
    const MessageKey key = g_ui->last()->key();
    const fs_id draft = OnlyFile(FS_DRAFTS);
    ASSERT_NE(draft, FS_NO_FILE);
    EXPECT_EQ(key.file_id, draft);
    std::unique_ptr<MessageAttributes> name = NameOf(draft);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->key.message_number, key.message_number);
    EXPECT_EQ(name->type, MESSAGE_TYPE_DRAFTS);
    EXPECT_EQ(name->time, g_now);
    EXPECT_EQ(store_test::U(name->Subject()), kSubject16);
    {
        std::unique_ptr<MmsMessage> expected(Draft());
        const std::string recipient = expected->To()->Entry(0)->GetAddress();
        EXPECT_EQ(store_test::U(name->Address()), std::u16string(recipient.begin(), recipient.end()));
    }
    const Bytes data = Files::Data(draft);
    ASSERT_FALSE(data.empty());

    // tshark reads the same subject (its octets above 0x7F as replacement
    // characters) and the two parts.
    std::vector<std::vector<std::string>> trees;
    const std::vector<mms_tshark::Section> sections = mms_tshark::Dissect({data}, &trees);
    ASSERT_EQ(sections.size(), 1u);
    std::string shown;
    for (const char* c = kSubject; *c; ++c) {
        shown += static_cast<unsigned char>(*c) < 0x80 ? std::string(1, *c) : std::string("\xEF\xBF\xBD");
    }
    EXPECT_EQ(mms_tshark::ValueOf(sections[0], "Subject"), shown) << mms_tshark::Dump(sections[0]);
    EXPECT_EQ(mms_tshark::CodeOf(mms_tshark::ValueOf(sections[0], "X-Mms-Message-Type")), 0x80);
    EXPECT_EQ(mms_tshark::ValueOf(sections[0], "To"), kRecipient) << mms_tshark::Dump(sections[0]);
    std::string tree;
    for (const std::string& line : trees[0]) tree += line + "\n";
    EXPECT_NE(tree.find("text/plain"), std::string::npos) << tree;
    EXPECT_NE(tree.find("image/png"), std::string::npos) << tree;
    EXPECT_NE(tree.find(kText), std::string::npos) << tree;

    // A view of the drafts lists it.
    RunIn(kUiRoutines, UiRefresh);
    WaitFor(kFilled);
    ASSERT_EQ(g_view->count(), 1u);
    EXPECT_TRUE(g_view->at(0)->same_message_as(g_ui->last()));

    // Moved to the outbox, then to the sent folder: the same bytes and
    // name (the move itself renames nothing); the type the folder gives is
    // stored into the name by the reference afterwards.
    RunIn(kUiRoutines, UiMoveToOutbox);
    WaitFor(kMoved);
    EXPECT_EQ(Files::Children(FS_DRAFTS), 0u);
    const fs_id outbox = OnlyFile(FS_OUTBOX);
    EXPECT_EQ(Files::Data(outbox), data);
    EXPECT_EQ(Files::EntryName(outbox), Files::EntryName(draft));
    RunIn(kUiRoutines, UiTypeOfOutbox);
    WaitFor(kAttributesStored);
    name = NameOf(OnlyFile(FS_OUTBOX));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->type, MESSAGE_TYPE_OUTBOX);
    EXPECT_EQ(name->key.message_number, key.message_number);
    EXPECT_EQ(store_test::U(name->Subject()), kSubject16);
    RunIn(kUiRoutines, UiMoveToSent);
    WaitFor(kMoved);
    EXPECT_EQ(Files::Children(FS_OUTBOX), 0u);
    RunIn(kUiRoutines, UiTypeOfSent);
    WaitFor(kAttributesStored);
    const fs_id sent = OnlyFile(FS_SENT);
    EXPECT_EQ(Files::Data(sent), data);
    name = NameOf(sent);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->type, MESSAGE_TYPE_SENT);
    EXPECT_EQ(name->key.message_number, key.message_number);
    EXPECT_EQ(name->time, g_now);

    // Rewritten a minute later: the name's time is the new one.
    g_now += 60;
    RunIn(kUiRoutines, UiRewrite);
    WaitFor(kRewritten);
    const fs_id rewritten = OnlyFile(FS_SENT);
    name = NameOf(rewritten);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->time, g_now);
    EXPECT_EQ(name->key.message_number, key.message_number);

    // Deleted: the file is gone.
    RunIn(kUiRoutines, UiRemove);
    WaitFor(kDeleted);
    EXPECT_EQ(Files::Children(FS_SENT), 0u);

    // 149 message files in the inbox: the 150th message is stored into
    // the drafts, the next fails with 6 (the full store), which the
    // observer of the folder and its view hears, and nothing is added.
    for (std::uint32_t i = 0; i + 1 < MESSAGE_STORE_LIMIT; ++i) {
        ucs2_char* file_name = MessageNameCodec::Name(0x100 + i, g_now, MESSAGE_TYPE_INBOX, 2, nullptr, nullptr);
        Files::PutFile(FS_INBOX, store_test::U(file_name), data);
        engine_free(file_name);
    }
    RunIn(kUiRoutines, UiStoreDraft);
    WaitFor(kStored);
    EXPECT_EQ(Files::Children(FS_DRAFTS), 1u);
    RunIn(kUiRoutines, UiStoreDraft);
    WaitFor(kStoreFailed);
    EXPECT_EQ(g_ui->code, STORE_FULL);
    EXPECT_EQ(TaskOf("store failed"), kUiTask);
    EXPECT_EQ(Files::Children(FS_DRAFTS), 1u);
    EXPECT_EQ(Files::Children(FS_INBOX), MESSAGE_STORE_LIMIT - 1);
    RunIn(kUiRoutines, UiRemove);
    WaitFor(kDeleted);
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    ASSERT_EQ(fs_folder_list_sorted(FS_INBOX, FS_SORT_STORED, nullptr, &count, &ids), FS_OK);
    for (std::uint32_t i = 0; i < count; ++i) EXPECT_EQ(fs_entry_delete(ids[i]), FS_OK);
    fs_free(ids);

    // Stored on the storage side and reported by its component through the
    // event port: the UI observer of indication 3 gets a reference bound
    // to the UI side's transaction manager, and reads the message by it.
    RunIn(kUiRoutines, UiSubscribe);
    RunIn(kMessagingRoutines, StorageStore);
    EXPECT_EQ(TaskOf("storage stored"), kMessagingTask);
    ASSERT_NE(g_storage->last(), nullptr);
    EXPECT_EQ(OnlyFile(FS_INBOX), g_storage->last()->key().file_id);
    RunIn(kMessagingRoutines, StorageRaise);
    WaitFor(kHeard);
    EXPECT_EQ(TaskOf("observer 3 event 2"), kUiTask);
    ASSERT_NE(g_ui->last(), nullptr);
    EXPECT_EQ(g_ui->last()->transaction_manager(), UiStorage()->transaction_manager());
    RunIn(kUiRoutines, UiRead);
    WaitFor(kLoaded);
    ASSERT_NE(g_ui->message, nullptr);
    EXPECT_STREQ(g_ui->message->Subject(), kSubject);
    RunIn(kMessagingRoutines, StorageEnd);
    ASSERT_NE(g_ui->last(), nullptr);
    RunIn(kUiRoutines, UiRemove);
    WaitFor(kDeleted);
    EXPECT_EQ(Files::Children(FS_INBOX), 0u);

    // A message in three pieces: each piece answered (0, 0, then 1 when
    // stored), one message in the inbox with the pieces' bytes.
    g_import_pdu = data;
    RunIn(kMessagingRoutines, StorageImport);
    EXPECT_EQ(g_import_codes.codes, (std::vector<int>{IMPORT_PIECE_ACCEPTED, IMPORT_PIECE_ACCEPTED, IMPORT_STORED}));
    const fs_id imported = OnlyFile(FS_INBOX);
    EXPECT_EQ(Files::Data(imported), data);
    name = NameOf(imported);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->type, MESSAGE_TYPE_INBOX);
    EXPECT_EQ(store_test::U(name->Subject()), kSubject16);
    ASSERT_EQ(fs_entry_delete(imported), FS_OK);

    // The same message delivered to resource 0x66 by a framework object of
    // the UI task in three request-7 pieces: each answered to its sender
    // with message 8 (results 0, 0, then 1 once stored), one message in
    // the inbox with the pieces' bytes, which a view of the UI side's
    // inbox lists.
    RunIn(kUiRoutines, PeerStart);
    {
        const auto total = static_cast<std::uint32_t>(data.size());
        const std::uint32_t cut[4] = {0, total / 3, 2 * total / 3, total};
        for (std::uint16_t i = 0; i < 3; ++i) {
            const Bytes piece(data.begin() + cut[i], data.begin() + cut[i + 1]);
            const auto t = static_cast<std::uint8_t>(40 + i);
            EXPECT_EQ(Ask(PieceRequest(t, total, 3, i + 1, piece)),
                      ResultAnswer(t, i < 2 ? IMPORT_PIECE_ACCEPTED : IMPORT_STORED));
        }
    }
    const fs_id delivered = OnlyFile(FS_INBOX);
    EXPECT_EQ(Files::Data(delivered), data);
    RunIn(kUiRoutines, UiListInbox);
    WaitFor(kFilled);
    ASSERT_EQ(g_inbox_view->count(), 1u);
    EXPECT_EQ(g_inbox_view->at(0)->key().file_id, delivered);
    ASSERT_NE(g_inbox_view->at(0)->attributes(), nullptr);
    EXPECT_EQ(store_test::U(g_inbox_view->at(0)->attributes()->Subject()), kSubject16);
    RunIn(kUiRoutines, UiInboxEnd);
    // A piece that announces one byte more than it carries is refused
    // (0xF001 naming request 7) and collects nothing: a whole message in
    // one piece after it is stored. The status query: 1 and 1.
    {
        const Bytes piece(data.begin(), data.begin() + 10);
        EXPECT_EQ(Ask(PieceRequest(50, 10, 1, 1, piece, 11)), (Bytes{50, 0xF0, 0x01, 7, 0, 0, 0, 0}));
        EXPECT_EQ(Files::Children(FS_INBOX), 1u);
        EXPECT_EQ(Ask({51, 0xF0, 0x12}), (Bytes{51, 0xF0, 0x13, 1, 1, 0, 0, 0}));
        EXPECT_EQ(Ask(PieceRequest(52, static_cast<std::uint32_t>(data.size()), 1, 1, data)),
                  ResultAnswer(52, IMPORT_STORED));
        EXPECT_EQ(Files::Children(FS_INBOX), 2u);
    }
    RunIn(kUiRoutines, PeerEnd);

    // A retrieve confirmation received by the transport engine's content
    // agent is stored in the inbox by the MMS engine's job engine, which
    // tells the UI side's observer of indication 3.
    g_driver_hears = false;
    {
        std::unique_ptr<MmsMessage> conf(mms_samples::RetrieveConf(true, 2, 300));
        g_agent_pdu = mms_samples::Encode(*conf, false).octets;
        ASSERT_FALSE(g_agent_pdu.empty());
        RunIn(kMessagingRoutines, AgentReceive);
        EXPECT_EQ(Files::Children(FS_INBOX), 3u);
        // The indication runs in the UI task behind the routine's end.
        RunIn(kUiRoutines, NoRoutine);
        EXPECT_EQ(g_heard_received.load(), 1) << "the UI side heard of the received message";
        bool found = false;
        std::uint32_t n = 0;
        fs_id* inbox = nullptr;
        ASSERT_EQ(fs_folder_list_sorted(FS_INBOX, FS_SORT_STORED, nullptr, &n, &inbox), FS_OK);
        for (std::uint32_t i = 0; i < n; ++i) found = found || Files::Data(inbox[i]) == g_agent_pdu;
        fs_free(inbox);
        EXPECT_TRUE(found);
    }
    // The same through the host's inbox road: the UI task's call copies the
    // PDU and returns; the agent takes it in MESSAGING_TASK, where the
    // saver stores it. A PDU above 46080 octets and another kind are not
    // taken.
    {
        std::unique_ptr<MmsMessage> conf(mms_samples::RetrieveConf(false, 1, 200));
        g_agent_pdu = mms_samples::Encode(*conf, false).octets;
        const Bytes sent = g_agent_pdu;
        std::unique_ptr<MmsMessage> big(mms_samples::RetrieveConf(false, 1, 46000));
        g_host_big = mms_samples::Encode(*big, false).octets;
        g_host_big.resize(46081, 0);
        kavo_phone_services_register();
        RunIn(kMessagingRoutines, HostSaverIn);
        RunIn(kUiRoutines, UiHostInbox);
        EXPECT_TRUE(g_host_open);
        EXPECT_EQ(g_host_results, (std::vector<int>{1, 0, 0}));
        RunIn(kMessagingRoutines, HostSaverOut);
        // The saver ran where the agent runs, never in the caller's task.
        ASSERT_EQ(g_in_task_saver.calls.size(), 1u);
        EXPECT_EQ(g_in_task_saver.calls[0].task, kMessagingTask);
        EXPECT_EQ(g_in_task_saver.calls[0].type, MMS_M_RETRIEVE_CONF);
        EXPECT_EQ(Files::Children(FS_INBOX), 4u);
        RunIn(kUiRoutines, NoRoutine);
        EXPECT_EQ(g_heard_received.load(), 2);
        bool found = false;
        std::uint32_t n = 0;
        fs_id* inbox = nullptr;
        ASSERT_EQ(fs_folder_list_sorted(FS_INBOX, FS_SORT_STORED, nullptr, &n, &inbox), FS_OK);
        for (std::uint32_t i = 0; i < n; ++i) found = found || Files::Data(inbox[i]) == sent;
        fs_free(inbox);
        EXPECT_TRUE(found);
    }
    RunIn(kUiRoutines, UiEnd);
    EXPECT_EQ(engine_in_flight::count(), 0u);
    // Nothing on the links was dropped.
    EXPECT_TRUE(Lines("resource 0xE1").empty());
    name.reset();

    // Power-off: what the contexts own goes with them.
    ASSERT_EQ(CM_Group_Deactivate(groups.ui), 0);
    ASSERT_EQ(CM_Group_Deactivate(groups.messaging), 0);
    ASSERT_EQ(CM_Group_Delete(groups.ui), 0);
    ASSERT_EQ(CM_Group_Delete(groups.messaging), 0);
    EXPECT_EQ(engine_heap_figures_get().live_blocks, heap_before) << "engine objects left behind";
    StopStoreServices();
    kt::finish();
    for (;;) os_msg_receive();
}

// The reduced mode: the delivery server's minimal storage engine stores in
// MESSAGING_TASK through its own MessageStorage.
void MinimalStore() {
    StorageEngineContext* minimal = StorageContext();
    ASSERT_NE(minimal, nullptr);
    EXPECT_EQ(minimal->router(), nullptr);
    ASSERT_NE(minimal->message_storage(), nullptr);
    g_storage = new Observer("minimal", false);
    g_storage_inbox = MessageStorage_InboxFolder(minimal->message_storage());
    ASSERT_NE(g_storage_inbox, nullptr);
    EXPECT_EQ(g_storage_inbox->store_message(g_storage, Draft()), 0);
}

void ReducedDriver() {
    const std::uint64_t heap_before = StartServices(0);

    const Groups groups = StartGroups();
    ASSERT_NE(groups.messaging, nullptr);
    ASSERT_NE(groups.ui, nullptr);
    RunIn(kMessagingRoutines, MinimalStore);
    EXPECT_EQ(TaskOf("minimal stored"), kMessagingTask);
    ASSERT_NE(g_storage->last(), nullptr);
    const fs_id stored = OnlyFile(FS_INBOX);
    EXPECT_EQ(g_storage->last()->key().file_id, stored);
    std::unique_ptr<MessageAttributes> name = NameOf(stored);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->type, MESSAGE_TYPE_INBOX);
    EXPECT_EQ(store_test::U(name->Subject()), kSubject16);
    name.reset();
    RunIn(kMessagingRoutines, StorageEnd);

    // The delivery server accepts a message in one piece from a framework
    // object of the UI task and stores it through the same storage.
    ASSERT_EQ(fs_entry_delete(stored), FS_OK);
    RunIn(kUiRoutines, PeerStart);
    {
        std::unique_ptr<MmsMessage> draft(Draft());
        const Bytes pdu = mms_samples::Encode(*draft, false).octets;
        ASSERT_FALSE(pdu.empty());
        EXPECT_EQ(Ask(PieceRequest(9, static_cast<std::uint32_t>(pdu.size()), 1, 1, pdu)),
                  ResultAnswer(9, IMPORT_STORED));
        EXPECT_EQ(Files::Data(OnlyFile(FS_INBOX)), pdu);
    }
    RunIn(kUiRoutines, PeerEnd);

    ASSERT_EQ(CM_Group_Deactivate(groups.ui), 0);
    ASSERT_EQ(CM_Group_Deactivate(groups.messaging), 0);
    EXPECT_EQ(engine_globals().storage_context, nullptr);
    ASSERT_EQ(CM_Group_Delete(groups.ui), 0);
    ASSERT_EQ(CM_Group_Delete(groups.messaging), 0);
    EXPECT_EQ(engine_heap_figures_get().live_blocks, heap_before) << "engine objects left behind";
    StopStoreServices();
    kt::finish();
    for (;;) os_msg_receive();
}

}  // namespace

TEST(MessageStorePhone, TheReducedModeStoresThroughTheDeliveryServersOwnStorage) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    EXPECT_EQ(RunPhone(ReducedDriver), 0);
}

TEST(MessageStorePhone, DraftsStoredMovedRewrittenAndDeletedFromTheUiTask) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    EXPECT_EQ(RunPhone(Driver), 0);
}

}  // namespace store_phone_test
