// The media list's entry panels: C_MML_FilePnl holds the entry's id and
// entry record and gives the entry's media object (its media widget's);
// C_MML_NameIconPnl shows the icon and the name (view types 0 to 2),
// C_MML_NameSizePnl the icon, the name and the size (view type 3).
// C_MML_PreviewPnl is the full-screen panel of the preview mode.
#pragma once

#include <cstdint>

#include "cm_source.h"
#include "fs.h"
#include "opl_dialog.h"

constexpr std::uint16_t MML_ICON_WIDGET = 141;
constexpr std::uint16_t MML_NAME_LABEL = 1;
constexpr std::uint16_t MML_SIZE_LABEL = 2;
constexpr std::uint16_t MML_ABSORB_WIDGET = 132;

class C_MML_FilePnl : public C_ListItemPanel {
public:
    C_MML_FilePnl(C_PanelApp* application, std::uint16_t layout, fs_id id);
    // Reads the entry record of a stored id: false when it cannot be read.
    virtual bool Create();
    // The offered commands 453 and 454: always no.
    virtual bool Offer(std::uint16_t command) {
        (void)command;
        return false;
    }
    // The entry's media object (its media widget's); null for none.
    virtual void* MediaObject();

    fs_id Id() const { return m_Id; }
    const fs_entry& Record() const { return m_Record; }

protected:
    C_IPCWidget* AddIcon(std::uint16_t zone, bool in_place);
    fs_id m_Id = 0;
    fs_entry m_Record{};
    CM_SourceId m_Source{};
    C_TextRef m_IconAttributes;
    C_IPCWidget* m_Icon = nullptr;
};

class C_MML_NameIconPnl : public C_MML_FilePnl {
public:
    C_MML_NameIconPnl(C_PanelApp* application, std::uint8_t view_type, fs_id id);
    bool Create() override;

private:
    std::uint8_t m_ViewType;
};

class C_MML_NameSizePnl : public C_MML_FilePnl {
public:
    C_MML_NameSizePnl(C_PanelApp* application, fs_id id);
    ~C_MML_NameSizePnl() override;
    bool Create() override;

private:
    ucs2_char* m_SizeText = nullptr;
};

class C_MML_PreviewPnl : public C_IPCPanel {
public:
    explicit C_MML_PreviewPnl(C_PanelApp* application);
    bool OnOpened() override;
    // The blocking switch: the absorbing widget's attribute, remembered.
    void SetBlocking(bool on);
    bool Blocking() const { return m_Blocking; }

    // The one preview panel of the phone, and the list that made it.
    static C_MML_PreviewPnl* s_Panel;
    static void* s_Owner;

private:
    bool m_Blocking = false;
};
