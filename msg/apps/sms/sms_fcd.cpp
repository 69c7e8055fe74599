// The SMS folder and message list: reading the folder table or a folder's
// messages behind a wait note, the list panel asking for its lines one
// range at a time, each message line prepared from its header (and at most
// one more request: the SIM's string, the e-mail's text or the phonebook's
// name), and the result of the line the user left the list on.
#include "sms_fcd.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_name.h"
#include "kmf_params.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sms_alphabet.h"
#include "sms_email.h"
#include "sms_fcd_app.h"
#include "text.h"

namespace {

using D = sms_fcdApplication;
D* Self(void* o) { return static_cast<D*>(o); }
// The reinterpret_cast holds only while the GenApp part lies at the very start of
// sms_fcdApplication, so no member may be put before it.
D* Self(GenApp* a) { return reinterpret_cast<D*>(a); }

void Trace(const char* what) { std::fprintf(stderr, "sms_fcd: %s\n", what); }

bool g_single = false;

constexpr std::uint8_t kSmsMemory = 0x14, kSim = 0x09, kPhonebook = 0x03;
// A reply key has the resource in its high byte and the request's second byte plus one in its low
// byte. The folder request {0, 0x12, ...} to resource 0x14 is answered under 0x1413, and the
// header request 0x0E under 0x140F. Reply matches on these keys.
constexpr std::uint16_t kFoldersKey = 0x1413, kNumbersKey = 0x1421, kHeaderKey = 0x140F, kTextKey = 0x1423;
constexpr std::uint16_t kSimKey = 0x0934, kNameKey = 0x0308;

enum : std::uint16_t { kEvReady = 1 };

OocWord Ref(const void* p) { return reinterpret_cast<OocWord>(p); }

// ---- Requests ----

bool SendBytes(D* d, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    // A negative return means nothing went out, so no reply will ever come. A caller that gets
    // false has to carry on by itself, or the dialog would stay in its reading state.
    if (CM_ComMgr_SendBytesToResource(resource, d, bytes) < 0) {
        Trace("a request could not be sent");
        return false;
    }
    return true;
}
bool SendHeaderRead(D* d, std::uint16_t location) {
    // The location travels high byte first: 0x0123 is sent as 0x01, 0x23.
    return SendBytes(d, kSmsMemory, {0, 0x0E, 0, d->folder, static_cast<std::uint8_t>(location >> 8),
                                     static_cast<std::uint8_t>(location), 0, 0});
}
bool SendTextRead(D* d, std::uint16_t location) {
    return SendBytes(d, kSmsMemory, {0, 0x22, 0, d->folder, static_cast<std::uint8_t>(location >> 8),
                                     static_cast<std::uint8_t>(location), 0, 0});
}
bool SendNameLookup(D* d, const ucs2_char* number) {
    // The phonebook's look-up of a number's name (by number order: one
    // asked in the location order answers with the first contact, or none).
    std::uint8_t* payload = kmf_name_msg_build(number);
    if (!payload) return false;
    return CM_ComMgr_SendToResource(kPhonebook, d, payload) >= 0;
}

// ---- The wait dialog ----

// Done once the lines are there; abandoned (ended at once) when the list
// ends, so that it never outlives its owner.
void CloseWait(D* d, bool abandon = true) {
    // The pointer is cleared along with the flag, so later calls do nothing. NextLine, Close and
    // Report can therefore all call this without checking whether the dialog is still there.
    if (d->wait_shown && d->wait) ooc_send(d->wait, abandon ? WAIT_DELEG_ABANDON : WAIT_DELEG_DONE, 0, 0, 0);
    d->wait_shown = 0;
    d->wait = nullptr;
}

// ---- Held blocks ----

bool Hold(D* d, void* block, bool item) {
    // The list node is separate from the block it records. On false nothing has been recorded and
    // the block is still the caller's concern.
    auto* h = static_cast<SmsFcdHeld*>(os_block_alloc(sizeof(SmsFcdHeld)));
    if (!h) return false;
    *h = SmsFcdHeld{block, item, d->held};
    d->held = h;
    return true;
}
// Takes `block` of the given kind off the held list; false when the list
// holds no such block.
bool Unhold(D* d, void* block, bool item) {
    // Walking by the address of the link lets the first node and a later one be unlinked the same
    // way. Only the node is freed; the block itself is left to the caller. The kind has to match
    // as well as the pointer.
    for (SmsFcdHeld** p = &d->held; *p; p = &(*p)->next)
        if ((*p)->block == block && (*p)->item == item) {
            SmsFcdHeld* h = *p;
            *p = h->next;
            os_block_dealloc(h);
            return true;
        }
    return false;
}
// A line's text copy can be known twice: as a held text of its own and through the text pointer of
// a held item block. This and HeldBlockWith let the freeing code see the other reference before it
// releases the copy.
bool HeldAsText(D* d, const void* copy) {
    for (SmsFcdHeld* h = d->held; h; h = h->next)
        if (!h->item && h->block == copy) return true;
    return false;
}
// A held item block's reference to `copy` (the copy goes with the block).
SmsFcdItem* HeldBlockWith(D* d, const void* copy) {
    for (SmsFcdHeld* h = d->held; h; h = h->next)
        if (h->item && static_cast<SmsFcdItem*>(h->block)->text == copy) return static_cast<SmsFcdItem*>(h->block);
    return nullptr;
}
void FreeItemBlock(D* d, SmsFcdItem* block) {
    // A copy that is also held as a text stays alive here; it goes when the list gives that text
    // back, or in FreeHeld.
    if (block->text && !HeldAsText(d, block->text)) os_block_dealloc(block->text);
    os_block_dealloc(block);
}
void FreeHeld(D* d) {
    while (d->held) {
        SmsFcdHeld* h = d->held;
        // The node leaves the list before its block is examined, so the searches see only the
        // entries still to be freed. With a block B and its text T both held: if B comes first, T
        // is still listed and is left for its own turn; if T comes first, B's pointer is cleared
        // before T is freed, so B does not free it again.
        d->held = h->next;
        if (h->item) {
            auto* b = static_cast<SmsFcdItem*>(h->block);
            if (b->text && !HeldAsText(d, b->text)) os_block_dealloc(b->text);
            os_block_dealloc(b);
        } else {
            if (SmsFcdItem* b = HeldBlockWith(d, h->block)) b->text = nullptr;
            os_block_dealloc(h->block);
        }
        os_block_dealloc(h);
    }
    d->outstanding = 0;
}
// The text copy and block given last, while the list has not answered.
void FreePending(D* d) {
    if (d->item_block) {
        os_block_dealloc(d->item_block);
        d->item_block = nullptr;
    }
    if (d->item_copy) {
        os_block_dealloc(d->item_copy);
        d->item_copy = nullptr;
    }
}

void FreeRanges(D* d) {
    while (d->ranges) {
        SmsFcdRange* r = d->ranges;
        d->ranges = r->next;
        os_block_dealloc(r);
    }
}
void Queue(D* d, std::uint32_t first, std::uint16_t count) {
    auto* r = static_cast<SmsFcdRange*>(os_block_alloc(sizeof(SmsFcdRange)));
    if (!r) {
        Trace("no memory for a range of lines");
        return;
    }
    *r = SmsFcdRange{first, count, nullptr};
    // Added at the end, so that NextLine serves the ranges in the order the list asked for them.
    SmsFcdRange** p = &d->ranges;
    while (*p) p = &(*p)->next;
    *p = r;
}

// ---- Reporting ----

void Report(D* d) {
    // Both the last text given back and the closing of the panel can lead here while the dialog is
    // closing; the flag lets only the first of them send the result.
    if (d->reported) return;
    d->reported = 1;
    CloseWait(d);
    FreeRanges(d);
    FreePending(d);
    d->g.state = FCD_ST_NONE;
    GenApp_Finish(&d->g, SMS_FCD_SELECTION, Ref(&d->result));
}

// The result without a focused line.
void ReportWithoutLine(D* d, std::uint32_t code) {
    // For the cases where there is no list panel to wait for: the result goes out at once, whereas
    // Cancel and FinishResult go through Close and report later.
    std::memset(&d->result, 0, sizeof d->result);
    d->result.code = code;
    Report(d);
}

void Close(D* d) {
    // The state is set before the panel is cancelled, because PanelNotified and PanelClosed
    // recognise the closing panel's give-backs and its end by this state.
    d->g.state = FCD_ST_CLOSING;
    CloseWait(d);
    GenApp_CancelPanel(&d->g);
}

void Cancel(D* d) {
    FreeRanges(d);
    // Only the code is filled in. This differs from backing out of an idle list, where Finish also
    // delivers the focus, the top line and the text with the same cancelled code.
    std::memset(&d->result, 0, sizeof d->result);
    d->result.code = SMS_FCD_CANCELLED;
    Close(d);
}

// ---- The list ----

void RequestList(D* d) {
    d->g.state = FCD_ST_LIST;
    // NextLine comes here after every batch of lines. With the panel already open only the state
    // changes back to FCD_ST_LIST, and the panel is not opened a second time.
    if (d->g.panel_state != SM_PANEL_OPEN_REPLACEABLE)
        GenApp_RequestPanel(&d->g, SM_REQUEST_OPEN_ANEW, FCD_ST_LIST, &sms_fcd_list_panel, 0);
}

// The number shown counts from 1, so focus 0 gives "1"; an empty list shows no number. The
// record's first word counts all three words, itself included. It refers to number_text in place,
// so both have to live as long as the panel uses them.
void SetNumber(D* d) {
    if (d->empty)
        d->number_text[0] = 0;
    else
        text_number_format(static_cast<std::uint32_t>(d->focus) + 1, d->number_text);
    d->number_record[0] = 3;
    d->number_record[1] = attr_long(ATTR_TEXT);
    d->number_record[2] = Ref(d->number_text);
}

// Every way of getting a title ends here: the caller's own, the one read from the folder table, or
// an empty one after a failed request. The panel is requested only now because Fill hands it
// title_record.
void TitleTaken(D* d) {
    d->title_record[0] = 3;
    d->title_record[1] = attr_long(ATTR_TEXT);
    d->title_record[2] = Ref(d->title);
    d->outstanding = 0;
    RequestList(d);
}

void SetUp(D* d) {
    // Needs the final line_count. The caller's focus and top line are clamped to the last line:
    // with 5 lines, last is 4, and a requested focus of 12 becomes 4.
    d->empty = d->line_count == 0;
    d->last = d->empty ? 0 : static_cast<std::uint16_t>(d->line_count - 1);
    d->focus = d->request.focus > d->last ? d->last : d->request.focus;
    d->top = d->request.top > d->last ? d->last : d->request.top;
    if (d->empty) {
        d->focus = 0;
        d->top = 0xFFFF;
    }
    // The count given to the panel is never 0. An empty list has last 0 and so one given line,
    // which PrepareLine fills with the "empty" text, while line_count stays 0.
    d->given_count = static_cast<std::uint16_t>(d->last + 1);
    // The label disappears in just the case where PanelNotified ignores the select key: an empty
    // list that is not the user folders view.
    d->key_a = d->empty && d->request.kind != SMS_FCD_VIEW_USER_FOLDERS ? 0 : d->request.key_a_text;
    d->key_b = d->request.key_b_text ? d->request.key_b_text : Ref(TEXT_ID(SMS_FCD_TXT_KEY_B));
    d->record = d->empty ? &sms_fcd_empty_record : d->folder_list ? &sms_fcd_folder_record : &sms_fcd_message_record;
    SetNumber(d);
    if (d->request.title[0]) {
        sms_fcd_text_copy(d->title, d->request.title, SMS_FCD_TITLE_CHARS);
        TitleTaken(d);
        return;
    }
    // The same request code 0x12 reads the folder table in Start, and both replies carry
    // kFoldersKey; the state set here is what sends this one to Title and not to Folders.
    d->g.state = FCD_ST_READ_TITLE;
    if (!SendBytes(d, kSmsMemory, {0, 0x12, d->folder, 0})) {
        d->title[0] = 0;
        TitleTaken(d);
    }
}

void Fill(GenApp* a, std::uint8_t owner_state) {
    D* d = Self(a);
    if (owner_state != FCD_ST_LIST) return;
    if (d->empty) PanelApp_SendPanelCommand(d, SMS_FCD_CMD_EMPTY, SMS_FCD_EMPTY_MODE, 0, 0);
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_RECORD, 0, Ref(d->record), 0);
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_KEY_A, 0, d->key_a, 0);
    // Range and focus count from 0, while count and position count from 1. Five messages with the
    // focus on the third give last 4, focus 2, count 5 and position 3.
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_RANGE, d->last, d->focus, d->top);
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_9E, 0, 1, 0);
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_COUNT, 0, d->given_count, 0);
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_POSITION, 0, static_cast<OocWord>(d->focus) + 1, 0);
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_9F, 0, 1, 0);
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_KEY_B, 0, d->key_b, 0);
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_NUMBER, Ref(d->number_record), 0, 0);
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_TITLE, Ref(d->title_record), 0, 0);
}

// ---- Preparing a line ----

void Prepared(D* d);

// Fills item_text and icon for one line and ends in Prepared. The empty line and the folder names
// get there within this call; a message line only sends its header request here and continues from
// Reply when the answer arrives.
void PrepareLine(D* d, std::uint32_t i) {
    d->current = i;
    if (d->empty) {
        sms_fcd_text_copy(d->item_text, TEXT_ID(SMS_FCD_TXT_EMPTY), SMS_FCD_TEXT_CHARS);
        d->icon = 0;
        Prepared(d);
        return;
    }
    // The index is brought into the filled part of locations and folder_names, and current is set
    // again so that the panel commands name the line really prepared.
    if (i >= d->line_count) i = d->last;
    d->current = i;
    if (d->folder_list) {
        sms_fcd_text_copy(d->item_text, d->folder_names[i], SMS_FCD_TEXT_CHARS);
        d->icon = SMS_FCD_ICON_FOLDER;
        Prepared(d);
        return;
    }
    d->location = d->locations[i];
    d->g.state = FCD_ST_READ_HEADER;
    if (!SendHeaderRead(d, d->location)) Prepared(d);
}

void NameLookup(D* d) {
    // Without a sender there is nothing to look up, and the text already in item_text stands.
    if (d->sender[0] == 0) {
        Prepared(d);
        return;
    }
    d->g.state = FCD_ST_NAME;
    if (!SendNameLookup(d, d->sender)) Prepared(d);
}

void HeaderForLine(D* d, const std::uint8_t* reply, std::size_t length) {
    SmsMessageHeader h;
    if (!sms_fcd_header_read(reply, length, &h)) {
        Trace("a header that cannot be read: the line keeps the text before");
        Prepared(d);
        return;
    }
    // Set before any further request, so the icon is right whichever way the text is obtained or
    // if a later request fails.
    d->icon = sms_fcd_line_icon(d->folder, h);
    const ucs2_char* gateway = nullptr;
    if (!sms_email_gateway_get(&gateway, nullptr)) gateway = nullptr;
    switch (sms_fcd_line_text(h, gateway, d->item_text, d->sender)) {
        case SMS_FCD_NEXT_DONE: Prepared(d); return;
        case SMS_FCD_NEXT_SIM_STRING:
            d->g.state = FCD_ST_SIM_STRING;
            // A SIM request that cannot be sent falls back to the name look-up, as does a SIM
            // reply that yields no finished text.
            if (!SendBytes(d, kSim, {0, 0x33, 0x3E, 0})) NameLookup(d);
            return;
        case SMS_FCD_NEXT_EMAIL:
            d->g.state = FCD_ST_READ_TEXT;
            if (!SendTextRead(d, d->location)) Prepared(d);
            return;
        case SMS_FCD_NEXT_NAME: NameLookup(d); return;
    }
}

void FinishResult(D* d) {
    // Relies on PrepareLine having just run for the focused line, so that item_text belongs to it.
    // The location field has two meanings: a folder id when folders is set, otherwise the
    // message's location.
    FCD_RESULT& r = d->result;
    std::memset(&r, 0, sizeof r);
    r.code = d->result_code_pending;
    // An empty list has no valid entry at the focus, so neither table may be indexed; count,
    // location and text stay zero.
    if (!d->empty) {
        r.count = d->line_count;
        r.focus = d->focus;
        r.top = d->top;
        r.location = d->folder_list ? d->folder_ids[d->focus] : d->locations[d->focus];
        sms_fcd_text_copy(r.text, d->item_text, SMS_FCD_TEXT_CHARS);
        r.folders = d->folder_list;
    } else {
        r.focus = 0;
        r.top = d->top;
    }
    Close(d);
}

void NextLine(D* d) {
    if (d->current + 1 < d->range_first + d->range_count && d->current + 1 < d->given_count) {
        PrepareLine(d, d->current + 1);
        return;
    }
    if (d->ranges) {
        SmsFcdRange* r = d->ranges;
        d->ranges = r->next;
        d->range_first = r->first;
        d->range_count = r->count;
        os_block_dealloc(r);
        if (d->range_first >= d->given_count || d->range_count == 0) {
            NextLine(d);
            return;
        }
        d->current = d->range_first;
        PrepareLine(d, d->range_first);
        return;
    }
    // Nothing is left to prepare, so the wait note has done its work. After later batches the note
    // is already gone and this call has no effect.
    CloseWait(d, false);
    RequestList(d);
}

void Prepared(D* d) {
    // When the dialog is finishing, the line was prepared only for the result and must not be sent
    // to the panel.
    if (d->finishing) {
        FinishResult(d);
        return;
    }
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((SMS_FCD_TEXT_CHARS + 1) * sizeof(ucs2_char)));
    auto* block = static_cast<SmsFcdItem*>(os_block_alloc(sizeof(SmsFcdItem)));
    // Either allocation may have succeeded alone, so each is released separately. The line is
    // skipped and the next one taken, so that one failure does not stop the rest of the range.
    if (!copy || !block) {
        Trace("no memory for a line");
        if (copy) os_block_dealloc(copy);
        if (block) os_block_dealloc(block);
        NextLine(d);
        return;
    }
    // The whole fixed buffer is copied, not just the characters up to the terminator, so the
    // allocation above must never be smaller than item_text.
    std::memcpy(copy, d->item_text, sizeof d->item_text);
    *block = SmsFcdItem{145, 0x7DCB, d->icon, copy, 0};
    d->item_copy = copy;
    d->item_block = block;
    // Set before the commands go out, since Answered tells from the state whether an answer
    // concerns the block or the text. The block is offered first; the text follows only after the
    // block's answer.
    d->g.state = FCD_ST_ITEM_BLOCK;
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_BLOCK, d->current, Ref(block), 0);
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_ANSWER, d->current, 0, 0);
}

void Answered(D* d, OocWord b) {
    if (d->g.state == FCD_ST_ITEM_BLOCK) {
        SmsFcdItem* block = d->item_block;
        d->item_block = nullptr;
        // For the item block, getting the same pointer back means the list is done with it and it
        // can be freed; 0 means the list keeps it until a give-back. The text's answer below reads
        // the other way round.
        if (b == Ref(block)) {
            os_block_dealloc(block);
        } else if (b == 0) {
            if (!Hold(d, block, true)) Trace("no memory to note a held block");
        } else {
            Trace("an answer with a block not given");
            os_block_dealloc(block);
        }
        d->g.state = FCD_ST_ITEM_TEXT;
        PanelApp_SendPanelCommand(d, SMS_FCD_CMD_TEXT, d->current, Ref(d->item_copy), 0);
        PanelApp_SendPanelCommand(d, SMS_FCD_CMD_ANSWER, d->current, 0, 0);
        return;
    }
    // FCD_ST_ITEM_TEXT
    ucs2_char* copy = d->item_copy;
    d->item_copy = nullptr;
    // Here the copy's own pointer means that the list keeps the text, and outstanding counts it
    // until it comes back. With any other answer the copy is freed at once, unless a held item
    // block still points to it; then it is freed together with that block.
    if (b != 0 && b == Ref(copy)) {
        if (Hold(d, copy, false))
            ++d->outstanding;
        else
            Trace("no memory to note a held text");
    } else if (!HeldBlockWith(d, copy)) {
        os_block_dealloc(copy);
    }
    NextLine(d);
}

void GiveBackText(D* d, OocWord b) {
    if (b == 0 || d->outstanding == 0) return;
    void* copy = reinterpret_cast<void*>(b);
    // Only a pointer found on the held list is ever freed, so an unknown or repeated give-back is
    // just traced.
    if (!Unhold(d, copy, false)) {
        Trace("a text given back that the list did not hold");
        return;
    }
    --d->outstanding;
    // The item block may stay with the list longer than its text. Clearing its pointer keeps
    // FreeItemBlock from freeing the copy a second time.
    if (SmsFcdItem* block = HeldBlockWith(d, copy)) block->text = nullptr;
    os_block_dealloc(copy);
}

void GiveBackBlock(D* d, OocWord kind, OocWord b) {
    void* block = reinterpret_cast<void*>(b);
    if (kind == SMS_FCD_GIVE_ITEM_BLOCK) {
        if (!Unhold(d, block, true)) {
            Trace("an item block given back that the list did not hold");
            return;
        }
        FreeItemBlock(d, static_cast<SmsFcdItem*>(block));
    } else if (kind == SMS_FCD_GIVE_TEXT_BLOCK) {
        GiveBackText(d, b);
    }
}

// ---- Starting ----

void Start(D* d, const FCD_REQUEST* r) {
    // The request is copied because its filter, title and key texts are read again long after this
    // event. Texts given as references inside it are not copied, only the references. The title is
    // cut at its last place so that it is terminated whatever the caller put there.
    d->request = *r;
    d->request.title[SMS_FCD_TITLE_CHARS] = 0;
    d->wait_block = WaitNoteStart{};
    d->wait_block.show = 1;
    d->wait_block.text = r->wait_text ? r->wait_text : Ref(TEXT_ID(SMS_FCD_TXT_WAIT));
    d->wait_block.value = SMS_FCD_WAIT_ICON;
    d->wait_block.may_cancel = 1;
    d->wait_block.parent = 1;
    d->wait = wait_delegApplication_create(0, d);
    if (d->wait) {
        d->wait_shown = 1;
        ooc_send(d->wait, WAIT_DELEG_START, Ref(&d->wait_block), 0, 0);
    } else {
        Trace("no wait dialog");
    }
    if (sms_fcd_kind_is_folder_list(r->kind)) {
        d->folder_list = 1;
        d->g.state = FCD_ST_READ_FOLDERS;
        // A folder request that cannot be sent still opens the list, as an empty one. A message
        // list in the same situation ends at once with the cancelled result.
        if (!SendBytes(d, kSmsMemory, {0, 0x12, 0, 0})) {
            d->line_count = 0;
            SetUp(d);
        }
        return;
    }
    // The low byte of the kind is the folder number used in the requests: a kind of 0x0102 would
    // read folder 2.
    d->folder = static_cast<std::uint8_t>(r->kind & 0xFF);
    d->g.state = FCD_ST_READ_NUMBERS;
    if (!SendBytes(d, kSmsMemory, {0, 0x20, 0, d->folder, 15, 0, 0, 0})) ReportWithoutLine(d, SMS_FCD_CANCELLED);
}

void Folders(D* d, const std::uint8_t* reply, std::size_t length) {
    SmsFcdFolderTable t;
    if (!sms_fcd_folder_table_read(reply, length, &t)) Trace("the folder table could not be read");
    d->line_count = 0;
    for (std::uint8_t k = 0; k < t.count; ++k)
        if (sms_fcd_kind_lists(d->request.kind, t.ids[k])) {
            // The kept folders are packed without gaps and share one index in both tables, so the
            // focused line's name and its id always belong together.
            d->folder_ids[d->line_count] = t.ids[k];
            std::memcpy(d->folder_names[d->line_count], t.names[k], sizeof t.names[k]);
            ++d->line_count;
        }
    SetUp(d);
}

void Title(D* d, const std::uint8_t* reply, std::size_t length) {
    SmsFcdFolderTable t;
    // Cleared first, so that an unreadable or empty table leaves an empty title.
    d->title[0] = 0;
    if (sms_fcd_folder_table_read(reply, length, &t) && t.count > 0)
        sms_fcd_text_copy(d->title, t.names[0], SMS_FCD_TITLE_CHARS);
    TitleTaken(d);
}

void NextFiltered(D* d) {
    // Reads one header at a time: after a request is sent the function returns, and Filtered calls
    // it again when the reply has been judged. The loop itself only steps over messages whose
    // request could not be sent, and these are left out. If the second of three fails, only the
    // first and third can be listed.
    while (d->filter_index < d->all_count) {
        d->g.state = FCD_ST_READ_HEADER;
        if (SendHeaderRead(d, d->all_numbers[d->filter_index])) return;
        ++d->filter_index;
    }
    d->folder_list = 0;
    // From here on a header reply belongs to a line being prepared and goes to HeaderForLine.
    d->filtering = 0;
    SetUp(d);
}

void Filtered(D* d, const std::uint8_t* reply, std::size_t length) {
    SmsMessageHeader h;
    // Kept locations are packed at the front while filter_index runs through all numbers, so
    // line_count can never overtake it. A message whose header cannot be read is left out.
    if (sms_fcd_header_read(reply, length, &h) && sms_fcd_filter_keeps(d->request.filter, h))
        d->locations[d->line_count++] = d->all_numbers[d->filter_index];
    ++d->filter_index;
    NextFiltered(d);
}

void Numbers(D* d, const std::uint8_t* reply, std::size_t length) {
    // The user ended the wait while the numbers were still being read; the reply's content no
    // longer matters and only triggers the cancelled result.
    if (d->g.state == FCD_ST_READ_NUMBERS_ENDED) {
        ReportWithoutLine(d, SMS_FCD_CANCELLED);
        return;
    }
    std::uint16_t count = 0;
    if (!sms_fcd_numbers_read(reply, length, d->all_numbers, &count)) {
        // The wait dialog goes before the note: it must not outlive the list.
        CloseWait(d);
        d->g.state = FCD_ST_ERROR_NOTE;
        // Static because its address is passed on and the note may still be showing after this
        // function has returned.
        static const text_param note = text_param_make(TEXT_ID(SMS_FCD_TXT_READ_FAILED));
        ooc_send(d, PANELAPP_NOTE_1, Ref(&NOTE_NOTICE), Ref(&note), 0);
        return;
    }
    d->line_count = 0;
    d->folder_list = 0;
    // Without a filter no header is needed before the list opens; each is read later, when the
    // panel asks for its line.
    if (d->request.filter == SMS_FCD_FILTER_ALL) {
        std::memcpy(d->locations, d->all_numbers, count * sizeof(std::uint16_t));
        d->line_count = count;
        SetUp(d);
        return;
    }
    d->all_count = count;
    d->filter_index = 0;
    d->filtering = 1;
    NextFiltered(d);
}

// ---- Keys ----

void Finish(D* d, std::uint32_t code) {
    // First step of leaving the list. The panel is asked for its top line; its SMS_FCD_NTF_TOP
    // answer sets finishing and prepares the focused line, and Prepared then calls FinishResult.
    // Until that answer comes the state is outside ListState, so further keys, focus moves and
    // line requests are ignored.
    d->result_code_pending = code;
    d->g.state = FCD_ST_FINISH_TOP;
    PanelApp_SendPanelCommand(d, SMS_FCD_CMD_TOP, SMS_FCD_TOP_QUESTION, 0, 0);
}

void Back(D* d) {
    switch (d->g.state) {
        case FCD_ST_LIST: Finish(d, SMS_FCD_CANCELLED); break;
        case FCD_ST_ITEM_TEXT:
        case FCD_ST_ITEM_BLOCK: Cancel(d); break;
        // With a request under way the list cannot close yet: the state only notes the wish, and
        // Reply calls Cancel when the awaited answer arrives.
        case FCD_ST_READ_TEXT: d->g.state = FCD_ST_READ_TEXT_CANCEL; break;
        case FCD_ST_READ_HEADER: d->g.state = FCD_ST_READ_HEADER_CANCEL; break;
        case FCD_ST_NAME: d->g.state = FCD_ST_NAME_CANCEL; break;
        case FCD_ST_SIM_STRING: d->g.state = FCD_ST_SIM_STRING_CANCEL; break;
        default: break;
    }
}

// The idle list and the steps of preparing a line. The cancelling states are not among them, so
// after the back key no focus move or new range is accepted.
bool ListState(std::uint8_t s) {
    return s == FCD_ST_LIST || s == FCD_ST_ITEM_TEXT || s == FCD_ST_ITEM_BLOCK || s == FCD_ST_READ_TEXT ||
           s == FCD_ST_READ_HEADER || s == FCD_ST_NAME || s == FCD_ST_SIM_STRING;
}
bool CancelState(std::uint8_t s) {
    return s == FCD_ST_READ_TEXT_CANCEL || s == FCD_ST_READ_HEADER_CANCEL || s == FCD_ST_NAME_CANCEL ||
           s == FCD_ST_SIM_STRING_CANCEL;
}

// ---- Handlers ----

void Dispatch(GenApp* a, std::uint16_t event, OocWord, OocWord, OocWord) {
    // Until this event has come the state is not FCD_ST_WAIT_START, and StartEvent turns a start
    // down with 0.
    if (event == kEvReady) a->state = FCD_ST_WAIT_START;
}

// The list's notifications are taken in PanelNotified, in every state: the
// closing panel's give-backs come when no panel is wanted any more.
void Notified(GenApp*, std::uint16_t, OocWord, OocWord) {}

OocWord PanelNotified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Self(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    const std::uint8_t s = d->g.state;
    switch (code) {
        case SMS_FCD_NTF_LINES:
            // An idle list starts on the range at once. While a line is being prepared the range
            // is queued, because current, item_text and the pending block exist only once.
            if (s == FCD_ST_LIST) {
                d->range_first = static_cast<std::uint32_t>(a2);
                d->range_count = static_cast<std::uint16_t>(a3);
                if (d->range_first < d->given_count && d->range_count > 0) PrepareLine(d, d->range_first);
            } else if (ListState(s)) {
                Queue(d, static_cast<std::uint32_t>(a2), static_cast<std::uint16_t>(a3));
            }
            return 0;
        case SMS_FCD_NTF_FOCUS:
            // An index beyond the last line is refused, since focus is later used to index
            // locations and folder_ids.
            if (ListState(s) && static_cast<std::uint32_t>(a3) <= d->last) {
                d->focus = static_cast<std::uint16_t>(a3);
                SetNumber(d);
                PanelApp_SendPanelCommand(d, SMS_FCD_CMD_NUMBER, Ref(d->number_record), 0, 0);
            }
            return 0;
        case SMS_FCD_NTF_ANSWER:
            if (s == FCD_ST_ITEM_BLOCK || s == FCD_ST_ITEM_TEXT) Answered(d, a3);
            return 0;
        case SMS_FCD_NTF_GIVE_TEXT:
            if (ListState(s) || s == FCD_ST_CLOSING) GiveBackText(d, a3);
            // The result need not wait for the panel to close: it goes out as soon as no text is
            // outstanding. Item blocks are not counted; those still held are freed in Freeing.
            if (d->g.state == FCD_ST_CLOSING && d->outstanding == 0) Report(d);
            return 0;
        case SMS_FCD_NTF_GIVE_BLOCK:
            if (ListState(s) || s == FCD_ST_CLOSING) GiveBackBlock(d, a2, a3);
            return 0;
        case SMS_FCD_NTF_SELECT:
            if (s == FCD_ST_LIST && !(d->empty && d->request.kind != SMS_FCD_VIEW_USER_FOLDERS))
                Finish(d, SMS_FCD_OPENED);
            return 0;
        case SMS_FCD_NTF_OTHER:
        case 0:
            if (s == FCD_ST_LIST) Finish(d, SMS_FCD_OTHER_KEY);
            return 0;
        case SMS_FCD_NTF_BACK: Back(d); return 0;
        case SMS_FCD_NTF_TOP:
            if (s == FCD_ST_FINISH_TOP && a2 == SMS_FCD_TOP_QUESTION) {
                d->top = static_cast<std::uint16_t>(a3);
                // The focused line has to be prepared again because item_text holds whichever line
                // was prepared last.
                d->finishing = 1;
                PrepareLine(d, d->focus);
            }
            return 0;
        case SMS_FCD_NTF_NOTE_ENDED:
            if (s == FCD_ST_ERROR_NOTE) ReportWithoutLine(d, a2 == 1 || a3 == 1 ? SMS_FCD_CANCELLED : SMS_FCD_OTHER_KEY);
            return 0;
        default: break;
    }
    return GenApp_PanelNotified(o, id, a1, a2, a3);
}

// A closed list that gave back nothing more: the result comes now.
OocWord PanelClosed(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Self(o);
    if (d->g.state == FCD_ST_CLOSING && !d->reported) {
        FreeHeld(d);
        GenApp_PanelClosed(o, id, a1, a2, a3);
        // Checked again after the base handler has run, so that the result is sent only if the
        // dialog is still closing.
        if (d->g.state == FCD_ST_CLOSING) Report(d);
        return 0;
    }
    return GenApp_PanelClosed(o, id, a1, a2, a3);
}

void Reply(D* d, std::uint16_t key, const std::uint8_t* p, std::size_t n) {
    const std::uint8_t s = d->g.state;
    if (CancelState(s)) {
        // Only the reply to the request that was under way completes the cancelling. In
        // FCD_ST_READ_HEADER_CANCEL a text reply (0x1423) is dropped and the wait goes on.
        const bool awaited = (s == FCD_ST_READ_TEXT_CANCEL && key == kTextKey) ||
                             (s == FCD_ST_READ_HEADER_CANCEL && key == kHeaderKey) ||
                             (s == FCD_ST_NAME_CANCEL && key == kNameKey) ||
                             (s == FCD_ST_SIM_STRING_CANCEL && key == kSimKey);
        if (awaited) Cancel(d);
        return;
    }
    // A reply counts only if its key fits the current state; a late or unrelated one is dropped
    // without changing anything.
    switch (key) {
        case kFoldersKey:
            if (s == FCD_ST_READ_FOLDERS) Folders(d, p, n);
            else if (s == FCD_ST_READ_TITLE) Title(d, p, n);
            break;
        case kNumbersKey:
            if (s == FCD_ST_READ_NUMBERS || s == FCD_ST_READ_NUMBERS_ENDED) Numbers(d, p, n);
            break;
        case kHeaderKey:
            if (s != FCD_ST_READ_HEADER) break;
            // Filtering and line preparation share the state and the key of a header read; the
            // flag tells them apart.
            if (d->filtering && d->filter_index < d->all_count)
                Filtered(d, p, n);
            else
                HeaderForLine(d, p, n);
            break;
        case kSimKey:
            if (s != FCD_ST_SIM_STRING) break;
            if (sms_fcd_sim_string_read(p, n, d->item_text) == SMS_FCD_NEXT_DONE)
                Prepared(d);
            else
                NameLookup(d);
            break;
        case kTextKey:
            if (s != FCD_ST_READ_TEXT) break;
            sms_fcd_email_subject_read(p, n, d->item_text);
            Prepared(d);
            break;
        case kNameKey:
            if (s != FCD_ST_NAME) break;
            sms_fcd_name_read(p, d->item_text);
            Prepared(d);
            break;
        default: break;
    }
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Self(o);
    const auto* p = reinterpret_cast<const std::uint8_t*>(a2);
    // The payload is read before the message goes on to the super class and is not touched here
    // afterwards.
    if (p) Reply(d, static_cast<std::uint16_t>(a3), p, kmf_payload_available(p));
    return ooc_send_super(&sms_fcdApplication_Class, o, id, a1, a2, a3);
}

OocWord StartEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Self(o);
    const auto* r = reinterpret_cast<const FCD_REQUEST*>(a1);
    if (d->g.state != FCD_ST_WAIT_START || !r) return 0;
    Start(d, r);
    return 1;
}

// The wait dialog has ended by itself: it is not addressed again.
OocWord WaitEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Self(o);
    d->wait_shown = 0;
    d->wait = nullptr;
    // The numbers request is still under way and is not called back. The changed state makes
    // Numbers report a cancelled result when its reply arrives.
    if (d->g.state == FCD_ST_READ_NUMBERS) d->g.state = FCD_ST_READ_NUMBERS_ENDED;
    return 0;
}

void Freeing(GenApp* a) {
    D* d = Self(a);
    CloseWait(d);
    FreeRanges(d);
    FreePending(d);
    FreeHeld(d);
    // Cleared before the owner is told, so the flag is already free while the owner handles
    // SMS_FCD_CLOSED.
    g_single = false;
    if (d->g.owner) ooc_send(d->g.owner, SMS_FCD_CLOSED, 0, 0, 0);
}

// Declared ahead because the definitions form a circle: Construct needs kKind, kKind names the
// class, and the class holds the event table that lists Construct.
OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3);

const std::uint16_t kIndications[] = {kSimKey, kNumbersKey, kHeaderKey, kTextKey, 0};
// The inner list ends with 0 and the outer one with a null pointer; a new key goes before the 0.
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {SMS_FCD_START, StartEvent},
    {WAIT_DELEG_CANCELLED, WaitEnded},
    {0, nullptr},
};

const GenAppKind kKind = {
    &sms_fcdApplication_Class,
    &g_single,
    offsetof(sms_fcdApplication, stack),
    /*stack_capacity=*/6,
    /*timer=*/false,
    kSubscriptions,
    kEvReady,
    SM_PANEL_OPEN_REPLACEABLE,
    Dispatch,
    Fill,
    Notified,
    nullptr,
    Freeing,
};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

}  // namespace

// The event count leaves out the closing {0, nullptr} entry.
const OocClass sms_fcdApplication_Class = {
    &sms_fcdApplication_Class, &PanelApp_Class, kEvents, static_cast<std::uint16_t>(std::size(kEvents) - 1),
    sizeof(sms_fcdApplication), "sms_fcdApplication"};

void* sms_fcdApplication_create(unsigned long object, void* owner) {
    return GenApp_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}
