/*
 * Carries out the browser engine's requests to the phone, and offers them to the engine as two
 * constant tables of functions. A dialog request first installs the caller's callback, then builds
 * a heap record or picks a text and sends it as an event to the widget object; the function
 * returns without the user's answer, which is the callback's business. WTA requests go out as one
 * packed message to a resource, while calls and phonebook entries go to the extensions object.
 * Load progress, focus and the menu are read from one shared state record, which the application
 * can replace with its own.
 */
#include "rz_browser_appservices.h"

#include <cstring>

#include "AppServices.h"
#include "SimStatusCounters.h"
#include "imode_ext_events.h"
#include "wta_sm.h"
#include "cm_commgr.h"
#include "rz_hed_header.h"
#include "rz_hed_loader.h"
#include "rz_mvc_ujxshell.h"
#include "rz_selectlist.h"
#include "rz_widgetif.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "text.h"
#include "text_ids.h"
#include "wait_note_app.h"

// The WAE user agent's texts of a browser status and of an HTTP status
// (0: no text).
#include "rz_wae.h"

namespace {

constexpr std::uint8_t kWtaResource = 0x88;
constexpr std::uint8_t kWtaMessage = 5;
constexpr std::uint16_t kMenuClose = 0x9850;
constexpr std::uint16_t kSelectListClose = 0x9828;
constexpr std::uint32_t kPromptMinimum = 64;
constexpr RZ_Uint32 kLocationHeaderToken = 0xFF01;

// The services work on this record until another one is set, so g_state is not null even before
// the application has registered its state.
RZ_Browser_AppState_t g_ownState;
RZ_Browser_AppState_t* g_state = &g_ownState;

// A string of a record: a text id stays, a string is copied; `failed` is
// set when the copy cannot be made.
const RZ_Ucs2* CopyText(const RZ_Ucs2* text, bool& failed) {
    // A text id is a number carried in a pointer, so it must be passed on as it is and not read as
    // characters. Null stays null and does not count as a failure, which lets a caller copy
    // several strings and test `failed` once at the end.
    if (!text || text_is_id(text)) return text;
    RZ_Ucs2* copy = RZ_Str_Strdup(text);
    if (!copy) failed = true;
    return copy;
}

// The previous callback is dropped before the new one is considered, so a dialog without a
// callback cannot answer to the caller of an earlier dialog.
void Register(RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback) {
    RZWidgetIF_ResetCallback();
    if (callback) RZWidgetIF_SetCallback(callbackObject, callback);
}

// Gives a zeroed record or null. The zeroing matters on the error paths: a record deleted half
// filled then holds null, not garbage, in the fields not yet set. Use it only for plain records
// that may be cleared with memset.
template <class Record>
Record* NewRecord() {
    auto* record = static_cast<Record*>(RZ_Mem_Malloc(sizeof(Record)));
    if (record) std::memset(record, 0, sizeof(Record));
    return record;
}

// Builds the record for alerts and confirmations. Until the event is sent the record belongs to
// this function, which deletes it if a copy fails; afterwards it is left to the receiver and must
// not be touched here. Success means that the request was sent, not that the user has answered.
RZ_Status_t SendMessageRecord(const RZ_Ucs2* message, const RZ_Ucs2* firstText, const RZ_Ucs2* secondText) {
    auto* record = NewRecord<RZWidgetIF_MessageRecord>();
    if (!record) return RZ_STAT_FAILURE;
    bool failed = false;
    record->firstText = CopyText(firstText, failed);
    record->secondText = CopyText(secondText, failed);
    record->message = CopyText(message, failed);
    if (failed) {
        RZWidgetIF_MessageRecord_Delete(record);
        return RZ_STAT_FAILURE;
    }
    RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_WIDGET_IF, RZWIDGETIF_QUERY, reinterpret_cast<std::uintptr_t>(record),
                         RZWIDGETIF_KIND_QUERY_2);
    return RZ_STAT_SUCCESS;
}

// An editor record with a zeroed buffer of maxLength + 1 characters holding
// the initial text when it fits.
RZWidgetIF_EditorRecord* NewEditorRecord(const RZ_Ucs2* title, const RZ_Ucs2* initial, std::uint32_t maxLength,
                                         std::uint32_t flags, std::uint8_t kind) {
    auto* record = NewRecord<RZWidgetIF_EditorRecord>();
    if (!record) return nullptr;
    bool failed = false;
    record->title = CopyText(title, failed);
    // One character more than maxLength leaves room for the terminator: a limit of 64 allocates 65
    // characters.
    record->buffer = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((maxLength + 1) * sizeof(RZ_Ucs2)));
    if (failed || !record->buffer) {
        RZWidgetIF_EditorRecord_Delete(record);
        return nullptr;
    }
    std::memset(record->buffer, 0, (maxLength + 1) * sizeof(RZ_Ucs2));
    // An initial text that is an id or longer than the limit is left out, not cut, so the editor
    // starts empty. Exactly maxLength characters still fit, because the terminator has its own
    // place.
    if (initial && !text_is_id(initial) && RZ_Str_StrlenWide(initial) <= maxLength) RZ_Str_Strcpy(record->buffer, initial);
    // The record keeps the limit in 16 bits, so the limit passed in must not exceed 0xFFFF or it
    // would no longer match the buffer. RZ_Browser_ShowPrompt caps its value for this reason.
    record->maxLength = static_cast<RZ_Uint16>(maxLength);
    record->flags = flags;
    record->kind = kind;
    return record;
}

// Tells an empty string from no string. Null and text ids give false, and the id test has to come
// before the read of the first character because an id does not point to text.
bool IsGivenButEmpty(const RZ_Ucs2* text) { return text && !text_is_id(text) && !*text; }

// Packs the strings behind an 8-byte head into a single message, with the operation number in the
// head's fifth byte. The size is computed from the same list that is packed afterwards, so both
// calls must see the same strings and count. No message buffer gives RZ_STAT_OUT_OF_MEMORY; a
// nonzero result from the send gives RZ_STAT_FAILURE.
RZ_Status_t WtaRequest(std::uint8_t operation, const RZ_Ucs2* const* strings, unsigned count) {
    const auto* const* list = reinterpret_cast<const std::uint16_t* const*>(strings);
    const std::size_t listBytes = ucs2_list_packed_size(list, count);
    constexpr std::size_t kHead = 8;
    std::uint8_t* msg = CM_KMFMes_AllocNoWait(static_cast<std::uint32_t>(kHead + listBytes));
    if (!msg) return RZ_STAT_OUT_OF_MEMORY;
    const std::uint8_t head[kHead] = {0, kWtaMessage, 0x00, 0x02, operation, 0x00, 0, 0};
    std::memcpy(msg, head, kHead);
    ucs2_list_pack(msg + kHead, list, count);
    void* sender = RZ_Browser_PhoneObject(RZ_BROWSER_OBJECT_APPLICATION);
    return RZ_Browser_SendToResource(kWtaResource, sender, msg) == 0 ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

// While this is null, messages go to the communication manager; a function set here receives them
// instead.
int (*g_resourceSender)(std::uint8_t, void*, std::uint8_t*) = nullptr;

// The name, a 0 byte, the value's low bytes and a 0 byte.
char* HeaderBlock(const char* name, const RZ_Ucs2* wide, const char* narrow) {
    // Either `wide` or `narrow` must be given, and `wide` wins when both are. A name "AB" with the
    // value "xyz" takes 2 + 3 + 2 = 7 bytes: A, B, 0, x, y, z, 0. Wide characters lose their high
    // byte, so only values up to 0xFF survive unchanged.
    const std::size_t nameLength = std::strlen(name);
    const std::size_t valueLength = wide ? RZ_Str_StrlenWide(wide) : std::strlen(narrow);
    auto* block = static_cast<char*>(RZ_Mem_Malloc(nameLength + valueLength + 2));
    if (!block) return nullptr;
    std::memcpy(block, name, nameLength + 1);
    for (std::size_t i = 0; i < valueLength; ++i)
        block[nameLength + 1 + i] = wide ? static_cast<char>(wide[i] & 0xFF) : narrow[i];
    block[nameLength + 1 + valueLength] = 0;
    return block;
}

// Kinds 0 to 3 pick the OK, back, options and exit texts in the order of the table, so kind 2
// gives the options label. Any kind from 4 up sends a null text in place of an id.
RZ_Status_t SoftKey(std::uint16_t command, RZ_Word kind) {
    static const std::uint16_t kTexts[] = {RZ_BROWSER_TEXT_OK, RZ_BROWSER_TEXT_BACK, RZ_BROWSER_TEXT_OPTIONS,
                                           RZ_BROWSER_TEXT_EXIT};
    const RZ_Ucs2* text = kind < 4 ? TEXT_ID(kTexts[kind]) : nullptr;
    RZ_Browser_SendPanelCommand(command, reinterpret_cast<std::uintptr_t>(text));
    return RZ_STAT_SUCCESS;
}

// The notes of script errors: the statuses of the script engine's error
// notifications (and of a script that is not compiled) that have a text of
// their own, by their entry of the language's list of script notes.
struct ScriptNote {
    RZ_Uint32 status;
    unsigned entry;
};
// The entry numbers count from 0 through the parts of the TXT_SCRIPT_NOTES text, which are
// separated by '|'. Reordering that text in any language means changing these numbers too.
constexpr ScriptNote kScriptNotes[] = {
    {140, 0},  // the function is not in the unit
    {137, 1},  // a library function that does not exist
    {139, 2},  // the unit cannot be verified
    {141, 3},  // the unit could not be loaded
    {RZ_STAT_SCRIPT_NOT_COMPILED, 4},
};
// Includes the terminator, so a note is cut after 63 characters.
constexpr unsigned kScriptNoteChars = 64;

// The note of a script error in the phone's language (it lives as long as
// the program); none for another status, or when the language has no text.
const RZ_Ucs2* ScriptNoteText(RZ_Uint32 status) {
    // Each status has its own buffer, so fetching one note does not overwrite the text of another
    // that may still be on display. The buffer is filled again on every call and thus follows a
    // change of language.
    static RZ_Ucs2 texts[sizeof kScriptNotes / sizeof kScriptNotes[0]][kScriptNoteChars];
    for (unsigned i = 0; i < sizeof kScriptNotes / sizeof kScriptNotes[0]; ++i) {
        if (kScriptNotes[i].status != status) continue;
        const ucs2_char* list = text_get(TEXT_ID(TXT_SCRIPT_NOTES), text_current_language);
        unsigned at = 0, n = 0;
        // `at` counts the bars passed so far. For status 137, entry 1, and a list "A|B|C", A is
        // skipped, B is copied while `at` is 1, and the second bar makes it 2 and ends the loop. A
        // list with too few parts leaves n at 0, which is reported as no text.
        for (const ucs2_char* p = list; p && *p && at <= kScriptNotes[i].entry; ++p) {
            if (*p == '|') ++at;
            else if (at == kScriptNotes[i].entry && n + 1 < kScriptNoteChars) texts[i][n++] = *p;
        }
        texts[i][n] = 0;
        return n ? texts[i] : nullptr;
    }
    return nullptr;
}

// Index 9 and 10: not offered by the phone.
void NotProvided() { RZ_ASSERT(!"an application service the phone does not provide was called"); }

// The engine's services record: the load-progress entries without URL
// stand for a script's run, the telephony entries are the table's.
void EngineScriptBegin(void* context) { RZ_Browser_LoadStarted(context, nullptr); }
// A script's run counts in the same loadDepth as page loads, so a script that runs during a load
// neither opens a second wait note nor closes the load's note when it ends.
void EngineScriptEnd(void* context, const RZ_Ucs2* url) { RZ_Browser_LoadStopped(context, url); }

}  // namespace

int RZ_Browser_SendToResource(std::uint8_t resource, void* sender, std::uint8_t* msg) {
    if (g_resourceSender) return g_resourceSender(resource, sender, msg);
    return CM_ComMgr_SendToResource(resource, sender, msg);
}

// Passing null restores the normal route through the communication manager.
void RZ_Browser_SetResourceSenderForTest(int (*send)(std::uint8_t resource, void* sender, std::uint8_t* msg)) {
    g_resourceSender = send;
}

// The pointer is kept, not the contents, so the record must outlive its use here. Null switches
// back to the built-in record; whatever was counted in the other one is not carried over.
void RZ_Browser_SetAppState(RZ_Browser_AppState_t* state) { g_state = state ? state : &g_ownState; }
RZ_Browser_AppState_t* RZ_Browser_GetAppState() { return g_state; }

// ---- Dialogs ----

RZ_Status_t RZ_Browser_ShowAlert(void*, const RZ_Ucs2* message, RZ_Word callbackObject,
                                 RZ_Browser_DialogCallback_f callback) {
    Register(callbackObject, callback);
    return SendMessageRecord(message, TEXT_ID(RZ_BROWSER_TEXT_OK), nullptr);
}

RZ_Status_t RZ_Browser_ShowConfirm(void*, const RZ_Ucs2* message, const RZ_Ucs2* firstText,
                                   const RZ_Ucs2* secondText, RZ_Word callbackObject,
                                   RZ_Browser_DialogCallback_f callback) {
    Register(callbackObject, callback);
    // Only an empty string is replaced by the default label; null is passed on as null. With "" as
    // the first text and null as the second, the record gets the OK text and no second text.
    if (IsGivenButEmpty(firstText)) firstText = TEXT_ID(RZ_BROWSER_TEXT_OK);
    if (IsGivenButEmpty(secondText)) secondText = TEXT_ID(RZ_BROWSER_TEXT_CANCEL);
    return SendMessageRecord(message, firstText, secondText);
}

RZ_Status_t RZ_Browser_ShowPrompt(void*, const RZ_Ucs2* message, const RZ_Ucs2* defaultText,
                                  RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback) {
    Register(callbackObject, callback);
    // The limit follows the default text but stays between 64 and 0xFFFF: a default of 10
    // characters gives 64, one of 100 gives 100. A text id counts as length 0, since it has no
    // characters to measure here.
    std::uint32_t maxLength = defaultText && !text_is_id(defaultText) ? RZ_Str_StrlenWide(defaultText) : 0;
    if (maxLength < kPromptMinimum) maxLength = kPromptMinimum;
    if (maxLength > 0xFFFF) maxLength = 0xFFFF;
    RZWidgetIF_EditorRecord* record = NewEditorRecord(message, defaultText, maxLength, RZWIDGETIF_EDIT_ALPHA, 0);
    if (!record) return RZ_STAT_FAILURE;
    RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_WIDGET_IF, RZWIDGETIF_EDITOR, reinterpret_cast<std::uintptr_t>(record),
                         RZWIDGETIF_KIND_PROMPT);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Browser_ShowErrorNote(void*, RZ_Uint32 status, RZ_Word callbackObject,
                                     RZ_Browser_DialogCallback_f callback) {
    Register(callbackObject, callback);
    // The script notes come first because they are specific to the error; the user agent's text is
    // the fallback for other statuses and for a language without a script note. If neither has a
    // text, no note is sent and the result is still success.
    const RZ_Ucs2* text = ScriptNoteText(status);
    if (!text)
        if (const RZ_Uint16 id = RZ_Wae_GetErrorTextId(static_cast<RZ_Int32>(status))) text = TEXT_ID(id);
    if (text)
        RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_WIDGET_IF, RZWIDGETIF_NOTE, reinterpret_cast<std::uintptr_t>(text),
                             RZWIDGETIF_KIND_NOTE_1);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Browser_ShowHttpErrorNote(void*, RZ_Uint32 httpStatus, const RZ_Ucs2*, RZ_Word callbackObject,
                                         RZ_Browser_DialogCallback_f callback) {
    Register(callbackObject, callback);
    // A text id of 0 means that the status has no text, and then no event is sent.
    if (const RZ_Uint16 id = RZ_Wae_GetHttpStatusTextId(httpStatus))
        RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_WIDGET_IF, RZWIDGETIF_NOTE, reinterpret_cast<std::uintptr_t>(TEXT_ID(id)),
                             RZWIDGETIF_KIND_NOTE_1);
    return RZ_STAT_SUCCESS;
}

// ---- WTA requests ----

RZ_Status_t RZ_Browser_WtaRequest0(const RZ_Ucs2* first) { return WtaRequest(0, &first, 1); }
RZ_Status_t RZ_Browser_WtaRequest1(const RZ_Ucs2* first) { return WtaRequest(1, &first, 1); }
// The two strings are packed in argument order, so swapping them changes the message.
RZ_Status_t RZ_Browser_WtaRequest2(const RZ_Ucs2* first, const RZ_Ucs2* second) {
    const RZ_Ucs2* strings[] = {first, second};
    return WtaRequest(2, strings, 2);
}

// ---- Request headers ----

RZ_Status_t RZ_Browser_AddLocationHeaders(void*, void*, const RZ_Ucs2* firstFormat, const RZ_Ucs2* secondFormat,
                                          RZ_Object_Core_t* header) {
    struct Field {
        const char* name;
        const RZ_Ucs2* wide;
        const char* narrow;
    };
    // A missing format is sent as an empty value and not as null, because HeaderBlock would
    // otherwise fall back to the null narrow string and measure it.
    static const RZ_Ucs2 kNone[] = {0};
    const Field fields[] = {
        {"X-VELTO-WAP-LOC-LOCATIONINFO-METHOD", nullptr, "GSM"},
        {"X-VELTO-WAP-LOC-LL-FORMAT", firstFormat ? firstFormat : kNone, nullptr},
        {"X-VELTO-WAP-LOC-PN_FORMAT", secondFormat ? secondFormat : kNone, nullptr},
        {"X-VELTO-WAP-LOC-GSM-INFORMATION", nullptr, "FAKEGSMINFOFAKEGSMINFO"},
    };
    for (const Field& field : fields) {
        char* block = HeaderBlock(field.name, field.wide, field.narrow);
        // Fields added before a failed allocation stay in the header; they are not taken back.
        if (!block) return RZ_STAT_OUT_OF_MEMORY;
        RZ_HED_Header_AddField(reinterpret_cast<RZ_HED_Header_t*>(header), kLocationHeaderToken, block);
        // The block is freed right after the call, so the header must not be left relying on this
        // memory.
        RZ_Mem_Free(block);
    }
    return RZ_STAT_SUCCESS;
}

// ---- Form input ----

RZ_Status_t RZ_Browser_ShowInputBox(const RZ_FBox_EditorRequest_t* request, RZ_Word callbackObject,
                                    RZ_Browser_DialogCallback_f callback) {
    // The callback is replaced before the request is checked, so even a failing call removes the
    // one that was set before.
    Register(callbackObject, callback);
    if (!request) return RZ_STAT_FAILURE;
    RZ_Browser_InputAnalysis_t analysis{};
    if (!RZ_Browser_AnalyseInput(request, &analysis)) return RZ_STAT_FAILURE;
    RZWidgetIF_EditorRecord* record =
        NewEditorRecord(request->title, request->text, analysis.maxLength, analysis.flags, 1);
    if (!record) {
        // The mask has not reached a record yet, so deleting the record could not have released it
        // and it is freed here.
        RZ_Mem_Free(analysis.mask);
        return RZ_STAT_FAILURE;
    }
    // From here on the record carries the mask, and this function must not free it any more.
    record->mask = analysis.mask;
    RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_WIDGET_IF, RZWIDGETIF_EDITOR, reinterpret_cast<std::uintptr_t>(record),
                         RZWIDGETIF_KIND_INPUT);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Browser_ShowSelectList(void* selectRequest, RZ_Word callbackObject,
                                      RZ_Browser_DialogCallback_f callback) {
    // The callback is handed over together with the request and does not go through Register as in
    // the other dialogs.
    RZWidgetIF_ShowSelectList(static_cast<RZ_FBox_SelectListRequest*>(selectRequest), callbackObject, callback);
    return RZ_STAT_SUCCESS;
}

// The text goes to the viewer as the caller's own pointer, without the copy that the message and
// editor records make.
RZ_Status_t RZ_Browser_ShowText(const RZ_Ucs2* text, RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback) {
    Register(callbackObject, callback);
    RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_WIDGET_IF, RZWIDGETIF_VIEWER, reinterpret_cast<std::uintptr_t>(text),
                         RZWIDGETIF_KIND_VIEWER);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Browser_CloseSelectList() {
    RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_SELECT_LIST, kSelectListClose);
    return RZ_STAT_SUCCESS;
}

// ---- Images ----

namespace {
// The picture viewer of the UI task: a new page (request, request) and an
// image of the page (value).
constexpr std::uint16_t kPictureViewerObject = 0x66;
constexpr std::uint16_t kPictureViewerNewPage = 0x7220;
constexpr std::uint16_t kPictureViewerImage = 0x7237;
}  // namespace

RZ_Status_t RZ_Browser_OpenPictureViewer(void* imageRequest) {
    const auto word = reinterpret_cast<std::uintptr_t>(imageRequest);
    RZ_Browser_SendEvent(kPictureViewerObject, kPictureViewerNewPage, word, word);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Browser_PictureViewerEvent(RZ_Word value) {
    RZ_Browser_SendEvent(kPictureViewerObject, kPictureViewerImage, value);
    return RZ_STAT_SUCCESS;
}

// ---- Load progress ----

RZ_Status_t RZ_Browser_LoadStarted(void*, const RZ_Ucs2*) {
    RZ_Browser_AppState_t* state = g_state;
    // Only the outermost start shows the wait note. Two nested starts take the depth from 0 to 1
    // to 2 and send one event. Before the first page has been shown, the first-load panel is used
    // instead of the page-load panel.
    if (state->loadDepth == 0) {
        const PANEL_DEFINITION* panel = state->pageShown ? &WML_WaitNote_PageLoadPanel : &WML_WaitNote_FirstLoadPanel;
        RZ_Browser_SendEvent(WAIT_NOTE_APP_OBJECT, WAIT_NOTE_SHOW,
                             reinterpret_cast<std::uintptr_t>(RZ_Browser_PhoneObject(RZ_BROWSER_OBJECT_APPLICATION)),
                             reinterpret_cast<std::uintptr_t>(panel));
    }
    // The count stops at 0xFF so that it cannot wrap to 0, which would make a load in progress
    // look like none.
    if (state->loadDepth < 0xFF) ++state->loadDepth;
    SimBrowserLoadingSet(true);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Browser_LoadStopped(void*, const RZ_Ucs2*) {
    RZ_Browser_AppState_t* state = g_state;
    // Tested before the decrement, so the note is hidden by the stop that takes the depth from 1
    // to 0. A stop from 2 to 1 leaves it on screen, and a stop at depth 0 sends nothing and does
    // not count below zero.
    if (state->loadDepth == 1) RZ_Browser_SendEvent(WAIT_NOTE_APP_OBJECT, WAIT_NOTE_HIDE);
    if (state->loadDepth > 0) --state->loadDepth;
    SimBrowserLoadingSet(state->loadDepth > 0);
    return RZ_STAT_SUCCESS;
}

// ---- Soft keys ----

RZ_Status_t RZ_Browser_SetLeftSoftKey(RZ_Word kind) { return SoftKey(RZ_BROWSER_PANEL_LEFT_SOFT_KEY, kind); }
RZ_Status_t RZ_Browser_SetRightSoftKey(RZ_Word kind) { return SoftKey(RZ_BROWSER_PANEL_RIGHT_SOFT_KEY, kind); }

// ---- Telephony ----

RZ_Status_t RZ_Browser_MakeCall(RZ_Ucs2* number) {
    RZ_Ucs2* cleaned = RZ_Browser_CleanNumber(number);
    // No number left after cleaning ends the request here, before anything is sent.
    if (!cleaned) return RZ_STAT_FAILURE;
    // The cleaned number passes to the extensions with the event. When their object does not exist
    // nobody takes the string over, so it is freed here, and the result is success in both cases.
    if (RZ_Browser_PhoneObject(IMODE_EXT_APP_OBJECT))
        RZ_Browser_SendEvent(IMODE_EXT_APP_OBJECT, IMODE_EXT_CALL, reinterpret_cast<std::uintptr_t>(cleaned));
    else
        RZ_Mem_Free(cleaned);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Browser_AddPhonebookEntry(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* extra) {
    RZ_Ucs2* cleaned = RZ_Browser_CleanNumber(number);
    if (!cleaned) return RZ_STAT_FAILURE;
    // The extensions take the three strings over: the name and the extra
    // text go as copies.
    if (RZ_Browser_PhoneObject(IMODE_EXT_APP_OBJECT)) {
        // The copies are made only once a receiver is known to exist, so the other branch has just
        // the cleaned number to free. A missing name or extra text is sent as null.
        RZ_Ucs2* nameCopy = name ? RZ_Str_Strdup(name) : nullptr;
        RZ_Ucs2* extraCopy = extra ? RZ_Str_Strdup(extra) : nullptr;
        RZ_Browser_SendEvent(IMODE_EXT_APP_OBJECT, IMODE_EXT_ADD_PHONEBOOK, reinterpret_cast<std::uintptr_t>(nameCopy),
                             reinterpret_cast<std::uintptr_t>(cleaned), reinterpret_cast<std::uintptr_t>(extraCopy));
    } else {
        RZ_Mem_Free(cleaned);
    }
    return RZ_STAT_SUCCESS;
}

// ---- State ----

RZ_Status_t RZ_Browser_HasFocus() { return g_state->focused ? 1 : 0; }

RZ_Status_t RZ_Browser_Close(RZ_Word) {
    RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_APPLICATION, RZ_BROWSER_APP_CLOSE);
    // The menu is looked up after the application has been sent its close event, so a change that
    // event makes to the state counts here. Without a menu there is nothing further to close.
    if (g_state->menu) ooc_send(g_state->menu, kMenuClose, 0, 0, 0);
    return RZ_STAT_SUCCESS;
}

// ---- The tables ----

const RZ_HED_AppServices_t RZ_Browser_EngineServices = {EngineScriptBegin, EngineScriptEnd, RZ_Browser_MakeCall,
                                                        RZ_Browser_AddPhonebookEntry, nullptr,
                                                        &RZ_Browser_AppServicesTable, nullptr};

// The entries are positional and must keep the order of the structure's fields. NotProvided fills
// two slots so that a call there trips an assertion and does not jump through null. This table and
// RZ_Browser_EngineServices point to each other, so either one leads to the other.
const RZ_Browser_AppServices_t RZ_Browser_AppServicesTable = {
    RZ_Browser_ShowAlert,
    RZ_Browser_ShowConfirm,
    RZ_Browser_ShowPrompt,
    {RZ_Browser_ShowErrorNote, RZ_Browser_ShowHttpErrorNote},
    RZ_Browser_WtaRequest0,
    RZ_Browser_WtaRequest1,
    RZ_Browser_WtaRequest2,
    RZ_Browser_AddLocationHeaders,
    NotProvided,
    NotProvided,
    RZ_Browser_ShowInputBox,
    RZ_Browser_ShowSelectList,
    RZ_Browser_ShowText,
    RZ_Browser_OpenPictureViewer,
    RZ_Browser_PictureViewerEvent,
    {RZ_Browser_LoadStarted, RZ_Browser_LoadStopped},
    {},
    RZ_Browser_SetLeftSoftKey,
    RZ_Browser_SetRightSoftKey,
    RZ_Browser_CloseSelectList,
    RZ_Browser_MakeCall,
    RZ_Browser_AddPhonebookEntry,
    RZ_Browser_HasFocus,
    RZ_Browser_Close,
    &RZ_Browser_EngineServices};
