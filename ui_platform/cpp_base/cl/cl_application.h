// The application classes of the class layer: C_Application dispatches
// events and delegated calls through event tables, C_PanelApp adds the panel
// protocol with the panel server and a stack of panel wrappers, C_DelegateApp
// acts as a delegate for an owner (itself or around a framework delegate),
// and C_Timer gives framework timers in milliseconds.
#pragma once

#include <cstdint>

#include "cl_entity.h"
#include "opl_widget.h"

class C_Application;

using C_RPCHandler = OocWord (C_Application::*)(DelegRPC& record);

// An event-table entry; a table ends with event 0.
struct C_EventTableEntry {
    std::uint16_t event;
    std::uint16_t unused16;
    std::uint32_t unused32;
    C_RPCHandler handler;
};
// Binds a handler of a subclass.
template <class T>
constexpr C_EventTableEntry C_EventBind(std::uint16_t event, OocWord (T::*handler)(DelegRPC&)) {
    return {event, 0, 0, static_cast<C_RPCHandler>(handler)};
}
constexpr C_EventTableEntry C_EventEnd{0, 0, 0, nullptr};

constexpr unsigned C_APP_MAX_TABLES = 8;

class C_Application : public C_UJXEntity {
public:
    C_Application(std::uint16_t object, bool register_it);
    ~C_Application() override;
    OocWord OnEvent(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) override;
    void OnMessage(C_EntityRef& sender, std::uint8_t* message) override;
    virtual OocWord HandleRPC(DelegRPC& record);
    virtual OocWord OnUnhandledRPC(DelegRPC& record) {
        (void)record;
        return 0;
    }

    void PushEventTable(const C_EventTableEntry* table);

protected:
    // The event as a record (own framework part as Instance) through the
    // tables; afterwards the application deletes itself when it is to be
    // deleted once handled and `may_delete` allows it.
    OocWord DispatchEvent(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3, std::uint32_t kind,
                          bool may_delete);
    const C_EventTableEntry* m_Tables[C_APP_MAX_TABLES] = {};
    std::uint8_t m_TableCount = 0;
};

constexpr unsigned PANELAPP_MAX_PANELS = 8;
constexpr std::uint8_t PANELAPP_PANEL_TRANSACT_BASE = 0x10;

class C_PanelApp : public C_Application {
public:
    C_PanelApp(std::uint16_t object, bool register_it);
    ~C_PanelApp() override;
    void OnMessage(C_EntityRef& sender, std::uint8_t* message) override;
    virtual void OnMenuMessage(std::uint8_t* message) { (void)message; }
    virtual void OnPanelNotification(C_IPCPanel* panel, std::uint16_t event, OocWord value1, OocWord value2) {
        (void)panel, (void)event, (void)value1, (void)value2;
    }
    virtual void OnPanelOpened(C_IPCPanel* panel) { (void)panel; }
    virtual void OnPanelClosed(C_IPCPanel* panel, std::uint8_t result) { (void)panel, (void)result; }
    virtual void OnAllPanelsClosed() {}

    bool PushPanel(C_IPCPanel* panel, bool clear);
    C_IPCPanel* FindPanel(std::uint32_t handle);
    bool IsPanelInStack(const C_IPCPanel* panel) const;
    C_IPCPanel* TopPanel() const { return m_PanelStackCount ? m_Panels[m_PanelStackCount - 1] : nullptr; }
    C_IPCPanel* TopRootPanel() const;
    int StackIndex(const C_IPCPanel* panel) const;  // from the top; -1 when not stacked
    void RemovePanel(C_IPCPanel* panel);
    // Takes the panel off the stack alone (a wrapper being deleted).
    void ForgetPanel(C_IPCPanel* panel);
    void OpenPanel(C_IPCPanel* panel, std::uint32_t flag, std::uint32_t first);
    void OpenPanel(C_IPCPanel* panel, std::uint32_t flag, C_IPCPanel* first);
    void ClosePanel(C_IPCPanel* panel);
    void RaisePanel(C_IPCPanel* panel, bool notify = true);
    void SendPanelRecord(C_IPCPanel* panel, std::uint16_t value, OocWord word1, OocWord word2);
    void CloseAllPanels();
    void ShowDefaultPanel(bool show);
    void SendMenuRequest(std::uint16_t value);
    void SetTitle(OocWord object, const ucs2_char* text);
    // Requests to the UI services through the panel server.
    void SendService(std::uint8_t message_id, std::uint16_t word, OocWord a1, OocWord a2 = 0);
    void SetCloseAllWhenIdle() { m_CloseAllWhenIdle = 1; }
    bool CloseAllWhenIdle() const { return m_CloseAllWhenIdle != 0; }
    std::uint8_t PanelCount() const { return m_PanelStackCount; }
    // Whether the application still exists (wrappers may outlive it).
    static bool Alive(const C_PanelApp* application);
    C_IPCPanel* PanelAt(unsigned slot) const { return slot < PANELAPP_MAX_PANELS ? m_Panels[slot] : nullptr; }

protected:
    // Sends a panel-server message from the application.
    void ToPanelServer(std::uint8_t* message);
    void PanelOpened(std::uint32_t handle);
    void PanelNotified(std::uint16_t event, std::uint32_t handle, OocWord value1, OocWord value2);
    void PanelClosed(std::uint32_t handle);

    C_UJXEntity* m_PanelServer = nullptr;  // owned
    std::uint8_t m_CloseAllWhenIdle = 0;
    C_IPCPanel* m_DefaultPanel = nullptr;
    std::uint16_t m_Nesting = 0;
    C_IPCPanel* m_Panels[PANELAPP_MAX_PANELS] = {};
    std::uint8_t m_PanelStackCount = 0;
    C_TextRef m_Text;
    // The application's fixed default panel; none unless a subclass sets it.
    const PANEL_DEFINITION* m_DefaultDescriptor = nullptr;
};

// Events of delegates.
constexpr std::uint16_t DELEGATE_START = 0xC018;
constexpr std::uint16_t DELEGATE_CALL_LAST = 0xC07C;
constexpr std::uint16_t DELEGATE_CLOSE = 0x8460;

using C_DelegateCreate = void* (*)(OocWord argument, void* owner);

class C_DelegateApp : public C_PanelApp {
public:
    C_DelegateApp(C_UJXEntity* owner, std::uint16_t object);
    C_DelegateApp(C_UJXEntity* owner, C_DelegateCreate create, std::uint16_t create_arg);
    C_DelegateApp(C_UJXEntity* owner, void* instance);
    OocWord OnEvent(std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) override;
    virtual OocWord OnDelegateClose(DelegRPC& record);
    virtual OocWord OnDelegateStart(DelegRPC& record) {
        (void)record;
        return 0;
    }

    void* Activate(C_UJXEntity* owner);
    OocWord CallInstance(std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0);
    OocWord CallOwner(std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0);
    void SetOwnerObject(void* framework_object) { m_OwnerObject = framework_object; }
    const DelegRPC& Rpc() const { return m_RPC; }

    // The names the media list's code uses: another request table (the
    // tables stay ended by none), the delegate's result word, the owner
    // object, and deletion after the current event.
    void AddRequestTable(const C_EventTableEntry* table) { PushEventTable(table); }
    void SetResult(OocWord value) { m_Result = value; }
    OocWord GetResult() const { return m_Result; }
    void SetOwner(void* framework_object) { SetOwnerObject(framework_object); }
    void MarkForDeletion() { SetDeleteWhenHandled(); }

protected:
    C_UJXEntity* m_Owner = nullptr;
    void* m_OwnerObject = nullptr;
    DelegRPC m_RPC{};
    OocWord m_Result = 0;
    std::uint16_t m_CallNesting = 0;
};

// A framework timer in milliseconds; its expiry reaches the entity's OnTimer.
class C_Timer {
public:
    C_Timer() = default;
    C_Timer(const C_Timer&) = delete;
    C_Timer& operator=(const C_Timer&) = delete;
    ~C_Timer();
    std::uint32_t Create(std::uint8_t type, std::uint8_t user, C_UJXEntity* entity);
    // A timer of a panel or widget wrapper (a dialog's own timer): the expiry
    // reaches the wrapper's OnTimer.
    std::uint32_t Create(std::uint8_t type, std::uint8_t user, C_IPCWidget* widget);
    // Ticks of 5 ms: the milliseconds / 5, truncated.
    static std::uint16_t Ticks(std::uint32_t milliseconds) {
        return static_cast<std::uint16_t>(milliseconds / 5.0);
    }
    int Start(std::uint32_t milliseconds);
    int Stop();
    std::uint32_t Remaining() const;
    std::uint32_t Handle() const { return m_Handle; }

private:
    std::uint32_t m_Handle = 0;
};
