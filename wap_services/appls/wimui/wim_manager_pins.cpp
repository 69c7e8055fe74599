// The WIM manager's WIM settings: the WIM's details, the PIN request
// setting, the change of the general PIN and of the PINs of the WIM's PIN
// list, and the hand-over of a blocked PIN to the PIN unblock application.
#include <cstring>

#include "kmf_msg.h"
#include "wim_manager_internal.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wimui_common.h"

namespace wimmgr {

namespace {

// What follows the end of the note shown last.
enum After : std::uint8_t { kEnd, kRestart1, kRestart2, kPinList, kAskOld, kUnblock };
After g_after = kEnd;
std::uint8_t g_changeStatus = 0;

void NoteThen(std::uint16_t id, int kind, After after) {
    g_after = after;
    Note(id, kind);
}

bool Changing() { return g.state == WIMMGR_PIN_CHANGE || g.state == WIMMGR_OTHER_PIN_CHANGE; }
// The information notes of the change states are of the second kind.
int InfoKind() { return Changing() ? WIMMGR_NOTE_DONE : WIMMGR_NOTE_INFO; }
const std::uint8_t* WimRef() { return g.wims ? g.wims->reference : nullptr; }

void WimStatusNote(std::uint8_t status) {
    g_after = kEnd;
    if (status == 5) return Note(1232, WIMMGR_NOTE_INFO);
    if (status == 14 || status == 33) return Note(1238, WIMMGR_NOTE_INFO);
    Note(1221, WIMMGR_NOTE_ERROR);
}

void MainMenu(std::uint32_t highlight) {
    g.state = WIMMGR_MAIN_MENU;
    g.mainHighlight = highlight;
    unsigned n = 0;
    g.settItems[n++] = SettListItem{TEXT_ID(1224), nullptr, 0};
    if (g.pinFlags & 0x10) g.settItems[n++] = SettListItem{TEXT_ID(1249), TEXT_ID(g.pinFlags & 0x80 ? 1240 : 1239), 1};
    if (g.hasPinRef) g.settItems[n++] = SettListItem{TEXT_ID(1223), nullptr, 2};
    if (!g.pinLabels.empty()) g.settItems[n++] = SettListItem{TEXT_ID(1222), nullptr, 5};
    g.settItems[n] = SettListItem{nullptr, nullptr, 0};
    ShowSettingsList(1231, static_cast<std::uint16_t>(highlight));
}

void PinList() {
    g.state = WIMMGR_OTHER_PINS;
    ShowOptions(TEXT_ID(1226), g.pinLabels, 2765, 2731, 0xC400, 0);
}

void AskPin(std::uint16_t prompt, const std::u16string* label, std::u16string* into, int indicator) {
    if (indicator) wimui_indicator_on(&g_app, indicator);
    ShowQuery(label ? Formatted(prompt, *label) : Text(prompt), into, 8, QUERY_EDITOR_PASSWORD, 0);
}

// The change's first entry: the old PIN.
void AskOld() {
    g.pinStep = 2;
    const bool general = g.state == WIMMGR_PIN_CHANGE;
    AskPin(1244, general ? &g.wimLabel : &g.otherPinLabel, &g.oldPin, general ? 2 : 1);
}

// A PIN as the core reads it: {length, bytes}, as 8-bit characters or as
// UTF-8.
WimData* PinData(const std::u16string& pin, bool utf8) {
    WimData* d = wim_data_new();
    const std::uint32_t room = static_cast<std::uint32_t>(pin.size()) * 3 + 1;
    auto* bytes = static_cast<std::uint8_t*>(wim_pemba_calloc(room));
    if (!d || !bytes) {
        wim_data_free(d);
        wim_pemba_wipe_free(bytes, room);
        return nullptr;
    }
    std::uint32_t n = 0;
    if (utf8) {
        n = wimui_ucs2_to_utf8(static_cast<std::uint32_t>(pin.size()), reinterpret_cast<const RZ_Ucs2*>(pin.c_str()),
                               bytes) -
            1;
    } else {
        for (char16_t c : pin) bytes[n++] = static_cast<std::uint8_t>(c);
    }
    d->length = static_cast<std::uint16_t>(n);
    d->data = bytes;
    return d;
}

void SendPinRequest(std::uint8_t id) {
    std::uint8_t* m = wim_msg_new(id, sizeof(WimPinReq));
    WimData* pin = PinData(g.pin, false);
    Wipe(g.pin);
    if (!m || !pin) {
        if (m) CM_KMFMes_Free(m);
        wim_data_free(pin);
        return Log("no memory for the PIN request"), End(0);
    }
    auto* r = reinterpret_cast<WimPinReq*>(m);
    r->reference = RefCopy(WimRef());
    r->pin = pin;
    Send(m);
}

void SendChange() {
    std::uint8_t* m = wim_msg_new(WIM_PIN_CHANGE_REQ, sizeof(WimPinCodesReq));
    WimData* oldPin = PinData(g.oldPin, true);
    WimData* newPin = PinData(g.newPin, true);
    Wipe(g.oldPin);
    Wipe(g.newPin);
    if (!m || !oldPin || !newPin) {
        if (m) CM_KMFMes_Free(m);
        wim_data_free(oldPin);
        wim_data_free(newPin);
        return Log("no memory for the PIN change"), End(0);
    }
    auto* r = reinterpret_cast<WimPinCodesReq*>(m);
    const bool general = g.state == WIMMGR_PIN_CHANGE;
    r->reference = RefCopy(general ? g.pinRef : g.otherPinRef);
    r->first = oldPin;
    r->second = newPin;
    Wait(general ? 1257 : 1256, m);
}

void StartUnblock() {
    if (g.unblock) ooc_send0(g.unblock, OOC_DELETE);
    g.unblock = ooc_new(&WimUnblk_Class, nullptr, 0, 0);
    if (!g.unblock) return Log("no PIN unblock application"), End(0);
    const bool other = g.state == WIMMGR_OTHER_PIN_BLOCKED;
    ooc_send(g.unblock, WIMUNBLK_START, ooc_ptr(&g_app), ooc_ptr(other ? g.otherPinRef : g.pinRef), other ? 2 : 1);
}

void PinRequestAnswer(std::uint8_t id, std::uint8_t status) {
    if (g.state != WIMMGR_PIN_REQUEST) return;
    if (status == 0) return NoteThen(id == WIM_PIN_ENABLE_RESP ? 1204 : 1205, WIMMGR_NOTE_INFO, kRestart1);
    if (status == 27) return NoteThen(id == WIM_PIN_ENABLE_RESP ? 1234 : 1235, WIMMGR_NOTE_INFO, kRestart1);
    if (status == 2) return NoteThen(1217, WIMMGR_NOTE_ERROR, kRestart1);
    if (status == 9) return NoteThen(2316, WIMMGR_NOTE_ERROR, kRestart1);
    if (status == 3) {
        g.state = WIMMGR_PIN_BLOCKED;
        return NoteThen(1216, WIMMGR_NOTE_ERROR, kUnblock);
    }
    NoteThen(1221, WIMMGR_NOTE_ERROR, kRestart1);
}

void DetailsText(const WimDetailsResp* r) {
    auto text = [](const WimData* d) { return d ? FromUtf8(d->data, d->length) : std::u16string(); };
    std::u16string body = Text(1208) + u"\n" + text(r->text[0]) + u"\n" + Text(1210) + u"\n" +
                          Text(r->detail[0] == 1 ? 1252 : 1251) + u"\n" + Text(1209) + u"\n" + text(r->text[1]) +
                          u"\n" + Text(1247) + u"\n";
    static const char kHex[] = "0123456789ABCDEF";
    if (const WimData* bytes = r->text[2]) {
        for (std::uint16_t i = 0; bytes->data && i < bytes->length; ++i) {
            body.push_back(static_cast<char16_t>(kHex[bytes->data[i] >> 4]));
            body.push_back(static_cast<char16_t>(kHex[bytes->data[i] & 15]));
            body.push_back(u' ');
        }
    }
    View(TEXT_ID(1230), 0, body);
}

}  // namespace

void WimFlowStart(std::uint32_t highlight) {
    g.mainHighlight = highlight;
    g.state = WIMMGR_WIM_QUERY;
    SendWimList();
}

bool WimAnswer(std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    switch (id) {
        case WIM_LIST_RESP: {
            if (n < sizeof(WimListResp)) return Log("a short WIM list answer dropped"), true;
            auto* r = reinterpret_cast<const WimListResp*>(p);
            WimWimListNode* list = r->list;
            if (g.state != WIMMGR_WIM_QUERY) {
                CertWimList(r->status, list, r->count);
                return true;
            }
            if (r->status != 0 || !list) {
                wim_pemba_free_wim_list(list);
                return WimStatusNote(r->status ? r->status : 7), true;
            }
            wim_pemba_free_wim_list(g.wims);
            g.wims = list;
            g.wimCount = r->count;
            wimui_free_node_list(&g.pinNodes);
            g.pinLabels.clear();
            g.wimLabel.clear();
            SendRefRequest(WIM_PIN_LIST_REQ, list->reference);
            return true;
        }
        case WIM_PIN_LIST_RESP: {
            if (n < sizeof(WimPinListResp)) return Log("a short PIN list answer dropped"), true;
            auto* r = reinterpret_cast<const WimPinListResp*>(p);
            WimPinListRecord* record = r->list;
            if (g.state != WIMMGR_WIM_QUERY || r->status != 0) {
                if (g.state == WIMMGR_WIM_QUERY) WimStatusNote(r->status);
                wim_pemba_free_pin_list_record(record);
                return true;
            }
            if (record) {
                g.wimLabel = FromUtf8(record->label, record->labelLength);
                g.pinNodes = record->pins;
                record->pins = nullptr;
                for (WimListNode* node = g.pinNodes; node; node = node->next)
                    g.pinLabels.push_back(FromUtf8(node->label, node->labelLength));
            }
            wim_pemba_free_pin_list_record(record);
            SendRefRequest(WIM_DETAILS_REQ, WimRef());
            return true;
        }
        case WIM_DETAILS_RESP: {
            if (n < sizeof(WimDetailsResp)) return Log("a short WIM details answer dropped"), true;
            auto* r = reinterpret_cast<const WimDetailsResp*>(p);
            if (g.state == WIMMGR_WIM_QUERY) {
                if (r->status == 0 && r->buffer) {
                    std::memcpy(g.pinRef, r->buffer, WIMMGR_REF_BYTES);
                    g.hasPinRef = 1;
                    SendPinStatus(g.pinRef);
                } else {
                    WimStatusNote(r->status ? r->status : 16);
                }
            } else if (g.state == WIMMGR_WIM_DETAILS) {
                if (r->status == 5) NoteThen(1232, WIMMGR_NOTE_INFO, kEnd);
                else if (r->status != 0) NoteThen(1221, WIMMGR_NOTE_ERROR, kEnd);
                else DetailsText(r);
            }
            wim_pemba_free(r->buffer);
            for (WimData* t : r->text) wim_data_free(t);
            return true;
        }
        case WIM_PIN_ENABLE_RESP:
        case WIM_PIN_DISABLE_RESP: return PinRequestAnswer(id, p[2]), true;
        case WIM_PIN_CHANGE_RESP:
            if (Changing() && g.waitOpen) {
                g_changeStatus = p[2];
                ooc_send0(&g_app, PANELAPP_CLOSE);
            }
            return true;
        default: return false;
    }
}

bool WimPinStatus(const WimPinStatusResp* r) {
    if (g.state == WIMMGR_PIN_REQUEST) {
        if (r->status != 0 && r->status != 3) {
            Wipe(g.pin);
            NoteThen(r->status == 2 ? 1217 : 1221, WIMMGR_NOTE_ERROR, kRestart1);
            return true;
        }
        g.pinFlags = r->state;
        ShowOptions(TEXT_ID(1228), {Text(1240), Text(1239)}, 2765, 2731, 0xC400, g.pinFlags & 0x80 ? 0 : 1);
        return true;
    }
    if (g.state != WIMMGR_WIM_QUERY) return false;
    if (r->status == 0 || r->status == 3) {
        g.minPinLength = 4;
        g.pinFlags = r->state;
        MainMenu(g.mainHighlight);
    } else {
        NoteThen(r->status == 2 ? 1217 : 1221, WIMMGR_NOTE_ERROR, kEnd);
    }
    return true;
}

void WimMenuResult(OocWord code, const SettListBlock* block) {
    if (g.state != WIMMGR_MAIN_MENU) return;
    if (code == SETTLIST_EXIT) return End(0);
    if (code == SETTLIST_BACK) return End(1);
    if (code != SETTLIST_CHOSEN || !block) return End(0);
    switch (block->selected) {
        case 0:
            g.state = WIMMGR_WIM_DETAILS;
            return SendRefRequest(WIM_DETAILS_REQ, WimRef());
        case 1:
            g.state = WIMMGR_PIN_REQUEST;
            return AskPin(1242, nullptr, &g.pin, 2);
        case 2:
            g.state = WIMMGR_PIN_CHANGE;
            return AskOld();
        case 5: return PinList();
        default: return MainMenu(0);
    }
}

void WimOptionsResult(unsigned index, OocWord code) {
    if (g.state == WIMMGR_PIN_REQUEST) {
        if (code != OPT_DELEG_SOFTKEY_A) return Wipe(g.pin), MainMenu(0);
        return SendPinRequest(index == 0 ? WIM_PIN_DISABLE_REQ : WIM_PIN_ENABLE_REQ);
    }
    if (g.state == WIMMGR_OTHER_PINS) {
        WimListNode* node = g.pinNodes;
        for (unsigned i = 0; node && i < index; ++i) node = node->next;
        if (code != OPT_DELEG_SOFTKEY_A || !node || !node->reference) return MainMenu(5);
        std::memcpy(g.otherPinRef, node->reference, WIMMGR_REF_BYTES);
        g.otherPinLabel = index < g.pinLabels.size() ? g.pinLabels[index] : std::u16string();
        g.state = WIMMGR_OTHER_PIN_CHANGE;
        return AskOld();
    }
}

void WimOptionsBack() {
    if (g.state == WIMMGR_PIN_REQUEST) return Wipe(g.pin), MainMenu(0);
    if (g.state == WIMMGR_OTHER_PINS) return MainMenu(5);
    End(0);
}

void WimQueryResult(OocWord code) {
    if (code == QUERY_CANCELLED) return;
    if (g.state == WIMMGR_PIN_REQUEST) {
        if (code != QUERY_ACCEPTED) return Wipe(g.pin), MainMenu(1);
        return SendPinStatus(WimRef());
    }
    if (!Changing()) return;
    if (code != QUERY_ACCEPTED) {
        Wipe(g.oldPin);
        Wipe(g.newPin);
        Wipe(g.confirmPin);
        g.pinStep = 0;
        if (g.state == WIMMGR_PIN_CHANGE) return MainMenu(2);
        return PinList();
    }
    switch (g.pinStep) {
        case 2:
            if (g.oldPin.empty()) return AskOld();
            g.pinStep = 3;
            return AskPin(1241, nullptr, &g.newPin, 0);
        case 3:
            if (g.newPin.empty()) return AskPin(1241, nullptr, &g.newPin, 0);
            g.pinStep = 4;
            return AskPin(1254, nullptr, &g.confirmPin, 0);
        case 4: {
            if (g.confirmPin.empty()) return AskPin(1254, nullptr, &g.confirmPin, 0);
            const bool same = g.newPin.substr(0, 8) == g.confirmPin.substr(0, 8);
            const bool longEnough = g.newPin.size() >= g.minPinLength;
            Wipe(g.confirmPin);
            if (same && longEnough) {
                g.pinStep = 0;
                return SendChange();
            }
            Wipe(g.newPin);
            Wipe(g.oldPin);
            g.pinStep = 1;
            return NoteThen(!longEnough ? 1214 : 1213, WIMMGR_NOTE_ERROR, kAskOld);
        }
        default: return;
    }
}

void WimViewerResult(OocWord code) {
    if (g.state != WIMMGR_WIM_DETAILS) return;
    if (code == TV_RESULT_LEFT) return End(0);
    if (code == TV_RESULT_CLOSED) return;
    MainMenu(0);
}

void WimNoteEnded() {
    const After after = g_after;
    g_after = kEnd;
    switch (after) {
        case kRestart1: return WimFlowStart(1);
        case kRestart2: return WimFlowStart(2);
        case kPinList: return PinList();
        case kAskOld: return AskOld();
        case kUnblock: return StartUnblock();
        case kEnd: return End(1);
    }
}

// The change's wait panel closed after its answer.
void WimWaitEnded() {
    if (!Changing()) return;
    const std::uint8_t status = g_changeStatus;
    const bool general = g.state == WIMMGR_PIN_CHANGE;
    if (status == 0) return NoteThen(1203, InfoKind(), general ? kRestart2 : kPinList);
    if (status == 3) {
        g.state = general ? WIMMGR_PIN_BLOCKED : WIMMGR_OTHER_PIN_BLOCKED;
        return NoteThen(1216, WIMMGR_NOTE_ERROR, kUnblock);
    }
    NoteThen(status == 2 ? 1214 : 1217, WIMMGR_NOTE_ERROR, kAskOld);
}

void WimUnblockDone() {
    if (g.state == WIMMGR_PIN_BLOCKED) return WimFlowStart(2);
    if (g.state == WIMMGR_OTHER_PIN_BLOCKED) return PinList();
    End(1);
}

}  // namespace wimmgr
