/*
 * Takes the places of the use-details, chat and sender applications in tests, so that the messages
 * application can start them without their real work. Each create function makes a small object
 * that remembers its owner, and the object's event handlers record what the owner sends. A test
 * reads copies of these records, then plays the other side by calling udd_send, chat_end or
 * sender_answer, which send an event back to the owner. One object of each kind can exist at a
 * time, and the busy switches make creation fail on demand. The records are written and read under
 * one mutex.
 */
#include "sms_mt_peers.h"

#include <mutex>

#include "ooc.h"
#include "os_mem.h"
#include "sms_chat.h"
#include "sms_sender.h"
#include "udd.h"

namespace sms_mt_peers {
namespace {

std::mutex g_lock;

// The instance layout of all three classes, whose size they give as sizeof(Peer). The create
// functions fill in owner after ooc_new; it is where the answers go.
struct Peer {
    const OocClass* cls;
    void* owner;
};

// A pointer that is not null means the place is taken. It is cleared when the test ends the peer,
// or by reset.
Peer* g_udd = nullptr;
Peer* g_chat = nullptr;
bool g_udd_busy = false, g_chat_busy = false;
unsigned g_udd_starts = 0;
std::u16string g_udd_texts;
std::vector<ChatSeen> g_chat_starts;

// Copies the text, so a record stays valid after the sender's buffer is gone. Null gives an empty
// string, and the copy stops at 2000 units.
std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < 2000; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

// The texts run together with marks for their ends: "ab", part end, "cd", part end, text end is
// kept as "ab|cd|$", so a test can check the split as well as the words.
OocWord UddIn(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (id == UDD_START) ++g_udd_starts;
    if (id == UDD_TEXT_PART) g_udd_texts += Str(ooc_as<const ucs2_char>(a1));
    if (id == UDD_PART_END) g_udd_texts += u"|";
    if (id == UDD_TEXT_END) g_udd_texts += u"$";
    return 0;
}
// The closing {0, nullptr} is not counted in the class's number of events, here 4; an added event
// must raise that number too.
const OocEvent kUddEvents[] = {
    {UDD_START, UddIn}, {UDD_TEXT_PART, UddIn}, {UDD_PART_END, UddIn}, {UDD_TEXT_END, UddIn}, {0, nullptr}};
const OocClass kUddClass = {&kUddClass, &Object_Class, kUddEvents, 4, sizeof(Peer), "uddApplication"};

OocWord ChatIn(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* p = ooc_as<const SmsChatParams>(a1);
    std::lock_guard<std::mutex> lock(g_lock);
    // Missing parameters are recorded as kind 0xFF with an empty number, so the start still shows
    // up in the list.
    g_chat_starts.push_back({p ? p->kind : std::uint8_t{0xFF}, p ? Str(p->number) : std::u16string()});
    return 0;
}
const OocEvent kChatEvents[] = {{SMSCHAT_START, ChatIn}, {0, nullptr}};
const OocClass kChatClass = {&kChatClass, &Object_Class, kChatEvents, 1, sizeof(Peer), "smschatApplication"};

Peer* g_sender = nullptr;
bool g_sender_busy = false;
std::uint16_t g_sender_event = 0;
std::vector<SendSeen> g_sends;

// The event table lets in three starts, so the last branch is the e-mail one. Fields that a
// request lacks are recorded as 0, empty or false.
OocWord SenderIn(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    SendSeen seen{id, 0, 0, 0, {}, false};
    if (id == SMSSEND_START_PLAIN) {
        const auto* r = ooc_as<const SmsSendRequest>(a1);
        seen = {id, r->show_notes, r->use_set_pid, r->ask_recipient, Str(r->text), false};
    } else if (id == SMSSEND_START_PICTURE) {
        const auto* r = ooc_as<const SmsPictureSendRequest>(a1);
        seen = {id, r->show_notes, 0, r->ask_recipient, {}, r->message != nullptr};
    } else {
        const auto* r = ooc_as<const SmsEmailSendRequest>(a1);
        seen = {id, r->show_notes, 0, r->ask_recipient, Str(r->body), false};
    }
    (void)o;
    // Kept so that sender_answer can reply with the result event that matches the start.
    g_sender_event = id;
    std::lock_guard<std::mutex> lock(g_lock);
    g_sends.push_back(seen);
    return 0;
}
const OocEvent kSenderEvents[] = {{SMSSEND_START_EMAIL, SenderIn}, {SMSSEND_START_PICTURE, SenderIn},
                                  {SMSSEND_START_PLAIN, SenderIn}, {0, nullptr}};
const OocClass kSenderClass = {&kSenderClass, &Object_Class, kSenderEvents, 3, sizeof(Peer), "smssendApplication"};

}  // namespace

void sender_busy(bool busy) { g_sender_busy = busy; }
std::vector<SendSeen> sender_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_sends;
}
// Ends the running sender with `outcome`; false when none runs. The owner is read before the peer
// is deleted, and the place is freed before the result goes out, so the owner can start another
// sender while it handles the result.
bool sender_answer(std::uint16_t outcome) {
    Peer* p = g_sender;
    if (!p) return false;
    void* owner = p->owner;
    g_sender = nullptr;
    ooc_send0(p, OOC_DELETE);
    // The result is an OS memory block because the matching result_free function below returns it
    // with os_block_dealloc.
    auto* r = static_cast<SmsSendResult*>(os_block_alloc(sizeof(SmsSendResult)));
    *r = SmsSendResult{outcome, 0, 0};
    const std::uint16_t event = g_sender_event == SMSSEND_START_EMAIL     ? SMSSEND_RESULT_EMAIL
                                : g_sender_event == SMSSEND_START_PICTURE ? SMSSEND_RESULT_PICTURE
                                                                          : SMSSEND_RESULT_PLAIN;
    ooc_send1(owner, event, ooc_ptr(r));
    return true;
}

// Also lifts the busy switches and empties all three places, so that the next create of each kind
// can succeed.
void reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_udd = g_chat = nullptr;
    g_udd_busy = g_chat_busy = false;
    g_udd_starts = 0;
    g_udd_texts.clear();
    g_chat_starts.clear();
    g_sender = nullptr;
    g_sender_busy = false;
    g_sends.clear();
}
void udd_busy(bool busy) { g_udd_busy = busy; }
void chat_busy(bool busy) { g_chat_busy = busy; }
unsigned udd_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_udd_starts;
}
std::u16string udd_texts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_udd_texts;
}
bool udd_send(std::uint16_t event) {
    Peer* p = g_udd;
    if (!p) return false;
    void* owner = p->owner;
    // A request for text leaves the peer alive, since the owner's text parts are sent to it
    // afterwards. Any other event ends it first.
    if (event != UDD_WANT_TEXT) {
        g_udd = nullptr;
        ooc_send0(p, OOC_DELETE);
    }
    ooc_send0(owner, event);
    return true;
}
std::vector<ChatSeen> chat_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_chat_starts;
}
// Works in the order of sender_answer: owner saved, place freed, peer deleted, and only then the
// exit block sent.
bool chat_end(std::uint8_t code) {
    Peer* p = g_chat;
    if (!p) return false;
    void* owner = p->owner;
    g_chat = nullptr;
    ooc_send0(p, OOC_DELETE);
    auto* r = static_cast<SmsChatExit*>(os_block_alloc(sizeof(SmsChatExit)));
    r->code = code;
    ooc_send1(owner, SMSCHAT_ENDED, ooc_ptr(r));
    return true;
}

}  // namespace sms_mt_peers

// The places of use details and the chat: one at a time, none while a test
// holds them busy.
void* uddApplication_create(OocWord, void* owner) {
    using namespace sms_mt_peers;
    // Null stands for an application that cannot start now. If ooc_new itself gives null, the
    // place stays free for a later try.
    if (g_udd || g_udd_busy) return nullptr;
    g_udd = static_cast<Peer*>(ooc_new(&kUddClass, nullptr, 0, 0));
    if (g_udd) g_udd->owner = owner;
    return g_udd;
}
void* smschatApplication_create(OocWord, void* owner) {
    using namespace sms_mt_peers;
    if (g_chat || g_chat_busy) return nullptr;
    g_chat = static_cast<Peer*>(ooc_new(&kChatClass, nullptr, 0, 0));
    if (g_chat) g_chat->owner = owner;
    return g_chat;
}
void smschat_exit_free(SmsChatExit* exit) {
    if (exit) os_block_dealloc(exit);
}
void* smssendApplication_create(std::uint16_t, void* owner) {
    using namespace sms_mt_peers;
    // A sender keeps its place until sender_answer or reset, so a second send begun before that
    // gets null.
    if (g_sender || g_sender_busy) return nullptr;
    g_sender = static_cast<Peer*>(ooc_new(&kSenderClass, nullptr, 0, 0));
    if (g_sender) g_sender->owner = owner;
    return g_sender;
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
