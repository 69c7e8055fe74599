/*
 * Plays the two partners the editor talks to, so that a test can script their answers and look at
 * what they were asked. A start event copies the request into a record, takes the next queued
 * answer and sends it to the owner, or leaves the sender waiting until the test answers. The
 * server notes each message that comes in and builds replies to set reads and count requests from
 * the test's table. Settings and records are shared globals, so a test resets them before it
 * starts an editor.
 */
#include "sms_editor_peers.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_mem.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_sender.h"

namespace sms_editor_peers {
namespace {

// Guards the queued answers, the records and the server's table, which the test's thread uses
// while the handlers run in the UI task. It is not recursive, so no event is sent while it is
// held.
std::mutex g_lock;

// Null gives an empty string, and the copy stops at 2000 units even if no terminator was met.
std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < 2000; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

// ---- The sender ----
struct Sender {
    const OocClass* cls;
    void* owner;
    std::uint16_t event;
};

bool g_busy = false;
Sender* g_sender = nullptr;
std::deque<std::pair<std::uint16_t, std::uint16_t>> g_answers;
std::vector<SendSeen> g_starts;
int g_alive = 0;

// Ends the sender and hands the owner a result block, which the owner frees through the smssend
// result functions. Owner and event are read before the delete because s is gone after it.
// g_sender is cleared before the owner hears, so its handler can already create the next sender.
void Answer(Sender* s, std::uint16_t outcome, std::uint16_t klass) {
    auto* r = static_cast<SmsSendResult*>(os_block_alloc(sizeof(SmsSendResult)));
    r->outcome = outcome;
    r->excess = 0;
    r->klass = klass;
    void* owner = s->owner;
    const std::uint16_t event = s->event == SMSSEND_START_PICTURE ? SMSSEND_RESULT_PICTURE : SMSSEND_RESULT_PLAIN;
    g_sender = nullptr;
    --g_alive;
    ooc_send0(s, OOC_DELETE);
    ooc_send1(owner, event, ooc_ptr(r));
}

OocWord SenderStart(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    auto* s = static_cast<Sender*>(o);
    s->event = id;
    // Zeroed first: a picture start leaves use_set_pid, no_reply_path and centre empty, and number
    // and text too when it carries no message.
    SendSeen seen{};
    seen.event = id;
    if (id == SMSSEND_START_PLAIN) {
        const auto* r = ooc_as<const SmsSendRequest>(a1);
        seen.set = r->set;
        seen.show_notes = r->show_notes;
        seen.use_set_pid = r->use_set_pid;
        seen.set_chosen = r->set_chosen;
        seen.ask_recipient = r->ask_recipient;
        seen.no_store = r->no_store;
        seen.no_reply_path = r->no_reply_path;
        seen.number = Str(r->number);
        seen.text = Str(r->text);
        seen.centre = Str(r->centre);
    } else {
        const auto* r = ooc_as<const SmsPictureSendRequest>(a1);
        seen.set = r->set;
        seen.show_notes = r->show_notes;
        seen.set_chosen = r->set_chosen;
        seen.ask_recipient = r->ask_recipient;
        seen.no_store = r->no_store;
        if (r->message) {
            seen.number = Str(r->message->address);
            seen.text = Str(r->message->text);
            seen.picture_width = r->message->picture_width;
            seen.picture_height = r->message->picture_height;
        }
    }
    // Outcome 0 stands for no answer: the sender then stays alive until sender_answer or its
    // delete event.
    std::pair<std::uint16_t, std::uint16_t> answer{0, 0};
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_starts.push_back(seen);
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.pop_front();
        }
    }
    // Called with the lock released, since the owner's handler may start another sender, which
    // locks again. s must not be used afterwards.
    if (answer.first) Answer(s, answer.first, answer.second);
    return 0;
}

// The owner gives up a sender that has not answered: no result is sent, and the place is free for
// a new one.
OocWord SenderEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (g_sender == o) g_sender = nullptr;
    --g_alive;
    ooc_send0(o, OOC_DELETE);
    return 0;
}

const OocEvent kSenderEvents[] = {
    {SMSSEND_START_PLAIN, SenderStart}, {SMSSEND_START_PICTURE, SenderStart}, {SMSSEND_DELETE, SenderEnd},
    {0, nullptr}};
const OocClass kSenderClass = {&kSenderClass, &Object_Class, kSenderEvents, 3, sizeof(Sender), "smssendApplication"};

// ---- The SMS server ----
ConnLayer g_server;
std::uint8_t g_count_status = 0, g_count = 1;
std::vector<SetEntry> g_sets;
std::vector<ServerSeen> g_requests;

// Sets count from 1: with five in the table, set 5 reads entry 4, while 0 and 6 get the four-byte
// reply with 1 in its third byte. A found set is sent as a four-byte head followed by the built
// parameter block.
std::uint8_t* SetReply(std::uint8_t set) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (set == 0 || set > g_sets.size()) {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t r[4] = {0, 0x15, 1, 0};
        std::memcpy(m, r, 4);
        return m;
    }
    SmsParams p{};
    p.pid = g_sets[set - 1].pid;
    p.indicators = SMS_PARAMS_NO_DESTINATION | SMS_PARAMS_NO_CENTRE;
    const std::u16string& n = g_sets[set - 1].name;
    // A long name is cut to SMS_PARAMS_NAME_LEN - 1 units; the last unit stays zero from the
    // initializer.
    for (std::size_t i = 0; i < n.size() && i + 1 < SMS_PARAMS_NAME_LEN; ++i) p.name[i] = n[i];
    std::uint8_t* sb = nullptr;
    std::uint32_t length = 0;
    sms_params_build(&sb, &length, &p);
    std::uint8_t* m = CM_KMFMes_Alloc(4 + length);
    m[0] = 0;
    m[1] = 0x15;
    m[2] = 0;
    m[3] = 1;
    std::memcpy(m + 4, sb, length);
    sms_buf_free(sb);
    return m;
}

OocWord ServerIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    // Bytes missing from a short message read as 0. Both values are taken before the message is
    // freed; other ids are recorded but get no reply.
    const std::uint8_t id = n > 1 ? p[1] : 0;
    const std::uint8_t set = n > 2 ? p[2] : 0;
    CM_KMFMes_Free(p);
    std::uint8_t* reply = nullptr;
    if (id == 0x14) {
        reply = SetReply(set);
    } else if (id == 0x16) {
        reply = CM_KMFMes_Alloc(4);
        std::lock_guard<std::mutex> lock(g_lock);
        const std::uint8_t r[4] = {0, 0x17, g_count_status, g_count};
        std::memcpy(reply, r, 4);
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Recorded before the reply goes out, so a test that sees the reply's effect also finds
        // the request.
        g_requests.push_back({id, set});
    }
    if (reply && a1) ConnLayer_SendWithResource(ooc_as<void>(a1), o, SMS_SRV_RESOURCE, reply);
    else if (reply) CM_KMFMes_Free(reply);
    return 0;
}

// Declared ahead because the constructor names its own class to reach the parent's constructor.
extern const OocClass kServerClass;
OocWord ServerConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kServerClass, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), static_cast<std::uint8_t>(a3));
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}
const OocEvent kServerEvents[] = {{OOC_CONSTRUCT, ServerConstruct}, {CL_MESSAGE_IN, ServerIn}, {0, nullptr}};
const OocClass kServerClass = {&kServerClass, &ConnLayer_Class, kServerEvents, 2, sizeof(ConnLayer), "SmsServerPeer"};

}  // namespace

// A sender still running is left alone: g_sender and g_alive keep their values.
void sender_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_busy = false;
    g_answers.clear();
    g_starts.clear();
}
void sender_busy(bool busy) { g_busy = busy; }
void sender_queue(std::uint16_t outcome, std::uint16_t klass) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.push_back({outcome, klass});
}
// False when no sender waits. The owner's handler runs inside this call, hence the UI task.
bool sender_answer(std::uint16_t outcome, std::uint16_t klass) {
    if (!g_sender) return false;
    Answer(g_sender, outcome, klass);
    return true;
}
std::vector<SendSeen> sender_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}
int sender_alive() { return g_alive; }

void server_install() {
    // A set class pointer means already installed; server_forget clears it so that the next phone
    // builds the server anew.
    if (g_server.cls) return;
    g_server.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&kServerClass, &g_server, kServerObject, SMS_SRV_RESOURCE);
}
// The count reported is independent of the table's size; a test has to keep them in step itself.
void server_reset(std::uint8_t count_status, std::uint8_t count, std::vector<SetEntry> sets) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_count_status = count_status;
    g_count = count;
    g_sets = std::move(sets);
    g_requests.clear();
}
std::vector<ServerSeen> server_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}
void server_forget() { g_server = ConnLayer{}; }

}  // namespace sms_editor_peers

// The sender's place: one at a time, none while the test holds it busy.
void* smssendApplication_create(std::uint16_t, void* owner) {
    using namespace sms_editor_peers;
    // The editor meets null here as a busy sender, and warns or tries again on its timer.
    if (g_sender || g_busy) return nullptr;
    auto* s = static_cast<Sender*>(ooc_new(&kSenderClass, nullptr, 0, 0));
    if (!s) return nullptr;
    s->owner = owner;
    g_sender = s;
    ++g_alive;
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
