// PanelApp: the applications' side of the panel server's protocol.
#include "panel_app.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel_server.h"
#include "zn.h"

namespace {

PanelApp* A(void* o) { return static_cast<PanelApp*>(o); }

// Sends a message to the panel server through a reference found for the
// send and released after it.
void Send(PanelApp* app, std::uint8_t* msg) {
    app->server = CM_ComMgr_FindServer(PANEL_SERVER_RESOURCE);
    if (!app->server) {
        CM_KMFMes_Free(msg);
        return;
    }
    ConnLayer_SendRequest(app->server, app, msg);
    ooc_send0(app->server, CL_RELEASE);
}

template <class T>
T* NewMessage(std::uint8_t id) {
    auto* m = reinterpret_cast<T*>(CM_KMFMes_Alloc(sizeof(T)));
    if (m) {
        std::memset(m, 0, sizeof(T));
        m->id = id;
    }
    return m;
}

void SendEvent(PanelApp* app, std::uint16_t event, std::uint32_t handle, OocWord a1, OocWord a2, OocWord a3) {
    if (std::uint8_t* m = panel_msg_event_new(event, handle, a1, a2, a3)) Send(app, m);
}

void SendRecord(PanelApp* app, std::uint32_t handle, std::uint16_t code, OocWord a, OocWord b, OocWord c) {
    if (std::uint8_t* m = panel_msg_command_new(handle, code, a, b, c)) Send(app, m);
}

void SendService(PanelApp* app, std::uint8_t id, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3) {
    auto* m = NewMessage<PANEL_MSG_SERVICE>(id);
    if (!m) return;
    ps_put16(m->code, code);
    m->a1 = a1, m->a2 = a2, m->a3 = a3;
    Send(app, reinterpret_cast<std::uint8_t*>(m));
}

// ---- Events ----

OocWord New(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    void* memory = reinterpret_cast<void*>(a1);
    if (!memory) {
        memory = os_block_alloc(sizeof(PanelApp));
        if (!memory) return 0;
        std::memset(memory, 0, sizeof(PanelApp));
    }
    static_cast<OocObject*>(memory)->cls = &PanelApp_Class;
    ooc_send(memory, OOC_CONSTRUCT, ooc_ptr(memory), a2, a3);
    return ooc_ptr(memory);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&PanelApp_Class, o, id, a1, a2, a3);
    A(o)->server = nullptr;
    A(o)->handle = 0;
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* sender = reinterpret_cast<void*>(a1);
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t length = kmf_payload_available(payload);
    const bool here = sender && (!CL_IsProxy(sender) ||
                                 (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN);
    const bool answer = key == 0x0E22 || key == 0x0E2A || key == 0x0E2B;
    if (answer && !here) {
        SimTraceWrite("PanelApp: a panel answer from another device dropped\n");
    } else if (key == 0x0E22 && length >= sizeof(PANEL_MSG_HANDLE)) {
        A(o)->handle = ps_get32(payload + 4);
        ooc_send0(o, PANELAPP_OPENED);
    } else if (key == 0x0E2A && length >= sizeof(PANEL_MSG_NOTIFY)) {
        PANEL_MSG_NOTIFY m;
        std::memcpy(&m, payload, sizeof m);
        CM_KMFMes_Free(payload);
        if (ooc_send(o, PANELAPP_NOTIFIED, ps_get16(m.code), m.a1, m.a2) != 0) ooc_send0(o, PANELAPP_CLOSE);
        return 0;
    } else if (key == 0x0E2B && length >= sizeof(PANEL_MSG_HANDLE)) {
        ooc_send0(o, PANELAPP_CLOSED);
    } else if (answer) {
        SimTraceWrite("PanelApp: a panel answer shorter than its record dropped\n");
    }
    CM_KMFMes_Free(payload);
    return 0;
}

OocWord Open(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PanelApp* app = A(o);
    if (app->handle != 0) return 0;
    auto* m = NewMessage<PANEL_MSG_OPEN>(PANEL_MSG_ID_OPEN);
    if (!m) return 0;
    ps_put16(m->event, PANEL_OPEN_CHILD);
    ps_put32(m->parent, static_cast<std::uint32_t>(a3));
    m->definition = reinterpret_cast<const PANEL_DEFINITION*>(a1);
    ps_put32(m->position, static_cast<std::uint32_t>(a2));
    Send(app, reinterpret_cast<std::uint8_t*>(m));
    return 0;
}

OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    PanelApp* app = A(o);
    if (app->handle == 0) return 0;
    SendEvent(app, PANEL_CLOSE, app->handle, 0, 0, 0);
    app->handle = 0;
    return 0;
}

OocWord ShowHide(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    PanelApp* app = A(o);
    if (app->handle == 0) return 0;
    SendEvent(app, PANEL_CHANGE_ORDER, 0, app->handle, id == PANELAPP_SHOW ? 1 : 0, 1);
    return 0;
}

OocWord Command(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SendRecord(A(o), A(o)->handle, static_cast<std::uint16_t>(a1), a2, a3, 0);
    return 0;
}

OocWord Zero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Notified(void*, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    if ((a1 & 0xFFFF) == PANELAPP_DATA_RETURNED) {
        void* block = reinterpret_cast<void*>(a3);
        if (block && os_block_known(block)) {
            os_block_dealloc(block);
        } else if (block) {
            SimTraceWrite("PanelApp: a returned block that is no memory block left alone\n");
        }
    }
    return 0;
}

OocWord Service(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PanelApp* app = A(o);
    switch (id) {
        case PANELAPP_SOFT_IND_1:
        case PANELAPP_SOFT_IND_2:
        case PANELAPP_SOFT_IND_3:
            SendService(app, 0x51, static_cast<std::uint16_t>(0x7350 + id - PANELAPP_SOFT_IND_1), a1, a2, a3);
            break;
        case PANELAPP_INDICATOR_1: SendService(app, 0x50, 1, a1, a2, 0); break;
        case PANELAPP_INDICATOR_2: SendService(app, 0x50, 2, a1, a2, 0); break;
        case PANELAPP_INDICATOR_3: SendService(app, 0x50, 3, a1, 0, 0); break;
        case PANELAPP_SOFT_NOTIF_1:
        case PANELAPP_SOFT_NOTIF_2:
        case PANELAPP_SOFT_NOTIF_3:
            SendService(app, 0x53, static_cast<std::uint16_t>(0x7320 + id - PANELAPP_SOFT_NOTIF_1), a1, a2, a3);
            break;
        case PANELAPP_NOTE_1: SendService(app, 0x52, 1, a1, a2, a3); break;
        case PANELAPP_NOTE_2: SendService(app, 0x52, 2, a1, a2, a3); break;
        case PANELAPP_NOTE_3: SendService(app, 0x52, 3, a1, 0, 0); break;
        default: break;
    }
    return 0;
}

OocWord PanelEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    PanelApp* app = A(o);
    switch (id) {
        case PANELAPP_REMOVE_BINDING: SendEvent(app, PANEL_REMOVE_MAP, app->handle, a1, 0, 0); break;
        case PANELAPP_ADD_BINDING: SendEvent(app, PANEL_ADD_MAP, app->handle, a1, 0, 0); break;
        case PANELAPP_ADD_WIDGET: SendEvent(app, PANEL_ADD_CHILD, app->handle, 0, a2, a3); break;
        case PANELAPP_REMOVE_WIDGET: SendEvent(app, PANEL_REMOVE_CHILD, app->handle, a1, 0, 0); break;
        default: break;
    }
    return 0;
}

const OocEvent kApplEvents[] = {{0, nullptr}};

const OocEvent kEvents[] = {
    {PANELAPP_NEW, New},                 {OOC_CONSTRUCT, Construct},        {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPEN, Open},               {PANELAPP_CLOSE, Close},           {PANELAPP_SHOW, ShowHide},
    {PANELAPP_HIDE, ShowHide},           {PANELAPP_COMMAND, Command},       {PANELAPP_OPENED, Zero},
    {PANELAPP_NOTIFIED, Notified},       {PANELAPP_CLOSED, Zero},           {PANELAPP_SOFT_IND_1, Service},
    {PANELAPP_SOFT_IND_2, Service},      {PANELAPP_SOFT_IND_3, Service},    {PANELAPP_INDICATOR_1, Service},
    {PANELAPP_INDICATOR_2, Service},     {PANELAPP_INDICATOR_3, Service},   {PANELAPP_SOFT_NOTIF_1, Service},
    {PANELAPP_SOFT_NOTIF_2, Service},    {PANELAPP_SOFT_NOTIF_3, Service},  {PANELAPP_NOTE_1, Service},
    {PANELAPP_NOTE_2, Service},          {PANELAPP_NOTE_3, Service},        {PANELAPP_REMOVE_BINDING, PanelEvent},
    {PANELAPP_ADD_BINDING, PanelEvent},  {PANELAPP_ADD_WIDGET, PanelEvent}, {PANELAPP_REMOVE_WIDGET, PanelEvent},
    {0, nullptr},
};

}  // namespace

const OocClass Appl_Class = {&Appl_Class, &ConnLayer_Class, kApplEvents, 0, sizeof(ConnLayer), "Appl (abstract)"};
const OocClass PanelApp_Class = {&PanelApp_Class, &Appl_Class, kEvents, 27, sizeof(PanelApp), "PanelApp"};

void PanelApp_SendPanelCommand(void* app, std::uint16_t code, OocWord a1, OocWord a2, OocWord a3) {
    PanelApp* p = A(app);
    if (p->handle == 0) return;
    SendRecord(p, p->handle, code, a1, a2, a3);
}

void PanelApp_SendDataCommand(void* app, std::uint16_t first, std::uint16_t second, std::uint32_t x1,
                              std::uint32_t x2, std::uint32_t x3) {
    auto* block = static_cast<PANELAPP_DATA*>(os_block_alloc(sizeof(PANELAPP_DATA)));
    if (!block) return;
    *block = PANELAPP_DATA{first, second, 0, {x1, x2, x3}};
    ooc_send(app, PANELAPP_COMMAND, PANELAPP_DATA_COMMAND, 0, ooc_ptr(block));
}
