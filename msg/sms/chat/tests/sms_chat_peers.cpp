/*
 * Plays the chat's two kinds of partner inside the test's phone: a sender object that records each
 * start request and answers with a queued or later given outcome, and three server objects that
 * record every message reaching them. The object handlers run as the phone delivers events, while
 * the test fills the queues and reads copies of the records through the functions at the end. The
 * servers must be installed before the chat can reach them and forgotten before the next phone,
 * because their objects are static and outlive it.
 */
#include "sms_chat_peers.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "sms_sender.h"
#include "sms_server_msg.h"
#include "zn.h"

namespace sms_chat_peers {
namespace {

// Held around the recorded lists and the answer queues, which the handlers and the test's own
// calls both use. It is not recursive, so no event is sent while it is held.
std::mutex g_lock;

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    // A null text gives an empty string, and the cap of 2000 units ends the loop on a text without
    // a closing zero.
    for (; s && *s && out.size() < 2000; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

// ---- The sender ----
struct Sender {
    // The class pointer comes first, as the object system finds an object's handlers through it.
    const OocClass* cls;
    void* owner;
};

bool g_busy = false;
Sender* g_sender = nullptr;
std::deque<std::uint16_t> g_answers;
std::vector<SendSeen> g_starts;

void Answer(Sender* s, std::uint16_t outcome) {
    auto* r = static_cast<SmsSendResult*>(os_block_alloc(sizeof(SmsSendResult)));
    *r = SmsSendResult{outcome, 0, 0};
    // The owner is read before the sender is deleted. The sender is also gone before the owner
    // hears the result, so the owner may create the next one from within its handler. The result
    // block passes to the owner, which frees it with smssend_plain_result_free.
    void* owner = s->owner;
    g_sender = nullptr;
    ooc_send0(s, OOC_DELETE);
    ooc_send1(owner, SMSSEND_RESULT_PLAIN, ooc_ptr(r));
}

OocWord SenderStart(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* s = static_cast<Sender*>(o);
    const auto* r = ooc_as<const SmsSendRequest>(a1);
    SendSeen seen{};
    if (r) {
        seen.set = r->set;
        seen.show_notes = r->show_notes;
        seen.use_set_pid = r->use_set_pid;
        seen.ask_recipient = r->ask_recipient;
        seen.no_status_report = r->no_status_report;
        seen.no_store = r->no_store;
        seen.no_reply_path = r->no_reply_path;
        seen.number = Str(r->number);
        seen.text = Str(r->text);
    }
    // Zero means that nothing is queued: the sender then stays alive until sender_answer or
    // SMSSEND_DELETE.
    std::uint16_t answer = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_starts.push_back(seen);
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.pop_front();
        }
    }
    // Outside the lock, since the owner may start another sender while handling the result, and
    // that start takes the lock again.
    if (answer) Answer(s, answer);
    return 0;
}

OocWord SenderEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (g_sender == o) g_sender = nullptr;
    ooc_send0(o, OOC_DELETE);
    return 0;
}

const OocEvent kSenderEvents[] = {{SMSSEND_START_PLAIN, SenderStart}, {SMSSEND_DELETE, SenderEnd}, {0, nullptr}};
// The 2 counts the handlers without the closing {0, nullptr} entry.
const OocClass kSenderClass = {&kSenderClass, &Object_Class, kSenderEvents, 2, sizeof(Sender), "smssendApplication"};

// ---- The servers ----
struct Server {
    // Must stay first: the class derives from ConnLayer_Class, whose handlers use the object as a
    // ConnLayer.
    ConnLayer base;
};
Server g_sms, g_light, g_tone;
std::vector<Seen> g_seen;
std::deque<std::uint8_t> g_statuses;
bool g_hold = false;

OocWord ServerIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    // The resource is the high byte of the third argument: 0x3A00 gives 0x3A.
    const auto resource = static_cast<std::uint8_t>(static_cast<std::uint16_t>(a3) >> 8);
    // The bytes are copied here because the message is freed on the next line; everything below
    // works on the copy.
    Seen seen{resource, std::vector<std::uint8_t>(p, p + n)};
    CM_KMFMes_Free(p);
    bool answer = false;
    std::uint8_t status = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.push_back(seen);
        // Only the SMS server's object answers, and only registrations. During a hold the queued
        // statuses stay in place for later requests; with an empty queue the status is 0.
        if (o == &g_sms && n > 1 && seen.bytes[1] == SMS_PORT_REG_REQ && !g_hold) {
            answer = true;
            if (!g_statuses.empty()) {
                status = g_statuses.front();
                g_statuses.pop_front();
            }
        }
    }
    if (answer && a1) {
        std::uint8_t* m = CM_KMFMes_Alloc(SMS_SHORT_MSG_LENGTH);
        // The answer repeats the request's first byte, its transaction id, and puts the status in
        // byte 2, where smschat_registration_status reads it.
        const std::uint8_t r[SMS_SHORT_MSG_LENGTH] = {seen.bytes[0], SMS_PORT_REG_RESP, status, 0};
        std::memcpy(m, r, sizeof r);
        ConnLayer_SendWithResource(ooc_as<void>(a1), o, SMS_RESOURCE, m);
    }
    return 0;
}

// Declared ahead because ServerConstruct names the class, while the class's event table names
// ServerConstruct.
extern const OocClass kServerClass;
OocWord ServerConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kServerClass, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3));
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}
const OocEvent kServerEvents[] = {{OOC_CONSTRUCT, ServerConstruct}, {CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 2, sizeof(Server), "ChatServerPeer"};

void Install(Server& s, std::uint16_t object, std::uint8_t resource) {
    // A server already built is left alone, so servers_install can run before each case on the
    // same phone. servers_forget clears cls, which lets the next phone build and register it
    // again.
    if (s.base.cls) return;
    s.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&kServerClass, &s, object, resource);
}

}  // namespace

void sender_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_answers.clear();
    g_starts.clear();
}
void sender_busy(bool busy) { g_busy = busy; }
void sender_queue(std::uint16_t outcome) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.push_back(outcome);
}
// False when no sender is waiting, so a test can tell that its outcome went nowhere.
bool sender_answer(std::uint16_t outcome) {
    if (!g_sender) return false;
    Answer(g_sender, outcome);
    return true;
}
std::vector<SendSeen> sender_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}

void servers_install() {
    Install(g_sms, kSmsServerObject, SMS_RESOURCE);
    Install(g_light, kLightObject, 0x3A);
    Install(g_tone, kToneObject, 0x1F);
}
void servers_forget() { g_sms = g_light = g_tone = Server{}; }
std::vector<Seen> servers_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}
void servers_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
    g_statuses.clear();
    g_hold = false;
}
void registration_queue(std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_statuses.push_back(status);
}
void registration_hold(bool hold) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = hold;
}
void server_send(std::uint16_t chat, const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(m, bytes.data(), bytes.size());
    CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, chat), &g_sms, SMS_RESOURCE, m);
}

}  // namespace sms_chat_peers

// The sender's place: one at a time, none while the test holds it busy.
void* smssendApplication_create(std::uint16_t, void* owner) {
    using namespace sms_chat_peers;
    // Null is how the chat learns that the sender is busy, which it then shows as a note.
    if (g_sender || g_busy) return nullptr;
    auto* s = static_cast<Sender*>(ooc_new(&kSenderClass, nullptr, 0, 0));
    if (!s) return nullptr;
    s->owner = owner;
    g_sender = s;
    return s;
}
void smssend_email_result_free(SmsSendResult* result) {
    if (result) os_block_dealloc(result);
}
void smssend_picture_result_free(SmsSendResult* result) {
    if (result) os_block_dealloc(result);
}
void smssend_plain_result_free(SmsSendResult* result) {
    if (result) os_block_dealloc(result);
}
