// The contacts applications' static creation, message routing and start.
#include "contacts_frame.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_params.h"

namespace {

constexpr std::uint8_t kMenuValue = 0x01, kMenuObserved = 0x02;

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The menu server's messages 1 and 2 as the application's own events; true
// when the message was one of them.
bool MenuMessage(GenApp* a, const std::uint8_t* p, std::uint32_t n, std::uint16_t key) {
    if (key == CFrameKey(CFRAME_RES_MENU, kMenuValue)) {
        if (n >= 6 && p[5] == 1) ooc_send(a, CFRAME_MENU_VALUE, Be16(p + 2), ooc_ptr(p), 0);
        return true;
    }
    if (key == CFrameKey(CFRAME_RES_MENU, kMenuObserved)) {
        if (n >= 4) ooc_send(a, CFRAME_MENU_OBSERVED, Be16(p + 2), ooc_ptr(p), 0);
        return true;
    }
    return false;
}

}  // namespace

void* CFrame_CreateStatic(const ContactsFrameKind* kind, void* block, std::uint16_t object) {
    if (!kind || !kind->gen.cls || !block) return nullptr;
    // A made instance's first word is its class.
    if (ooc_class_of(block) == kind->gen.cls) return block;
    std::memset(block, 0, kind->gen.cls->size);
    GenApp* a = GenApp_Of(block);
    a->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    a->kind = &kind->gen;
    ooc_new(kind->gen.cls, block, object, 0);
    return block;
}

void CFrame_ForgetStatic(const ContactsFrameKind* kind, void* block) {
    if (!kind || !kind->gen.cls || !block) return;
    // Still registered with the running task's comm manager: taken out first.
    if (CM_ComMgr_Record(block)) CM_ComMgr_Unregister(block);
    std::memset(block, 0, kind->gen.cls->size);
}

void CFrame_Route(GenApp* a, const std::uint8_t* p, std::uint16_t key) {
    if (!a || !p) return;
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) return;
    if (MenuMessage(a, p, n, key)) return;
    const ContactsFrameKind* kind = CFrame_KindOf(a);
    bool named = false;
    for (const CFrameRoute* r = kind->routes; r && r->key != 0; ++r) {
        if (r->key != key) continue;
        named = true;
        if (r->state == CFRAME_ANY_STATE) {
            ooc_send(a, r->event, ooc_ptr(p), n, key);
            return;
        }
        if (r->state != a->state) continue;
        if (key == CFRAME_KEY_MENU_ACTIVATION) {
            if (n >= 5) GenApp_Dispatch(a, r->event, Be16(p + 2), p[4], ooc_ptr(p));
        } else {
            GenApp_Dispatch(a, r->event, ooc_ptr(p), n, key);
        }
        return;
    }
    // A message the routes name, in a state that does not wait for it, is
    // dropped; the hook has the others.
    if (!named && kind->message) kind->message(a, key, p, n);
}

OocWord CFrame_MessageIn(void* o, std::uint16_t id, OocWord proxy, OocWord payload, OocWord key) {
    GenApp* a = GenApp_Of(o);
    // The panel server's messages are PanelApp's.
    if ((key >> 8 & 0xFF) == CFRAME_RES_PANEL) return ooc_send_super(a->kind->cls, o, id, proxy, payload, key);
    // Everything else PanelApp only frees: freed here, after the routing,
    // which may have ended and freed the application itself.
    auto* p = ooc_as<std::uint8_t>(payload);
    CFrame_Route(a, p, static_cast<std::uint16_t>(key));
    if (p) CM_KMFMes_Free(p);
    return 0;
}

OocWord CFrame_Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GenApp* a = GenApp_Of(o);
    const ContactsFrameKind* kind = CFrame_KindOf(a);
    if (kind->start_event) GenApp_Dispatch(a, kind->start_event);
    return ooc_send_super(kind->gen.cls, o, id, a1, a2, a3);
}

// {0, 6} and two zero bytes: the menu server takes a request only with
// the four bytes of an item request (its id 0x06 reads none of them), so
// the two bytes alone would be refused and the menus would stay.
void CFrame_MenuDone(void* app) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = 0;
    m[1] = 0x06;
    m[2] = m[3] = 0;
    CM_ComMgr_SendToResource(CFRAME_RES_MENU, app, m);
}

OocWord CFrame_Event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GenApp_Dispatch(GenApp_Of(o), id, a1, a2, a3);
    return 0;
}

unsigned CFrame_FieldText(const kmf_sb_node* f, unsigned at, std::uint8_t id, std::uint16_t* out, unsigned cap) {
    if (!cap) return 0;
    const std::uint8_t* b = kmf_sb_bytes(f);
    std::uint16_t length = 0;
    std::memcpy(&length, b + 2, 2);
    const unsigned size = kmf_sb_table_size(id);
    if (length == 0 || length > size) length = static_cast<std::uint16_t>(size);
    unsigned i = 0;
    for (; at + 1 < length && i + 1 < cap; at += 2, ++i) {
        std::uint16_t c;
        std::memcpy(&c, b + at, 2);
        if (!c) break;
        out[i] = c;
    }
    out[i] = 0;
    return i;
}
