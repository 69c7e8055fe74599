// ota_rtApplication: the flows of the received ringing tones. Every message
// comes in through the message-in handler and acts in the states the state
// table gives it; what a state does not take is ignored (a datagram's block
// is freed all the same).
#include "ota_rt.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "FileDialogs.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cont_disp.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "ram_source.h"
#include "ringtone.h"
#include "soft_notif_appl.h"
#include "srvtone.h"
#include "text.h"
#include "wdp_messages.h"
#include "wgt_label.h"
#include "zn.h"

namespace {

using App = ota_rtApplication;
App* Self(void* o) { return static_cast<App*>(o); }

// Joins resource and id into the 16-bit key that MessageIn switches on: 0x12 and 0x34 give 0x1234.
// It is constexpr because the results serve as case labels.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}
constexpr std::uint16_t kCallIndication = 0x0105;
constexpr std::uint16_t kPcLinkTone = 0x000D;
// Tone types name what a stop request ends. The alert of a new tone uses the first; the preview
// tune and the stops sent around the options list use the second.
constexpr std::uint8_t kAlertType = 3, kListType = 12;

// The order matters. Dispatched compares with entry 0 to pick out content that needs the
// ringing-tone decoder, and Subscribe numbers the entries from 1, so the six types get 1 to 6.
const char* const kMediaTypes[] = {"application/vnd.velto.ringing-tone", "audio/midi", "audio/mid",
                                   "audio/x-midi", "audio/x-mid", "audio/sp-midi"};

bool g_single = false;
App* g_instance = nullptr;

void Log(const char* what) { SimTraceWritef("ota_rt: %s", what); }

// ---- Panels: labels for the texts, the keys give the codes ----

enum : std::uint8_t { kPanelQuery = 1, kPanelDiscard = 2, kPanelOptions = 3, kPanelPreview = 4 };
constexpr std::uint16_t kLayout = 557;
#define SET_FROM_B(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
// The child numbers 1, 8 and 9 must match the entries of kQueryChildren, or the commands would set
// the text of another child or of none.
SET_FROM_B(kText, 1)
SET_FROM_B(kLeftKey, 8)
SET_FROM_B(kRightKey, 9)
#undef SET_FROM_B
const PanelActionWord kTitle[] = {pa_head(1, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A), ATTR_TEXT, 0};
const PanelActionWord kNothing[] = {pa_head(PA_NOTHING_1, 0, PA_LAST | PA_NONE)};
// A key press that runs such an action comes back to this application as a notification code,
// which Notified passes to PanelNotified.
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kOk, OTA_RT_NTF_OK)
NOTIFY(kBack, OTA_RT_NTF_BACK)
NOTIFY(kLeave, OTA_RT_NTF_LEAVE)
NOTIFY(kEnd, OTA_RT_NTF_END)
NOTIFY(kStop, OTA_RT_NTF_STOP)
#undef NOTIFY
const PANEL_MAP_ENTRY kQueryMap[] = {
    {OTA_RT_CMD_TEXT, UI_KIND_COMMAND, kText},
    {OTA_RT_CMD_LEFT, UI_KIND_COMMAND, kLeftKey},
    {OTA_RT_CMD_RIGHT, UI_KIND_COMMAND, kRightKey},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kOk},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kOk},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};
const PANEL_MAP_ENTRY kOptionsMap[] = {
    {OTA_RT_CMD_CONTENT, UI_KIND_COMMAND, kNothing},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
// Two of the keys stop the preview and lead back to the options, while the release of the third
// ends the handling of the tone. PanelNotified keeps the two apart by the codes.
const PANEL_MAP_ENTRY kPreviewMap[] = {
    {OTA_RT_CMD_TITLE, UI_KIND_COMMAND, kTitle},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kStop},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kStop},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kEnd},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
const AttrWord kLabelAttrs[] = {2, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kSoftKeyAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_SHOWN, 1)};
const PANEL_CHILD_ENTRY kQueryChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kLabelAttrs, nullptr, 0},
    {8, 0, &ButtonWidget_Class.base, 25, 0, kSoftKeyAttrs, nullptr, 0},
    {9, 0, &ButtonWidget_Class.base, 26 | PANEL_ZONE_LAST, 0, kSoftKeyAttrs, nullptr, 0},
};
const PANEL_CHILD_ENTRY kLabelChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01 | PANEL_ZONE_LAST, 0, kLabelAttrs, nullptr, 0},
};
// Serves both the content query and the discard query. The number given to OpenPanel, kPanelQuery
// or kPanelDiscard, tells Fill which texts to send and PanelNotified which answers to accept.
const PANEL_DEFINITION kQueryPanel = {kQueryChildren, kQueryMap, kLayout};
const PANEL_DEFINITION kOptionsPanel = {kLabelChildren, kOptionsMap, kLayout};
const PANEL_DEFINITION kPreviewPanel = {kLabelChildren, kPreviewMap, kLayout};

// The result is also compared by address in Notified, so showing, hiding and recognising the
// notification must all go through this one priority.
const PANEL_DEFINITION* SoftNotification() { return soft_notif_descriptor(OTA_RT_SOFT_NOTIF_PRIORITY); }

// ---- Messages out ----

void SendTo(App* a, std::uint8_t resource, std::uint8_t* m) {
    // The packers' results are passed in directly, so this one test covers a failed allocation in
    // all of them. The caller gets no result back.
    if (!m) return Log("no memory for a request");
    CM_ComMgr_SendToResource(resource, a, m);
}

// Asks for the port that tones arrive on, high byte first: a port of 0x1234 would go out as 0x12,
// 0x34. Bound takes the answer, good or bad.
void BindRequest(App* a) {
    WDP_HandleReqRecord r{};
    r.mode = 1;
    r.params[2] = 2;
    r.params[3] = static_cast<std::uint8_t>(OTA_RT_PORT >> 8);
    r.params[4] = static_cast<std::uint8_t>(OTA_RT_PORT);
    SendTo(a, WDP_RESOURCE, wdp_handle_req_pack(WDP_HANDLE_REQ, &r));
}

// The flag after the handle is 1 for a real handle and 0 for handle 0, the value Bound stores when
// the port was not bound. The answer leads to Marked.
void Mark(App* a) {
    const WDP_HandleMarkRecord r{0, a->wdp_handle, static_cast<std::uint8_t>(a->wdp_handle ? 1 : 0), 0, 0};
    SendTo(a, WDP_RESOURCE, wdp_handle_mark_req_pack(WDP_HANDLE_MARK_REQ, &r));
}

// Counterpart of Mark at the end of a tone. Its answer leads to Unmarked, which starts a waiting
// tone or goes idle.
void Unmark(App* a) {
    const WDP_HandleMarkRecord r{0, a->wdp_handle, 0, 0, 0};
    SendTo(a, WDP_RESOURCE, wdp_short_req_build(WDP_HANDLE_UNMARK_REQ, &r));
}

void AlertPlay(App* a) {
    TonePlayReq r{};
    r.tone_type = kAlertType;
    r.volume = SRVTONE_VOLUME_DEFAULT;
    a->last_stop = kAlertType;
    SendTo(a, SRVTONE_RESOURCE, srvtone_kmf_tone_play_req_pack(&r));
}

void ToneStop(App* a, std::uint8_t type) {
    SendTo(a, SRVTONE_RESOURCE, srvtone_kmf_tone_stop_req_pack(0, 0, type));
}

// Names the tune by the handle and type that TuneAnswer stored from the play answer, so it belongs
// after that answer has come in.
void TuneStop(App* a) {
    SendTo(a, SRVTONE_RESOURCE, srvtone_kmf_tune_stop_req_pack(0, a->tune_handle, a->tune_type));
}

void Subscribe(App* a) {
    for (std::size_t i = 0; i < std::size(kMediaTypes); ++i)
        ContDisp_SubscribeReq(static_cast<std::uint8_t>(i + 1), a, kMediaTypes[i], nullptr, 0);
}

// ---- The UI ----

ucs2_char* Copy(const ucs2_char* s);

// Text and attribute list live in the object, so the pointers handed out stay good after the
// return. The text is replaced by the next show and not freed along with the tone.
void NotifShow(App* a) {
    SM_Free(a->notif_text);
    a->notif_text = Copy(text_format(TEXT_ID(OTA_RT_TXT_RECEIVED), TEXT_ID(OTA_RT_TXT_RINGING_TONE)));
    a->notif_attrs[0] = 3;
    a->notif_attrs[1] = attr_long(ATTR_TEXT);
    // Without memory for the combined text the notification still appears, with the plain received
    // text.
    a->notif_attrs[2] = ooc_ptr(a->notif_text ? a->notif_text : TEXT_ID(OTA_RT_TXT_RECEIVED));
    a->notif_attrs[3] = 0;
    a->notif_shown = 1;
    ooc_send(a, PANELAPP_SOFT_NOTIF_1, ooc_ptr(SoftNotification()), ooc_ptr(a->notif_attrs), 0);
}

// The flag makes a second call harmless. SoftNotified clears it as well when the user has
// answered, so an answered notification is not withdrawn again.
void NotifHide(App* a) {
    if (!a->notif_shown) return;
    a->notif_shown = 0;
    ooc_send(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(SoftNotification()), 0, 0);
}

void Note(App* a, std::uint16_t text) {
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(text));
    a->note_attrs[3] = 0;
    // The confirmation of a discard uses the waiting note; the other texts report failures and use
    // the warning.
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(text == OTA_RT_TXT_DISCARDED ? &NOTE_WAIT : &NOTE_WARNING),
             ooc_ptr(a->note_attrs), 0);
}

void OpenPanel(App* a, std::uint8_t which, const PANEL_DEFINITION* d) {
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN, which, d, 0);
}

void ClosePanel(App* a) {
    // Tested before the release calls work on g, while panel_owner still names the open panel. A
    // flag left at 1 would keep TuneAnswer from opening the preview panel for the next tune.
    if (a->g.panel_owner == kPanelPreview) a->preview_open = 0;
    GenApp_ReleasePanel(&a->g);
    GenApp_CancelPanel(&a->g);
}

// Keeps the application's state and the copy in its GenApp part equal. Change the state through
// here, since setting one field alone would let them drift apart.
void Enter(App* a, std::uint8_t s) {
    a->state = s;
    a->g.state = s;
}

// ---- Data ----

void FreeTitle(App* a) {
    SM_Free(a->title);
    a->title_copied = 0;
}

void DeletePreviewSource(App* a) {
    if (a->preview) ooc_send0(a->preview, OOC_DELETE);
    a->preview = nullptr;
}

// Frees the request and its own copy of the title. The source field points into the preview object
// and is not freed here, so the request has to go before DeletePreviewSource runs.
void FreeSave(App* a) {
    if (a->save) {
        if (a->save->title) os_block_dealloc(const_cast<ucs2_char*>(a->save->title));
        os_block_dealloc(a->save);
    }
    a->save = nullptr;
}

// Drops everything derived from the tone along with its data. The content source, the path and the
// waiting flag stay as they are; ContentDone, or the next step of the flow, deals with those.
void FreeTone(App* a) {
    SM_Free(a->data);
    a->data_length = 0;
    SM_Free(a->record);
    FreeTitle(a);
    FreeSave(a);
    SM_Free(a->note_text);
    DeletePreviewSource(a);
    a->no_title = 0;
}

// A null string gives an empty copy, so a null result means that no memory was left. The count
// includes the terminator: "abc" takes 4 units, of which 3 are copied.
ucs2_char* Copy(const ucs2_char* s) {
    const std::uint32_t units = (s ? ucs2_strlen(s) : 0) + 1;
    auto* c = static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
    if (!c) return nullptr;
    if (units > 1) std::memcpy(c, s, (units - 1) * sizeof(ucs2_char));
    c[units - 1] = 0;
    return c;
}

// The title from the record (16 units at its start).
void TitleFromRecord(App* a) {
    FreeTitle(a);
    // Set before the tests, so that each early return leaves the tone marked as having no title.
    a->no_title = 1;
    if (!a->record) return;
    ucs2_char t[RINGTONE_TITLE_UNITS];
    std::memcpy(t, a->record + RINGTONE_TITLE_AT, sizeof t);
    // The field may be filled to its last unit without a terminator. Forcing a zero there keeps
    // Copy from reading past t, at the cost of that last unit.
    t[RINGTONE_TITLE_UNITS - 1] = 0;
    if (!t[0]) return;
    a->title = Copy(t);
    a->no_title = a->title ? 0 : 1;
}

// Runs TitleFromRecord even without data, which resets title and no_title for the new state. The
// length is capped at 0xFFFF because the decoder takes 16 bits: 0x10000 would otherwise turn into
// 0.
void Decode(App* a) {
    SM_Free(a->record);
    if (a->data && a->data_length)
        a->record = ringtone_bitstream_to_sequence(a->data, static_cast<std::uint16_t>(
                                                                a->data_length > 0xFFFF ? 0xFFFF : a->data_length));
    TitleFromRecord(a);
}

// Receives the data of a tone by message; false when it is dropped.
bool TakeMessageData(App* a, std::uint8_t coding, const std::uint8_t* data, std::uint32_t length) {
    std::uint32_t n = 0;
    std::uint8_t* taken = ota_rt_take_data(coding, data, length, &n);
    if (!taken) {
        Log(coding == OTA_RT_CODING_HEX ? "a ringing tone that is no hexadecimal text; dropped"
                                        : "a ringing tone without data; dropped");
        return false;
    }
    // The old data goes only after the new data has been decoded, so a tone that cannot be read
    // leaves an earlier one untouched.
    SM_Free(a->data);
    a->data = taken;
    a->data_length = n;
    return true;
}

// ---- The options list ----

// The options panel first; the list starts over it once it has opened.
void OptionsList(App* a) {
    // A message tone is decoded at each opening of the list, so record and title match what data
    // holds now, even if a later tone has replaced it. Content keeps the record made in
    // Dispatched.
    if (a->path == OTA_RT_PATH_MESSAGE) Decode(a);
    // Remembered for the end key in the options panel, where PanelNotified stops this type.
    a->last_stop = kListType;
    Enter(a, OTA_RT_STATE_OPTIONS);
    OpenPanel(a, kPanelOptions, &kOptionsPanel);
}

void StartList(App* a) {
    // Fill calls this whenever the options panel is filled. The test keeps a second fill from
    // starting a second dialog over the first, and a late one from starting a list in another
    // state.
    if (a->state != OTA_RT_STATE_OPTIONS || a->list_dialog) return;
    auto* r = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    // The block comes first: if the dialog cannot be created, only a block has to be given back
    // and no dialog is left without its start.
    void* d = r ? opt_delegApplication_create(0, a) : nullptr;
    if (!d) {
        if (r) os_block_dealloc(r);
        return Log("no options list");
    }
    std::memset(r, 0, sizeof *r);
    // The positions are the item numbers used elsewhere: ListChosen, ListGone and selected count
    // on 0 for play, 1 for save and 2 for discard.
    r->items[0] = TEXT_ID(OTA_RT_TXT_PLAY);
    r->items[1] = TEXT_ID(OTA_RT_TXT_SAVE);
    r->items[2] = TEXT_ID(OTA_RT_TXT_DISCARD);
    for (int i = 0; i < 3; ++i) r->icons[i] = 1;
    r->title = TEXT_ID(OTA_RT_TXT_LIST_TITLE);
    r->texts[0] = TEXT_ID(OTA_RT_TXT_SELECT);
    r->texts[1] = TEXT_ID(a->path == OTA_RT_PATH_CONTENT ? OTA_RT_TXT_BACK : OTA_RT_TXT_EXIT);
    r->selected = a->selected;
    r->count = 3;
    a->list_dialog = d;
    ooc_send1(d, OPT_DELEG_START, ooc_ptr(r));
    // The request is lent for the length of the send and freed straight after it. The list's texts
    // are therefore not owned by this block.
    os_block_dealloc(r);
}

// Builds the question with the tone's title, or with the general name if it has none. The text
// must be ready before OpenPanel because Fill reads note_text; if the copy failed, Fill shows the
// unformatted text.
void DiscardQuery(App* a) {
    SM_Free(a->note_text);
    const ucs2_char* name = a->title ? a->title : TEXT_ID(OTA_RT_TXT_RINGING_TONE);
    a->note_text = Copy(text_format(TEXT_ID(OTA_RT_TXT_DISCARD_QUERY), name));
    Enter(a, OTA_RT_STATE_DISCARD_QUERY);
    OpenPanel(a, kPanelDiscard, &kQueryPanel);
}

// ---- Finishing ----

void Finish(App* a) {
    if (a->list_dialog) {
        void* d = a->list_dialog;
        // Cleared before the send, so that nothing the withdrawal sets off finds the old dialog in
        // the object.
        a->list_dialog = nullptr;
        ooc_send0(d, OPT_DELEG_WITHDRAW);
    }
    // Content is not freed yet. The dispatcher gets its answer first, and ContentDone cleans up
    // when the acknowledgement arrives in the dispatching state.
    if (a->path == OTA_RT_PATH_CONTENT) {
        ContDisp_DispatchResp(a, a->key, CONT_DISP_SUCCESS);
        Enter(a, OTA_RT_STATE_DISPATCHING);
        return;
    }
    // For a message tone the data goes at once, and the release of the datagram then runs through
    // Unmarked. A tone that arrives from here on fills data again and is found there.
    FreeTone(a);
    Unmark(a);
    Enter(a, OTA_RT_STATE_RELEASING);
}

// Last step of the content path, run on the dispatcher's acknowledgement. It ends in the idle
// state or, if a message tone was set aside, back at that tone's notification.
void ContentDone(App* a) {
    if (a->content) ooc_send0(a->content, OOC_DELETE);
    a->content = nullptr;
    // The content's own fields go; a message-path tone waiting keeps its data.
    std::uint8_t* waiting = a->another_waiting ? a->data : nullptr;
    const std::uint32_t waiting_length = a->data_length;
    // Takes the waiting bytes out of reach of FreeTone, which would free them with the content's
    // fields. Without a waiting tone data is already empty here, since Dispatched freed it before
    // the content was taken up.
    a->data = nullptr;
    FreeTone(a);
    a->data = waiting;
    a->data_length = waiting ? waiting_length : 0;
    a->ringtone = 0;
    a->path = OTA_RT_PATH_NONE;
    // The waiting tone goes straight to its notification without a new alert, which had already
    // sounded on its arrival.
    if (a->another_waiting && a->data) {
        a->another_waiting = 0;
        a->path = OTA_RT_PATH_MESSAGE;
        NotifShow(a);
        Enter(a, OTA_RT_STATE_NOTIFIED);
        return;
    }
    a->another_waiting = 0;
    Enter(a, OTA_RT_STATE_IDLE);
}

// ---- Preview and save ----

// A RAM source over the tone's bytes, and a source object on it held until
// the tone is finished with.
bool MakeSource(App* a) {
    // A save request of an earlier save names the old source: both go.
    FreeSave(a);
    DeletePreviewSource(a);
    std::uint8_t* buffer = nullptr;
    std::uint32_t n = 0;
    if (a->path == OTA_RT_PATH_MESSAGE || a->ringtone) {
        if (!a->record) return false;
        // The message path copies just the used part of the sequence, between 1 and
        // RINGTONE_SEQUENCE_MAX bytes and ending with the end code. The content path copies the
        // whole sequence area of the record.
        n = a->path == OTA_RT_PATH_MESSAGE ? ota_rt_sequence_length(a->record, RINGTONE_SEQUENCE_MAX)
                                           : static_cast<std::uint32_t>(RINGTONE_SEQUENCE_MAX);
        buffer = static_cast<std::uint8_t*>(os_block_alloc(n));
        if (!buffer) return false;
        std::memcpy(buffer, a->record + RINGTONE_SEQUENCE_AT, n);
    } else {
        if (!a->content) return false;
        const std::uint32_t length = CM_Source_GetLength(a->content);
        // Unknown and zero lengths are refused, and so is anything above 1 MiB: 1048576 bytes
        // still pass, 1048577 do not. This bounds the allocation below by a fixed size instead of
        // by the content.
        if (length == CM_SOURCE_UNKNOWN || length == 0 || length > (1u << 20)) return false;
        buffer = static_cast<std::uint8_t*>(os_block_alloc(length));
        if (!buffer) return false;
        // The content may have been read before, by an earlier preview for instance, so each copy
        // starts again from the beginning.
        CM_Source_Seek(a->content, 0);
        // The read may deliver less than the announced length. The RAM source is described with n,
        // so bytes that were not filled do not become part of the tone.
        n = CM_Source_Read(a->content, buffer, length);
        if (n == 0) {
            os_block_dealloc(buffer);
            return false;
        }
    }
    // With the descriptor made, the buffer is freed through RAM_Source_free_buffer. Freeing it
    // here is right only when no descriptor came back.
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(buffer, n, RAM_Source_free_buffer);
    if (!d) {
        os_block_dealloc(buffer);
        return false;
    }
    const CM_SourceId id = d->id;
    a->preview = CM_Source_Create(&id);
    if (!a->preview) {
        Log("no source for the tone");
        return false;
    }
    return true;
}

// Points into the preview object, so the result is good until DeletePreviewSource runs. FreeSave
// goes first wherever both are called for this reason.
const CM_SourceId* PreviewId(App* a) { return a->preview ? &a->preview->id : nullptr; }

void DefaultTitle(App* a, std::uint16_t text) {
    if (!a->no_title) return;
    if (a->title_copied) FreeTitle(a);
    SM_Free(a->title);
    a->title = Copy(text_get(TEXT_ID(text), text_current_language));
    a->title_copied = 1;
}

void Preview(App* a) {
    DefaultTitle(a, OTA_RT_TXT_PREVIEW_TITLE);
    if (!MakeSource(a)) {
        Note(a, OTA_RT_TXT_NOT_PLAYED);
        return OptionsList(a);
    }
    // Not null here, because MakeSource returned true with a->preview set.
    const CM_SourceId* id = PreviewId(a);
    TunePlayReq r{};
    r.source_category = static_cast<std::uint16_t>(id->category);
    r.source_number = id->number;
    // Tones decoded into a record are already in sequence form. Other content is passed on as it
    // came, with its format given as unknown.
    r.format = a->path == OTA_RT_PATH_MESSAGE || a->ringtone ? SRVTONE_FORMAT_SEQUENCE : SRVTONE_FORMAT_UNKNOWN;
    r.keep_format = 0;
    r.tone_type = kListType;
    r.repeat = SRVTONE_REPEAT_ENDLESS;
    r.flags = 0x4090;
    r.volume = SRVTONE_VOLUME_DEFAULT;
    r.priority = 20;
    // TuneAnswer accepts the play answers in this state alone; in others they are ignored.
    Enter(a, OTA_RT_STATE_PREVIEW_STARTING);
    SendTo(a, SRVTONE_RESOURCE, srvtone_kmf_tune_play_req_pack(&r));
}

void Save(App* a) {
    DefaultTitle(a, OTA_RT_TXT_SAVE_TITLE);
    FreeSave(a);
    // The steps hang on each other: no request without a source and no dialog without a request.
    // One test of d therefore covers all three failures, and q tells whether there is a block to
    // give back.
    auto* q = MakeSource(a) ? static_cast<OtaRtSaveRequest*>(os_block_alloc(sizeof(OtaRtSaveRequest))) : nullptr;
    void* d = q ? FileSaveDelegApplication_create(0, a) : nullptr;
    if (!d) {
        if (q) os_block_dealloc(q);
        Log("no file save dialog");
        Note(a, OTA_RT_TXT_NOT_SAVED);
        return Finish(a);
    }
    std::memset(q, 0, sizeof *q);
    // Borrowed from the preview object, which must stay alive as long as this request. MakeSource
    // and FreeTone drop the request before the source.
    q->source = PreviewId(a);
    q->kind = OTA_RT_SAVE_KIND;
    q->title = Copy(a->title);
    q->media_type = a->path == OTA_RT_PATH_MESSAGE || a->ringtone ? OTA_RT_SAVE_RINGING_TONE : OTA_RT_SAVE_OTHER;
    q->bytes[0] = 6;
    q->bytes[3] = 1;
    // The request is kept after the send, unlike that of the options list, and freed with the tone
    // or before the next source is made.
    a->save = q;
    a->save_dialog = d;
    Enter(a, OTA_RT_STATE_SAVE_STARTED);
    ooc_send1(d, FILE_SAVE_DELEG_START, ooc_ptr(q));
}

// ---- Receiving ----

void ToneReceived(App* a, std::uint8_t coding, const std::uint8_t* data, std::uint32_t length) {
    // From idle a tone is stored and its datagram marked; Marked then sounds the alert and shows
    // the notification. In the other states past binding the tone only waits and the current flow
    // goes on.
    if (a->state == OTA_RT_STATE_IDLE) {
        if (!TakeMessageData(a, coding, data, length)) {
            // Nothing to offer; the datagram is still released.
            Mark(a);
            Enter(a, OTA_RT_STATE_ACKNOWLEDGING);
            // With no path set, Marked skips the alert and the notification and just releases the
            // datagram.
            a->path = OTA_RT_PATH_NONE;
            return;
        }
        a->path = OTA_RT_PATH_MESSAGE;
        Mark(a);
        Enter(a, OTA_RT_STATE_ACKNOWLEDGING);
        return;
    }
    // Before the bind answer there is no handle and no flow to join, so the tone is dropped
    // without an alert.
    if (a->state == OTA_RT_STATE_CREATED || a->state == OTA_RT_STATE_BINDING) return;
    // Another tone while one is handled: its data replaces the received
    // data and waits.
    if (!TakeMessageData(a, coding, data, length)) return;
    // There is room for one waiting tone: if a third arrives while the second waits, it takes the
    // second one's place.
    a->another_waiting = 1;
    AlertPlay(a);
}

// The unpacked data pointer lies inside the message. ToneReceived stores its own copy, so nothing
// refers to the message once this returns.
void PcTone(App* a, const std::uint8_t* p, std::uint32_t n) {
    std::uint8_t coding = 0;
    const std::uint8_t* data = nullptr;
    std::uint16_t length = 0;
    if (!ota_rt_unpack_pc(p, n, &coding, &data, &length)) return Log("a PC-link ringing tone cut short; dropped");
    SimTraceWritef("ota_rt_UnpackPCMsg: coding = %i", static_cast<int>(coding));
    SimTraceWritef("ota_rt_UnpackPCMsg: lenght = %i", static_cast<int>(length));
    ToneReceived(a, coding, data, length);
}

void WdpTone(App* a, std::uint8_t* p, std::uint32_t n) {
    std::uint8_t coding = 0;
    std::uint8_t* block = nullptr;
    std::uint16_t length = 0;
    if (!ota_rt_unpack_wdp(p, n, &coding, &block, &length)) return Log("a datagram that cannot be read; dropped");
    ToneReceived(a, coding, block, length);
    // The block is this function's after a successful unpack. ToneReceived keeps only its own
    // copy, so the block is freed whether the tone was stored, dropped or ignored.
    if (block) os_block_dealloc(block);
}

// Reads an attribute string of the content source (a copy, or null).
const void* Attribute(CM_Source* s, std::uint32_t key) { return ooc_as<const void>(CM_Source_GetRequest(s, key)); }

// Gives content back with a failure under the key it came with, and deletes the source if one was
// made. Dispatched calls it before touching the object's fields, so no state has to be restored.
void Refuse(App* a, std::uint8_t key, CM_Source* s, const char* why) {
    Log(why);
    if (s) ooc_send0(s, OOC_DELETE);
    ContDisp_DispatchResp(a, key, CONT_DISP_UNSPECIFIED_FAILURE);
}

void Dispatched(App* a, const std::uint8_t* p) {
    ContDispDispatchIndMsg m;
    if (!ContDispDispatchIndMsg::UNPACK(p, &m)) return Log("a dispatch indication cut short; dropped");
    CM_SourceId id;
    // The id arrives as raw bytes in the message, so it is copied into a proper object instead of
    // being read through a cast pointer.
    std::memcpy(&id, m.sourceId, sizeof id);
    CM_Source* s = CM_Source_Create(&id);
    // A source whose status has bit 0x80 set is deleted and from then on treated like one that
    // could not be created.
    if (s && (CM_Source_GetStatus(s) & 0x80) != 0) ooc_send0(s, OOC_DELETE), s = nullptr;
    // Content while another tone is handled is given back at once (its
    // source taken back and deleted), so that the dispatcher is not left
    // waiting.
    if (a->state != OTA_RT_STATE_IDLE && a->state != OTA_RT_STATE_NOTIFIED)
        return Refuse(a, m.key, s, "content while a tone is handled; refused");
    if (!s) return Refuse(a, m.key, nullptr, "a dispatch indication without a content source; refused");
    const auto* type = static_cast<const char*>(Attribute(s, CONTDISP_KEY_MIME));
    SimTraceWritef("type %s", type ? type : "");
    // Only an exact match with the first type is decoded. The MIDI types stay in their source and
    // are read from there by MakeSource.
    const bool ringtone = type && std::strcmp(type, kMediaTypes[0]) == 0;
    // Built in a local first. All refusals lie before the fields change, so refused content leaves
    // a notified tone with its data and its notification.
    std::uint8_t* record = nullptr;
    if (ringtone) {
        CM_Fragment* f = CM_Source_GetFragment(s);
        if (!f) return Refuse(a, m.key, s, "a ringing tone without its first fragment; refused");
        std::uint32_t count = 0;
        const std::uint8_t* bytes = CM_Fragment_Read(f, 0xFFFF, &count);
        if (!bytes || count == 0) {
            CM_Fragment_Dealloc(f);
            return Refuse(a, m.key, s, "a ringing tone with an empty first fragment; refused");
        }
        // The read asked for at most 0xFFFF bytes, which is what the 16-bit length can carry.
        record = ringtone_bitstream_to_sequence(bytes, static_cast<std::uint16_t>(count));
        CM_Fragment_Dealloc(f);
        if (!record) return Refuse(a, m.key, s, "no memory for the ringing tone; refused");
    }
    // A tone that is still being offered steps back: its notification goes, its data stays, and
    // ContentDone offers it again. From idle there is nothing to keep and the old fields are
    // emptied.
    if (a->state == OTA_RT_STATE_NOTIFIED) {
        NotifHide(a);
        a->another_waiting = 1;
    } else {
        FreeTone(a);
    }
    // The message-path tone waiting keeps its data; the content's own
    // record and title take the fields.
    SM_Free(a->record);
    FreeTitle(a);
    a->content = s;
    // Kept for Finish, which answers the dispatcher under this key.
    a->key = m.key;
    a->ringtone = ringtone ? 1 : 0;
    a->record = record;
    a->path = OTA_RT_PATH_CONTENT;
    if (const auto* name = static_cast<const ucs2_char*>(Attribute(s, CONTDISP_KEY_NAME)); name && name[0])
        a->title = Copy(name);
    // A name delivered with the content comes first; the title inside the record is used when
    // there is none. TitleFromRecord also sets no_title, but the next line settles it for both
    // cases.
    if (!a->title && ringtone) TitleFromRecord(a);
    a->no_title = a->title && a->title[0] ? 0 : 1;
    Enter(a, OTA_RT_STATE_CONTENT_QUERY);
    OpenPanel(a, kPanelQuery, &kQueryPanel);
}

// ---- Answers ----

void Bound(App* a, const std::uint8_t* p, std::uint32_t n, bool ok) {
    if (a->state != OTA_RT_STATE_BINDING) return;
    // The handle is byte 2, so the message needs at least 3 bytes. A shorter answer or a failed
    // bind gives 0, which Mark understands as no handle.
    a->wdp_handle = ok && n > 2 ? p[2] : 0;
    if (!ok) Log("the WDP port could not be bound; tones come by the PC link and as content only");
    // Name and subscriptions follow the bind answer, good or bad. Content arriving earlier would
    // meet the binding state and be refused.
    zn_name_add(OTA_RT_NAME, ZN_DEV_OWN, a->object, 0);
    Subscribe(a);
    Enter(a, OTA_RT_STATE_IDLE);
}

void Marked(App* a) {
    if (a->state != OTA_RT_STATE_ACKNOWLEDGING) return;
    // The path tells the two cases apart: ToneReceived set it to none when the tone had no usable
    // data.
    if (a->path != OTA_RT_PATH_MESSAGE) {
        // A dropped tone: the datagram released, back to idle.
        Unmark(a);
        Enter(a, OTA_RT_STATE_RELEASING);
        return;
    }
    AlertPlay(a);
    NotifShow(a);
    Enter(a, OTA_RT_STATE_NOTIFIED);
}

void Unmarked(App* a) {
    if (a->state != OTA_RT_STATE_RELEASING) return;
    a->path = OTA_RT_PATH_NONE;
    // The flag alone is not enough, because Finish frees the data of a message tone. A tone is
    // there only if data is set too, and it then runs the full course from Mark again.
    if (a->another_waiting && a->data) {
        a->another_waiting = 0;
        a->path = OTA_RT_PATH_MESSAGE;
        Mark(a);
        Enter(a, OTA_RT_STATE_ACKNOWLEDGING);
        return;
    }
    a->another_waiting = 0;
    Enter(a, OTA_RT_STATE_IDLE);
}

void TuneAnswer(App* a, const std::uint8_t* p, std::uint16_t key) {
    if (a->state == OTA_RT_STATE_PREVIEW_STARTING) {
        if (key == Key(SRVTONE_RESOURCE, TUNE_PLAY_RESP)) {
            ToneResp r{};
            if (!srvtone_kmf_resp_unpack(p, &r)) return Log("a tune answer cut short; dropped");
            // TuneStop needs both values to name this tune, so they are stored before the state
            // allows a stop.
            a->tune_handle = r.value;
            a->tune_type = r.byte4;
            Enter(a, OTA_RT_STATE_PREVIEWING);
            if (!a->preview_open) {
                // Set when the panel is requested, not when it has opened, so a tune event in
                // between does not request it twice.
                a->preview_open = 1;
                OpenPanel(a, kPanelPreview, &kPreviewPanel);
            }
            return;
        }
        if (key == Key(SRVTONE_RESOURCE, TUNE_PLAY_FAIL_RESP)) {
            ToneStatusOnlyResp r{};
            const bool read = srvtone_kmf_status_resp_unpack(p, &r);
            // A status that cannot be read counts as a general failure; only a readable call error
            // gets the text about the active call.
            Note(a, read && r.status == SRVTONE_ERR_CALL ? OTA_RT_TXT_CALL_ACTIVE : OTA_RT_TXT_NOT_PLAYED);
            return OptionsList(a);
        }
        return;
    }
    if (a->state == OTA_RT_STATE_PREVIEWING && key == Key(SRVTONE_RESOURCE, TUNE_EVENT_NTF)) {
        TuneEventNtf e{};
        if (!srvtone_kmf_tune_event_ntf_unpack(p, &e)) return Log("a tune event cut short; dropped");
        // A tune can be accepted and still not start. The preview panel is then already requested
        // or open, so it is closed before the note and the list.
        if (e.event == SRVTONE_EVENT_FINISHED && e.reason == SRVTONE_REASON_NOT_STARTED) {
            ClosePanel(a);
            Note(a, OTA_RT_TXT_NOT_PLAYED);
            return OptionsList(a);
        }
        if (!a->preview_open) {
            a->preview_open = 1;
            OpenPanel(a, kPanelPreview, &kPreviewPanel);
        }
    }
}

// Shared by the stop key and an incoming call. The tune is stopped by its stored handle and the
// list opens again with the earlier choice, play, still selected.
void StopPreview(App* a) {
    TuneStop(a);
    ClosePanel(a);
    OptionsList(a);
}

// ---- Notifications ----

void SoftNotified(App* a, std::uint16_t code) {
    switch (code) {
    // The alert falls silent once the notification is on display, but the state stays: the user's
    // answer is still to come.
    case OTA_RT_NTF_SHOWN: ToneStop(a, kAlertType); return;
    case OTA_RT_NTF_DROP:
        // The answer has already taken the notification away, so the flag is cleared here and not
        // through NotifHide, which would send another withdrawal.
        a->notif_shown = 0;
        ToneStop(a, kAlertType);
        return Finish(a);
    case OTA_RT_NTF_SHOW:
        a->notif_shown = 0;
        ToneStop(a, kAlertType);
        a->selected = 0;
        return OptionsList(a);
    case OTA_RT_NTF_DISCARD:
        a->notif_shown = 0;
        ToneStop(a, kAlertType);
        return DiscardQuery(a);
    default: return;
    }
}

void PanelNotified(App* a, std::uint16_t code) {
    switch (a->state) {
    case OTA_RT_STATE_CONTENT_QUERY:
        // Each state accepts codes from its own panel. A late code from a panel opened for an
        // earlier state is ignored.
        if (a->g.panel_owner != kPanelQuery) return;
        // The panel is closed before the next step, here and in the other branches, because that
        // step may request a panel of its own or end the flow.
        if (code == OTA_RT_NTF_LEAVE) return ClosePanel(a), Finish(a);
        if (code == OTA_RT_NTF_BACK) return ClosePanel(a), DiscardQuery(a);
        if (code == OTA_RT_NTF_OK) {
            ClosePanel(a);
            a->selected = 0;
            return OptionsList(a);
        }
        if (code == OTA_RT_NTF_END) return ClosePanel(a), Finish(a);
        return;
    case OTA_RT_STATE_DISCARD_QUERY:
        if (a->g.panel_owner != kPanelDiscard) return;
        // Leaving the question ends the tone just as agreeing does, only without the discarded
        // note. The back key alone returns to the options.
        if (code == OTA_RT_NTF_LEAVE || code == OTA_RT_NTF_END) return ClosePanel(a), Finish(a);
        if (code == OTA_RT_NTF_BACK) {
            ClosePanel(a);
            // Item 2 is discard, so the list comes back with the entry the user came from.
            a->selected = 2;
            return OptionsList(a);
        }
        if (code == OTA_RT_NTF_OK) {
            ClosePanel(a);
            Note(a, OTA_RT_TXT_DISCARDED);
            return Finish(a);
        }
        return;
    case OTA_RT_STATE_OPTIONS:
        if (code != OTA_RT_NTF_END || a->g.panel_owner != kPanelOptions) return;
        ToneStop(a, a->last_stop);
        ClosePanel(a);
        return Finish(a);
    case OTA_RT_STATE_PREVIEWING:
        if (a->g.panel_owner != kPanelPreview) return;
        if (code == OTA_RT_NTF_STOP) return StopPreview(a);
        if (code == OTA_RT_NTF_END) {
            ClosePanel(a);
            TuneStop(a);
            return Finish(a);
        }
        return;
    default: return;
    }
}

void StartList(App* a);

// Sends the texts once the GenApp part asks for the contents of a panel. The owner number is the
// one given to OpenPanel, and each command has to be in that panel's map to have an effect.
void Fill(GenApp* g, std::uint8_t owner) {
    App* a = Self(g);
    // The text goes in both arguments. The query panel's actions take the second one, so a command
    // with the first alone would not reach them.
    const auto text = [a](std::uint16_t code, OocWord t) { PanelApp_SendPanelCommand2(a, code, t, t); };
    switch (owner) {
    case kPanelQuery:
        text(OTA_RT_CMD_RIGHT, ooc_ptr(TEXT_ID(OTA_RT_TXT_QUERY)));
        text(OTA_RT_CMD_LEFT, ooc_ptr(TEXT_ID(OTA_RT_TXT_BACK)));
        text(OTA_RT_CMD_TEXT, ooc_ptr(TEXT_ID(OTA_RT_TXT_RINGING_TONE)));
        return;
    case kPanelDiscard:
        text(OTA_RT_CMD_RIGHT, ooc_ptr(TEXT_ID(OTA_RT_TXT_DISCARD)));
        text(OTA_RT_CMD_LEFT, ooc_ptr(TEXT_ID(OTA_RT_TXT_BACK)));
        text(OTA_RT_CMD_TEXT, ooc_ptr(a->note_text ? a->note_text : TEXT_ID(OTA_RT_TXT_DISCARD_QUERY)));
        return;
    case kPanelOptions:
        if (a->path == OTA_RT_PATH_CONTENT) PanelApp_SendPanelCommand0(a, OTA_RT_CMD_CONTENT);
        StartList(a);
        return;
    case kPanelPreview:
        // The title action reads the first argument, so one is enough. The empty string stands in
        // for a missing title to avoid a null text.
        PanelApp_SendPanelCommand1(a, OTA_RT_CMD_TITLE, ooc_ptr(a->title ? a->title : kEmpty));
        return;
    default: return;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);

const std::uint16_t kNoLocal[] = {0};
// MessageIn has a case for the call, PC-link and datagram keys listed here. The 0 closes the list,
// so new keys go before it.
const std::uint16_t kIndications[] = {0xFFFF, kCallIndication, kPcLinkTone, Key(WDP_RESOURCE, WDP_UNITDATA_IND), 0};
const std::uint16_t* const kSubscriptions[] = {kNoLocal, kIndications, nullptr};

// Does nothing because MessageIn handles the messages itself before they go to the base class.
void Dispatch(GenApp*, std::uint16_t, OocWord, OocWord, OocWord) {}

const GenAppKind kKind = {&ota_rtApplication_Class, &g_single, offsetof(ota_rtApplication, stack), 4, false,
                          kSubscriptions, 0, SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, nullptr, nullptr, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    // The base comes first, so the fields set below are not overwritten by it. The object number
    // is kept for the name that Bound registers.
    const OocWord r = GenApp_Construct(o, &kKind, a1, a2, a3);
    App* a = Self(o);
    a->object = static_cast<std::uint16_t>(a2);
    a->state = OTA_RT_STATE_CREATED;
    return r;
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&ota_rtApplication_Class, o, id, a1, a2, a3);
    App* a = Self(o);
    // Only the first start sends the bind request; the state has moved on by a second one.
    if (a->state == OTA_RT_STATE_CREATED) {
        Enter(a, OTA_RT_STATE_BINDING);
        BindRequest(a);
    }
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    App* a = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    // The number of payload bytes really present, which the unpackers of tones and datagrams use
    // as their limit. Without a payload the switch is skipped altogether.
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    const auto key = static_cast<std::uint16_t>(a3);
    if (p) switch (key) {
        case Key(WDP_RESOURCE, WDP_HANDLE_OK_RESP): Bound(a, p, n, true); break;
        case Key(WDP_RESOURCE, WDP_HANDLE_FAIL_RESP): Bound(a, p, n, false); break;
        case Key(WDP_RESOURCE, WDP_HANDLE_MARK_RESP): Marked(a); break;
        case Key(WDP_RESOURCE, WDP_HANDLE_UNMARK_RESP): Unmarked(a); break;
        case Key(WDP_RESOURCE, WDP_UNITDATA_IND):
            // A data reference means something only from a sender of this device.
            if (a1 && !ooc_send0(ooc_as<void>(a1), CL_IS_LOCAL)) {
                Log("a datagram from another device; dropped");
                break;
            }
            WdpTone(a, p, n);
            break;
        case kPcLinkTone: PcTone(a, p, n); break;
        case Key(SRVTONE_RESOURCE, TUNE_PLAY_RESP):
        case Key(SRVTONE_RESOURCE, TUNE_PLAY_FAIL_RESP):
        case Key(SRVTONE_RESOURCE, TUNE_EVENT_NTF): TuneAnswer(a, p, key); break;
        case CONTDISP_DISPATCH_IND: Dispatched(a, p); break;
        case CONTDISP_DISPATCH_IND_ACK:
            // An acknowledgement in another state does not belong to an answer sent by Finish, and
            // cleaning up on it would take the tone away in the middle of its flow.
            if (a->state == OTA_RT_STATE_DISPATCHING) ContentDone(a);
            break;
        case kCallIndication:
            if (a->state == OTA_RT_STATE_PREVIEWING) StopPreview(a);
            break;
        default: break;
        }
    // The base class gets each message too, dropped ones included, with the same payload pointer.
    // The handlers above must therefore not free the message.
    return ooc_send_super(&ota_rtApplication_Class, o, id, a1, a2, a3);
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    App* a = Self(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    // Soft notification and panels report through the same event. The descriptor in a2 tells them
    // apart, and codes that reach the panel branch need an open panel, as owner 0 means none.
    if (a->state == OTA_RT_STATE_NOTIFIED && a2 == ooc_ptr(SoftNotification())) {
        SoftNotified(a, code);
        return 0;
    }
    if (a->g.panel_owner != 0) PanelNotified(a, code);
    return 0;
}

OocWord ListChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = Self(o);
    if (a->state != OTA_RT_STATE_OPTIONS) return 0;
    const auto item = static_cast<std::uint8_t>(a1);
    ToneStop(a, kListType);
    // Discard does not wait for the dialog to go. The pointer is dropped now, and the later
    // ListGone finds the discard query state and does nothing more.
    if (item == 2) {
        a->list_dialog = nullptr;
        ClosePanel(a);
        DiscardQuery(a);
        return 0;
    }
    // Play and save are only noted here; ListGone carries them out once the list has gone. An item
    // outside the list, such as 7, counts as 0.
    a->selected = item > 2 ? 0 : item;
    Enter(a, OTA_RT_STATE_OPTION_CHOSEN);
    return 0;
}

// Going back from the list does not drop the tone directly but asks first, by the same steps as
// choosing discard.
OocWord ListLeft(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = Self(o);
    if (a->state != OTA_RT_STATE_OPTIONS) return 0;
    a->list_dialog = nullptr;
    ClosePanel(a);
    DiscardQuery(a);
    return 0;
}

// Only silences the tone and notes the interruption. ListGone opens the list again when the dialog
// has ended.
OocWord ListKey(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = Self(o);
    if (a->state != OTA_RT_STATE_OPTIONS) return 0;
    ToneStop(a, kListType);
    Enter(a, OTA_RT_STATE_OPTIONS_INTERRUPTED);
    return 0;
}

OocWord ListGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = Self(o);
    // Cleared for each state, since StartList refuses to start a list while a dialog is recorded.
    a->list_dialog = nullptr;
    switch (a->state) {
    case OTA_RT_STATE_OPTIONS:
        ToneStop(a, kListType);
        Enter(a, OTA_RT_STATE_OPTIONS_INTERRUPTED);
        return 0;
    case OTA_RT_STATE_OPTIONS_INTERRUPTED:
        ClosePanel(a);
        // The content path has no tone waiting to come back to: the list
        // opens again there as well.
        OptionsList(a);
        return 0;
    case OTA_RT_STATE_OPTION_CHOSEN:
        ClosePanel(a);
        // Anything but 0 is save here, because ListChosen lets only 0 and 1 into this state.
        if (a->selected == 0) Preview(a);
        else Save(a);
        return 0;
    default: return 0;
    }
}

OocWord SaveReport(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    App* a = Self(o);
    // The dialog reports twice. The first report carries the result, which is stored; the second,
    // in the saving state, acts on it, so the source and request stay in place until then.
    if (a->state == OTA_RT_STATE_SAVE_STARTED) {
        a->save_status = static_cast<std::uint32_t>(a1);
        a->save_dialog = nullptr;
        Enter(a, OTA_RT_STATE_SAVING);
        return 0;
    }
    if (a->state != OTA_RT_STATE_SAVING) return 0;
    switch (a->save_status) {
    case 1:
    case 3: Finish(a); return 0;
    // The tone is kept and the list opens again with item 1, save, selected. The other results end
    // the tone, the unknown ones after a note that it was not saved.
    case 2:
        a->selected = 1;
        OptionsList(a);
        return 0;
    default:
        Note(a, OTA_RT_TXT_NOT_SAVED);
        Finish(a);
        return 0;
    }
}

// Maps events to handlers; those not listed here are left to PanelApp_Class. The last entry is a
// terminator and is not counted in the class below, which gives 11 events.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {OPT_DELEG_CHOSEN, ListChosen},
    {OPT_DELEG_BACK, ListLeft},
    {OPT_DELEG_KEY, ListKey},
    {OPT_DELEG_GONE, ListGone},
    {FILE_SAVE_DELEG_REPORT, SaveReport},
    {0, nullptr},
};

}  // namespace

const OocClass ota_rtApplication_Class = {&ota_rtApplication_Class, &PanelApp_Class, kEvents,
                                          static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                          sizeof(ota_rtApplication), "ota_rtApplication"};

// There is one instance: later calls return it and ignore their object number. If creation gave
// null, the next call tries again.
void* ota_rtApplication_create(std::uint16_t object) {
    if (g_instance) return g_instance;
    g_instance = static_cast<App*>(GenApp_Create(&kKind, object, nullptr));
    return g_instance;
}

void ota_rtApplication_start_entry(std::uint16_t object) { ota_rtApplication_create(object); }

// Null until ota_rtApplication_create has succeeded, and again after ota_rt_forget_for_test.
ota_rtApplication* ota_rt_instance() { return g_instance; }

// Forgets the instance without deleting it, so an object that still exists is the caller's
// concern. Both variables are reset together, or the next creation would start from a mixed state.
void ota_rt_forget_for_test() {
    g_instance = nullptr;
    g_single = false;
}
