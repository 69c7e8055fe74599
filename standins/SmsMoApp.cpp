#include "SmsMoApp.h"

#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"

namespace {

struct SmsMo {
    ConnLayer base;
    void* owner;
    bool registered;
};
SmsMo g_editor;
std::mutex g_lock;
SmsMoSeen g_seen;
std::uint16_t g_endAtOnce = 0;

void Record(std::uint16_t event) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.events.push_back(event);
}

void Keep(OocWord a1) {
    std::u16string text;
    for (const auto* t = ooc_as<const std::uint16_t>(a1); t && *t && text.size() < 2000; ++t)
        text += static_cast<char16_t>(*t);
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.text = text;
}

// Gone before the owner hears of it: the owner may start a new editor from
// inside its handler.
void End(std::uint16_t event) {
    void* owner = g_editor.owner;
    if (g_editor.registered) CM_ComMgr_Unregister(&g_editor);
    g_editor.registered = false;
    g_editor.owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_seen.open = false;
        ++g_seen.ended;
    }
    if (owner) ooc_send0(owner, event);
}

std::uint16_t Scripted() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_endAtOnce;
}

OocWord Start(void*, std::uint16_t id, OocWord, OocWord, OocWord) {
    Record(id);
    if (g_editor.owner) ooc_send0(g_editor.owner, SMSMO_ASK_CONTENT);
    return 1;
}

OocWord Content(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    Record(id);
    if (id == SMSMO_CONTENT_TEXT) Keep(a1);
    if (id == SMSMO_CONTENT_DONE) {
        if (const std::uint16_t end = Scripted()) End(end);
    }
    return 1;
}

OocWord Text(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    Record(id);
    Keep(a1);
    if (const std::uint16_t end = Scripted()) End(end);
    return 1;
}

const OocEvent kEvents[] = {
    {SMSMO_START, Start},        {SMSMO_CONTENT_MARK, Content}, {SMSMO_CONTENT_TEXT, Content},
    {SMSMO_CONTENT_DONE, Content}, {SMSMO_TEXT, Text},          {0, nullptr},
};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 5, sizeof(SmsMo), "smsmoApplication"};

void* Make(std::uint16_t object, void* owner) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_seen.open) return nullptr;
        g_seen.open = true;
        ++g_seen.created;
        g_seen.object = object;
        g_seen.events.clear();
        g_seen.text.clear();
    }
    ooc_new(&kClass, &g_editor, 0, 0);
    g_editor.owner = owner;
    g_editor.registered = false;
    if (object != 0 && CM_ComMgr_Register(&g_editor, object, 0) != 0) {
        g_editor.registered = true;
        CM_ComMgr_SetReady(&g_editor);
    }
    return &g_editor;
}

}  // namespace

void* smsmoApplication_new(void* owner) { return Make(0, owner); }

void* smsmoApplication_create(std::uint16_t object, void* owner) { return Make(object, owner); }

SmsMoSeen smsmo_standin_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}

bool smsmo_standin_end(std::uint16_t event) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_seen.open) return false;
    }
    End(event);
    return true;
}

void smsmo_standin_script(std::uint16_t endEvent) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_endAtOnce = endEvent;
}

void smsmo_standin_reset() {
    if (g_editor.registered && CM_ComMgr_Instance() && CM_ComMgr_Record(&g_editor)) CM_ComMgr_Unregister(&g_editor);
    g_editor.registered = false;
    g_editor.owner = nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    g_endAtOnce = 0;
    g_seen = SmsMoSeen{};
}
