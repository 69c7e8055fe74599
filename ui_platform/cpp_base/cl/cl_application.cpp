// C_Application, C_PanelApp, C_DelegateApp and C_Timer.
#include "cl_application.h"

#include <cstring>
#include <mutex>
#include <set>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "layout.h"
#include "panel_server.h"

#define CL_CHECK(expr, text) ((expr) ? true : (::host::assert_report(text, __FILE__, __LINE__), false))

namespace {

template <class T>
T* NewMessage(std::uint8_t id) {
    auto* m = reinterpret_cast<T*>(CM_KMFMes_AllocNoWait(sizeof(T)));
    if (m) {
        std::memset(m, 0, sizeof(T));
        m->id = id;
    }
    return m;
}

std::uint8_t* Bytes(void* m) { return static_cast<std::uint8_t*>(m); }

}  // namespace

// ---- C_Application ----

C_Application::C_Application(std::uint16_t object, bool register_it) : C_UJXEntity(object, 0) {
    if (register_it) Register();
}

C_Application::~C_Application() {
    if (m_Framework.object != 0 && CM_ComMgr_Record(&m_Framework)) CM_ComMgr_Unregister(&m_Framework);
}

void C_Application::PushEventTable(const C_EventTableEntry* table) {
    if (!CL_CHECK(m_TableCount < C_APP_MAX_TABLES - 1, "m_EventTableCount < MAX_EVENT_TABLES-1")) return;
    m_Tables[m_TableCount++] = table;
    m_Tables[m_TableCount] = nullptr;
}

OocWord C_Application::HandleRPC(DelegRPC& record) {
    for (int t = m_TableCount - 1; t >= 0; --t) {
        for (const C_EventTableEntry* e = m_Tables[t]; e && e->event != 0; ++e) {
            if (e->event == record.event) return (this->*(e->handler))(record);
        }
    }
    return OnUnhandledRPC(record);
}

OocWord C_Application::DispatchEvent(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3, std::uint32_t kind,
                                     bool may_delete) {
    DelegRPC record{};
    record.event = event;
    record.arg1 = a1, record.arg2 = a2, record.arg3 = a3;
    record.Instance = &m_Framework;
    record.kind = kind;
    DeathWatch watch(this);
    const OocWord result = HandleRPC(record);
    if (!watch.Dead() && m_DeleteWhenHandled && may_delete) delete this;
    return result;
}

OocWord C_Application::OnEvent(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    return DispatchEvent(event, a1, a2, a3, DELEGRPC_KIND_EVENT, true);
}

void C_Application::OnMessage(C_EntityRef& sender, std::uint8_t* message) {
    if (!CL_CHECK(message != nullptr, "pKMF != NULL")) return;
    const std::uint16_t key = kmf_message_key(message - KMF_HEADER_SIZE);
    if (key == 0xE102 || key == 0xE105) {
        if (DelegRPC* record = DelegRPC_Of(message)) {
            if (cl_from_this_device(message)) {
                DeathWatch watch(this);
                HandleRPC(*record);
                if (watch.Dead()) return;
            } else {
                SimTraceWrite("class layer: a delegated record from outside this device ignored\n");
            }
        }
    }
    C_UJXEntity::OnMessage(sender, message);
}

// ---- C_PanelApp ----

namespace {
std::mutex g_apps_lock;
// A child panel attached to a panel of the stack: the panel server knows it
// by no handle of its own, and it closes with its parent.
bool AttachedChild(const C_IPCPanel* p) { return p->m_Handle == 0 && p->m_ParentPnl && p->m_cPanel; }
std::set<const C_PanelApp*> g_apps;
}  // namespace

bool C_PanelApp::Alive(const C_PanelApp* application) {
    std::lock_guard<std::mutex> lock(g_apps_lock);
    return application && g_apps.count(application) != 0;
}

C_PanelApp::C_PanelApp(std::uint16_t object, bool register_it) : C_Application(object, register_it) {
    std::lock_guard<std::mutex> lock(g_apps_lock);
    g_apps.insert(this);
}

C_PanelApp::~C_PanelApp() {
    {
        std::lock_guard<std::mutex> lock(g_apps_lock);
        g_apps.erase(this);
    }
    for (int i = m_PanelStackCount - 1; i >= 0; --i) {
        C_IPCPanel* p = m_Panels[i];
        if (p && p->m_Handle != 0 && p->m_State == IPCPNL_STATE_OPEN) ClosePanel(p);
    }
    // The wrappers may outlive the application: they forget it.
    for (unsigned i = 0; i < m_PanelStackCount; ++i) {
        if (m_Panels[i] && m_Panels[i]->m_Application == this) m_Panels[i]->m_Application = nullptr;
    }
    delete m_DefaultPanel;
    delete m_PanelServer;
}

void C_PanelApp::ToPanelServer(std::uint8_t* message) {
    if (!message) return;
    if (!m_PanelServer) m_PanelServer = ForResource(PANEL_SERVER_RESOURCE);
    if (!m_PanelServer) {
        SimTraceWrite("class layer: no panel server for a panel request\n");
        CM_KMFMes_Free(message);
        return;
    }
    zn_resource_set(message - KMF_HEADER_SIZE, PANEL_SERVER_RESOURCE);
    m_PanelServer->Send(&m_Framework, message);
}

bool C_PanelApp::PushPanel(C_IPCPanel* panel, bool clear) {
    if (!CL_CHECK(panel != nullptr && m_PanelStackCount < PANELAPP_MAX_PANELS,
                  "panel != NULL && m_PanelStackCount < PANELAPP_MAX_PANELS"))
        return false;
    if (clear) {
        panel->m_cPanel = nullptr;
        panel->m_Handle = 0;
    }
    m_Panels[m_PanelStackCount++] = panel;
    return true;
}

C_IPCPanel* C_PanelApp::FindPanel(std::uint32_t handle) {
    if (handle == 0) return nullptr;
    for (int i = m_PanelStackCount - 1; i >= 0; --i) {
        if (m_Panels[i] && m_Panels[i]->m_Handle == handle) return m_Panels[i];
    }
    return nullptr;
}

bool C_PanelApp::IsPanelInStack(const C_IPCPanel* panel) const { return StackIndex(panel) >= 0; }

int C_PanelApp::StackIndex(const C_IPCPanel* panel) const {
    for (int i = m_PanelStackCount - 1; i >= 0; --i) {
        if (m_Panels[i] == panel) return i;
    }
    return -1;
}

C_IPCPanel* C_PanelApp::TopRootPanel() const {
    C_IPCPanel* p = TopPanel();
    while (p && p->m_ParentPnl) p = p->m_ParentPnl;
    return p;
}

void C_PanelApp::ForgetPanel(C_IPCPanel* panel) {
    int w = 0;
    for (int i = 0; i < m_PanelStackCount; ++i) {
        if (m_Panels[i] != panel) m_Panels[w++] = m_Panels[i];
    }
    for (int i = w; i < m_PanelStackCount; ++i) m_Panels[i] = nullptr;
    m_PanelStackCount = static_cast<std::uint8_t>(w);
    if (m_DefaultPanel == panel) m_DefaultPanel = nullptr;
}

void C_PanelApp::RemovePanel(C_IPCPanel* panel) {
    if (!CL_CHECK(panel != nullptr && m_PanelStackCount > 0, "panel != NULL && m_PanelStackCount > 0")) return;
    const auto descends = [panel](const C_IPCPanel* p) {
        for (const C_IPCWidget* q = p->m_ParentPnl; q; q = static_cast<const C_IPCPanel*>(q)->m_ParentPnl) {
            if (q == panel) return true;
        }
        return false;
    };
    C_IPCPanel* top_before = TopPanel();
    int w = 0;
    bool found = false;
    for (int i = 0; i < m_PanelStackCount; ++i) {
        C_IPCPanel* p = m_Panels[i];
        if (p == panel) {
            found = true;
            continue;
        }
        if (descends(p)) continue;
        m_Panels[w++] = p;
    }
    for (int i = w; i < m_PanelStackCount; ++i) m_Panels[i] = nullptr;
    m_PanelStackCount = static_cast<std::uint8_t>(w);
    if (!found) return;
    C_IPCPanel* top = TopPanel();
    if (top && top != top_before) {
        for (C_IPCPanel* p = top; p; p = p->m_ParentPnl) {
            if (p->m_State == IPCPNL_STATE_OPEN && p->m_cPanel && p->GetAttribute(ATTR_SHOWN) != 0) p->OnRaised();
        }
    }
}

void C_PanelApp::OpenPanel(C_IPCPanel* panel, std::uint32_t flag, std::uint32_t first) {
    if (!CL_CHECK(panel != nullptr, "pPanel != NULL")) return;
    auto* m = NewMessage<PANEL_MSG_OPEN>(PANEL_MSG_ID_OPEN);
    if (!m) return;
    ps_put16(m->event, PANEL_OPEN_CHILD);
    ps_put32(m->parent, first);
    m->definition = panel->m_PnlDescriptor;
    ps_put32(m->position, flag);
    ToPanelServer(Bytes(m));
    panel->m_State = IPCPNL_STATE_OPENING;
    PushPanel(panel, true);
}

void C_PanelApp::OpenPanel(C_IPCPanel* panel, std::uint32_t flag, C_IPCPanel* first) {
    OpenPanel(panel, flag, first ? first->m_Handle : 0);
}

namespace {
void EventMessage(PANEL_MSG_EVENT* m, std::uint16_t event, std::uint32_t handle, OocWord a1, OocWord a2, OocWord a3) {
    ps_put16(m->event, event);
    ps_put32(m->handle, handle);
    m->a1 = a1, m->a2 = a2, m->a3 = a3;
}
}  // namespace

void C_PanelApp::ClosePanel(C_IPCPanel* panel) {
    if (!CL_CHECK(panel != nullptr && panel->m_Handle != 0, "pPanel != NULL && pPanel->m_cPanel != NULL")) return;
    auto* m = NewMessage<PANEL_MSG_EVENT>(PANEL_MSG_ID_EVENT);
    if (!m) return;
    EventMessage(m, PANEL_CLOSE, panel->m_Handle, 0, 0, 0);
    ToPanelServer(Bytes(m));
    panel->m_State = IPCPNL_STATE_CLOSING;
}

void C_PanelApp::RaisePanel(C_IPCPanel* panel, bool notify) {
    if (!CL_CHECK(panel != nullptr, "pPanel != NULL")) return;
    auto* m = NewMessage<PANEL_MSG_EVENT>(PANEL_MSG_ID_EVENT);
    if (!m) return;
    EventMessage(m, PANEL_CHANGE_ORDER, 0, panel->m_Handle, notify ? 1 : 0, 1);
    ToPanelServer(Bytes(m));
    if (notify) panel->OnRaised();
}

void C_PanelApp::SendPanelRecord(C_IPCPanel* panel, std::uint16_t value, OocWord word1, OocWord word2) {
    if (!CL_CHECK(panel != nullptr, "pPanel != NULL") || panel->m_Handle == 0) return;
    auto* m = NewMessage<PANEL_MSG_RECORD>(PANEL_MSG_ID_RECORD);
    if (!m) return;
    ps_put16(m->event, PANEL_HANDLE_EVENT);
    ps_put32(m->handle, panel->m_Handle);
    ps_put16(m->code, value);
    ps_put16(m->kind, UI_KIND_COMMAND);
    m->a = word1, m->b = word2, m->c = 0;
    ToPanelServer(Bytes(m));
}

void C_PanelApp::CloseAllPanels() {
    for (int i = m_PanelStackCount - 1; i >= 0; --i) {
        C_IPCPanel* p = m_Panels[i];
        if (!p) break;
        if (AttachedChild(p)) continue;
        if (p->m_State >= IPCPNL_STATE_OPENING && p->m_State <= 3) p->Close();
    }
}

void C_PanelApp::ShowDefaultPanel(bool show) {
    if (show) {
        if (!m_DefaultDescriptor) return;
        if (!m_DefaultPanel) m_DefaultPanel = new C_IPCPanel(this, m_DefaultDescriptor);
        m_DefaultPanel->Open();
    } else if (m_DefaultPanel) {
        m_DefaultPanel->Close();
    }
}

void C_PanelApp::SendMenuRequest(std::uint16_t value) {
    std::uint8_t* m = CM_KMFMes_AllocNoWait(4);
    if (!m) return;
    m[0] = 0;
    m[1] = 0x04;
    m[2] = static_cast<std::uint8_t>(value >> 8);
    m[3] = static_cast<std::uint8_t>(value);
    zn_resource_set(m - KMF_HEADER_SIZE, 0x18);
    C_UJXEntity* menu = ForResource(0x18);
    if (!menu) {
        CM_KMFMes_Free(m);
        return;
    }
    menu->Send(&m_Framework, m);
    delete menu;
}

void C_PanelApp::SendService(std::uint8_t message_id, std::uint16_t word, OocWord a1, OocWord a2) {
    auto* m = NewMessage<PANEL_MSG_SERVICE>(message_id);
    if (!m) return;
    ps_put16(m->code, word);
    m->a1 = a1, m->a2 = a2, m->a3 = 0;
    ToPanelServer(Bytes(m));
}

void C_PanelApp::SetTitle(OocWord object, const ucs2_char* text) {
    m_Text.Set(ATTR_TEXT, ooc_ptr(text));
    SendService(0x52, 1, object, ooc_ptr(m_Text.GetPacked()));
}

void C_PanelApp::PanelOpened(std::uint32_t handle) {
    C_IPCPanel* panel = nullptr;
    for (unsigned i = 0; i < PANELAPP_MAX_PANELS && !panel; ++i) {
        if (m_Panels[i] && m_Panels[i]->m_Handle == 0 && !m_Panels[i]->m_cPanel) panel = m_Panels[i];
    }
    if (!CL_CHECK(panel != nullptr, "thisPanel != NULL")) return;
    panel->m_Handle = handle;
    panel->SetCoreWidget(PanelServer_look_up(handle));
    if (panel->m_State == IPCPNL_STATE_CLOSE_PENDING) {
        panel->m_State = IPCPNL_STATE_OPEN;
        panel->Close();
        return;
    }
    if (panel == m_DefaultPanel) {
        panel->m_State = IPCPNL_STATE_OPEN;
        return;
    }
    if (m_DefaultPanel && m_DefaultPanel->m_State == IPCPNL_STATE_OPEN) m_DefaultPanel->Close();
    for (C_IPCPanel* p = panel; p; p = p->m_ParentPnl) {
        p->m_State = IPCPNL_STATE_OPEN;
        if (p->OnOpened()) return;
    }
    OnPanelOpened(panel);
}

void C_PanelApp::PanelNotified(std::uint16_t event, std::uint32_t handle, OocWord value1, OocWord value2) {
    C_IPCPanel* panel = FindPanel(handle);
    if (panel && panel->m_State == IPCPNL_STATE_CLOSING) return;
    C_IPCPanel* last = nullptr;
    for (C_IPCPanel* p = panel; p; p = p->m_ParentPnl) {
        last = p;
        if (p->OnNotification(&event, &value1, &value2)) return;
    }
    OnPanelNotification(last, event, value1, value2);
}

void C_PanelApp::PanelClosed(std::uint32_t handle) {
    C_IPCPanel* panel = FindPanel(handle);
    if (!CL_CHECK(panel != nullptr, "panel != NULL")) return;
    RemovePanel(panel);
    bool result = false;
    for (C_IPCPanel* p = panel; p; p = p->m_ParentPnl) {
        result = p->OnClosed();
        p->m_State = IPCPNL_STATE_STOPPED;
    }
    panel->m_cPanel = nullptr;
    panel->m_CoreWidget = nullptr;
    panel->m_Handle = 0;
    if (panel == m_DefaultPanel) {
        m_DefaultPanel = nullptr;
        delete panel;
    } else {
        OnPanelClosed(panel, result ? 1 : 0);
    }
    if (m_PanelStackCount == 0) OnAllPanelsClosed();
}

void C_PanelApp::OnMessage(C_EntityRef& sender, std::uint8_t* message) {
    if (!CL_CHECK(message != nullptr, "pKMF != NULL")) return;
    if (!m_PanelServer) m_PanelServer = ForResource(PANEL_SERVER_RESOURCE);
    ++m_Nesting;
    DeathWatch watch(this);
    const std::uint16_t key = kmf_message_key(message - KMF_HEADER_SIZE);
    const std::uint32_t length = kmf_payload_available(message);
    const bool answer = key == 0x0E22 || key == 0x0E2A || key == 0x0E2B;
    if (answer && !cl_from_this_device(message)) {
        SimTraceWrite("class layer: a panel answer from another device dropped\n");
    } else if ((key == 0x0E22 || key == 0x0E2B) && length >= sizeof(PANEL_MSG_HANDLE)) {
        const std::uint32_t handle = ps_get32(message + 4);
        if (key == 0x0E22) PanelOpened(handle);
        else PanelClosed(handle);
    } else if (key == 0x0E2A && length >= sizeof(PANEL_MSG_NOTIFY)) {
        PANEL_MSG_NOTIFY m;
        std::memcpy(&m, message, sizeof m);
        PanelNotified(ps_get16(m.code), ps_get32(m.handle), m.a1, m.a2);
    } else if (key == 0x1800) {
        OnMenuMessage(message);
    } else if (!answer && (message[0] & 0xF0) != 0) {
        const unsigned slot = message[0] >> 4;
        if (slot < PANELAPP_MAX_PANELS && m_Panels[slot]) {
            message[0] &= 0x0F;
            m_Panels[slot]->OnReply(C_EntityRef(sender), message);
        }
    }
    if (watch.Dead()) return;
    if (--m_Nesting == 0 && m_CloseAllWhenIdle) {
        for (int i = m_PanelStackCount - 1; i >= 0; --i) {
            C_IPCPanel* p = m_Panels[i];
            if (!p || p->m_State < IPCPNL_STATE_OPENING || p->m_State > 3 || AttachedChild(p)) continue;
            if (p->m_cPanel) {
                const void* layout = static_cast<const Panel*>(p->m_cPanel)->layout;
                if (layout && ooc_class_of(layout) == &ZoneLayout_Class &&
                    static_cast<const ZoneLayout*>(layout)->layout_id == 0)
                    continue;
            }
            p->Close();
        }
        m_CloseAllWhenIdle = 0;
    }
    C_Application::OnMessage(sender, message);
}

// ---- C_DelegateApp ----

namespace {
const C_EventTableEntry kDelegateTable[] = {C_EventBind(DELEGATE_START, &C_DelegateApp::OnDelegateStart),
                                            C_EventBind(DELEGATE_CLOSE, &C_DelegateApp::OnDelegateClose),
                                            C_EventEnd};
}  // namespace

C_DelegateApp::C_DelegateApp(C_UJXEntity* owner, std::uint16_t object) : C_PanelApp(object, owner != nullptr) {
    if (owner) {
        Activate(owner);
        CM_ComMgr_SetReady(&m_Framework);
    }
    PushEventTable(kDelegateTable);
}

C_DelegateApp::C_DelegateApp(C_UJXEntity* owner, C_DelegateCreate create, std::uint16_t create_arg)
    : C_PanelApp(0, false), m_Owner(owner) {
    m_RPC.create = create;
    m_RPC.create_arg = create_arg;
    PushEventTable(kDelegateTable);
}

C_DelegateApp::C_DelegateApp(C_UJXEntity* owner, void* instance) : C_PanelApp(0, false), m_Owner(owner) {
    m_RPC.Instance = instance;
    PushEventTable(kDelegateTable);
}

void* C_DelegateApp::Activate(C_UJXEntity* owner) {
    if (owner) m_Owner = owner;
    if (!m_RPC.create) {
        if (!CM_ComMgr_Record(&m_Framework)) {
            if (Register()) CM_ComMgr_SetReady(&m_Framework);
        }
        return &m_Framework;
    }
    m_RPC.Instance = m_RPC.create(m_RPC.create_arg, m_Owner ? m_Owner->Framework() : nullptr);
    return m_RPC.Instance;
}

OocWord C_DelegateApp::CallInstance(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    if (!CL_CHECK(m_RPC.Instance != nullptr, "m_RPC.Instance")) return 0;
    m_RPC.event = event;
    m_RPC.arg1 = a1, m_RPC.arg2 = a2, m_RPC.arg3 = a3;
    m_RPC.result = ooc_send(m_RPC.Instance, event, a1, a2, a3);
    return m_RPC.result;
}

OocWord C_DelegateApp::CallOwner(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    void* to = m_Owner ? static_cast<void*>(m_Owner->Framework()) : m_OwnerObject;
    if (!to) return 0;
    ++m_CallNesting;
    DeathWatch watch(this);
    const OocWord result = ooc_send(to, event, a1, a2, a3);
    if (!watch.Dead()) --m_CallNesting;
    return result;
}

OocWord C_DelegateApp::OnEvent(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    if (event < DELEGATE_START || event > DELEGATE_CALL_LAST) return C_Application::OnEvent(event, a1, a2, a3);
    return DispatchEvent(event, a1, a2, a3, DELEGRPC_KIND_CALL, m_CallNesting < 2);
}

OocWord C_DelegateApp::OnDelegateClose(DelegRPC&) {
    delete this;
    return 0;
}

// ---- C_Timer ----

C_Timer::~C_Timer() {
    if (m_Handle) {
        CM_Timer_Stop(m_Handle);
        CM_Timer_Delete(m_Handle);
    }
}

std::uint32_t C_Timer::Create(std::uint8_t type, std::uint8_t user, C_UJXEntity* entity) {
    m_Handle = CM_Timer_Create(type, user, entity ? entity->Framework() : nullptr);
    return m_Handle;
}

std::uint32_t C_Timer::Create(std::uint8_t type, std::uint8_t user, C_IPCWidget* widget) {
    m_Handle = CM_Timer_Create(type, user, widget ? widget->Framework() : nullptr);
    return m_Handle;
}

int C_Timer::Start(std::uint32_t milliseconds) { return CM_Timer_Start(m_Handle, Ticks(milliseconds)); }
int C_Timer::Stop() { return CM_Timer_Stop(m_Handle); }
std::uint32_t C_Timer::Remaining() const { return CM_Timer_Remaining(m_Handle) * 5; }
