// The MMS client's transfer states over a client, bearer, settings
// provider and transactions of the test's that write what they are asked
// into one log, each entry with the state the client is in at that
// moment: the paths of a transaction, of a disconnect and of a lost
// bearer, what a state does with what it does not expect, and what a
// push becomes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "engine_test_support.h"
#include "mms_client.h"
#include "mms_client_states.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "mms_pdu_samples.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace mms_client_states_test {
namespace {

using mms_samples::Bytes;
using mms_samples::Cat;
using mms_samples::Text;
using Log = std::vector<std::string>;

// Widens through unsigned char so that an octet above 0x7F keeps its value instead of being
// sign-extended. The result, terminator included, lies on the engine heap, and whoever receives it
// must release it with engine_free.
ucs2_char* Wide(const char* text) {
    const std::size_t n = std::strlen(text);
    auto* out = static_cast<ucs2_char*>(engine_alloc((n + 1) * sizeof(ucs2_char)));
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[n] = 0;
    return out;
}

// Reads the text without taking it over. A null pointer gives an empty string, so a missing
// address can still be logged.
std::string Narrow(const ucs2_char* text) {
    std::string out;
    for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

// Copies the octets into an OS memory block, the kind that OnResponse and OnPush are handed. Empty
// input still allocates one octet, so there is a block to pass on, and the true length of 0 has to
// be given separately.
std::uint8_t* Block(const Bytes& octets) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(octets.empty() ? 1 : static_cast<std::uint32_t>(octets.size())));
    if (!octets.empty()) std::memcpy(block, octets.data(), octets.size());
    return block;
}

// Declared early because the fakes below hold a pointer to it. Their bodies that call Note() come
// after the full class.
class FakeClient;

// A transaction that logs Send, Complete, Fail and its deletion.
class LoggingTransaction final : public CMmsTransaction {
public:
    // Keeps a plain pointer to the client, which must outlive the transaction because even the
    // destructor writes to the client's log.
    LoggingTransaction(FakeClient* client, std::string name) : client_(client), name_(std::move(name)) {}
    ~LoggingTransaction() override;
    void Send(MmsTransactionBearer* bearer, ucs2_char* address) override;
    void Complete(CMmsClientObserver* listener, std::uint8_t status, std::uint8_t* body,
                  std::uint32_t length) override;
    void Fail(CMmsClientObserver* listener, std::uint8_t status) override;

private:
    FakeClient* client_;
    std::string name_;
};

// Logs what it is asked and answers nothing by itself. A test plays the bearer's answer with
// Response(), Closed() or Available().
class FakeBearer final : public MmsBearer {
public:
    explicit FakeBearer(FakeClient* client) : client_(client) {}
    void Request(std::uint8_t method, ucs2_char* url, std::uint8_t* body, std::uint32_t length,
                 const char* content_type) override;
    void Close(std::uint8_t flag) override;

private:
    FakeClient* client_;
};

// Only logs the question. The answer comes when the test calls Settings(), so a test can act while
// the client is still waiting.
class FakeSettings final : public MmsSettingsProvider {
public:
    explicit FakeSettings(FakeClient* client) : client_(client) {}
    void RequestSettings() override;

private:
    FakeClient* client_;
};

// The listener: every callback logged. A hook may start the next
// transaction from within a callback.
class RecordingListener final : public CMmsClientObserver {
public:
    explicit RecordingListener(FakeClient* client) : client_(client) {}
    void OnSendResult(OocWord, std::uint8_t status, char* text, char* charset, MmsMessage* held) override;
    void OnPushReceived(MmsMessage* message, std::uint8_t status) override;
    void OnRetrieveResult(OocWord, MmsMessage* message, std::uint8_t, MmsMessage* held, std::uint8_t) override;
    void OnNotifyResult(OocWord, std::uint8_t, MmsMessage* held) override;
    void OnDisconnected(void* request) override;
    void OnConnectionState(std::uint32_t value) override;
    void Notify(std::uint32_t value) override;

    // Run once from OnSendResult, which LoggingTransaction::Fail calls. It is cleared before it
    // runs.
    std::function<void()> on_fail;
    // Owns the messages delivered by pushes; push_status holds the status of each at the same
    // index.
    std::vector<std::unique_ptr<MmsMessage>> pushed;
    std::vector<std::uint8_t> push_status;

private:
    FakeClient* client_;
};

class FakeClient final : public MmsClient {
public:
    // The members get the address of a client still under construction, which works because their
    // constructors only store it.
    FakeClient() : bearer(this), settings(this), listener(this) {}
    ~FakeClient() override {
        // Deleting the pending transaction writes a last "delete" entry. That is possible here
        // because the log and state_ still exist while the destructor body runs.
        delete pending_;
        engine_free(address_);
    }

    // Requests of the engine: not used by the states.
    void Send(OocWord, MmsMessage* m) override { delete m; }
    void Retrieve(OocWord, MmsMessage* m) override { delete m; }
    void NotifyResponse(OocWord, std::uint8_t, MmsMessage* m, std::uint8_t, std::uint8_t) override { delete m; }
    void Disconnect(void* request) override {
        // The request is stored before the state is told, since the state may reach Idle within
        // this very call and take the request there, as it does when there is no bearer.
        disconnect_ = request;
        state_->Disconnect(this, request);
    }
    void Activate() override { ChangeState(mms_state_idle()); }
    void SetListener(CMmsClientObserver*) override {}
    // Returns null when the test has switched the listener off, so the states and transactions run
    // their path without one.
    CMmsClientObserver* Listener() const override { return listener_present ? const_cast<RecordingListener*>(&listener) : nullptr; }
    void InjectPdu(std::uint8_t* data, std::uint32_t) override { os_block_dealloc(data); }

    void ChangeState(CMmsStateERROR* state) override {
        // The state is set and logged before Enter() runs. Whatever Enter() does is therefore
        // logged under the new state, and Enter() may itself change the state again. The 9 skips
        // the prefix "CMmsState", so "CMmsStateIdle" is logged as "Idle".
        state_ = state;
        Note(std::string("enter ") + (state->Name() + 9));
        state->Enter(this);
    }
    CMmsStateERROR* CurrentState() const override { return state_; }
    void SetActive(std::uint8_t flag) override {
        // Only a change reaches the listener. The flag starts at 0, so the first entry into Idle
        // leaves no "connection 0" in the log. With no listener the flag still changes, but
        // silently.
        if (flag == active_) return;
        active_ = flag;
        if (listener_present) listener.OnConnectionState(flag);
    }
    std::uint8_t Active() const override { return active_; }
    CMmsTransaction* PendingTransaction() const override { return pending_; }
    // Hands over ownership and empties the slot first, so that a transaction started from a
    // callback finds room and the destructor does not delete this one a second time.
    CMmsTransaction* TakePendingTransaction() override {
        CMmsTransaction* t = pending_;
        pending_ = nullptr;
        return t;
    }
    void SetPendingTransaction(CMmsTransaction* t) override {
        // The slot must be empty: storing over a transaction would lose the only pointer to it. A
        // state that accepted a second one while the first is pending fails the test here.
        EXPECT_EQ(pending_, nullptr);
        pending_ = t;
    }
    // Gives the request out once; a second call returns null. A later Disconnect() overwrites a
    // request not yet taken.
    void* TakeDisconnectRequest() override {
        void* r = disconnect_;
        disconnect_ = nullptr;
        return r;
    }
    // The caller becomes the owner. In these tests the address ends in LoggingTransaction::Send,
    // which frees it.
    ucs2_char* TakeServerAddress() override {
        ucs2_char* a = address_;
        address_ = nullptr;
        return a;
    }
    void SetServerAddress(ucs2_char* address) override {
        // Takes over the new address and frees the one it replaces, so at most one is held.
        engine_free(address_);
        address_ = address;
    }
    MmsBearer* Bearer() override { return bearer_present ? &bearer : nullptr; }
    MmsSettingsProvider* SettingsProvider() override { return &settings; }

    // The log entry with the state the client is in.
    void Note(const std::string& what) { log.push_back(what + " @" + (state_ ? state_->Name() + 9 : "-")); }

    // Driving.
    LoggingTransaction* Start(const char* name) {
        // The state takes the transaction over and may have refused and deleted it before this
        // returns, as with a second one in WaitForWap. The returned pointer is then dangling, so
        // use it only where the transaction was accepted.
        auto* t = new LoggingTransaction(this, name);
        state_->StartTransaction(this, t);
        return t;
    }
    // A null address is passed on as null and an empty one as an allocated empty string, which
    // lets the tests tell the two apart.
    void Settings(const char* address, std::uint8_t ok) { state_->OnSettings(this, address ? Wide(address) : nullptr, ok); }
    // The body is always three octets long, which is the 3 at the end of entries such as "complete
    // A 16 3".
    void Response(std::uint8_t status) { state_->OnResponse(this, status, Block({1, 2, 3}), 3); }
    void Closed() { state_->OnBearerClosed(this); }
    void Available() { state_->OnBearerAvailable(this); }
    const char* StateName() const { return state_ ? state_->Name() : "-"; }
    const ucs2_char* Address() const { return address_; }

    FakeBearer bearer;
    FakeSettings settings;
    RecordingListener listener;
    bool listener_present = true;
    bool bearer_present = true;
    Log log;

private:
    CMmsStateERROR* state_ = nullptr;
    CMmsTransaction* pending_ = nullptr;
    void* disconnect_ = nullptr;
    std::uint8_t active_ = 0;
    ucs2_char* address_ = nullptr;
};

LoggingTransaction::~LoggingTransaction() { client_->Note("delete " + name_); }
void LoggingTransaction::Send(MmsTransactionBearer* bearer, ucs2_char* address) {
    client_->Note("send " + name_ + " to " + Narrow(address));
    engine_free(address);
    if (bearer) bearer->Request(MMS_BEARER_GET, Wide("http://mmsc/x"), nullptr, 0, nullptr);
}
// Releases the body but does not call the listener, so a completed transaction leaves only its own
// entry. Only Fail() leads on to the listener.
void LoggingTransaction::Complete(CMmsClientObserver*, std::uint8_t status, std::uint8_t* body, std::uint32_t length) {
    client_->Note("complete " + name_ + " " + std::to_string(status) + " " + std::to_string(length));
    if (body) os_block_dealloc(body);
}
// Logs first and then calls the listener, so entries made by a hook follow the "fail" entry. The
// cast holds because the client's only listener is a RecordingListener.
void LoggingTransaction::Fail(CMmsClientObserver* listener, std::uint8_t status) {
    client_->Note("fail " + name_ + " " + std::to_string(status));
    if (listener) static_cast<RecordingListener*>(listener)->OnSendResult(0, status, nullptr, nullptr, nullptr);
}

// Owns the URL and the body and releases both, as a real request would have to once it is done
// with them.
void FakeBearer::Request(std::uint8_t, ucs2_char* url, std::uint8_t* body, std::uint32_t, const char*) {
    client_->Note("request " + Narrow(url));
    engine_free(url);
    if (body) os_block_dealloc(body);
}
void FakeBearer::Close(std::uint8_t flag) { client_->Note("close " + std::to_string(flag)); }
void FakeSettings::RequestSettings() { client_->Note("settings?"); }

// The text, the charset and the held message belong to the listener, which releases them here.
void RecordingListener::OnSendResult(OocWord, std::uint8_t, char* text, char* charset, MmsMessage* held) {
    engine_free(text);
    engine_free(charset);
    delete held;
    if (on_fail) {
        // The hook is moved out and the member cleared before the call. A transaction started by
        // the hook could fail at once and come back here, and it must not run the same hook again.
        auto hook = std::move(on_fail);
        on_fail = nullptr;
        hook();
    }
}
void RecordingListener::OnPushReceived(MmsMessage* message, std::uint8_t status) {
    client_->Note("pushed " + std::to_string(status));
    pushed.emplace_back(message);
    push_status.push_back(status);
}
void RecordingListener::OnRetrieveResult(OocWord, MmsMessage* message, std::uint8_t, MmsMessage* held, std::uint8_t) {
    delete message;
    delete held;
}
void RecordingListener::OnNotifyResult(OocWord, std::uint8_t, MmsMessage* held) { delete held; }
// The request is an opaque pointer to the client. These tests pass character arrays, so it can be
// logged as text.
void RecordingListener::OnDisconnected(void* request) {
    client_->Note("disconnected " + std::string(request ? static_cast<const char*>(request) : "null"));
}
void RecordingListener::OnConnectionState(std::uint32_t value) { client_->Note("connection " + std::to_string(value)); }
void RecordingListener::Notify(std::uint32_t value) { client_->Note("notify " + std::to_string(value)); }

// Arrays that can be written to, because Disconnect() takes a plain void pointer. Their contents
// tell the first request from the later one in the log.
char kRequest[] = "R";
char kLater[] = "R2";

class MmsClientStatesTest : public engine_test::EngineHeapCase {
public:
    void SetUp() override {
        os_mem_ready_once();
        EngineHeapCase::SetUp();
    }
    // Activated and at rest, the log cleared.
    void Idle() {
        // Replaces any client left from an earlier case, so a loop can call this for each row and
        // start afresh. The assertion also pins down that activation reports no connection change.
        client = std::make_unique<FakeClient>();
        client->Activate();
        ASSERT_EQ(client->log, (Log{"enter Idle @Idle"}));
        client->log.clear();
    }
    // A transaction "A" sent to the MMS server at "mmsc".
    void Sending() {
        // Leaves the client in WaitForWap with "A" still pending and the active flag at 1. That is
        // why leaving this state for Idle logs "connection 0".
        Idle();
        client->Start("A");
        client->Settings("mmsc", 1);
        client->log.clear();
    }
    void TearDown() override {
        // The client goes first, together with the transaction and address it may still own, so
        // that they are released before the base class tears down.
        client.reset();
        EngineHeapCase::TearDown();
    }
    std::unique_ptr<FakeClient> client;
};

// Each class's name, and where each stands: the intermediate classes have
// their instances too, the client is never put into them.
TEST_F(MmsClientStatesTest, EveryStateHasItsOneInstanceAndName) {
    const struct {
        CMmsStateERROR* state;
        const char* name;
    } states[] = {
        {mms_state_idle(), "CMmsStateIdle"},
        {mms_state_transferring(), "CMmsStateTransferring"},
        {mms_state_wait_for_settings(), "CMmsStateWaitForSettings"},
        {mms_state_settings_cancel(), "CMmsStateSettingsCancel"},
        {mms_state_wait_for_wap(), "CMmsStateWaitForWap"},
        {mms_state_disconnecting(), "CMmsStateDisconnecting"},
        {mms_state_resource_contention(), "CMmsStateResourceContention"},
        {mms_state_waiting_for_resource(), "CMmsStateWaitingForResource"},
        {mms_state_releasing_bearer(), "CMmsStateReleasingBearer"},
    };
    for (const auto& s : states) EXPECT_STREQ(s.state->Name(), s.name);
    // Asking twice must give the same pointer, since states are compared and switched by address.
    EXPECT_EQ(mms_state_idle(), mms_state_idle());
    // The qualified call bypasses virtual dispatch and runs the Name() of Transferring itself on
    // the WaitForWap instance.
    EXPECT_STREQ(static_cast<CMmsStateTransferring*>(mms_state_wait_for_wap())->CMmsStateTransferring::Name(),
                 "CMmsStateTransferring");
}

// The usual path: settings asked for, the address taken, the request sent,
// the answer completing the transaction once the client is Idle; the
// connection-active flag told once as 1 and once as 0.
TEST_F(MmsClientStatesTest, ATransactionGoesThroughSettingsAndTheBearerAndCompletesInIdle) {
    Idle();
    client->Start("A");
    EXPECT_STREQ(client->StateName(), "CMmsStateWaitForSettings");
    client->Settings("http://mmsc", 1);
    EXPECT_STREQ(client->StateName(), "CMmsStateWaitForWap");
    EXPECT_EQ(client->Address(), nullptr) << "the address went with the request";
    // The transaction stays in the client's slot while the request is under way, because the
    // response has to find it there.
    EXPECT_NE(client->PendingTransaction(), nullptr);
    client->Response(MMS_TRANS_OK);
    // The order matters as much as the entries. Idle is entered and the flag told before "A"
    // completes, so a listener acting on the result finds a client ready for new work. The 16 is
    // MMS_TRANS_OK as a number.
    EXPECT_EQ(client->log, (Log{
                               "enter WaitForSettings @WaitForSettings",
                               "settings? @WaitForSettings",
                               "enter WaitForWap @WaitForWap",
                               "connection 1 @WaitForWap",
                               "send A to http://mmsc @WaitForWap",
                               "request http://mmsc/x @WaitForWap",
                               "enter Idle @Idle",
                               "connection 0 @Idle",
                               "complete A 16 3 @Idle",
                               "delete A @Idle",
                           }));
    EXPECT_EQ(client->PendingTransaction(), nullptr);
    EXPECT_EQ(client->Active(), 0);
}

// The edge cases, each from the state it names: the actions, then the log
// they leave and the state the client is in at the end.
TEST_F(MmsClientStatesTest, EdgeCases) {
    // Each row names the fixture method that prepares the client, the actions, the exact log and
    // the final state. Rows clear the log after their own preparation, so only the entries of
    // interest are compared.
    const struct {
        const char* what;
        void (MmsClientStatesTest::*from)();
        std::function<void(FakeClient&)> act;
        Log log;
        const char* state;
    } cases[] = {
        {"an empty address fails 19 after Idle", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             // The client has not reached WaitForWap, so the flag is still 0 and entering Idle
             // logs no "connection 0".
             c.Start("A");
             c.log.clear();
             c.Settings("", 1);
         },
         {"enter Idle @Idle", "fail A 19 @Idle", "delete A @Idle"}, "CMmsStateIdle"},
        {"no address fails 19", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             c.Start("A");
             c.log.clear();
             c.Settings(nullptr, 1);
         },
         {"enter Idle @Idle", "fail A 19 @Idle", "delete A @Idle"}, "CMmsStateIdle"},
        {"settings not read fail 25, the address dropped", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             c.Start("A");
             c.log.clear();
             c.Settings("mmsc", 0);
         },
         {"enter Idle @Idle", "fail A 25 @Idle", "delete A @Idle"}, "CMmsStateIdle"},
        {"a success byte other than 1 is a failure", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             // The byte is compared with 1 exactly: 2 gives the same failure 25 as 0, though the
             // address is good.
             c.Start("A");
             c.log.clear();
             c.Settings("mmsc", 2);
         },
         {"enter Idle @Idle", "fail A 25 @Idle", "delete A @Idle"}, "CMmsStateIdle"},
        {"a second send in WaitForWap 22, the first completes", &MmsClientStatesTest::Sending,
         [](FakeClient& c) {
             // "B" fails and is deleted on the spot, in the state that refused it. "A" keeps its
             // slot and gets the response.
             c.Start("B");
             c.Response(MMS_TRANS_OK);
         },
         {"fail B 22 @WaitForWap", "delete B @WaitForWap", "enter Idle @Idle", "connection 0 @Idle",
          "complete A 16 3 @Idle", "delete A @Idle"},
         "CMmsStateIdle"},
        {"a second send in WaitForSettings 22", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             c.Start("A");
             c.log.clear();
             c.Start("B");
         },
         {"fail B 22 @WaitForSettings", "delete B @WaitForSettings"}, "CMmsStateWaitForSettings"},
        {"a disconnect in WaitForSettings reports after the settings answer", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             // "A" is deleted at once, but the request waits until the settings answer arrives.
             // That answer only ends the wait: its address is good, yet nothing is sent. "B" is
             // refused in the meantime.
             c.Start("A");
             c.log.clear();
             c.Disconnect(kRequest);
             c.Start("B");
             c.Settings("mmsc", 1);
         },
         {"enter SettingsCancel @SettingsCancel", "delete A @SettingsCancel", "fail B 22 @SettingsCancel",
          "delete B @SettingsCancel", "enter Idle @Idle", "disconnected R @Idle"},
         "CMmsStateIdle"},
        {"a disconnect at rest closes the bearer", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             // Even with no transaction the bearer is asked to close, and "R" is handed back only
             // after Closed().
             c.Disconnect(kRequest);
             c.Start("B");
             c.Closed();
         },
         {"enter Disconnecting @Disconnecting", "close 1 @Disconnecting", "fail B 22 @Disconnecting",
          "delete B @Disconnecting", "enter Idle @Idle", "disconnected R @Idle"},
         "CMmsStateIdle"},
        {"a second disconnect hands back only the later request", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             // The second call overwrites the stored request and asks for no second close. "R" is
             // not reported; only "R2" is.
             c.Disconnect(kRequest);
             c.Disconnect(kLater);
             c.Closed();
         },
         {"enter Disconnecting @Disconnecting", "close 1 @Disconnecting", "enter Idle @Idle",
          "disconnected R2 @Idle"},
         "CMmsStateIdle"},
        {"without a bearer a disconnect is closed at once", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             // Bearer() now returns null, so no Closed() will follow. Disconnecting goes on to
             // Idle within its own entry, and the log shows no "close".
             c.bearer_present = false;
             c.Disconnect(kRequest);
         },
         {"enter Disconnecting @Disconnecting", "enter Idle @Idle", "disconnected R @Idle"}, "CMmsStateIdle"},
        {"a disconnect in WaitForWap drops the transaction, the flag stays 1", &MmsClientStatesTest::Sending,
         [](FakeClient& c) {
             // "A" is deleted before the state changes and gets no result. The late response
             // leaves no entry in Disconnecting, and the flag falls to 0 only on entering Idle,
             // ahead of "disconnected R".
             c.Disconnect(kRequest);
             c.Response(MMS_TRANS_OK);
             c.Closed();
         },
         {"delete A @WaitForWap", "enter Disconnecting @Disconnecting", "close 1 @Disconnecting",
          "enter Idle @Idle", "connection 0 @Idle", "disconnected R @Idle"},
         "CMmsStateIdle"},
        {"status 20 to WaitingForResource, a new transaction dropped", &MmsClientStatesTest::Sending,
         [](FakeClient& c) {
             // Here "A" completes without passing through Idle. "B" is deleted with no "fail"
             // entry, unlike in WaitForWap, where a refused transaction reports 22.
             c.Response(MMS_TRANS_BEARER_TAKEN);
             c.Start("B");
         },
         {"enter WaitingForResource @WaitingForResource", "connection 0 @WaitingForResource",
          "complete A 20 3 @WaitingForResource", "delete A @WaitingForResource", "delete B @WaitingForResource"},
         "CMmsStateWaitingForResource"},
        {"the bearer back: Idle, then state 2", &MmsClientStatesTest::Sending,
         [](FakeClient& c) {
             // The response has already brought the flag to 0, so entering Idle adds no
             // "connection 0" and the 2 is the only value told.
             c.Response(MMS_TRANS_BEARER_TAKEN);
             c.log.clear();
             c.Available();
         },
         {"enter Idle @Idle", "connection 2 @Idle"}, "CMmsStateIdle"},
        {"a disconnect while the bearer is lost releases it", &MmsClientStatesTest::Sending,
         [](FakeClient& c) {
             // Once the release is under way, Available() changes nothing and only Closed() leads
             // to Idle. "B" is dropped without a "fail" entry, as in WaitingForResource.
             c.Response(MMS_TRANS_BEARER_TAKEN);
             c.log.clear();
             c.Disconnect(kRequest);
             c.Start("B");
             c.Available();
             c.Closed();
         },
         {"enter ReleasingBearer @ReleasingBearer", "close 1 @ReleasingBearer", "delete B @ReleasingBearer",
          "enter Idle @Idle", "disconnected R @Idle"},
         "CMmsStateIdle"},
        {"a failure status completes the transaction in Idle", &MmsClientStatesTest::Sending,
         [](FakeClient& c) { c.Response(MMS_TRANS_BEARER_FAILED); },
         {"enter Idle @Idle", "connection 0 @Idle", "complete A 17 3 @Idle", "delete A @Idle"}, "CMmsStateIdle"},
        {"unexpected events at rest are released", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             // Response() and Settings() each hand over an allocation that no transaction is there
             // to take, so the state itself has to release it. The expected log is empty.
             c.Response(MMS_TRANS_OK);
             c.Settings("mmsc", 1);
             c.Closed();
             c.Available();
         },
         {}, "CMmsStateIdle"},
        {"unexpected events while sending are released", &MmsClientStatesTest::Sending,
         [](FakeClient& c) {
             // A second settings answer neither sends "A" again nor ends it. "A" is still pending
             // at the end and is deleted with the client, after the log has been compared.
             c.Settings("other", 1);
             c.Closed();
             c.Available();
         },
         {}, "CMmsStateWaitForWap"},
        {"an answer in WaitForWap with nothing pending is released", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             // Puts the client into the state by hand, without a transaction. With nothing to
             // complete, the response does not lead to Idle either.
             c.ChangeState(mms_state_wait_for_wap());
             c.log.clear();
             c.Response(MMS_TRANS_OK);
         },
         {}, "CMmsStateWaitForWap"},
        {"the listener starts the next transaction from within the result", &MmsClientStatesTest::Idle,
         [](FakeClient& c) {
             // Settings("") enters Idle and fails "A"; the listener's hook starts "B", which moves
             // the client to WaitForSettings; only then does the outer call delete "A". Hence
             // "delete A" is logged in the state "B" brought about. This needs "A" out of the
             // pending slot before Fail() is called.
             c.Start("A");
             c.log.clear();
             c.listener.on_fail = [&c] { c.Start("B"); };
             c.Settings("", 1);
         },
         {"enter Idle @Idle", "fail A 19 @Idle", "enter WaitForSettings @WaitForSettings",
          "settings? @WaitForSettings", "delete A @WaitForSettings"},
         "CMmsStateWaitForSettings"},
        {"results without a listener reach nobody", &MmsClientStatesTest::Sending,
         [](FakeClient& c) {
             // The flag drops to 0 unannounced, so there is no "connection 0", but the transaction
             // is still completed and deleted.
             c.listener_present = false;
             c.Response(MMS_TRANS_OK);
         },
         {"enter Idle @Idle", "complete A 16 3 @Idle", "delete A @Idle"}, "CMmsStateIdle"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share the assertions below.
        SCOPED_TRACE(c.what);
        (this->*c.from)();
        c.act(*client);
        EXPECT_EQ(client->log, c.log);
        EXPECT_STREQ(client->StateName(), c.state);
    }
}

// The two states that only serve as bases: a transaction in Transferring
// is refused busy, in ResourceContention dropped with the flag reset; the
// other handlers are the defaults.
TEST_F(MmsClientStatesTest, TheBaseStatesRefuseOrDrop) {
    // "A" stays pending throughout and is not touched by the forced state changes. The response
    // and the settings answer at the end reach the default handlers and add no entries.
    Sending();
    client->ChangeState(mms_state_transferring());
    client->Start("B");
    client->ChangeState(mms_state_resource_contention());
    client->Start("C");
    client->Response(MMS_TRANS_OK);
    client->Settings("x", 1);
    EXPECT_EQ(client->log, (Log{"enter Transferring @Transferring", "fail B 22 @Transferring", "delete B @Transferring",
                                "enter ResourceContention @ResourceContention",
                                "connection 0 @ResourceContention", "delete C @ResourceContention"}));
}

// Forward hands the value on unchanged, in any state.
TEST_F(MmsClientStatesTest, ForwardNotifiesTheListener) {
    Sending();
    // The value has its top bit set, so a conversion to a signed type on the way would show in the
    // log: 0xFEDCBA98 is 4275878552 unsigned.
    client->CurrentState()->Forward(client.get(), 0xFEDCBA98u);
    EXPECT_EQ(client->log, (Log{"notify 4275878552 @WaitForWap"}));
}

// ---- Pushes ----

// A push of type and version (0: absent), with or without a transaction
// id.
Bytes Push(std::uint8_t type, std::uint8_t version, bool with_id) {
    // Each field is a header octet followed by its value, in the order type, id, version.
    // Push(0x86, 0x90, false), for example, gives 8C 86 8D 90 8F 81. A zero type or version leaves
    // out its header octet as well.
    Bytes pdu;
    if (type) pdu.insert(pdu.end(), {0x8C, type});
    if (with_id) pdu = Cat({pdu, {0x98}, Text("T1")});
    if (version) pdu.insert(pdu.end(), {0x8D, version});
    // A field every push may carry, so that every PDU holds one.
    pdu = Cat({pdu, {0x8F, 0x81}});
    return pdu;
}

TEST_F(MmsClientStatesTest, APushIsKeptWithItsStatusOrDiscarded) {
    // Lies outside the range of a status octet, so it cannot be mistaken for one.
    constexpr int kDiscarded = -1;
    // A version octet holds the major number in bits 4 to 6 and the minor in the low four: 0x93 is
    // 1.3, 0xA0 is 2.0 and 0x89 is 0.9. Any minor of major 1 in the table is accepted. The version
    // outweighs the type: a send request is discarded at 1.0 but delivered with 132 at 2.0.
    const struct {
        const char* what;
        Bytes pdu;
        int status;
    } cases[] = {
        {"a notification", Push(0x82, 0x90, true), 0},
        {"a notification without id", Push(0x82, 0x90, false), kDiscarded},
        {"a notification of version 1.3", Push(0x82, 0x93, true), 0},
        {"a notification of version 2.0", Push(0x82, 0xA0, true), 132},
        {"a notification of version 0.9", Push(0x82, 0x89, true), 132},
        {"a notification without version", Push(0x82, 0, true), 132},
        {"a delivery report", Push(0x86, 0x90, false), 0},
        {"a send request", Push(0x80, 0x90, true), kDiscarded},
        {"a send confirmation", Push(0x81, 0x90, true), kDiscarded},
        {"a notification response", Push(0x83, 0x90, true), kDiscarded},
        {"a retrieve confirmation", Push(0x84, 0x90, true), kDiscarded},
        {"an acknowledgement", Push(0x85, 0x90, true), kDiscarded},
        {"a send request of version 2.0", Push(0x80, 0xA0, true), 132},
        {"a read report (type 0x87)", Push(0x87, 0x90, true), 132},
        {"no type", Push(0, 0x90, true), 132},
        {"not a PDU", {0x01, 0x02}, kDiscarded},
        {"empty", {}, kDiscarded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh client for each row, so the listener's lists hold only what this push produced.
        Idle();
        const auto length = static_cast<std::uint32_t>(c.pdu.size());
        // The length comes from the PDU and not from the block, which has one octet even for the
        // empty row.
        client->CurrentState()->OnPush(client.get(), Block(c.pdu), length);
        if (c.status == kDiscarded) {
            EXPECT_TRUE(client->listener.pushed.empty());
            continue;
        }
        // Asserted, not just expected, because the next check reads pushed[0], which would not
        // exist if nothing had been delivered.
        ASSERT_EQ(client->listener.push_status, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.status)}));
        // A type the codec does not know reads as none.
        const bool known = c.pdu.size() > 1 && c.pdu[0] == 0x8C && c.pdu[1] <= MMS_M_DELIVERY_IND;
        EXPECT_EQ(client->listener.pushed[0]->MessageType(), known ? c.pdu[1] : 0);
    }
}

// The same in every state; without a listener the message is deleted.
TEST_F(MmsClientStatesTest, APushIsHandledAlikeInEveryStateAndWithoutListener) {
    Sending();
    const Bytes pdu = Push(0x82, 0x90, true);
    // Each push gets its own block, since the state takes it over. The push reaches the listener
    // while "A" is being sent and leaves the client in WaitForWap.
    client->CurrentState()->OnPush(client.get(), Block(pdu), static_cast<std::uint32_t>(pdu.size()));
    EXPECT_EQ(client->listener.push_status, (std::vector<std::uint8_t>{0}));
    EXPECT_STREQ(client->StateName(), "CMmsStateWaitForWap");
    client->listener_present = false;
    client->CurrentState()->OnPush(client.get(), Block(pdu), static_cast<std::uint32_t>(pdu.size()));
    // The count is still 1 from the first push: the second had no listener to go to.
    EXPECT_EQ(client->listener.pushed.size(), 1u);
}

}  // namespace
}  // namespace mms_client_states_test
