// The panel and widget wrappers of the class layer: C_IPCWidget stands for
// one widget of a panel (its creation data before the panel exists, the
// framework widget afterwards), C_IPCPanel for one panel (its descriptor, its
// state from the open request to the close, its children). C_TextRef and
// C_AttributeList keep attributes in the packed form widgets take.
#pragma once

#include <cstdint>

#include "cl_entity.h"
#include "opl_string.h"
#include "panel.h"
#include "ui_types.h"
#include "wgt_phonenum.h"  // ATTR_TEXT

class C_PanelApp;
class C_IPCPanel;

// The framework class of a wrapper's embedded object (a timer client).
extern const OocClass C_IWidget_Class;


// One packed attribute.
class C_TextRef {
public:
    C_TextRef() = default;
    C_TextRef(const C_TextRef& other);
    C_TextRef& operator=(const C_TextRef& other);
    virtual ~C_TextRef();
    virtual void SetById(std::uint16_t id, OocWord value) { Set(id, value); }
    virtual void Set(std::uint16_t id, OocWord value);
    const AttrWord* GetPacked() const { return m_Packed; }
    std::uint16_t Id() const { return m_Id; }
    OocWord Value() const { return m_Value; }

protected:
    void CopyFrom(const C_TextRef& other);
    OocWord m_Value = 0;
    std::uint16_t m_Id = 0;
    AttrWord* m_Packed = nullptr;
    std::uint16_t m_Count = 0;
};

// An {value, id} pair.
struct C_AttributePair {
    OocWord value;
    std::uint16_t id;
};

// Several packed attributes.
class C_AttributeList : public C_TextRef {
public:
    C_AttributeList() = default;
    C_AttributeList(std::uint16_t id, OocWord value) { Set(id, value); }
    explicit C_AttributeList(const C_AttributePair& pair) { Set(pair.id, pair.value); }
    C_AttributeList(const C_AttributeList& other) : C_TextRef(other) {}
    // Replaces the item of the id in place, or appends one.
    void Set(std::uint16_t id, OocWord value) override;
    // Appends an item even when the id is there already.
    void Append(std::uint16_t id, OocWord value);
    std::uint16_t Count() const { return m_Count; }
};

class C_IPCWidget {
public:
    C_IPCWidget();
    C_IPCWidget(std::uint16_t id, const OocClass* cls, std::uint16_t zone, const AttrWord* attributes,
                const void* child_data = nullptr, OocWord extra = 0);
    C_IPCWidget(std::uint16_t id, const OocClass* cls, std::uint16_t zone, const C_TextRef& text);
    C_IPCWidget(C_IPCPanel* parent, void* core_widget, std::uint16_t id);
    C_IPCWidget(const C_IPCWidget& other);
    C_IPCWidget& operator=(const C_IPCWidget&) = delete;

    virtual ~C_IPCWidget();
    virtual C_PanelApp* GetApplication();
    virtual void SetCoreWidget(void* widget) { m_CoreWidget = widget; }
    virtual bool IsCreated() { return m_CoreWidget != nullptr; }
    virtual C_IPCWidget* Clone() { return new C_IPCWidget(*this); }
    virtual void OnTimer(std::uint8_t user) { (void)user; }

    OocWord SendEvent(std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0);
    void Redraw();
    // Widget event 0x724F with the id, the value and an extra word.
    OocWord SetAttribute(std::uint16_t id, OocWord value, OocWord extra = 0);
    void SetAttribute(const C_AttributePair& pair);
    OocWord GetAttribute(std::uint16_t id);
    void SetText(const C_String& text);

    void* Framework() { return &m_IWidget; }
    static C_IPCWidget* FromFramework(void* framework);

    // The creation data: the fields of a widget creation record.
    PANEL_CHILD_ENTRY m_Creation{};
    void* m_CoreWidget = nullptr;
    C_IPCPanel* m_ParentPnl = nullptr;
    std::uint32_t m_Word = 0;
    C_AttributeList* m_Pending = nullptr;  // owned

private:
    OocObject m_IWidget{&C_IWidget_Class};
    C_TextRef m_OwnText;  // the text attribute of the text constructor
};

// Panel states.
constexpr std::uint8_t IPCPNL_STATE_INITIAL = 0;
constexpr std::uint8_t IPCPNL_STATE_OPENING = 1;
constexpr std::uint8_t IPCPNL_STATE_OPEN = 2;
constexpr std::uint8_t IPCPNL_STATE_CLOSING = 4;
constexpr std::uint8_t IPCPNL_STATE_STOPPED = 5;
constexpr std::uint8_t IPCPNL_STATE_CLOSE_PENDING = 6;

class C_IPCPanel : public C_IPCWidget {
public:
    C_IPCPanel(C_PanelApp* application, const PANEL_DEFINITION* descriptor);
    C_IPCPanel(C_PanelApp* application, void* framework_panel);
    C_IPCPanel(const C_IPCPanel& other);

    ~C_IPCPanel() override;
    C_PanelApp* GetApplication() override { return m_Application; }
    void SetCoreWidget(void* panel) override;
    bool IsCreated() override { return m_cPanel != nullptr && m_State != IPCPNL_STATE_CLOSING; }
    C_IPCWidget* Clone() override { return new C_IPCPanel(*this); }
    void OnTimer(std::uint8_t user) override { (void)user; }
    virtual bool Open();
    virtual bool Close();
    virtual void OnRaised() {}
    virtual void MakeDynamic(C_PanelApp* application, std::uint16_t layout_id);
    virtual bool OnOpened() { return false; }
    virtual bool OnNotification(std::uint16_t* event, OocWord* value1, OocWord* value2) {
        (void)event, (void)value1, (void)value2;
        return false;
    }
    virtual bool OnClosed() { return false; }
    virtual void OnReply(C_EntityRef sender, std::uint8_t* message);
    virtual void OnCreateDescriptor() {}

    C_IPCWidget* InsertChild(int position, C_IPCWidget* widget);
    void RemoveChild(int index);
    void SetChildren(const PANEL_CHILD_ENTRY* entries);
    void SetDescriptorData(const void* map);

    C_IPCWidget GetChild(std::uint16_t id);
    C_IPCWidget GetChildByZone(std::uint16_t zone);
    C_IPCWidget GetChildByClass(const OocClass* cls);
    C_IPCPanel GetChildPanel(std::uint16_t id);
    C_IPCPanel GetChildPanelByClass(const OocClass* cls);
    bool AttachChildPanel(C_IPCPanel* source, std::uint16_t id);
    // Sends a request (transaction below 16) tagged with the panel's stack
    // index to the resource's server; the reply reaches OnReply.
    void SendRequest(std::uint8_t resource, std::uint8_t* message);

    // The descriptor's entries (dynamic panels).
    const PANEL_CHILD_ENTRY* Entries() const { return m_PnlDescriptor ? m_PnlDescriptor->children : nullptr; }
    // The panel server's handle of the wrapped panel, and the state
    // (IPCPNL_STATE_CLOSING: stopping).
    std::uint32_t GetHandle() const { return m_Handle; }
    std::uint8_t GetState() const { return m_State; }

    void* m_LastChild = nullptr;
    const PANEL_DEFINITION* m_PnlDescriptor = nullptr;
    void* m_cPanel = nullptr;
    std::uint32_t m_Handle = 0;  // the panel server's handle of m_cPanel
    C_PanelApp* m_Application = nullptr;
    std::uint8_t m_Dynamic = 0;
    std::uint16_t m_Children = 0;
    std::uint8_t m_State = IPCPNL_STATE_INITIAL;
    std::uint8_t m_OwnsChildWrappers = 0;

protected:
    PANEL_DEFINITION* DynamicRecord() { return const_cast<PANEL_DEFINITION*>(m_PnlDescriptor); }
    PANEL_CHILD_ENTRY* DynamicEntries() { return const_cast<PANEL_CHILD_ENTRY*>(Entries()); }
    void FreeDynamic();

private:
    void* FindChild(bool (*match)(void* child, const void* key), const void* key);
};
