// What the WIM manager's sources share: the instance, the flow data, and
// the frame's helpers (dialogs, notes, the wait panel, requests to the WIM
// server, the end of a flow).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "note_panels.h"
#include "opt_app.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "sett_list.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "wim_manager.h"
#include "wimui_unblk.h"

struct WimWimListNode;
struct WimListNode;
struct WimiCertInfo;
struct WimPinStatusResp;

namespace wimmgr {

constexpr std::uint32_t WIMMGR_MODE_CERTS = 0;
constexpr std::uint32_t WIMMGR_MODE_WIM = 1;
constexpr std::uint32_t WIMMGR_MODE_DOWNLOAD = 2;
constexpr unsigned WIMMGR_REF_BYTES = 22;
constexpr int WIMMGR_NOTE_INFO = 0;
constexpr int WIMMGR_NOTE_DONE = 1;
constexpr int WIMMGR_NOTE_ERROR = 2;
constexpr std::uint16_t WIMMGR_NTF_NOTE_END = 65;
constexpr std::uint16_t WIMMGR_NTF_PANEL_END = 244;

struct Manager {
    PanelApp app;
};

// A certificate list entry: its label and its position in the answer.
struct Entry {
    std::u16string label;
    unsigned position;
};

struct Data {
    void* owner = nullptr;
    std::uint32_t mode = 0;
    std::uint32_t state = WIMMGR_IDLE;
    std::uint8_t lastStatus = 0;
    std::uint8_t minPinLength = 0;
    std::uint8_t closeNeeded = 0;
    std::uint8_t endedByUser = 0;
    std::uint8_t noteMode = 0;
    std::uint8_t wimPresent = 0;
    std::uint8_t pinFlags = 0;
    std::uint8_t pinCount = 0;
    std::uint8_t hasPinRef = 0;
    std::uint32_t mainHighlight = 0;
    // The dialogs and their blocks.
    void* blank = nullptr;
    void* settList = nullptr;
    void* optList = nullptr;
    void* query = nullptr;
    void* confq = nullptr;
    void* viewer = nullptr;
    void* unblock = nullptr;
    SettListItem settItems[6] = {};
    SettListBlock settBlock = {};
    OptListDelegStart optBlock = {};
    std::vector<std::u16string> optTexts;
    std::u16string optTitle;
    QueryParams queryBlock = {};
    std::u16string queryPrompt;
    ucs2_char queryBuffer[32] = {};
    std::u16string* queryTarget = nullptr;
    ConfqDelegQuestion confqBlock = {};
    std::u16string confqText;
    text_viewer_help_req viewerBlock = {};
    std::u16string viewerTitle;
    std::u16string viewerBody;
    text_param noteParam = {};
    // The wait panel: its text, the request sent once it is open, and the
    // answer kept until it is closed.
    std::uint8_t waitOpen = 0;
    std::uint16_t waitText = 0;
    std::uint8_t* waitRequest = nullptr;
    std::uint16_t waitAnswerKey = 0;
    std::uint8_t stashStatus = 0;
    WimiCertInfo* stashRecord = nullptr;
    // The WIM side.
    WimWimListNode* wims = nullptr;
    std::uint8_t wimCount = 0;
    std::u16string wimLabel;
    std::uint8_t pinRef[WIMMGR_REF_BYTES] = {};
    std::u16string pin;
    // The PIN settings: the PIN list's nodes and labels, the PIN being
    // changed, the entry step and the three entries.
    WimListNode* pinNodes = nullptr;
    std::vector<std::u16string> pinLabels;
    std::uint8_t otherPinRef[WIMMGR_REF_BYTES] = {};
    std::u16string otherPinLabel;
    std::uint32_t pinStep = 0;
    std::u16string oldPin, newPin, confirmPin;
    // The certificate side.
    std::uint8_t kind = 0;           // of the settings screen
    WimListNode* certs = nullptr;
    std::vector<Entry> entries;
    unsigned listIndex = 0;
    std::uint8_t chosenRef[WIMMGR_REF_BYTES] = {};
    std::u16string chosenLabel;
    // The download.
    std::uint8_t downloadType = 0;
    std::uint8_t* content = nullptr;
    std::uint16_t contentLength = 0;
    WimiCertInfo* parsed = nullptr;
    std::uint8_t certType = 0;
    std::uint16_t certKind = 0;
    std::u16string label;
    std::u16string details;
    std::uint8_t fingerprint[20] = {};
    std::u16string code;
    std::uint8_t saveTarget[WIMMGR_REF_BYTES] = {};
    std::uint8_t hasSaveTarget = 0;
    std::uint32_t discardOrigin = 0;
    std::uint32_t saveOrigin = 0;
    // Full store answers of this download so far.
    std::uint8_t storeFullCount = 0;
};

extern Manager g_app;
extern Data g;
extern std::uint8_t g_pendingUnsubscriptions;
extern unsigned g_noteEnds;

void Log(const char* what);
const ucs2_char* W(const std::u16string& s);
std::u16string Text(std::uint16_t id);
std::u16string FromUtf8(const std::uint8_t* bytes, std::uint32_t length);
std::u16string FromCharset(std::uint16_t charset, const std::uint8_t* bytes, std::uint32_t length);
std::u16string Formatted(std::uint16_t id, const std::u16string& arg);
std::uint8_t* RefCopy(const std::uint8_t* reference);
void Wipe(std::u16string& secret);

void Send(std::uint8_t* msg);
void SendRefRequest(std::uint8_t id, const std::uint8_t* reference);
void SendWimList();
void SendPinStatus(const std::uint8_t* reference);
void SendClose(const std::uint8_t* reference);
void CloseIfNeeded();

void CloseDialogs();
void ShowSettingsList(std::uint16_t title, std::uint16_t highlight);
void ShowOptions(const ucs2_char* title, const std::vector<std::u16string>& items, std::uint16_t left,
                 std::uint16_t right, std::uint32_t flags, unsigned highlight, std::uint8_t itemFlags = 0);
void ShowQuery(const std::u16string& prompt, std::u16string* buffer, std::uint16_t maxLength, std::uint8_t editor,
               std::uint8_t numberFlag);
void Confirm(const std::u16string& question, std::uint16_t answer1, std::uint16_t answer2);
void View(const ucs2_char* title, std::uint16_t command, const std::u16string& body);
void Note(std::uint16_t id, int kind);
void NoteText(const ucs2_char* text, int kind);
void Wait(std::uint16_t textId, std::uint8_t* request);

void Reset();
void ReleaseData();
void Start(std::uint32_t mode);
void End(int report);

// The WIM settings (wim_manager_pins.cpp).
bool WimAnswer(std::uint8_t id, const std::uint8_t* p, std::uint32_t n);
bool WimPinStatus(const WimPinStatusResp* r);
void WimFlowStart(std::uint32_t highlight);
void WimMenuResult(OocWord code, const SettListBlock* block);
void WimOptionsResult(unsigned index, OocWord code);
void WimOptionsBack();
void WimQueryResult(OocWord code);
void WimViewerResult(OocWord code);
void WimNoteEnded();
void WimWaitEnded();
void WimUnblockDone();

// The certificate side (wim_manager_certs.cpp).
void CertSettingsStart(std::uint8_t kind, std::uint16_t highlight);
void CertSettingsResult(OocWord code, const SettListBlock* block);
void CertWimList(std::uint8_t status, WimWimListNode* list, std::uint8_t count);
bool CertAnswer(std::uint8_t id, const std::uint8_t* p, std::uint32_t n);
void OptionsResult(unsigned index, OocWord code);
void OptionsBack();
void QueryResult(OocWord code);
void ConfirmResult(OocWord code);
void CertViewerResult(OocWord code);
void CertNoteEnded();
void CertWaitEnded();
void CertUnblockDone();
void DownloadStart(std::uint8_t type, std::uint8_t* content, std::uint16_t length);

}  // namespace wimmgr
