/*
 * Stands in for the SMS sender: it copies each e-mail request into a log and returns a scripted
 * outcome to the object that created it. A start takes the oldest queued outcome and answers
 * within the same call; with an empty queue the sender stays alive until the test answers or the
 * owner deletes it. The log and the queue share one mutex.
 */
#include "sms_email_peers.h"

#include <deque>
#include <mutex>

#include "ooc.h"
#include "os_mem.h"
#include "sms_sender.h"

namespace sms_email_peers {
namespace {

std::mutex g_lock;

// Null gives an empty string, so the has_ flags in SendSeen are what tell a null field from an
// empty one. Copying stops at 2000 characters.
std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < 2000; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

struct Sender {
    const OocClass* cls;
    void* owner;
};

bool g_busy = false;
Sender* g_sender = nullptr;
std::deque<std::uint16_t> g_answers;
std::vector<SendSeen> g_starts;

// Ends the sender's life, so the caller must not touch s afterwards. The owner is read before the
// delete, and g_sender is cleared before the result goes out, so the owner can create the next
// sender while handling it. The owner then holds the result record.
void Answer(Sender* s, std::uint16_t outcome) {
    auto* r = static_cast<SmsSendResult*>(os_block_alloc(sizeof(SmsSendResult)));
    *r = SmsSendResult{outcome, 0, 0};
    void* owner = s->owner;
    g_sender = nullptr;
    ooc_send0(s, OOC_DELETE);
    ooc_send1(owner, SMSSEND_RESULT_EMAIL, ooc_ptr(r));
}

OocWord SenderStart(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    auto* s = static_cast<Sender*>(o);
    const auto* r = ooc_as<const SmsEmailSendRequest>(a1);
    SendSeen seen{};
    seen.event = id;
    if (r) {
        seen.show_notes = r->show_notes;
        seen.folder = r->folder;
        seen.ask_recipient = r->ask_recipient;
        seen.unused1 = r->unused1;
        seen.no_store = r->no_store;
        seen.memory = r->memory;
        seen.location = r->location;
        seen.has_address = r->address != nullptr;
        seen.has_subject = r->subject != nullptr;
        seen.address = Str(r->address);
        seen.subject = Str(r->subject);
        seen.body = Str(r->body);
    }
    std::uint16_t answer = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_starts.push_back(seen);
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.pop_front();
        }
    }
    // Called after the lock is released, as the owner's handler may lead to another start, which
    // locks again. A queued 0 is used up but answers nothing.
    if (answer) Answer(s, answer);
    return 0;
}

// Deletion by the owner sends no result.
OocWord SenderEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (g_sender == o) g_sender = nullptr;
    ooc_send0(o, OOC_DELETE);
    return 0;
}

const OocEvent kSenderEvents[] = {
    {SMSSEND_START_EMAIL, SenderStart}, {SMSSEND_DELETE, SenderEnd}, {0, nullptr}};
const OocClass kSenderClass = {&kSenderClass, &Object_Class, kSenderEvents, 2, sizeof(Sender), "smssendApplication"};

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
bool sender_answer(std::uint16_t outcome) {
    if (!g_sender) return false;
    Answer(g_sender, outcome);
    return true;
}
std::vector<SendSeen> sender_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}

}  // namespace sms_email_peers

// The sender's place: one at a time, none while the test holds it busy.
void* smssendApplication_create(std::uint16_t, void* owner) {
    using namespace sms_email_peers;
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
