// smshndlrApplication: its event table, the wait states and the steps of
// the save jobs. Every reply of the memory and time servers is taken only
// in the wait state that awaits it and read within the bytes it has; a
// reply too short for what is read from it is logged and dropped.
#include "sms_store_handler.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "confq_deleg.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "query_deleg.h"
#include "sm_runtime.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_subblock.h"
#include "sms_ui_params.h"
#include "text.h"
#include "time_lib.h"
#include "wait_deleg.h"
// The common dialogs it starts: the folder chooser and the message reader
// of the SMS applications, the phonebook's browser and number chooser.
// The browser lies above the handler: it is started through the creation
// hook its side registers, its header read for the records only.
#include "NumberChooser.h"
#include "blank_app.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "mfetch_browser_hook.h"
#include "opt_app.h"
#include "sms_fcd.h"
#include "smsread.h"

namespace {

constexpr std::uint8_t kTimeResource = 0x19;
constexpr std::uint8_t kClockReq = 0x0A, kClockResp = 0x0B;
constexpr std::uint16_t kNoteEnded = 0x41;
constexpr std::uint16_t kPhoneMemory = 2;
constexpr std::uint16_t kTemplates = 5, kOutbox = 3, kArchive = 4, kInbox = 2;
constexpr std::uint8_t kNoFolder = 7;
constexpr std::size_t kNameChars = 40;
constexpr std::size_t kTextUnits = 460;
constexpr std::size_t kNoteUnits = 140;
constexpr std::uint16_t kRetryTicks = 4;
constexpr std::uint8_t kTimerUser = 1;
constexpr std::uint8_t kNoEntryMemory = 254;
constexpr std::uint16_t kNoEntry = 0xFFFF;
// The phonebook's entry container: the name field (7, text at byte 6) and
// the number fields (11, text at byte 10).
constexpr std::uint8_t kNameBlock = 7, kNumberBlock = 11;
constexpr unsigned kNameTextAt = 6, kNumberTextAt = 10;
// The browser's list: the memory in use, the list view of the setting, in
// alphabetical order, the chosen entry read whole.
constexpr std::uint8_t kBrowseMemoryInUse = 254;
constexpr std::uint32_t kBrowseViewSetting = 0, kBrowseAlphabetical = 1;

// Texts of the delegates.
constexpr std::uint16_t kTxtYes = 0x0AEB, kTxtNo = 0x0ACB, kTxtDelete = 0x0ACD, kTxtBack = 0x0AAB;
constexpr std::uint16_t kTxtSelect = 0x0AD8, kTxtOpen = 0x0AD0;
constexpr std::uint16_t kTxtPickTitle = 0x0841, kTxtPicturesTitle = 0x02AE, kTxtPicturesText = 0x0AEA;
constexpr std::uint16_t kTxtSaveTitle = 0x0456, kTxtFullText = 0x0ACF;
constexpr std::uint16_t kTxtPhonebookTitle = 0x0826, kTxtUseText = 0x0A34, kTxtUseNumber = 0x0AA3;
constexpr std::uint16_t kTxtView = 0x02B8, kTxtDeleteItem = 0x02B6;
constexpr std::uint16_t kTxtReaderPictures = 0x02BE, kTxtReaderFull = 0x0AD5;
constexpr std::uint16_t kTxtWaitNote = 0x0475;
constexpr OocWord kWaitNoteValue = 0x80000067;

// Folder chooser views and reader modes.
constexpr std::uint16_t kViewSave = 263, kViewSaveWide = 265;
constexpr std::uint8_t kReaderPick = 2, kReaderPictures = 3, kReaderOther = 6;

// Wait states.
enum : std::uint8_t {
    kWaitNone = 0,
    kWaitJob,
    kWaitStatus,
    kWaitBrowse,
    kWaitConfirm,
    kWaitClock,
    kWaitReference,
    kWaitErase,
    kWaitWrite,
    kWaitName,
    kWaitWriteNamed,
    kWaitRename,
    kWaitNote,
    kWaitRetry,
    kWaitChooser,
    kWaitChooserEnded,
    kWaitPhonebook,
    kWaitNumber,
    kWaitOptions,
    kWaitRead,
    kWaitReader,
    kWaitFinished,
};

// Return points of the shared wait states.
enum : std::uint16_t {
    kRpRoomPartly = 1,
    kRpBusyChooser = 4,
    kRpBusyBrowser = 5,
    kRpBusyReader = 6,
    kRpBusyNumbers = 13,
    kRpPickMessage = 17,
    kRpReaderAfterPick = 20,
    kRpConfirmFirst = 21,
    kRpChooserSave = 22,
    kRpMemoryFull = 26,
    kRpEraseBeforeWrite = 9,
    kRpEraseRetry = 27,
    kRpBrowser = 14,
    kRpNumbers = 15,
    kRpPbOptions = 16,
    kRpFullChooser = 32,
    kRpFullOptions = 33,
    kRpFullReader = 34,
};

// The single-instance delegates the handler starts, retried while busy.
enum class Deleg : std::uint8_t { Chooser, Browser, Reader, Numbers };

const std::uint16_t* const kNoSubscriptions[] = {nullptr};

struct H {
    PanelApp app;
    SM_StateStackN<5> stack;
    std::uint8_t outcome;
    std::uint16_t job;
    void* owner;
    void* blank;
    void* wait_note;
    void* confirmation;
    void* query;
    void* chooser;
    void* reader;
    void* browser;
    void* numbers;
    void* options;
    ConfqDelegQuestion* confirmation_block;
    QueryParams* query_block;
    FCD_REQUEST* chooser_block;
    SmsreadStoredParams* reader_block;
    MbrListStart* browser_block;
    AdmStartReq* numbers_block;
    MbrResult* kept_entry;     // the phonebook pick, for a return to the browser
    text_param note_block;
    ucs2_char note_text[kNoteUnits];
    ucs2_char name[kNameChars + 1];
    ucs2_char text[kTextUnits];
    FCD_RESULT selection;  // the chooser's last selection; its code says how it ended
    WaitNoteStart wait_block;
    SmsMessage* message;
    std::uint16_t memory, location;
    std::uint16_t free_count;
    std::uint16_t saved_memory, saved_location;
    std::uint16_t list_extra;
    std::uint32_t list_index;
    time_date clock_date;
    time_of_day clock_time;
    std::uint8_t flags;
    std::uint8_t part_index;
    std::uint8_t memory_step;
    std::uint8_t chooser_kind;
    std::uint8_t chooser_memory;
    std::uint8_t entry_memory;
    std::uint8_t number_kind;
    std::uint8_t folder;
    std::uint8_t parts_to_write;
    std::uint8_t new_message;
    std::uint8_t confirm_first;
    std::uint8_t retry_pending;
    std::uint8_t wait;
    std::uint8_t ending;  // deleted while the chooser closes: freed on its close report
    std::uint8_t browser_cancelling;  // inside the cancel sent to the browser
    std::uint32_t timer;
};

H* g_instance = nullptr;

H* Self(void* o) { return static_cast<H*>(o); }

void Log(const char* what) { std::fprintf(stderr, "SMS_STORE_HANDLER : %s\n", what); }

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

std::uint8_t Parts(const SmsMessage* m) { return m->part_count > 1 ? m->part_count : 1; }

bool Silent(const H* h) { return (h->flags & SMSHNDLR_FLAG_SILENT) != 0; }

void Send(H* h, std::uint8_t resource, std::uint8_t* request, std::uint8_t wait) {
    if (!request) {
        Log("no message block for a request");
        return;
    }
    h->wait = wait;
    CM_ComMgr_SendToResource(resource, h, request);
}

// Copies a text into `dst` of `units`, cut to fit with its terminator.
void CopyText(ucs2_char* dst, std::size_t units, const ucs2_char* src) {
    std::size_t n = 0;
    for (; src && src[n] && n + 1 < units; ++n) dst[n] = src[n];
    dst[n] = 0;
}

// A new copy of a text (null for null).
ucs2_char* NewCopy(const ucs2_char* src) {
    if (!src) return nullptr;
    const std::uint32_t n = ucs2_strlen(src);
    auto* t = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!t) return nullptr;
    std::memcpy(t, src, (n + 1) * sizeof(ucs2_char));
    return t;
}

// The browser's result with what it owns: the entry and the position.
void FreeEntry(MbrResult* a) {
    if (!a) return;
    kmf_sb_seq_free(a->entry);
    if (a->position) os_block_dealloc(a->position);
    os_block_dealloc(a);
}

// ---- The blank backdrop ----
//
// The save jobs keep a blank screen under their notes and questions from
// their first request on, so the display does not fall back to the owner
// meanwhile; it keeps its place on the end key and goes before the answer.

void StartBlank(H* h) {
    if (h->blank) return;
    h->blank = blank_delegApplication_create(0, h);
    if (!h->blank) {
        Log("no blank screen");
        return;
    }
    ooc_send(h->blank, BLANK_DELEG_START, 0, 0, 1);
}

void EndBlank(H* h) {
    if (void* b = h->blank) {
        h->blank = nullptr;
        ooc_send0(b, SMSHNDLR_DELETE);
    }
}

// ---- The wait note ----
//
// Shown while the parts are written (after the delay of the wait note's
// own): text 0x0475, no cancel; done before the result note.

void StartWaitNote(H* h) {
    if (h->wait_note) return;
    h->wait_block = WaitNoteStart{};
    h->wait_block.show = 1;
    h->wait_block.text = ooc_ptr(TEXT_ID(kTxtWaitNote));
    h->wait_block.value = kWaitNoteValue;
    h->wait_note = wait_delegApplication_create(0, h);
    if (!h->wait_note) {
        Log("no wait note");
        return;
    }
    ooc_send1(h->wait_note, WAIT_DELEG_START, ooc_ptr(&h->wait_block));
}

// Done (0x8870), or abandoned at once (0x8874).
void StopWaitNote(H* h, std::uint16_t how = WAIT_DELEG_DONE) {
    if (void* w = h->wait_note) {
        h->wait_note = nullptr;
        ooc_send0(w, how);
    }
}

// ---- Finishing ----

void Answer(H* h) {
    void* block = nullptr;
    std::uint16_t event = 0;
    if (h->job == SMSHNDLR_SAVE) {
        auto* a = static_cast<SmshndlrSaveAnswer*>(os_block_alloc(sizeof(SmshndlrSaveAnswer)));
        std::memset(a, 0, sizeof *a);
        a->outcome = h->outcome;
        a->saved_memory = h->saved_memory;
        a->saved_location = h->saved_location;
        block = a;
        event = SMSHNDLR_SAVE_ANSWER;
    } else if (h->job == SMSHNDLR_SAVE_NAMED) {
        auto* a = static_cast<SmshndlrNamedAnswer*>(os_block_alloc(sizeof(SmshndlrNamedAnswer)));
        std::memset(a, 0, sizeof *a);
        a->outcome = h->outcome;
        if (h->outcome == SMSHNDLR_DONE) {
            a->memory = h->memory;
            a->location = h->location;
        }
        block = a;
        event = SMSHNDLR_NAMED_ANSWER;
    } else if (h->job == SMSHNDLR_PICK_TEXT) {
        auto* a = static_cast<SmshndlrTextAnswer*>(os_block_alloc(sizeof(SmshndlrTextAnswer)));
        std::memset(a, 0, sizeof *a);
        a->outcome = h->outcome;
        if (h->outcome == SMSHNDLR_DONE) {
            a->entry_memory = h->entry_memory;
            a->entry_location = h->location;
            a->number_kind = h->number_kind;
            a->text = NewCopy(h->text);
        }
        block = a;
        event = SMSHNDLR_TEXT_ANSWER;
    } else {
        auto* a = static_cast<SmshndlrMessageAnswer*>(os_block_alloc(sizeof(SmshndlrMessageAnswer)));
        std::memset(a, 0, sizeof *a);
        a->outcome = h->outcome;
        if (h->outcome == SMSHNDLR_DONE) {
            a->location = h->location;
            a->message = h->message;  // now the owner's
            h->message = nullptr;
        }
        block = a;
        event = SMSHNDLR_MESSAGE_ANSWER;
    }
    h->wait = kWaitFinished;
    StopWaitNote(h);
    EndBlank(h);
    void* owner = h->owner;
    h->owner = nullptr;
    if (owner)
        ooc_send1(owner, event, ooc_ptr(block));
    else
        os_block_dealloc(block);
    ooc_send0(h, SMSHNDLR_DELETE);
}

void Finish(H* h, std::uint8_t outcome) {
    h->outcome = outcome;
    Answer(h);
}

// A note on the long (3 s) or the short (1.5 s) note panel; its end
// answers the owner.
void Note(H* h, bool long_note, const ucs2_char* text) {
    h->note_block = text_param_make(text);
    h->wait = kWaitNote;
    ooc_send(h, PANELAPP_NOTE_1, ooc_ptr(long_note ? &NOTE_WARNING : &NOTE_NOTICE), ooc_ptr(&h->note_block), 0);
}

void NoteText(H* h, std::uint16_t id) { Note(h, false, TEXT_ID(id)); }

// The note 0x044C with `argument` put in, kept in the note text buffer.
void SavedInNote(H* h, const ucs2_char* argument) {
    const ucs2_char* t = text_format(TEXT_ID(SMSHNDLR_TXT_SAVED_IN), argument);
    std::size_t n = 0;
    for (; t && t[n] && n + 1 < kNoteUnits; ++n) h->note_text[n] = t[n];
    h->note_text[n] = 0;
    Note(h, false, h->note_text);
}

// ---- Questions ----

void Ask(H* h, std::uint16_t return_point, std::uint16_t title, std::uint16_t a, std::uint16_t b) {
    SM_Free(h->confirmation_block);
    h->confirmation_block = sms_confq_params_new(TEXT_ID(title), TEXT_ID(b), TEXT_ID(a));
    SM_StatePush(h->stack.stack(), return_point);
    h->wait = kWaitConfirm;
    h->confirmation = h->confirmation_block ? confq_delegApplication_create(0, h) : nullptr;
    if (!h->confirmation) {
        Log("no confirmation query; cancelled");
        ooc_send1(h, CONFQ_DELEG_ANSWER, CONFQ_END_KEY);
        return;
    }
    ooc_send1(h->confirmation, CONFQ_DELEG_QUESTION, ooc_ptr(h->confirmation_block));
}

// ---- The delegates ----
//
// The folder chooser, the phonebook browser, the message reader and the
// number chooser exist once at a time: while one cannot be made the
// handler pushes a return point naming it and tries again when the 4-tick
// timer runs out, as often as needed. Each is started as the last step of
// a handler: an answer may come inside the start and end the handler.

constexpr std::uint16_t kBusyPoints[] = {kRpBusyChooser, kRpBusyBrowser, kRpBusyReader, kRpBusyNumbers};

void StartDeleg(H* h, Deleg d);

void RetryLater(H* h, Deleg d) {
    SM_StatePush(h->stack.stack(), kBusyPoints[static_cast<int>(d)]);
    h->retry_pending = kRetryTicks;
    h->wait = kWaitRetry;
    CM_Timer_Start(h->timer, kRetryTicks);
}

void StartDeleg(H* h, Deleg d) {
    switch (d) {
    case Deleg::Chooser:
        h->chooser = sms_fcdApplication_create(0, h);
        if (!h->chooser) return RetryLater(h, d);
        h->wait = kWaitChooser;
        ooc_send1(h->chooser, SMS_FCD_START, ooc_ptr(h->chooser_block));
        return;
    case Deleg::Browser:
        if (!mfetch_browser_hook()) {
            // A phone without a phonebook: nothing to pick from.
            Log("no phonebook browser in this phone");
            return Finish(h, SMSHNDLR_DECLINED);
        }
        h->browser = mfetch_browser_create(0, h);
        if (!h->browser) return RetryLater(h, d);
        // The browser takes the position of the previous pick over (it
        // hands it back with its result, or frees it).
        if (h->kept_entry) {
            h->browser_block->position = h->kept_entry->position;
            h->kept_entry->position = nullptr;
        }
        h->wait = kWaitPhonebook;
        ooc_send(h->browser, MBR_START_LIST, ooc_ptr(h->browser_block), 0, 0);
        return;
    case Deleg::Reader:
        h->reader = smsreadApplication_create(0, h);
        if (!h->reader) return RetryLater(h, d);
        h->wait = kWaitReader;
        ooc_send1(h->reader, SMSREAD_START_STORED, ooc_ptr(h->reader_block));
        return;
    case Deleg::Numbers:
        h->numbers = admApplication_create(0, h);
        if (!h->numbers) return RetryLater(h, d);
        h->wait = kWaitNumber;
        ooc_send1(h->numbers, ADM_START_REQ, ooc_ptr(h->numbers_block));
        return;
    }
}

// The folder chooser on `view` with the handler's chooser kind, the list
// index as its position and first line; `return_point` says what its end
// continues.
void OpenChooser(H* h, std::uint16_t return_point, std::uint16_t view, std::uint16_t title, std::uint16_t text) {
    SM_Free(h->chooser_block);
    h->chooser_block = static_cast<FCD_REQUEST*>(SM_ZeroedAlloc(sizeof(FCD_REQUEST)));
    if (!h->chooser_block) {
        Log("no block for the folder chooser; cancelled");
        return Finish(h, SMSHNDLR_CANCELLED);
    }
    FCD_REQUEST* b = h->chooser_block;
    b->kind = view;
    b->filter = h->chooser_kind;
    b->key_a_text = ooc_ptr(TEXT_ID(text));
    CopyText(b->title, SMS_FCD_TITLE_CHARS + 1, text_get(TEXT_ID(title), text_current_language));
    b->focus = static_cast<std::uint16_t>(h->list_index);
    b->top = static_cast<std::uint16_t>(h->list_index);
    // A chooser that closes without a selection counts as the other key.
    std::memset(&h->selection, 0, sizeof h->selection);
    h->selection.code = SMS_FCD_OTHER_KEY;
    SM_StatePush(h->stack.stack(), return_point);
    StartDeleg(h, Deleg::Chooser);
}

std::uint8_t ReaderMode(const H* h) {
    return h->chooser_kind == 1 ? kReaderPick : h->chooser_kind == 2 ? kReaderPictures : kReaderOther;
}

// The message reader on the stored message at `location` of memory 5.
void OpenReader(H* h, std::uint16_t return_point, std::uint16_t location, std::uint16_t title) {
    SM_Free(h->reader_block);
    h->reader_block = static_cast<SmsreadStoredParams*>(SM_ZeroedAlloc(sizeof(SmsreadStoredParams)));
    if (!h->reader_block) {
        Log("no block for the message reader; cancelled");
        return Finish(h, SMSHNDLR_CANCELLED);
    }
    // Label A takes the pick (answer 1), label B goes back (2), label C
    // carries the title's action (5).
    SmsreadStoredParams* b = h->reader_block;
    b->location = location;
    b->memory = static_cast<std::uint8_t>(kTemplates);
    b->layout = ReaderMode(h);
    b->label_a = (h->flags & SMSHNDLR_FLAG_READER) ? ooc_ptr(TEXT_ID(kTxtPickTitle)) : 0;
    b->label_b = ooc_ptr(TEXT_ID(kTxtBack));
    b->label_c = title ? ooc_ptr(TEXT_ID(title)) : 0;
    SM_StatePush(h->stack.stack(), return_point);
    StartDeleg(h, Deleg::Reader);
}

// The two-item options list (it cannot be busy); with flag 0x8000 its
// choice is its last word, so the choice is carried out at once.
void OpenOptions(H* h, std::uint16_t return_point, const ucs2_char* title, std::uint16_t item0,
                 std::uint16_t item1) {
    const ucs2_char* items[] = {TEXT_ID(item0), TEXT_ID(item1), nullptr};
    OptListDelegStart* b = sms_optlist_params_new(title, items, static_cast<std::uint8_t>(h->list_index),
                                                  static_cast<std::uint8_t>(h->list_extra));
    h->options = b ? opt_delegApplication_create(0, h) : nullptr;
    if (!h->options) {
        SM_Free(b);
        Log("no options list; cancelled");
        return Finish(h, SMSHNDLR_CANCELLED);
    }
    b->flags |= OPT_FLAG_NO_GONE;
    SM_StatePush(h->stack.stack(), return_point);
    h->wait = kWaitOptions;
    ooc_send1(h->options, OPT_DELEG_START, ooc_ptr(b));
    SM_Free(b);  // the list keeps its own copy
}

// The phonebook browser, at the entry of the previous pick when there is
// one.
void OpenBrowser(H* h) {
    SM_Free(h->browser_block);
    h->browser_block = static_cast<MbrListStart*>(SM_ZeroedAlloc(sizeof(MbrListStart)));
    if (!h->browser_block) {
        Log("no block for the phonebook browser; cancelled");
        return Finish(h, SMSHNDLR_CANCELLED);
    }
    MbrListStart* b = h->browser_block;
    b->memory = kBrowseMemoryInUse;
    b->view = kBrowseViewSetting;
    b->order = kBrowseAlphabetical;
    b->return_entry = 1;
    b->title = ooc_ptr(TEXT_ID(kTxtPhonebookTitle));
    b->label_1 = ooc_ptr(TEXT_ID(kTxtOpen));
    b->label_2 = ooc_ptr(TEXT_ID(kTxtBack));
    b->start_location = -1;
    StartDeleg(h, Deleg::Browser);
}

// The number chooser of the picked entry.
void OpenNumbers(H* h) {
    SM_Free(h->numbers_block);
    h->numbers_block = static_cast<AdmStartReq*>(SM_ZeroedAlloc(sizeof(AdmStartReq)));
    if (!h->numbers_block) {
        Log("no block for the number chooser; cancelled");
        return Finish(h, SMSHNDLR_CANCELLED);
    }
    AdmStartReq* b = h->numbers_block;
    b->title = TEXT_ID(kTxtSelect);
    b->soft_key = TEXT_ID(kTxtBack);
    b->flags = 35;
    b->value = h->location;
    b->byte = h->entry_memory;
    b->byte2 = kNoEntryMemory;
    StartDeleg(h, Deleg::Numbers);
}

void OpenPhonebookOptions(H* h) {
    OpenOptions(h, kRpPbOptions, TEXT_ID(kTxtPhonebookTitle), kTxtUseText, kTxtUseNumber);
}

// ---- Job 0x8822: saving ----

void RoomCheck(H* h) {
    StartBlank(h);
    h->memory_step = 0;
    Send(h, SMS_MEM_RESOURCE, sms_request_new(SMS_MEM_FIXED_LENGTH, SMS_MEM_STATUS_REQ), kWaitStatus);
}

void WritePart(H* h);

void AfterErase(H* h) {
    h->part_index = 1;
    WritePart(h);
}

void PrepareParts(H* h) {
    std::uint8_t texts = 0;
    for (ucs2_char* t : h->message->part_text)
        if (t) ++texts;
    h->parts_to_write = texts ? texts : 1;
    if (h->free_count < h->parts_to_write) {
        sms_msg_parts_limit(h->message, static_cast<std::uint8_t>(h->free_count));
        h->parts_to_write = static_cast<std::uint8_t>(h->free_count);
        h->flags |= SMSHNDLR_FLAG_SAVED_PARTLY;
    }
    if (h->location) {
        SM_StatePush(h->stack.stack(), kRpEraseBeforeWrite);
        Send(h, SMS_MEM_RESOURCE, sms_mem_req24_build(static_cast<std::uint8_t>(h->memory), h->location, 15),
             kWaitErase);
        return;
    }
    AfterErase(h);
}

void AfterClock(H* h) {
    if (h->message->concat_ref == 0 && Parts(h->message) > 2) {
        Send(h, SMS_MEM_RESOURCE, sms_request_new(SMS_MEM_FIXED_LENGTH, SMS_MEM_REFERENCE_REQ), kWaitReference);
        return;
    }
    PrepareParts(h);
}

void StartWrite(H* h) {
    StartWaitNote(h);
    Send(h, kTimeResource, sms_request_new(SMS_MEM_SHORT_LENGTH, kClockReq), kWaitClock);
}

// The room decision after the status (and the memory check).
void MemoryCheck(H* h);

void Decide(H* h) {
    const std::uint8_t parts = Parts(h->message);
    const bool enough = h->free_count >= parts;
    if (!enough && h->memory == kOutbox && h->memory_step == 0) {
        MemoryCheck(h);
        return;
    }
    if (h->free_count == 0) {
        if (Silent(h)) return Finish(h, SMSHNDLR_FAILED);
        h->outcome = SMSHNDLR_FAILED;
        return Note(h, true, TEXT_ID(SMSHNDLR_TXT_NO_ROOM));
    }
    if (!enough) {
        if (Silent(h)) return Finish(h, SMSHNDLR_FAILED);
        return Ask(h, kRpRoomPartly, SMSHNDLR_TXT_ROOM_PARTLY, kTxtYes, kTxtNo);
    }
    StartWrite(h);
}

bool MemoryCheckMet(const H* h) {
    const std::uint8_t parts = Parts(h->message);
    return parts > 1 ? h->free_count >= parts : h->free_count != 0;
}

std::uint8_t Setting(std::uint8_t item) {
    std::uint8_t v = 0;
    if (!msg_sett_read(item, &v, 1)) return 0;
    return v;
}

void Browse(H* h, std::uint8_t memory, std::uint8_t folder) {
    std::uint8_t* r = sms_request_new(SMS_MEM_FIXED_LENGTH, SMS_MEM_BROWSE_REQ);
    if (r) {
        r[3] = memory;
        r[4] = folder;
    }
    Send(h, SMS_MEM_RESOURCE, r, kWaitBrowse);
}

// Steps: 1 the first browse sent, 2 the second sent, 3 ended.
void MemoryCheck(H* h) {
    if (h->memory_step == 0) {
        h->memory_step = 1;
        if (Setting(MSG_SETT_OVERWRITE_9) == 1) return Browse(h, kOutbox, 8);
    }
    if (h->memory_step == 1) {
        if (MemoryCheckMet(h)) {
            h->memory_step = 3;
            return Decide(h);
        }
        h->memory_step = 2;
        if (Setting(MSG_SETT_OVERWRITE_8) == 1) return Browse(h, kInbox, 2);
    }
    h->memory_step = 3;
    Decide(h);
}

void AfterWrites(H* h) {
    StopWaitNote(h);
    h->outcome = SMSHNDLR_DONE;
    if (Silent(h)) return Finish(h, SMSHNDLR_DONE);
    if (h->flags & SMSHNDLR_FLAG_SAVED_PARTLY) return NoteText(h, SMSHNDLR_TXT_SAVED_PARTLY);
    if (h->new_message) {
        if (h->text[0]) return SavedInNote(h, h->text);
        if (h->memory == kOutbox || h->memory == kArchive) {
            // The folder's name as text (the format takes strings), copied
            // out of the shared buffer before the format uses its own.
            const ucs2_char* name = text_get(
                TEXT_ID(h->memory == kOutbox ? SMSHNDLR_TXT_OUTBOX : SMSHNDLR_TXT_ARCHIVE), text_current_language);
            std::size_t n = 0;
            for (; name && name[n] && n + 1 < kTextUnits; ++n) h->text[n] = name[n];
            h->text[n] = 0;
            return SavedInNote(h, h->text);
        }
    }
    NoteText(h, SMSHNDLR_TXT_SAVED);
}

void WriteFailed(H* h) {
    StopWaitNote(h);
    if (Silent(h)) return Finish(h, SMSHNDLR_FAILED);
    h->outcome = SMSHNDLR_FAILED;
    const bool picture = h->memory == kTemplates && h->message->picture;
    Note(h, true, TEXT_ID(picture ? SMSHNDLR_TXT_PICTURE_FAILED : SMSHNDLR_TXT_NO_ROOM));
}

// The write request: the fixed part ([2] the flags, [3] the memory code,
// [4..5] the location, [6] the folder byte, [7] one chain) and the chain.
std::uint8_t* WriteRequest(H* h, std::uint8_t part, std::uint8_t folder, std::uint16_t location) {
    std::uint16_t length = 0;
    std::uint8_t* chain = nullptr;
    if (!sms_msg_build_subblocks(h->message, 0, &length, &chain, SMS_BUILD_STORE, part)) {
        Log("no sub-blocks for the message");
        return nullptr;
    }
    std::uint8_t* r = sms_request_new(SMS_MEM_FIXED_LENGTH + length, SMS_MEM_WRITE_REQ);
    if (r) {
        r[2] = h->memory == kInbox && !h->message->picture ? 0 : 2;
        r[3] = static_cast<std::uint8_t>(h->memory);
        r[4] = static_cast<std::uint8_t>(location >> 8);
        r[5] = static_cast<std::uint8_t>(location);
        r[6] = folder;
        r[7] = 1;
        std::memcpy(r + SMS_MEM_FIXED_LENGTH, chain, length);
    }
    sms_buf_free(chain);
    return r;
}

void WritePart(H* h) {
    const std::uint16_t location = h->memory == kTemplates && h->location && h->part_index == 1 ? h->location : 0;
    const std::uint8_t part = h->parts_to_write > 1 ? h->part_index : 0;
    std::uint8_t* r = WriteRequest(h, part, h->folder, location);
    if (!r) return WriteFailed(h);
    Send(h, SMS_MEM_RESOURCE, r, kWaitWrite);
}

// Puts "..." over the last three characters of the third part text when it
// has more than four.
void MarkCut(SmsMessage* m) {
    ucs2_char* t = m->part_count == 3 ? m->part_text[2] : nullptr;
    if (!t) return;
    const std::uint32_t n = ucs2_strlen(t);
    if (n <= 4) return;
    t[n - 3] = t[n - 2] = t[n - 1] = '.';
}

void PrepareSave(H* h) {
    if (!sms_msg_parts_split(h->message)) {
        h->flags |= SMSHNDLR_FLAG_CUT_TO_THREE;
        MarkCut(h->message);
    }
    RoomCheck(h);
}

void ChoosePlace(H* h) {
    h->chooser_kind = 0;
    OpenChooser(h, kRpChooserSave, h->chooser_memory ? kViewSaveWide : kViewSave, kTxtSaveTitle, kTxtSelect);
}

void StartSave(H* h, const SmshndlrSaveStart& s) {
    h->memory = s.memory;
    h->location = s.location;
    h->folder = s.folder ? s.folder : kNoFolder;
    h->new_message = s.location == 0;
    h->chooser_memory = s.chooser_memory;
    if (s.time_stamp) h->flags |= SMSHNDLR_FLAG_TIME_STAMP;
    if (s.silent) h->flags |= SMSHNDLR_FLAG_SILENT;
    if (h->memory == 0) return ChoosePlace(h);
    if (s.confirm_first) return Ask(h, kRpConfirmFirst, SMSHNDLR_TXT_CONFIRM_SAVE, kTxtYes, kTxtNo);
    PrepareSave(h);
}

// A place picked in the folder chooser: its name for the note, its folder
// id as the memory, a new message there (no time stamp, no reference
// number, a stored submit message).
void PlaceChosen(H* h) {
    CopyText(h->text, kTextUnits, h->selection.text);
    h->memory = h->selection.location;
    h->location = 0;
    h->new_message = 1;
    SmsMessage* m = h->message;
    m->year = 0;
    m->month = m->day = m->hour = m->minute = m->second = 0;
    m->concat_ref = 0;
    sms_msg_init(m);
    PrepareSave(h);
}

// ---- Job 0x8823: saving under a name ----

void WriteNamed(H* h) {
    StartBlank(h);
    std::uint8_t* r = WriteRequest(h, 0, kNoFolder, 0);
    if (!r) return Finish(h, SMSHNDLR_FAILED);
    Send(h, SMS_MEM_RESOURCE, r, kWaitWriteNamed);
}

void RenameDone(H* h) {
    h->outcome = SMSHNDLR_DONE;
    if (Silent(h)) return Finish(h, SMSHNDLR_DONE);
    NoteText(h, (h->flags & SMSHNDLR_FLAG_DELETED_FIRST) ? SMSHNDLR_TXT_NAMED_SAVED_DELETED
                                                        : SMSHNDLR_TXT_NAMED_SAVED);
}

// The name query: the text query of the messaging applications without a
// header (the "OK" label, the text editor in text input, no counter, no
// phonebook fetch) on the name buffer, at most 40 characters.
QueryParams* NameQuery(H* h) {
    auto* q = static_cast<QueryParams*>(SM_ZeroedAlloc(sizeof(QueryParams)));
    if (!q) return nullptr;
    q->prompt = TEXT_ID(SMSHNDLR_TXT_NAME_PROMPT);
    q->second_label = TEXT_ID(SMS_TXT_OK);
    q->buffer = h->name;
    q->max_length = kNameChars;
    q->editor_kind = QUERY_EDITOR_TEXT;
    q->input_mode = QUERY_INPUT_TEXT;
    q->fetch_mode = QUERY_FETCH_NONE;
    q->counter_mode = QUERY_COUNTER_NONE;
    return q;
}

// Memory full: the picked stored message is erased (bit 3), then the write
// is tried again.
void EraseStored(H* h) {
    h->flags |= SMSHNDLR_FLAG_DELETED_FIRST;
    SM_StatePush(h->stack.stack(), kRpEraseRetry);
    Send(h, SMS_MEM_RESOURCE, sms_mem_req24_build(kTemplates, h->selection.location, 15), kWaitErase);
}

void StartNamed(H* h, const SmshndlrNamedSaveStart& s) {
    h->memory = kTemplates;
    h->location = 0;
    if (!s.notes) h->flags |= SMSHNDLR_FLAG_SILENT;
    std::size_t n = 0;
    for (; s.name && s.name[n] && n < kNameChars; ++n) h->name[n] = s.name[n];
    h->name[n] = 0;
    if (s.ask_name) {
        h->query_block = NameQuery(h);
        h->wait = kWaitName;
        h->query = h->query_block ? query_delegApplication_create(0, h) : nullptr;
        if (!h->query) {
            Log("no query; cancelled");
            return Finish(h, SMSHNDLR_CANCELLED);
        }
        ooc_send1(h->query, QUERY_DELEG_START, ooc_ptr(h->query_block));
        return;
    }
    WriteNamed(h);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&smshndlrApplication_Class, o, id, a1, a2, a3);
    H* h = Self(o);
    CM_ComMgr_Register(o, 0, 0);
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    h->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    h->wait = kWaitJob;
    return ooc_ptr(o);
}

void PickMessage(H* h) {
    const bool pictures = h->chooser_kind == 2;
    OpenChooser(h, kRpPickMessage, kTemplates, pictures ? kTxtPicturesTitle : kTxtPickTitle,
                pictures ? kTxtPicturesText : kTxtSelect);
}

// Memory full: the folder chooser on the stored messages, to delete one.
void ChooseToDelete(H* h) {
    h->chooser_kind = 2;
    OpenChooser(h, kRpFullChooser, kTemplates, kTxtPicturesTitle, kTxtFullText);
}

OocWord Job(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != kWaitJob) {
        Log("a job while one runs; ignored");
        return 0;
    }
    h->job = id;
    if (id == SMSHNDLR_SAVE || id == SMSHNDLR_SAVE_NAMED) {
        const SmsMessage* m = id == SMSHNDLR_SAVE ? (a1 ? ooc_as<const SmshndlrSaveStart>(a1)->message : nullptr)
                                                  : (a1 ? ooc_as<const SmshndlrNamedSaveStart>(a1)->message : nullptr);
        if (!m) {
            Log("a save without a message; failed");
            Finish(h, SMSHNDLR_FAILED);
            return 0;
        }
        h->message = sms_msg_copy(m);
        if (id == SMSHNDLR_SAVE)
            StartSave(h, *ooc_as<const SmshndlrSaveStart>(a1));
        else
            StartNamed(h, *ooc_as<const SmshndlrNamedSaveStart>(a1));
        return 0;
    }
    if (id == SMSHNDLR_PICK_TEXT) {
        h->entry_memory = kNoEntryMemory;
        h->location = kNoEntry;
        h->number_kind = 0;
        OpenBrowser(h);
        return 0;
    }
    // A stored message of memory 5, chosen in the folder chooser.
    const auto* s = ooc_as<const SmshndlrPickMessageStart>(a1);
    h->memory = kTemplates;
    h->chooser_kind = s ? s->chooser_kind : 0;
    if (s && s->show_in_reader) h->flags |= SMSHNDLR_FLAG_READER;
    PickMessage(h);
    return 0;
}

OocWord Confirmed(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != kWaitConfirm) return 0;
    if (void* q = h->confirmation) {
        h->confirmation = nullptr;
        ooc_send0(q, SMSHNDLR_DELETE);
    }
    const std::uint16_t rp = SM_StatePop(h->stack.stack());
    const bool yes = a1 == 1, no = a1 == 2;
    switch (rp) {
    case kRpRoomPartly:
        if (yes) return StartWrite(h), 0;
        return Finish(h, no ? SMSHNDLR_DECLINED : SMSHNDLR_CANCELLED), 0;
    case kRpConfirmFirst:
        if (yes) return PrepareSave(h), 0;
        if (no) return ChoosePlace(h), 0;
        return Finish(h, SMSHNDLR_CANCELLED), 0;
    case kRpMemoryFull:
        if (yes) return ChooseToDelete(h), 0;
        return Finish(h, no ? SMSHNDLR_DECLINED : SMSHNDLR_CANCELLED), 0;
    default: return 0;
    }
}

OocWord QueryRefused(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != kWaitName) return 0;
    h->query = nullptr;  // it ends with its answer
    Finish(h, a1 == 1 ? SMSHNDLR_DECLINED : SMSHNDLR_CANCELLED);
    return 0;
}

OocWord QueryAccepted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != kWaitName) return 0;
    h->query = nullptr;
    h->name[kNameChars] = 0;
    WriteNamed(h);
    return 0;
}

// ---- The delegates' answers ----

// Selection kinds 0, 1 and 4 are picks; the list reports 0 for a line
// selected.
bool Picked(std::uint32_t code) { return code == SMS_FCD_OPENED || code == 1 || code == 4; }

OocWord ChooserSelection(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    if (h->wait != kWaitChooser) return 0;
    if (const auto* sel = ooc_as<const FCD_RESULT>(a1)) {
        std::memcpy(&h->selection, sel, sizeof h->selection);
        h->selection.text[SMS_FCD_TEXT_CHARS] = 0;
    }
    h->wait = kWaitChooserEnded;
    return 0;
}

// The chooser has closed (with or without a selection: none counts as
// nothing picked).
OocWord ChooserClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    if (h->ending) {
        // The handler was deleted while the chooser closed: now it goes.
        h->chooser = nullptr;
        ooc_send0(h, SMSHNDLR_DELETE);
        return 0;
    }
    if (h->wait != kWaitChooserEnded && h->wait != kWaitChooser) return 0;
    h->chooser = nullptr;
    const std::uint32_t code = h->selection.code;
    const std::uint16_t rp = SM_StatePop(h->stack.stack());
    if (!Picked(code)) return Finish(h, code == SMS_FCD_OTHER_KEY ? SMSHNDLR_DECLINED : SMSHNDLR_CANCELLED), 0;
    switch (rp) {
    case kRpChooserSave: PlaceChosen(h); break;
    case kRpPickMessage:
        h->location = h->selection.location;
        Send(h, SMS_MEM_RESOURCE, sms_mem_req22_build(kTemplates, h->location, false), kWaitRead);
        break;
    case kRpFullChooser:
        h->list_index = h->list_extra = 0;
        OpenOptions(h, kRpFullOptions, h->selection.text, kTxtView, kTxtDeleteItem);
        break;
    default: Finish(h, SMSHNDLR_CANCELLED); break;
    }
    return 0;
}

OocWord ReaderResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<SmsreadResult>(a1);
    const std::uint8_t result = r ? r->answer : 0;
    smsread_result_free(r);  // the handler reads the message itself
    if (h->wait != kWaitReader) return 0;
    h->reader = nullptr;
    const std::uint16_t rp = SM_StatePop(h->stack.stack());
    const bool keep = result == 1 || result == 5;
    if (rp == kRpReaderAfterPick) {
        if (keep) return Finish(h, SMSHNDLR_DONE), 0;
        if (result == 2) {
            sms_msg_free(h->message);
            h->message = nullptr;
            return PickMessage(h), 0;
        }
    } else if (rp == kRpFullReader) {
        if (keep) return EraseStored(h), 0;
        if (result == 2) return ChooseToDelete(h), 0;
    }
    Finish(h, SMSHNDLR_CANCELLED);
    return 0;
}

// The picked entry's text: its name (sub-block 7), or its first number
// (11) when the name is missing or empty; its location and memory.
void TakeEntry(H* h, const MbrResult* a) {
    h->text[0] = 0;
    const kmf_sb_node* data = a->entry;
    if (!data) return;
    h->location = static_cast<std::uint16_t>(a->entry_location);
    h->entry_memory = a->entry_memory;
    const kmf_sb_node* name = nullptr;
    const kmf_sb_node* number = nullptr;
    for (const kmf_sb_node* n = kmf_sb_seq_first(data); n; n = n->next) {
        if (kmf_sb_id(n) == kNameBlock && !name) name = n;
        if (kmf_sb_id(n) == kNumberBlock && !number) number = n;
    }
    auto take = [h](const kmf_sb_node* n, unsigned at) {
        const std::uint8_t* b = kmf_sb_bytes(n);
        const unsigned size = kmf_sb_table_size(kmf_sb_id(n));
        std::size_t k = 0;
        for (; at + 2 * k + 1 < size && k + 1 < kTextUnits; ++k) {
            ucs2_char c;
            std::memcpy(&c, b + at + 2 * k, sizeof c);
            if (!c) break;
            h->text[k] = c;
        }
        h->text[k] = 0;
    };
    if (name) take(name, kNameTextAt);
    if (!h->text[0] && number) take(number, kNumberTextAt);
}

OocWord BrowserAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    H* h = Self(o);
    auto* a = ooc_as<MbrResult>(a1);
    if (h->wait != kWaitPhonebook) {
        FreeEntry(a);
        // Deleted while the browser ended: the handler goes now (unless
        // the result came inside the cancel, where the deletion goes on).
        if (h->wait == kWaitFinished && h->browser) {
            h->browser = nullptr;
            if (h->browser_cancelling != 1) ooc_send0(h, SMSHNDLR_DELETE);
        }
        return 0;
    }
    h->browser = nullptr;
    if (!a) return Finish(h, SMSHNDLR_CANCELLED), 0;
    if (a->failed || a->kind == 1) {
        FreeEntry(a);
        return Finish(h, SMSHNDLR_DECLINED), 0;
    }
    if (a->kind != 0 && a->kind != 2) {
        FreeEntry(a);
        return Finish(h, SMSHNDLR_CANCELLED), 0;
    }
    FreeEntry(h->kept_entry);
    h->kept_entry = a;
    TakeEntry(h, a);
    if (a->kind == 2) return Finish(h, SMSHNDLR_DONE), 0;
    h->list_index = h->list_extra = 0;
    OpenPhonebookOptions(h);
    return 0;
}

OocWord NumberChosen(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    H* h = Self(o);
    auto* r = ooc_as<AdmNumberResult>(a2);
    const bool waited = h->wait == kWaitNumber;
    std::uint8_t result = 0;
    bool text = false;
    if (r) {
        result = r->result;
        text = r->text && r->text[0];
        if (waited && text && result != ADM_RESULT_BACK && result != ADM_RESULT_EXIT) {
            CopyText(h->text, kTextUnits, r->text);
            h->number_kind = r->kind;
        }
        adm_number_result_free(r);
    }
    if (!waited) return 0;
    h->numbers = nullptr;
    if (r && result == ADM_RESULT_EXIT) return Finish(h, SMSHNDLR_CANCELLED), 0;
    if (!r || result == ADM_RESULT_BACK || !text) return OpenPhonebookOptions(h), 0;
    Finish(h, SMSHNDLR_DONE);
    return 0;
}

// The options list: back (0x9052), a key that ends it (0x9053), a choice
// (0x9054: index, result code, first row).
OocWord OptionsAnswer(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord a3) {
    H* h = Self(o);
    if (h->wait != kWaitOptions) return 0;
    h->options = nullptr;
    const std::uint16_t rp = SM_StatePop(h->stack.stack());
    if (id == OPT_DELEG_KEY) return Finish(h, SMSHNDLR_CANCELLED), 0;
    if (rp == kRpPbOptions) {
        if (id == OPT_DELEG_BACK) return OpenBrowser(h), 0;
        h->list_index = static_cast<std::uint32_t>(a1);
        h->list_extra = static_cast<std::uint16_t>(a3);
        if (a1 == 0) return Finish(h, SMSHNDLR_DONE), 0;
        return OpenNumbers(h), 0;
    }
    if (rp == kRpFullOptions) {
        if (id == OPT_DELEG_BACK) return ChooseToDelete(h), 0;
        if (a1 == 0) return OpenReader(h, kRpFullReader, h->selection.location, kTxtReaderFull), 0;
        return EraseStored(h), 0;
    }
    Finish(h, SMSHNDLR_CANCELLED);
    return 0;
}

// The retry timer: the busy delegate is tried again.
OocWord TimerExpired(void* o, std::uint16_t, OocWord handle, OocWord user, OocWord) {
    H* h = Self(o);
    if (handle != h->timer || user != kTimerUser || h->wait != kWaitRetry) return 0;
    h->retry_pending = 0;
    switch (SM_StatePop(h->stack.stack())) {
    case kRpBusyChooser: StartDeleg(h, Deleg::Chooser); break;
    case kRpBusyBrowser: StartDeleg(h, Deleg::Browser); break;
    case kRpBusyReader: StartDeleg(h, Deleg::Reader); break;
    case kRpBusyNumbers: StartDeleg(h, Deleg::Numbers); break;
    default: Finish(h, SMSHNDLR_CANCELLED); break;
    }
    return 0;
}

// A key on the blank screen: it has ended itself; the job goes on.
OocWord BlankEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Self(o)->blank = nullptr;
    return 0;
}

// ---- Replies ----

void StatusReply(H* h, const std::uint8_t* p, std::uint32_t n) {
    std::uint16_t free_count = 0;
    smshndlr_status_free(p, n, &free_count);
    std::uint32_t sum = free_count;
    if (h->location) sum += h->message->part_group;
    h->free_count = static_cast<std::uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
    Decide(h);
}

void BrowseReply(H* h, const std::uint8_t* p, std::uint32_t n) {
    std::uint16_t count = 0;
    if (smshndlr_browse_count(p, n, &count)) {
        const std::uint32_t sum = h->free_count + count;
        h->free_count = static_cast<std::uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
    }
    MemoryCheck(h);
}

void ClockReply(H* h, const std::uint8_t* p, std::uint32_t n) {
    time_date date{};
    time_of_day time{};
    if (sms_reply_time_get(p, n, &date, &time) && (h->flags & SMSHNDLR_FLAG_TIME_STAMP)) {
        h->message->year = date.year;
        h->message->month = date.month;
        h->message->day = date.day;
        h->message->hour = time.hours;
        h->message->minute = time.minutes;
        h->message->second = time.seconds;
    }
    AfterClock(h);
}

void ReferenceReply(H* h, const std::uint8_t* p, std::uint32_t n) {
    std::uint16_t reference = 0;
    if (smshndlr_reference(p, n, &reference)) h->message->concat_ref = reference;
    PrepareParts(h);
}

void WriteReply(H* h, const std::uint8_t* p, std::uint32_t n) {
    if (n < SMS_MEM_FIXED_LENGTH || p[2] != SMS_MEM_DONE) return WriteFailed(h);
    if (h->part_index == 1) {
        h->saved_location = Be16(p + 4);
        h->saved_memory = p[6];
    }
    if (h->part_index < h->parts_to_write) {
        ++h->part_index;
        return WritePart(h);
    }
    AfterWrites(h);
}

void NamedWriteReply(H* h, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t status = n >= 3 ? p[2] : 0xFF;
    if (status == SMS_MEM_FULL) {
        if (Silent(h)) return Finish(h, SMSHNDLR_FAILED);
        return Ask(h, kRpMemoryFull, SMSHNDLR_TXT_MEMORY_FULL, kTxtDelete, kTxtBack);
    }
    if (status != SMS_MEM_DONE || n < SMS_MEM_FIXED_LENGTH) return Finish(h, SMSHNDLR_FAILED);
    h->location = Be16(p + 4);
    if (h->name[0] == 0) return RenameDone(h);
    std::uint8_t* r = sms_request_new(SMS_MEM_RENAME_LENGTH, SMS_MEM_RENAME_REQ);
    if (r) {
        auto* q = reinterpret_cast<SmsMemRenameReq*>(r);
        q->memory = kPhoneMemory;
        q->folder = static_cast<std::uint8_t>(h->memory);
        q->location[0] = static_cast<std::uint8_t>(h->location >> 8);
        q->location[1] = static_cast<std::uint8_t>(h->location);
        sms_ucs2_swap_copy(q->name, h->name, ucs2_strlen(h->name));
    }
    Send(h, SMS_MEM_RESOURCE, r, kWaitRename);
    if (!r) RenameDone(h);
}

// The erase before a save's write is not checked; the erase of a stored
// message to make room must succeed before the write is tried again.
void EraseReply(H* h, std::uint8_t status) {
    if (SM_StatePop(h->stack.stack()) != kRpEraseRetry) return AfterErase(h);
    if (status != SMS_MEM_DONE) return Finish(h, SMSHNDLR_FAILED);
    WriteNamed(h);
}

void ReadReply(H* h, const std::uint8_t* p, std::uint32_t n) {
    SmsMessage* m = smshndlr_read_reply(p, n);
    if (!m) {
        Log("the stored message was not read");
        return Finish(h, SMSHNDLR_DECLINED);
    }
    sms_msg_free(h->message);
    h->message = m;
    if (!(h->flags & SMSHNDLR_FLAG_READER)) return Finish(h, SMSHNDLR_DONE);
    OpenReader(h, kRpReaderAfterPick, h->location, h->chooser_kind == 2 ? kTxtReaderPictures : 0);
}

// The replies of resources 0x14 and 0x19 are read here and freed; the
// panel server's messages go to PanelApp. A step may end the handler, so
// nothing of it is touched after the step.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    H* h = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
    if (!p || (resource != SMS_MEM_RESOURCE && resource != kTimeResource))
        return ooc_send_super(&smshndlrApplication_Class, o, id, a1, a2, a3);
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 3) {
        Log("a reply too short; dropped");
        CM_KMFMes_Free(p);
        return 0;
    }
    const std::uint8_t msg = p[1];
    const std::uint8_t w = h->wait;
    if (resource == SMS_MEM_RESOURCE) {
        if (w == kWaitStatus && msg == SMS_MEM_STATUS_RESP) StatusReply(h, p, n);
        else if (w == kWaitBrowse && msg == SMS_MEM_BROWSE_RESP) BrowseReply(h, p, n);
        else if (w == kWaitReference && msg == SMS_MEM_REFERENCE_RESP) ReferenceReply(h, p, n);
        else if (w == kWaitErase && msg == SMS_MEM_CONCAT_ERASE_RESP) EraseReply(h, p[2]);
        else if (w == kWaitRead && msg == SMS_MEM_CONCAT_READ_RESP) ReadReply(h, p, n);
        else if (w == kWaitWrite && msg == SMS_MEM_WRITE_RESP) WriteReply(h, p, n);
        else if (w == kWaitWriteNamed && msg == SMS_MEM_WRITE_RESP) NamedWriteReply(h, p, n);
        else if (w == kWaitRename && msg == SMS_MEM_RENAME_RESP) RenameDone(h);
    } else if (w == kWaitClock && msg == kClockResp) {
        ClockReply(h, p, n);
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord code, OocWord reason, OocWord detail) {
    H* h = Self(o);
    if (static_cast<std::uint16_t>(code) != kNoteEnded || h->wait != kWaitNote) return 0;
    if (reason == 1 || (reason == 2 && detail == 1)) h->outcome = SMSHNDLR_CANCELLED;
    Answer(h);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    H* h = Self(o);
    // Nothing answers or continues from here on.
    h->wait = kWaitFinished;
    h->owner = nullptr;
    // A running chooser reports its close once its panel has gone: the
    // handler stays until then and is deleted from that report (which may
    // come inside the end already).
    if (void* d = h->chooser) {
        if (h->ending) return 0;
        h->ending = 1;
        ooc_send0(d, SMS_FCD_END);
        return 0;
    }
    if (h->timer) CM_Timer_Delete(h->timer);
    h->timer = 0;
    if (h->confirmation) ooc_send0(h->confirmation, SMSHNDLR_DELETE);
    h->confirmation = nullptr;
    if (void* q = h->query) {
        h->query = nullptr;
        ooc_send0(q, QUERY_DELEG_CLOSE);
    }
    // The other running delegates end without answering (an answer that
    // still comes finds the handler finished and is freed).
    if (void* d = h->reader) {
        h->reader = nullptr;
        ooc_send0(d, SMSREAD_END);
    }
    // The browser's result may come after the cancel (once its reads are
    // answered): the handler, its owner, stays until then.
    if (void* d = h->browser) {
        if (h->browser_cancelling) return 0;
        h->browser_cancelling = 1;
        ooc_send0(d, MBR_CANCEL);
        h->browser_cancelling = 0;
        if (h->browser) {
            h->browser_cancelling = 2;  // waiting: a second delete adds nothing
            return 0;
        }
    }
    if (void* d = h->numbers) {
        h->numbers = nullptr;
        ooc_send0(d, ADM_CANCEL_REQ);
    }
    if (void* d = h->options) {
        h->options = nullptr;
        ooc_send0(d, OPT_DELEG_WITHDRAW);
    }
    StopWaitNote(h, WAIT_DELEG_ABANDON);
    EndBlank(h);
    SM_Free(h->confirmation_block);
    SM_Free(h->query_block);
    SM_Free(h->chooser_block);
    SM_Free(h->reader_block);
    SM_Free(h->browser_block);
    SM_Free(h->numbers_block);
    FreeEntry(h->kept_entry);
    h->kept_entry = nullptr;
    sms_msg_free(h->message);
    h->message = nullptr;
    if (h->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(h);
    if (g_instance == h) g_instance = nullptr;
    ooc_send0(h, OOC_DELETE);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSHNDLR_PICK_TEXT, Job},
    {SMSHNDLR_PICK_MESSAGE, Job},
    {SMSHNDLR_SAVE, Job},
    {SMSHNDLR_SAVE_NAMED, Job},
    {CONFQ_DELEG_ANSWER, Confirmed},
    {QUERY_DELEG_NO_WORD, QueryRefused},
    {QUERY_DELEG_WORD, QueryAccepted},
    {SMS_FCD_SELECTION, ChooserSelection},
    {SMS_FCD_CLOSED, ChooserClosed},
    {SMSREAD_ANSWER_STORED, ReaderResult},
    {MBR_RESULT, BrowserAnswer},
    {ADM_ANSWER, NumberChosen},
    {OPT_DELEG_BACK, OptionsAnswer},
    {OPT_DELEG_KEY, OptionsAnswer},
    {OPT_DELEG_CHOSEN, OptionsAnswer},
    {CM_TIMER_EXPIRY, TimerExpired},
    {BLANK_DELEG_LEFT, BlankEnded},
    {BLANK_DELEG_KEY, BlankEnded},
    {BLANK_DELEG_RIGHT, BlankEnded},
    {BLANK_DELEG_BACK, BlankEnded},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_NOTIFIED, Notified},
    {SMSHNDLR_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

const OocClass smshndlrApplication_Class = {&smshndlrApplication_Class, &PanelApp_Class, kEvents,
                                            static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(H),
                                            "smshndlrApplication"};

void* smshndlrApplication_create(OocWord, void* owner) {
    if (g_instance) return nullptr;
    auto* h = static_cast<H*>(os_block_alloc(sizeof(H)));
    if (!h) return nullptr;
    std::memset(static_cast<void*>(h), 0, sizeof *h);
    h->app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    h->owner = owner;
    h->stack = SM_StateStackN<5>{};
    g_instance = h;
    ooc_new(&smshndlrApplication_Class, h, 0, 0);
    return h;
}

bool smshndlr_status_free(const std::uint8_t* p, std::uint32_t n, std::uint16_t* free_count) {
    *free_count = 0;
    if (!p || n < SMS_MEM_SHORT_LENGTH) return false;
    const std::uint32_t entries = p[3];
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint32_t at = SMS_MEM_SHORT_LENGTH + i * SMS_MEM_STATUS_SB_LENGTH;
        if (at + SMS_MEM_STATUS_SB_LENGTH > n) {
            Log("memory status entries beyond the reply; the rest dropped");
            return false;
        }
        const std::uint8_t* e = p + at;
        if (e[0] == SMS_MEM_SB_MEMORY_STATUS && e[2] == kPhoneMemory) {
            const std::uint16_t total = Be16(e + 4), used = Be16(e + 6);
            *free_count = static_cast<std::uint16_t>(total > used ? total - used : 0);
            return true;
        }
    }
    return false;
}

bool smshndlr_browse_count(const std::uint8_t* p, std::uint32_t n, std::uint16_t* count) {
    *count = 0;
    if (!p || n < 6 || p[2] != SMS_MEM_DONE) return false;
    *count = static_cast<std::uint16_t>(p[4] | p[5] << 8);
    return true;
}

bool smshndlr_reference(const std::uint8_t* p, std::uint32_t n, std::uint16_t* reference) {
    *reference = 0;
    if (!p || n < 6) return false;
    *reference = Be16(p + 4);
    return true;
}

SmsMessage* smshndlr_read_reply(const std::uint8_t* p, std::uint32_t n) {
    SmsMessage* m = nullptr;
    std::uint8_t status = 0;
    if (!p || !sms_msg_from_cread_reply(p, n, &status, &m, nullptr)) return nullptr;
    return m;
}

std::uint8_t smshndlr_flags() { return g_instance ? g_instance->flags : 0; }

const ucs2_char* smshndlr_note() {
    if (!g_instance || g_instance->wait != kWaitNote) return nullptr;
    return reinterpret_cast<const ucs2_char*>(static_cast<std::uintptr_t>(g_instance->note_block.text));
}

void* smshndlr_instance() { return g_instance; }

std::uint32_t smshndlr_timer() { return g_instance ? g_instance->timer : 0; }

std::uint8_t smshndlr_retry_pending() { return g_instance ? g_instance->retry_pending : 0; }

void* smshndlr_wait_note() { return g_instance ? g_instance->wait_note : nullptr; }

void smshndlr_text_answer_free(SmshndlrTextAnswer* answer) {
    if (!answer) return;
    if (answer->text) os_block_dealloc(answer->text);
    os_block_dealloc(answer);
}

void smshndlr_message_answer_free(SmshndlrMessageAnswer* answer) {
    if (!answer) return;
    sms_msg_free(answer->message);
    os_block_dealloc(answer);
}

void smshndlr_save_answer_free(SmshndlrSaveAnswer* answer) {
    if (answer) os_block_dealloc(answer);
}

void smshndlr_named_answer_free(SmshndlrNamedAnswer* answer) {
    if (answer) os_block_dealloc(answer);
}
