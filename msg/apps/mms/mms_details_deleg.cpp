// The MMS details dialog: the clock and date formats asked for, the header
// lines built with the phonebook's names, then the text viewer with its
// options list and the delete dialog (text modes) or the lines handed back
// (header modes).
#include "mms_details_deleg.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mms_delete_deleg.h"
#include "mms_message_interface.h"
#include "mms_present.h"
#include "msg_engine_interface.h"
#include "note_panels.h"
#include "text.h"
#include "time_lib.h"

namespace {

using D = mms_details_delegApplication;

// Counts the instances alive: Construct adds one before the generic construction runs, and Freeing
// takes one off as its last step.
std::atomic<unsigned> g_live{0};

void Trace(const char* text) { std::fprintf(stderr, "MMS_DETAILS_DELEG : %s\n", text); }

D* Of(void* o) { return static_cast<D*>(o); }
// Holds only while the GenApp is the very first part of the instance, because the pointer is
// reinterpreted without any offset.
D* Of(GenApp* a) { return reinterpret_cast<D*>(a); }

// Internal events of the dispatcher.
enum : std::uint16_t {
    // Numbering starts at 1 and runs on in order. Only the events that carry a reply or the loaded
    // message use x1; the answers of the viewer, the delete dialog and the note are stored in the
    // instance by their handlers before the dispatch.
    kEvInit = 1,
    kEvStart,
    kEvLoaded,
    kEvLoadFailed,
    kEvClockFormat,   // x1: the reply
    kEvDateFormat,    // x1: the reply
    kEvLookedUp,      // x1: the reply
    kEvDeleted,
    kEvOptionsBack,
    kEvOptionsExit,
    kEvOptionsOk,
    kEvOptionsGone,
    kEvViewerAnswer,
    kEvNoteEnded,
};

const ucs2_char kNewline[] = {'\n', 0};
const ucs2_char kBlank[] = {' ', 0};

// Splits the dialog into its two paths: these modes fill a MmsDetailsRecord and open the viewer,
// while other values, unknown ones included, fill a MmsDetailsHeader that is sent to the owner.
bool IsTextMode(std::uint16_t mode) { return (mode >= 1 && mode <= 5) || mode == 12 || mode == 13; }

const ucs2_char* Txt(std::uint16_t id) { return text_get(TEXT_ID(id), text_current_language); }

// Null stays null, so callers can pass a missing text straight through. The caller owns the result
// and frees it with Free.
ucs2_char* Copy(const ucs2_char* text) {
    return text ? ucs2_concat_alloc(text, static_cast<const ucs2_char*>(nullptr)) : nullptr;
}

// A copy of `format` filled with the one string.
// Without a text the "none" text fills it (copied first: the language
// pack's texts share the area they are read into).
ucs2_char* Format(std::uint16_t format, const ucs2_char* text) {
    // Only filled when there is no text, so the later free has nothing to release in the usual
    // case. The formatted result is copied in turn, and the caller owns that copy; it is null when
    // the formatting gave nothing.
    ucs2_char* none = text ? nullptr : Copy(Txt(MMS_DETAILS_TXT_NONE));
    const ucs2_char* f = text_format(TEXT_ID(format), text ? text : none);
    ucs2_char* out = f ? ucs2_concat_alloc(f, static_cast<const ucs2_char*>(nullptr)) : nullptr;
    msgeng_wstr_free(&none);
    return out;
}


// `*list` with `entry` behind it, a line break between them.
void Append(ucs2_char** list, const ucs2_char* entry) {
    // The entry is copied, not taken over, so the caller still frees it. A null entry adds no
    // line, and when the joined text cannot be allocated the old list stays as it was. Example:
    // "A" with "B" gives "A", a line break, "B"; a null list with "B" gives just "B", without a
    // leading break.
    if (!entry) return;
    ucs2_char* joined = *list ? ucs2_concat_alloc(*list, kNewline, entry, static_cast<const ucs2_char*>(nullptr))
                              : Copy(entry);
    if (!joined) return;
    msgeng_wstr_free(list);
    *list = joined;
}

// Null, empty and spaces-only texts count as blank. A line break or a tab counts as content.
bool Blank(const ucs2_char* text) {
    if (!text) return true;
    for (; *text; ++text)
        if (*text != ' ') return false;
    return true;
}

// The code counts on the pointer being null afterwards: TakeAddress frees looked_up_name, and the
// next address that needs no lookup reads that field again as "no name".
void Free(ucs2_char** text) { msgeng_wstr_free(text); }

// The pointer is cleared here so that a second call, such as the one from Freeing, finds nothing
// to do.
void FreeList(ucs2_char*** list) {
    if (*list) mms_text_list_free(*list);
    *list = nullptr;
}

// The text of the message's first part of main type "text".
ucs2_char* FirstText(MmsMessage* message) {
    // A message whose root is not a multipart is treated as a list of one, the root itself. The
    // search stops at the first text part even if that part yields no text; later ones are not
    // tried. Title takes over the string returned.
    MmsPart* root = message ? mms_msg_root_part(message) : nullptr;
    if (!root) return nullptr;
    MmsPartList* parts = mms_part_multipart(root);
    const std::uint32_t count = parts ? mms_multipart_count(parts) : 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        MmsPart* part = parts ? mms_multipart_part(parts, i) : root;
        const char* type = part ? mms_content_type_type(mms_part_content_type_get(part)) : nullptr;
        // Compares without regard to case: setting bit 0x20 turns 'T' (0x54) into 't' (0x74). The
        // length test comes first, so that longer types starting with "text" do not match and the
        // four reads stay inside the string.
        if (type && std::strlen(type) == 4 && (type[0] | 0x20) == 't' && (type[1] | 0x20) == 'e' &&
            (type[2] | 0x20) == 'x' && (type[3] | 0x20) == 't')
            return mms_part_text(part);
    }
    return nullptr;
}

// ---- Server requests ----

void Send(D* d, std::uint8_t resource, std::uint8_t* m, std::uint16_t failed_event) {
    // A request that could not be built (null) and one that was refused end the same way: the
    // reply's own event is dispatched with a null reply, so the chain of steps goes on with
    // defaults instead of waiting for an answer. Callers must therefore set the state before
    // calling.
    if (!m || CM_ComMgr_SendToResource(resource, d, m) != 0) {
        Trace("a request could not be sent; its defaults kept");
        GenApp_Dispatch(&d->g, failed_event, 0);
    }
}

void AskClockFormat(D* d) {
    // Set before sending, because MessageInEv accepts the time server's reply in this state only.
    d->g.state = MMS_DETAILS_CLOCK_FORMAT;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (m) m[0] = 0, m[1] = MMS_DETAILS_TIME_REQ, m[2] = 1, m[3] = 0;
    Send(d, MMS_DETAILS_TIME_RESOURCE, m, kEvClockFormat);
}

void AskDateFormat(D* d) {
    d->g.state = MMS_DETAILS_DATE_FORMAT;
    // The block stays with the instance until DateFormat frees it; the message sent is a separate
    // copy of its two bytes. If the block cannot be allocated, m is null and Send goes on as if
    // the server had not answered.
    std::uint8_t* block = SM_Alloc(&d->calendar_request, 2);
    if (block) block[0] = 0, block[1] = MMS_DETAILS_DATE_FORMAT_REQ;
    std::uint8_t* m = block ? CM_KMFMes_Alloc(2) : nullptr;
    if (m) std::memcpy(m, block, 2);
    Send(d, MMS_DETAILS_CALENDAR_RESOURCE, m, kEvDateFormat);
}

// The phonebook read request for the address: a number by field type 11
// and order kind 3, any other address by field type 8 and order kind 9.
std::uint8_t* LookupRequest(const ucs2_char* address, bool number) {
    kmf_msg_node* msg = kmf_msg_node_new(MMS_DETAILS_PB_READ_REQ);
    // Null from here means "no lookup": NextAddress then shows the address without a name.
    if (!msg) return nullptr;
    msg->header[2] = 1;
    msg->header[3] = number ? MMS_DETAILS_ORDER_NUMBER : MMS_DETAILS_ORDER_EMAIL;
    msg->header[5] = 2;
    msg->header[6] = 0xFF;
    msg->header[7] = 0xFE;
    msg->header[12] = 0xFF;
    msg->header[13] = 0xFF;
    const std::uint8_t field = number ? MMS_DETAILS_FIELD_NUMBER : MMS_DETAILS_FIELD_EMAIL;
    kmf_sb_node* sb = kmf_sb_new(field);
    std::uint8_t* payload = nullptr;
    if (sb) {
        // The text starts at byte 10 of a number field and at byte 6 of the other field. It is
        // copied without a terminator and without a length check, so the limits tested in
        // NextAddress must stay in step with the room in these nodes.
        const std::uint32_t offset = number ? 10 : 6;
        const std::uint32_t n = ucs2_strlen(address);
        std::memcpy(kmf_sb_bytes(sb) + offset, address, n * sizeof(ucs2_char));
        kmf_sb_append(msg, sb);
        kmf_msg_build(msg, &payload);
    }
    // The nodes are needed only to build the payload. If the field node could not be made, nothing
    // was built and payload is still null.
    kmf_msg_node_free(msg);
    return payload;
}

// ---- The lines ----

// The entry of one address: the name, a line break and the address, or
// the address alone.
ucs2_char* Entry(const ucs2_char* name, const ucs2_char* address) {
    // An empty name counts as no name, so an entry never begins with a blank line. Example: the
    // name "Bob" and the address "555" give two lines, while no name gives "555" alone.
    if (name && *name) return ucs2_concat_alloc(name, kNewline, address, static_cast<const ucs2_char*>(nullptr));
    return Copy(address);
}

// The address being looked up as shown: the number or the other address.
const ucs2_char* Shown(D* d) { return d->number_address ? d->number_address : d->email_address; }

void LookupsDone(D* d);

// An address looked up (or not): it joins the sender line or the list.
void TakeAddress(D* d) {
    // Works for the address NextAddress set last, with looked_up_name null when no name was found.
    // It does not move lookup_phase on: both callers change 0 to 1 afterwards, or the sender would
    // be taken again and again.
    const ucs2_char* address = Shown(d);
    if (d->lookup_phase == 0) {
        ucs2_char* entry = address ? Entry(d->looked_up_name, address) : nullptr;
        Free(&d->sender_line);
        d->sender_line = Format(MMS_DETAILS_TXT_FROM, entry ? entry : nullptr);
        Free(&entry);
        Free(&d->sender_name);
        // The name changes hands instead of being copied, since Title may need it later. Clearing
        // looked_up_name keeps the free at the end from releasing the name just handed over.
        d->sender_name = d->looked_up_name;
        d->looked_up_name = nullptr;
    } else if (address) {
        // "To" and "Cc" addresses share the one recipients list, in the order they are taken, so
        // every "To" stands before the first "Cc".
        ucs2_char* entry = Entry(d->looked_up_name, address);
        Append(&d->recipients, entry);
        Free(&entry);
    }
    Free(&d->looked_up_name);
}

// The next address: the sender, then every "To", then every "Cc"
// address; each looked up when short enough.
void NextAddress(D* d) {
    // Runs until a lookup has been sent, after which LookedUp resumes it, or until phase 3 calls
    // LookupsDone. Addresses without a lookup are handled in the loop itself. Example: a sender,
    // two "To" addresses and no "Cc" go through phase 0 once, phase 1 twice, then 2 and 3 without
    // an address.
    for (;;) {
        Free(&d->email_address);
        Free(&d->number_address);
        ucs2_char* address = nullptr;
        if (d->lookup_phase == 0) {
            address = mms_msg_from_get(d->message);
            if (!address) {
                // Without a sender the line shows the "none" text, and sender_name stays null, so
                // Title falls through to its next choice.
                d->sender_line = Format(MMS_DETAILS_TXT_FROM, nullptr);
                d->lookup_phase = 1;
                continue;
            }
        } else if (d->lookup_phase == 1) {
            // The lists end with a null entry. The index moves on when an address is taken, not
            // when its reply comes, so the next call starts with the following one.
            if (!d->to_list || !d->to_list[d->to_index]) {
                d->lookup_phase = 2;
                continue;
            }
            address = Copy(d->to_list[d->to_index++]);
        } else if (d->lookup_phase == 2) {
            if (!d->cc_list || !d->cc_list[d->cc_index]) {
                d->lookup_phase = 3;
                continue;
            }
            address = Copy(d->cc_list[d->cc_index++]);
        } else {
            LookupsDone(d);
            return;
        }
        // A copy that failed drops just that recipient. Its index has already moved on, so the
        // loop still comes to an end.
        if (!address) continue;
        // A result means the address is a number, now without its type suffix and in a string of
        // its own. The full address is then released; otherwise it is the one kept.
        ucs2_char* number = mms_address_strip_type(address);
        const bool is_number = number != nullptr;
        if (is_number) {
            d->number_address = number;
            Free(&address);
        } else {
            d->email_address = address;
        }
        const std::uint32_t length = ucs2_strlen(Shown(d));
        // Empty addresses and those longer than the field allows skip the phonebook and are shown
        // as they are. The limit depends on the kind, since the two kinds go into different
        // fields.
        const bool lookup = length > 0 && length <= (is_number ? MMS_DETAILS_NUMBER_MAX : MMS_DETAILS_ADDRESS_MAX);
        std::uint8_t* m = lookup ? LookupRequest(Shown(d), is_number) : nullptr;
        if (m) {
            // Must come before the send, because MessageInEv drops a phonebook reply in any other
            // state. If the send fails, the code below takes the address without a name and the
            // loop goes on.
            d->g.state = is_number ? MMS_DETAILS_LOOKUP_NUMBER : MMS_DETAILS_LOOKUP_EMAIL;
            ++d->lookups;
            if (CM_ComMgr_SendToResource(MMS_DETAILS_PHONEBOOK_RESOURCE, d, m) == 0) return;
            Trace("the phonebook request could not be sent");
        }
        TakeAddress(d);
        if (d->lookup_phase == 0) d->lookup_phase = 1;
    }
}

void StartViewer(D* d);
void Report(D* d);

// The title and subject rule: the subject; else (by mode) the first text
// part, or the sender's name or address.
ucs2_char* Title(D* d, bool from_text, std::uint16_t empty_text) {
    // The caller owns the string returned. A subject of spaces only counts as missing. empty_text
    // is used only with from_text; the other branch ends with the "no subject" text.
    ucs2_char* subject = mms_msg_subject_get(d->message);
    if (!Blank(subject)) return subject;
    Free(&subject);
    if (from_text) {
        ucs2_char* text = FirstText(d->message);
        if (!Blank(text)) return text;
        Free(&text);
        return Copy(Txt(empty_text));
    }
    if (!Blank(d->sender_name)) return Copy(d->sender_name);
    ucs2_char* from = mms_msg_from_get(d->message);
    // Shows a number without its type suffix, as the lines do. The stripped string replaces the
    // full one, which has to be freed first.
    ucs2_char* number = mms_address_strip_type(from);
    if (number) {
        Free(&from);
        from = number;
    }
    if (from && *from) return from;
    Free(&from);
    return Copy(Txt(MMS_DETAILS_TXT_NO_SUBJECT));
}

ucs2_char* DateLine(D* d) {
    // Picks the label by mode. In text modes, 12 and 13 get the report time, 1, 2 and 5 the saved
    // time, 3 and 4 the plain time. In header modes, 7, 8 and 11 get the plain time and the rest
    // the saved time.
    std::uint16_t format;
    const std::uint16_t m = d->mode;
    if (IsTextMode(m))
        format = (m == 12 || m == 13)                  ? MMS_DETAILS_TXT_REPORT_TIME
                 : (m == 1 || m == 2 || m == 5)        ? MMS_DETAILS_TXT_SAVED
                                                       : MMS_DETAILS_TXT_TIME;
    else
        format = (m == 7 || m == 8 || m == 11) ? MMS_DETAILS_TXT_TIME : MMS_DETAILS_TXT_SAVED;
    return Format(format, d->date_text);
}

void LookupsDone(D* d) {
    // Comes once the sender and all recipients have been taken, so sender_line and recipients are
    // final. With no recipients the line carries the "none" text.
    ucs2_char* recipients = Format(MMS_DETAILS_TXT_TO, d->recipients && *d->recipients ? d->recipients : nullptr);
    const std::uint16_t m = d->mode;
    if (!IsTextMode(m)) {
        MmsDetailsHeader* h = d->header;
        if (h) {
            // The strings move into the header, and the local pointers are cleared so that they
            // are not freed here or in Freeing. Freeing releases only the header block, not its
            // strings, so the receiver has to take the strings over and must not keep the block.
            h->sender = d->sender_line;
            d->sender_line = nullptr;
            h->recipients = recipients;
            recipients = nullptr;
            h->reserved[0] = h->reserved[1] = nullptr;
            h->date = DateLine(d);
            const bool from_text = m == 6 || m == 9 || m == 10;
            h->subject = Title(d, from_text, m == 9 ? MMS_DETAILS_TXT_EMPTY : MMS_DETAILS_TXT_NO_SUBJECT);
            // Sent before Report, so the owner has the lines before it gets the dialog's result.
            // If the header could not be allocated, the owner gets only the result.
            if (d->g.owner) ooc_send1(d->g.owner, MMS_DETAILS_HEADER, ooc_ptr(h));
        }
        Free(&recipients);
        d->g.answer = 0;
        Report(d);
        return;
    }
    MmsDetailsRecord* r = d->details;
    // Without the record there is nothing to show, so the dialog ends with MMS_DETAILS_EXIT.
    if (!r) {
        Free(&recipients);
        d->g.answer = 1;
        Report(d);
        return;
    }
    r->date_line = DateLine(d);
    ucs2_char* cls = mms_msg_class_get(d->message);
    r->class_line = Format(MMS_DETAILS_TXT_CLASS, cls && *cls ? cls : nullptr);
    Free(&cls);
    ucs2_char* subject = mms_msg_subject_get(d->message);
    r->subject_line = Format(MMS_DETAILS_TXT_SUBJECT, !Blank(subject) ? subject : nullptr);
    Free(&subject);
    // Modes 1 and 2 fall back to the message's own text, the other text modes to the sender. An
    // empty message is titled with the "empty" text in mode 1 and with the "no subject" text in
    // mode 2.
    r->title = Title(d, m == 1 || m == 2, m == 1 ? MMS_DETAILS_TXT_EMPTY : MMS_DETAILS_TXT_NO_SUBJECT);
    const ucs2_char* size_format =
        text_format(TEXT_ID(MMS_DETAILS_TXT_SIZE), msgeng_kbytes(mms_msg_encoded_size(d->message)));
    ucs2_char* size = Copy(size_format);
    // Six is the most a mode uses (mode 3, the only one that shows the sender). A further line in
    // a mode needs a larger array. The pointers are borrowed, and a null one is skipped by Append.
    const ucs2_char* lines[6] = {};
    int n = 0;
    switch (m) {
    case 3:
        lines[n++] = d->sender_line, lines[n++] = recipients, lines[n++] = r->date_line;
        lines[n++] = r->subject_line, lines[n++] = size, lines[n++] = r->class_line;
        break;
    case 1:
    case 2:
        lines[n++] = recipients, lines[n++] = r->subject_line, lines[n++] = size;
        break;
    case 5:
        lines[n++] = recipients, lines[n++] = r->date_line, lines[n++] = r->subject_line, lines[n++] = size;
        break;
    default:
        lines[n++] = recipients, lines[n++] = r->date_line, lines[n++] = r->subject_line, lines[n++] = size;
        lines[n++] = r->class_line;
        break;
    }
    // Append copies, so ownership does not change: size and recipients are freed here, the
    // record's lines in FreeLines and sender_line in Freeing.
    for (int i = 0; i < n; ++i) Append(&r->body, lines[i]);
    Free(&size);
    Free(&recipients);
    StartViewer(d);
}

// ---- The text viewer, the options list and the delete dialog ----

void StartViewer(D* d) {
    // Runs after the lines are built and again each time the options list is left by its back key.
    // The viewer gets pointers to the record's title and body, so the record must stay until the
    // viewer has gone; only Report and Freeing release it.
    MmsDetailsRecord* r = d->details;
    text_viewer_help_req* b = SM_Alloc(&d->viewer_block);
    d->g.state = MMS_DETAILS_VIEWER;
    if (b) {
        std::memset(b, 0, sizeof *b);
        // Modes 12 and 13 show neither title nor text.
        const bool report = d->mode == 12 || d->mode == 13;
        b->prompt = report || !r ? nullptr : r->title;
        // The left soft key leads to the options list.
        b->soft_key_a = TEXT_ID(MMS_DETAILS_TXT_OPTIONS);
        b->text = report || !r ? nullptr : r->body;
        b->flags = 40;
        // The text-size setting read in Build: 2 selects style 1; another value, or no record,
        // gives style 0.
        b->text_style = r && r->setting == 2 ? 1 : 0;
        b->open_argument = 0;
    }
    d->viewer = b ? text_viewer_delegApplication_create(0, d) : nullptr;
    if (!d->viewer) {
        Trace("no text viewer; ended as by its back");
        // Takes the usual way through ViewerEv, which is why the state was set above. Answer 0
        // ends the dialog as back, or as exit in mode 13.
        ooc_send1(d, TEXT_VIEWER_RESP, 0);
        return;
    }
    ooc_send1(d->viewer, TEXT_VIEWER_HELP_REQ, ooc_ptr(b));
}

void StartOptions(D* d) {
    // Runs after the viewer answers 1 and again when the delete dialog ends without having removed
    // the message or been ended by its End key. The handler of the list's answer frees the block.
    OptListDelegStart* r = SM_Alloc(&d->options_request);
    d->g.state = MMS_DETAILS_OPTIONS;
    if (r) {
        std::memset(r, 0, sizeof *r);
        r->icons[0] = 0;  // the item's value
        r->items[0] = TEXT_ID(MMS_DETAILS_TXT_DELETE);
        r->title = d->details ? d->details->title : nullptr;
        r->texts[0] = TEXT_ID(MMS_DETAILS_TXT_SELECT);
        r->texts[1] = TEXT_ID(MMS_DETAILS_TXT_BACK);
        r->count = 1;
        r->selected = 0;
    }
    d->options = r ? opt_delegApplication_create(0, d) : nullptr;
    if (!d->options) {
        Trace("no options list; backed out");
        // Plays both messages of a real list, in this order: the first sets the back state, the
        // second then reopens the viewer. The "gone" message alone would be dropped in the options
        // state.
        ooc_send0(d, OPT_DELEG_BACK);
        ooc_send0(d, OPT_DELEG_GONE);
        return;
    }
    ooc_send1(d->options, OPT_DELEG_START, ooc_ptr(r));
}

void StartDelete(D* d) {
    MmsDeleteStart* b = SM_Alloc(&d->delete_block);
    // Must be set before the dialog starts, since DeletedEv drops a result in any other state.
    // That holds for the failure sent below too, which leads back to the options list.
    d->g.state = MMS_DETAILS_DELETING;
    if (b) *b = MmsDeleteStart{MMS_DELETE_MODE_ONE, d->reference};
    d->delete_dialog = b ? mms_delete_delegApplication_create(0, d) : nullptr;
    if (!d->delete_dialog) {
        Trace("no delete dialog; taken as failed");
        ooc_send(d, MMS_DELETE_RESULT, MMS_DELETE_FAILED, 0, 0);
        return;
    }
    ooc_send1(d->delete_dialog, MMS_DELETE_START, ooc_ptr(b));
}

void ShowNote(D* d) {
    // Reached when there is neither a message nor a reference, or when loading failed or gave no
    // message. The record stays with the instance until the note has ended and is freed in that
    // step.
    text_param* note = SM_Alloc(&d->note);
    d->g.state = MMS_DETAILS_NOTE;
    if (!note) {
        Trace("no memory for the note; ended as by its time");
        return;
    }
    *note = text_param_make(TEXT_ID(MMS_DETAILS_TXT_NOT_DONE));
    ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE), ooc_ptr(note), 0);
}

void FreeLines(D* d) {
    // Runs in Report and again in Freeing, so the second run has to find the record pointer null.
    // The strings go first because they are reached through the record.
    MmsDetailsRecord* r = d->details;
    if (r) {
        Free(&r->date_line);
        Free(&r->class_line);
        Free(&r->subject_line);
        Free(&r->title);
        Free(&r->body);
    }
    SM_Free(d->details);
}

void Report(D* d) {
    FreeLines(d);
    // Turns the inner answer into the result for the starter: 0 is back, 2 is deleted, anything
    // else is exit. The lines are released just before, so no viewer or options list may still be
    // using them.
    const OocWord result = d->g.answer == 0 ? MMS_DETAILS_BACK : d->g.answer == 2 ? MMS_DETAILS_DELETED : MMS_DETAILS_EXIT;
    d->result = static_cast<std::uint16_t>(result);
    GenApp_Finish(&d->g, MMS_DETAILS_CODE, result);
}

// ---- Steps ----

void Build(D* d) {
    // Allocates exactly one of the two results, which is why later code tests the pointers.
    // Zeroing matters: Append and the frees take null fields as empty.
    if (IsTextMode(d->mode)) {
        MmsDetailsRecord* r = SM_Alloc(&d->details);
        if (r) std::memset(r, 0, sizeof *r);
    } else {
        MmsDetailsHeader* h = SM_Alloc(&d->header);
        if (h) std::memset(h, 0, sizeof *h);
    }
    const std::uint16_t setting = mms_pres_text_size_read();
    if (d->details) d->details->setting = setting;
    // Defaults in case the servers do not answer: clock format 2 gives 24 hours, and order 3 with
    // separator 2 gives day-month-year with '-', such as 14:05:09 and 07-03-2024.
    d->clock_format = 2;
    d->date_order = 3;
    d->date_separator = 2;
    AskClockFormat(d);
}

void Begin(D* d) {
    d->mode = d->start.mode;
    d->reference = d->start.reference;
    // A message given by the starter wins over the reference and stays the starter's: it is not
    // stored in `loaded`, so Freeing does not delete it. The reference still serves for the date
    // and for deleting.
    if (d->start.message) {
        d->message = d->start.message;
        Build(d);
    } else if (d->reference) {
        d->g.state = MMS_DETAILS_LOADING;
        if (msgeng_ref_read(d->reference, d, MMS_DETAILS_EV_LOADED, MMS_DETAILS_EV_LOAD_FAILED) != 0) {
            Trace("the store took no load request");
            // Uses the same path as a failure reported by the store. LoadFailedEv accepts it
            // because the loading state is already set.
            ooc_send1(d, MMS_DETAILS_EV_LOAD_FAILED, 0);
        }
    } else {
        ShowNote(d);
    }
}

void ClockFormat(D* d, const std::uint8_t* reply) {
    // A null or unusable reply leaves the default from Build in place, and the date format is
    // asked for in either case.
    d->clock_format = mms_details_clock_format_of(reply, reply ? kmf_payload_available(reply) : 0, d->clock_format);
    AskDateFormat(d);
}

void DateFormat(D* d, const std::uint8_t* reply) {
    mms_details_date_format_of(reply, reply ? kmf_payload_available(reply) : 0, &d->date_order, &d->date_separator);
    SM_Free(d->calendar_request);
    Free(&d->date_text);
    // Modes 4 and 11, and messages without a reference, have no time to show and get the "none"
    // text instead.
    if (!d->reference || d->mode == 4 || d->mode == 11) {
        d->date_text = Copy(Txt(MMS_DETAILS_TXT_NONE));
    } else {
        std::uint16_t clock = d->clock_format;
        const ucs2_char* pattern = Txt(MMS_DETAILS_TXT_CLOCK);
        // Format 1 leaves the choice to the language: if its clock pattern starts with a small
        // 'h', the time is shown in twelve hours (3). Otherwise 1 stays and is shown in 24 hours,
        // since mms_details_date_text tests only for 3.
        if (clock == 1 && pattern && (pattern[0] == 'h')) clock = 3;
        d->date_text = mms_details_date_text(msgeng_ref_time(d->reference), clock, d->date_order, d->date_separator);
    }
    // The addresses.
    d->lookup_phase = 0;
    d->to_index = d->cc_index = 0;
    FreeList(&d->to_list);
    FreeList(&d->cc_list);
    d->to_list = mms_msg_to_get(d->message);
    // Modes 12 and 13 leave the list null, so NextAddress passes over the "Cc" phase.
    if (d->mode != 12 && d->mode != 13) d->cc_list = mms_msg_cc_get(d->message);
    NextAddress(d);
}

void LookedUp(D* d, const std::uint8_t* reply) {
    Free(&d->looked_up_name);
    // The name is a copy, so it outlives the reply, which PanelApp frees after this step. Null
    // means no name, and the address is then shown alone.
    d->looked_up_name = mms_details_name_of(reply);
    TakeAddress(d);
    if (d->lookup_phase == 0) d->lookup_phase = 1;
    NextAddress(d);
}

void Dispatch(GenApp* a, std::uint16_t event, OocWord x1, OocWord, OocWord) {
    D* d = Of(a);
    switch (event) {
    case kEvInit: d->g.state = MMS_DETAILS_IDLE; return;
    case kEvStart: Begin(d); return;
    case kEvLoaded:
        // This message came from the store for this instance, so it is kept in `loaded` too, which
        // makes Freeing delete it.
        d->loaded = ooc_as<MmsMessage>(x1);
        d->message = d->loaded;
        if (!d->message) {
            ShowNote(d);
            return;
        }
        Build(d);
        return;
    case kEvLoadFailed: ShowNote(d); return;
    case kEvClockFormat: ClockFormat(d, ooc_as<std::uint8_t>(x1)); return;
    case kEvDateFormat: DateFormat(d, ooc_as<std::uint8_t>(x1)); return;
    case kEvLookedUp: LookedUp(d, ooc_as<std::uint8_t>(x1)); return;
    case kEvViewerAnswer:
        // The viewer has ended once it answers. Clearing the pointer keeps TerminateEv from
        // sending it a close request later.
        d->viewer = nullptr;
        if (d->viewer_answer == 1) {
            StartOptions(d);
            return;
        }
        // Answer 2 ends with exit. Other answers end with back, except in mode 13, which ends with
        // exit for these too.
        d->g.answer = d->viewer_answer == 2 || d->mode == 13 ? 1 : 0;
        Report(d);
        return;
    // The three answers only record the choice in the state. The next panel waits for the list's
    // "gone" message, so two dialogs do not run at once.
    case kEvOptionsBack: d->g.state = MMS_DETAILS_OPTIONS_BACK; return;
    case kEvOptionsExit: d->g.state = MMS_DETAILS_OPTIONS_EXIT; return;
    case kEvOptionsOk: d->g.state = MMS_DETAILS_OPTIONS_OK; return;
    case kEvOptionsGone:
        d->options = nullptr;
        if (d->g.state == MMS_DETAILS_OPTIONS_BACK) {
            StartViewer(d);
        } else if (d->g.state == MMS_DETAILS_OPTIONS_EXIT) {
            d->g.answer = 1;
            Report(d);
        } else {
            // The list has a single item, so a choice can only mean delete.
            StartDelete(d);
        }
        return;
    case kEvDeleted:
        d->delete_dialog = nullptr;
        SM_Free(d->delete_block);
        // Only a completed removal or the End key ends this dialog too. After back or a failure
        // the message still exists and the options list is shown again.
        if (d->delete_result == MMS_DELETE_DONE) {
            d->g.answer = 2;
            Report(d);
        } else if (d->delete_result == MMS_DELETE_END) {
            d->g.answer = 1;
            Report(d);
        } else {
            StartOptions(d);
        }
        return;
    case kEvNoteEnded:
        SM_Free(d->note);
        if (d->note_code == 1) {
            d->g.answer = 1;
            Report(d);
        }
        return;
    default: return;
    }
}

// ---- Handlers ----

bool In(D* d, std::uint8_t state, const char* event) {
    // Guards the handlers against late or repeated answers: an event that does not fit the current
    // state is logged and has no effect.
    if (d->g.state == state) return true;
    std::fprintf(stderr, "MMS_DETAILS_DELEG : %s in state %u: dropped\n", event, d->g.state);
    return false;
}

OocWord StartEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Of(o);
    if (!In(d, MMS_DETAILS_IDLE, "start")) return 0;
    const auto* block = ooc_as<MmsDetailsStart>(a1);
    if (!block) {
        Trace("start without a block: ignored");
        return 0;
    }
    // Copied, so the starter's block need not outlive this call. A start without a block leaves
    // the state idle, and a later proper start still works; a second start after a good one is
    // dropped.
    d->start = *block;
    GenApp_Dispatch(&d->g, kEvStart);
    return 0;
}

// Dismissed by the owner while the store loads the message: the instance
// lives on, without further steps, until the store has answered.
// The same while the text viewer or the options list runs: it is closed,
// and the instance is freed once it has gone (it reports to the instance).
// A running delete dialog is dismissed (it reports nothing then).
OocWord TerminateEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Of(o);
    if (!d->terminate_pending && d->g.reporting == 0) {
        const std::uint8_t s = d->g.state;
        if (s == MMS_DETAILS_LOADING) {
            Trace("dismissed while the message loads: freed once it has loaded");
            d->terminate_pending = 1;
            return 0;
        }
        if (s == MMS_DETAILS_VIEWER && d->viewer) {
            d->terminate_pending = 1;
            ooc_send0(d->viewer, TEXT_VIEWER_CLOSE_REQ);
            return 0;
        }
        // Relies on the options states being numbered in one run from MMS_DETAILS_OPTIONS to
        // MMS_DETAILS_OPTIONS_OK. Only in the first is the list still open and has to be
        // withdrawn; in the others it has answered and its "gone" message is awaited.
        if (s >= MMS_DETAILS_OPTIONS && s <= MMS_DETAILS_OPTIONS_OK && d->options) {
            d->terminate_pending = 1;
            if (s == MMS_DETAILS_OPTIONS) ooc_send0(d->options, OPT_DELEG_WITHDRAW);
            return 0;
        }
        if (s == MMS_DETAILS_DELETING && d->delete_dialog) {
            void* del = d->delete_dialog;
            d->delete_dialog = nullptr;
            ooc_send0(del, GEN_APP_TERMINATE);
        }
    }
    return GenApp_Terminate(o, id, a1, a2, a3);
}

bool Dismissed(D* d) {
    // Carries out a dismissal that was put off. True means the instance has been terminated, so
    // the caller must return without touching it. The generic terminate is called directly, since
    // TerminateEv would check the states again.
    if (!d->terminate_pending) return false;
    d->terminate_pending = 0;
    d->g.state = 0;
    GenApp_Terminate(d, GEN_APP_TERMINATE, 0, 0, 0);
    return true;
}

OocWord LoadedEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Of(o);
    if (d->terminate_pending) {
        auto* m = ooc_as<MmsMessage>(a1);
        // The store hands the message over with this event. On both paths that do not dispatch it,
        // it has to be deleted here, because nothing else holds it.
        if (m) mms_msg_delete(m);
        Dismissed(d);
        return 0;
    }
    if (!In(d, MMS_DETAILS_LOADING, "loaded")) {
        auto* m = ooc_as<MmsMessage>(a1);
        if (m) mms_msg_delete(m);
        return 0;
    }
    GenApp_Dispatch(&d->g, kEvLoaded, a1);
    return 0;
}

OocWord LoadFailedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Of(o);
    // Tested before the state, which is still "loading" after a put-off dismissal; otherwise a
    // note would open for an owner that has gone.
    if (Dismissed(d)) return 0;
    if (In(d, MMS_DETAILS_LOADING, "load failed")) GenApp_Dispatch(&d->g, kEvLoadFailed);
    return 0;
}

// Replies of the servers; every message then goes to PanelApp, which frees
// it.
OocWord MessageInEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Of(o);
    // Holds the resource in the high byte and the message id in the low byte: resource 0x12 with
    // id 0x34 would be 0x1234. The state is tested as well, so a late reply does not run a step
    // twice.
    const auto key = static_cast<std::uint16_t>(a3);
    // Read once, before the dispatch: a step may send the next request and change the state, and
    // this reply must be matched against the old one.
    const std::uint8_t s = d->g.state;
    if (key == (MMS_DETAILS_TIME_RESOURCE << 8 | MMS_DETAILS_TIME_RESP) && s == MMS_DETAILS_CLOCK_FORMAT)
        GenApp_Dispatch(&d->g, kEvClockFormat, a2);
    else if (key == (MMS_DETAILS_CALENDAR_RESOURCE << 8 | MMS_DETAILS_DATE_FORMAT_RESP) && s == MMS_DETAILS_DATE_FORMAT)
        GenApp_Dispatch(&d->g, kEvDateFormat, a2);
    else if (key == (MMS_DETAILS_PHONEBOOK_RESOURCE << 8 | MMS_DETAILS_PB_READ_RESP) &&
             (s == MMS_DETAILS_LOOKUP_EMAIL || s == MMS_DETAILS_LOOKUP_NUMBER))
        GenApp_Dispatch(&d->g, kEvLookedUp, a2);
    // Comes last because it ends the payload's life; the steps above must copy what they want to
    // keep.
    return ooc_send_super(&mms_details_delegApplication_Class, o, id, a1, a2, a3);
}

OocWord DeletedEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Of(o);
    if (!In(d, MMS_DETAILS_DELETING, "delete result")) return 0;
    d->delete_result = static_cast<std::uint16_t>(a1);
    GenApp_Dispatch(&d->g, kEvDeleted);
    return 0;
}

OocWord OptionsBackEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Of(o);
    // After a dismissal the list's answer no longer counts. Its "gone" message follows and frees
    // the instance.
    if (d->terminate_pending) return 0;
    if (!In(d, MMS_DETAILS_OPTIONS, "options back")) return 0;
    SM_Free(d->options_request);
    GenApp_Dispatch(&d->g, kEvOptionsBack);
    return 0;
}

OocWord OptionsExitEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Of(o);
    if (d->terminate_pending) return 0;
    if (!In(d, MMS_DETAILS_OPTIONS, "options exit")) return 0;
    SM_Free(d->options_request);
    GenApp_Dispatch(&d->g, kEvOptionsExit);
    return 0;
}

OocWord OptionsOkEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Of(o);
    if (d->terminate_pending) return 0;
    if (!In(d, MMS_DETAILS_OPTIONS, "options chosen")) return 0;
    d->options_answer = static_cast<std::uint16_t>(a1);
    SM_Free(d->options_request);
    GenApp_Dispatch(&d->g, kEvOptionsOk);
    return 0;
}

OocWord OptionsGoneEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    D* d = Of(o);
    if (d->terminate_pending) {
        d->options = nullptr;
        Dismissed(d);
        return 0;
    }
    const std::uint8_t s = d->g.state;
    if (s == MMS_DETAILS_OPTIONS_BACK || s == MMS_DETAILS_OPTIONS_EXIT || s == MMS_DETAILS_OPTIONS_OK)
        GenApp_Dispatch(&d->g, kEvOptionsGone);
    else
        std::fprintf(stderr, "MMS_DETAILS_DELEG : options gone in state %u: dropped\n", s);
    return 0;
}

OocWord ViewerEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    D* d = Of(o);
    if (d->terminate_pending) {
        // The viewer's answer to the close request is also its end, so the pointer is cleared
        // before the instance goes.
        d->viewer = nullptr;
        Dismissed(d);
        return 0;
    }
    if (!In(d, MMS_DETAILS_VIEWER, "viewer answer")) return 0;
    d->viewer_answer = static_cast<std::uint16_t>(a1);
    GenApp_Dispatch(&d->g, kEvViewerAnswer);
    return 0;
}

// The note's end comes without a panel of the dialog's own.
OocWord NotifiedEv(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    D* d = Of(o);
    // Only the low 16 bits hold the notification's code. The same code in another state belongs to
    // the generic handling and is passed on.
    if ((a1 & 0xFFFF) == 0x41 && d->g.state == MMS_DETAILS_NOTE) {
        d->note_code = a2;
        GenApp_Dispatch(&d->g, kEvNoteEnded);
        return 0;
    }
    return GenApp_PanelNotified(o, id, a1, a2, a3);
}

void Freeing(GenApp* a) {
    D* d = Of(a);
    FreeLines(d);
    SM_Free(d->delete_block);
    SM_Free(d->header);
    SM_Free(d->calendar_request);
    SM_Free(d->options_request);
    SM_Free(d->viewer_block);
    SM_Free(d->note);
    FreeList(&d->cc_list);
    FreeList(&d->to_list);
    Free(&d->recipients);
    Free(&d->sender_line);
    Free(&d->sender_name);
    Free(&d->date_text);
    Free(&d->email_address);
    Free(&d->looked_up_name);
    Free(&d->number_address);
    // Deletes only a message loaded from the store; one given by the starter is just forgotten.
    if (d->loaded) mms_msg_delete(d->loaded);
    d->loaded = nullptr;
    d->message = nullptr;
    // Sent after the instance has released what it held, so the owner may then let go of the
    // message and reference it supplied.
    if (d->g.owner) ooc_send0(d->g.owner, MMS_DETAILS_CLOSED);
    g_live.fetch_sub(1);
}

// Needed ahead of the definition because the two form a ring: Construct uses kKind, kKind names
// the class, the class names kEvents, and kEvents names Construct.
extern const GenAppKind kKind;

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    g_live.fetch_add(1);
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

// The pair with the null handler closes the table, so new events go above it.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageInEv},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {GEN_APP_TERMINATE, TerminateEv},
    {MMS_DETAILS_START, StartEv},
    {MMS_DETAILS_EV_LOADED, LoadedEv},
    {MMS_DETAILS_EV_LOAD_FAILED, LoadFailedEv},
    {MMS_DELETE_RESULT, DeletedEv},
    {OPT_DELEG_BACK, OptionsBackEv},
    {OPT_DELEG_KEY, OptionsExitEv},
    {OPT_DELEG_CHOSEN, OptionsOkEv},
    {OPT_DELEG_GONE, OptionsGoneEv},
    {TEXT_VIEWER_RESP, ViewerEv},
    {0, nullptr}};

// The values are matched by position, so their order must follow GenAppKind. The offset leads the
// generic code to this instance's state stack, and kEvInit is the event on which Dispatch sets the
// idle state.
const GenAppKind kKind = {&mms_details_delegApplication_Class,
                          nullptr,
                          offsetof(mms_details_delegApplication, stack),
                          4,
                          false,
                          nullptr,
                          kEvInit,
                          SM_PANEL_OPEN_RELEASABLE,
                          Dispatch,
                          nullptr,
                          nullptr,
                          nullptr,
                          Freeing};

// Writes the last two digits with a leading zero, 7 as "07" and 123 as "23". `out` needs room for
// three characters.
void Two(ucs2_char* out, unsigned value) {
    out[0] = static_cast<ucs2_char>('0' + (value / 10) % 10);
    out[1] = static_cast<ucs2_char>('0' + value % 10);
    out[2] = 0;
}

}  // namespace

const OocClass mms_details_delegApplication_Class = {&mms_details_delegApplication_Class, &PanelApp_Class, kEvents,
                                                     1, sizeof(mms_details_delegApplication),
                                                     "mms_details_delegApplication"};

void* mms_details_delegApplication_create(OocWord, void* owner) { return GenApp_Create(&kKind, 0, owner); }

unsigned mms_details_deleg_live() { return g_live.load(); }

ucs2_char* mms_details_date_text(std::uint32_t seconds, std::uint16_t clock_format, std::uint8_t order,
                                 std::uint8_t separator) {
    time_of_day t{};
    time_date date{};
    time_secs_to_date_time(seconds, &t, &date);
    unsigned hours = t.hours;
    const bool twelve = clock_format == 3;
    // Taken before the hours are reduced: 14 becomes 2 and would then pass for morning.
    const bool before_noon = hours < 12;
    if (twelve && hours > 12) hours -= 12;
    ucs2_char hh[3], mm[3], ss[3], mo[3], dd[3], yyyy[6] = {};
    Two(hh, hours);
    Two(mm, t.minutes);
    Two(ss, t.seconds);
    Two(mo, date.month);
    Two(dd, date.day);
    text_number_format(date.year, yyyy);
    const ucs2_char colon[] = {':', 0};
    // 0 gives '.', 1 gives '/', and other values give '-'.
    const ucs2_char sep[] = {static_cast<ucs2_char>(separator == 0 ? '.' : separator == 1 ? '/' : '-'), 0};
    const ucs2_char* suffix = twelve ? Txt(before_noon ? MMS_DETAILS_TXT_AM : MMS_DETAILS_TXT_PM) : nullptr;
    // Order 2 is year, month, day and order 1 is month, day, year; the remaining values, 0 and 3,
    // give day, month, year.
    const ucs2_char* first = order == 2 ? yyyy : order == 1 ? mo : dd;
    const ucs2_char* second = order == 2 ? mo : order == 1 ? dd : mo;
    const ucs2_char* third = order == 2 ? dd : yyyy;
    const ucs2_char kEmpty[] = {0};
    // Without a suffix, empty strings are passed instead of null, because a null pointer ends the
    // list of strings and the date would be lost. With format 3 the afternoon time 14:05:09
    // becomes 02:05:09, a blank and the PM text.
    return ucs2_concat_alloc(hh, colon, mm, colon, ss, suffix ? kBlank : kEmpty, suffix ? suffix : kEmpty, kNewline,
                             first, sep, second, sep, third, static_cast<const ucs2_char*>(nullptr));
}

std::uint16_t mms_details_clock_format_of(const std::uint8_t* reply, std::uint32_t length, std::uint16_t current) {
    if (!reply || length < 4 || reply[2] != 1) return current;
    const std::uint32_t count = reply[3];
    // Entries of 8 bytes start at byte 4. The count comes from the reply, so it is also held
    // against the length: with 20 bytes and a count of 5, only the entries at 4 and 12 are read.
    for (std::uint32_t i = 0; i < count && 4 + 8 * i + 8 <= length; ++i) {
        const std::uint8_t* e = reply + 4 + 8 * i;
        // The value is stored high byte first: 0x00, 0x03 gives 3. The first matching entry wins.
        if (e[2] == 1) return static_cast<std::uint16_t>(e[6] << 8 | e[7]);
    }
    return current;
}

bool mms_details_date_format_of(const std::uint8_t* reply, std::uint32_t length, std::uint8_t* order,
                                std::uint8_t* separator) {
    // Byte 2 packs both values, the order in bits 0 and 1 and the separator in bits 2 and 3.
    // Example: 0x06 gives order 2 and separator 1, so year/month/day. A bad reply sets both
    // outputs to the defaults 3 and 2 rather than leaving them unchanged.
    const bool ok = reply && length >= 4 && reply[3] == 0;  // {tid, 0x26, format, status}
    *order = ok ? reply[2] & 3 : 3;
    *separator = ok ? (reply[2] >> 2) & 3 : 2;
    return ok;
}

ucs2_char* mms_details_name_of(const std::uint8_t* reply) {
    kmf_msg_node* tree = nullptr;
    ucs2_char* name = nullptr;
    if (reply && kmf_msg_parse(reply, &tree)) {
        // Only the first record of the reply is looked at, so when several entries match the
        // address, the first one gives the name.
        kmf_sb_node* record = kmf_sb_find_first(tree->first, KMF_SB_SEQUENCE);
        kmf_sb_node* field = record ? kmf_sb_seq_find(record, MMS_DETAILS_FIELD_NAME) : nullptr;
        if (field) {
            // The text from byte 6 to the node's end at most.
            const std::uint32_t room = (kmf_sb_table_size(MMS_DETAILS_FIELD_NAME) - 6) / 2;
            const auto* text = reinterpret_cast<const ucs2_char*>(kmf_sb_bytes(field) + 6);
            std::uint32_t n = 0;
            while (n < room && text[n] != 0) ++n;
            if (n > 0) {
                // One character more than the text, and zeroed, so the copy ends properly without
                // writing a terminator. An empty field allocates nothing and gives null, the same
                // as no name.
                name = static_cast<ucs2_char*>(msgeng_zalloc((n + 1) * sizeof(ucs2_char)));
                if (name) std::memcpy(name, text, n * sizeof(ucs2_char));
            }
        }
    } else if (reply) {
        Trace("a phonebook reply that does not parse: no name");
    }
    // Reached on all paths, also when nothing was parsed and the tree is null. The name was copied
    // above, so it does not depend on the tree.
    kmf_msg_node_free(tree);
    return name;
}
