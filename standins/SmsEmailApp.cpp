#include "SmsEmailApp.h"

#include <mutex>

namespace {

struct SmsEmailStandin {
    const OocClass* cls;
    void* owner;
    SMSEMAIL_MAIL* mail;
};

std::mutex g_lock;
SmsEmailStandin* g_open = nullptr;
std::vector<SmsEmailSeen> g_opened;
int g_alive = 0;

std::u16string Copy(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < 1000; ++s) out += static_cast<char16_t>(*s);
    return out;
}

OocWord Open(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* e = static_cast<SmsEmailStandin*>(o);
    e->mail = ooc_as<SMSEMAIL_MAIL>(a1);
    SmsEmailSeen seen{};
    if (e->mail) {
        seen.address = Copy(e->mail->address);
        if (const SmsMessage* m = e->mail->message) {
            seen.hasMessage = true;
            seen.pid = m->pid;
            seen.text = Copy(m->text);
        }
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_opened.push_back(seen);
    g_open = e;
    return 1;
}

const OocEvent kEvents[] = {{SMSEMAIL_OPEN, Open}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 1, sizeof(SmsEmailStandin), "smsemailApplication"};

}  // namespace

void* smsemailApplication_create(OocWord, void* owner) {
    auto* e = static_cast<SmsEmailStandin*>(ooc_new(&kClass, nullptr, 0, 0));
    if (!e) return nullptr;
    e->owner = owner;
    e->mail = nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_alive;
    return e;
}

std::vector<SmsEmailSeen> smsemail_standin_opened() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_opened;
}

bool smsemail_standin_end() {
    SmsEmailStandin* e;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        e = g_open;
        g_open = nullptr;
        if (e) --g_alive;
    }
    if (!e) return false;
    void* owner = e->owner;
    SMSEMAIL_MAIL* mail = e->mail;
    ooc_send0(e, OOC_DELETE);
    if (owner) ooc_send1(owner, SMSEMAIL_ENDED, ooc_ptr(mail));
    return true;
}

int smsemail_standin_alive() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_alive;
}

void smsemail_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_open = nullptr;
    g_opened.clear();
    g_alive = 0;
}
