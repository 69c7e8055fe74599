// smshndlrApplication: its event table, the wait states and the steps of
// the save jobs. Every reply of the memory and time servers is taken only
// in the wait state that awaits it and read within the bytes it has; a
// reply too short for what is read from it is logged and dropped.
#include "sms_store_handler.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "ConfirmationQuery.h"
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
    kWaitFinished,
};

// Return points of the shared wait states.
enum : std::uint16_t {
    kRpRoomPartly = 1,
    kRpConfirmFirst = 21,
    kRpMemoryFull = 26,
};

const std::uint16_t* const kNoSubscriptions[] = {nullptr};

struct H {
    PanelApp app;
    SM_StateStackN<5> stack;
    std::uint8_t outcome;
    std::uint16_t job;
    void* owner;
    void* confirmation;
    void* query;
    ConfqDelegQuestion* confirmation_block;
    QueryParams* query_block;
    text_param note_block;
    ucs2_char note_text[kNoteUnits];
    ucs2_char name[kNameChars + 1];
    ucs2_char text[kTextUnits];
    SmsMessage* message;
    std::uint16_t memory, location;
    std::uint16_t free_count;
    std::uint16_t saved_memory, saved_location;
    time_date clock_date;
    time_of_day clock_time;
    std::uint8_t flags;
    std::uint8_t part_index;
    std::uint8_t memory_step;
    std::uint8_t chooser_memory;
    std::uint8_t folder;
    std::uint8_t parts_to_write;
    std::uint8_t new_message;
    std::uint8_t confirm_first;
    std::uint8_t wait;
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
        block = a;
        event = SMSHNDLR_TEXT_ANSWER;
    } else {
        auto* a = static_cast<SmshndlrMessageAnswer*>(os_block_alloc(sizeof(SmshndlrMessageAnswer)));
        std::memset(a, 0, sizeof *a);
        a->outcome = h->outcome;
        block = a;
        event = SMSHNDLR_MESSAGE_ANSWER;
    }
    h->wait = kWaitFinished;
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

// ---- Job 0x8822: saving ----

void RoomCheck(H* h) {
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
        return Ask(h, kRpRoomPartly, SMSHNDLR_TXT_ROOM_PARTLY, 0x0AEB, 0x0ACB);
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

void StartSave(H* h, const SmshndlrSaveStart& s) {
    h->memory = s.memory;
    h->location = s.location;
    h->folder = s.folder ? s.folder : kNoFolder;
    h->new_message = s.location == 0;
    h->chooser_memory = s.chooser_memory;
    if (s.time_stamp) h->flags |= SMSHNDLR_FLAG_TIME_STAMP;
    if (s.silent) h->flags |= SMSHNDLR_FLAG_SILENT;
    if (h->memory == 0) {
        // The folder chooser is not part of this build yet.
        Log("no folder chooser to choose the place; cancelled");
        return Finish(h, SMSHNDLR_CANCELLED);
    }
    if (s.confirm_first) return Ask(h, kRpConfirmFirst, SMSHNDLR_TXT_CONFIRM_SAVE, 0x0AEB, 0x0ACB);
    PrepareSave(h);
}

// ---- Job 0x8823: saving under a name ----

void WriteNamed(H* h) {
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

void StartNamed(H* h, const SmshndlrNamedSaveStart& s) {
    h->memory = kTemplates;
    h->location = 0;
    if (!s.notes) h->flags |= SMSHNDLR_FLAG_SILENT;
    std::size_t n = 0;
    for (; s.name && s.name[n] && n < kNameChars; ++n) h->name[n] = s.name[n];
    h->name[n] = 0;
    if (s.ask_name) {
        h->query_block = sms_query_params_new(TEXT_ID(SMSHNDLR_TXT_NAME_PROMPT), 0, h->name, kNameChars, 0);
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
    // Picking a phonebook text or a stored message needs the phonebook
    // browser's and the folder chooser's flows, which this build lacks.
    Log("pick jobs are not part of this build; cancelled");
    Finish(h, SMSHNDLR_CANCELLED);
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
        if (no) {
            Log("no folder chooser to choose another place; cancelled");
            return Finish(h, SMSHNDLR_CANCELLED), 0;
        }
        return Finish(h, SMSHNDLR_CANCELLED), 0;
    case kRpMemoryFull:
        if (yes) {
            Log("no folder chooser to delete a stored message; cancelled");
            return Finish(h, SMSHNDLR_CANCELLED), 0;
        }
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
        return Ask(h, kRpMemoryFull, SMSHNDLR_TXT_MEMORY_FULL, 0x0ACD, 0x0AAB);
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
        else if (w == kWaitErase && msg == SMS_MEM_CONCAT_ERASE_RESP) AfterErase(h);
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
    if (h->timer) CM_Timer_Delete(h->timer);
    h->timer = 0;
    if (h->confirmation) ooc_send0(h->confirmation, SMSHNDLR_DELETE);
    h->confirmation = nullptr;
    if (h->query) ooc_send0(h->query, QUERY_DELEG_CLOSE);
    h->query = nullptr;
    SM_Free(h->confirmation_block);
    SM_Free(h->query_block);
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
