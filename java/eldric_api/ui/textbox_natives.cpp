// The TextBox's editor: the phone's full-screen text editor for a MIDlet's
// TextBox (javax.microedition.lcdui.TextBox$EditorAdapter).
//
// One CTextBox lives at a time. The adapter's natives create it and send it
// its start, destroy and step events; it runs the editor delegate (and the
// phonebook fetch for the library's fetch command) in the Java task, as
// every dialog it starts reports to it synchronously there. What must wait
// for the Java task's own schedule is posted as a step through the
// application manager (1 ms later) and runs in ctb_step. While the editor
// takes over a change, the Java thread that asked for it waits (suspended,
// rooted) and is resumed by the step that ends the change.
#include "textbox_natives.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "SimTrace.h"
#include "edit_app.h"
#include "jam.h"
#include "java_api_ops.h"
#include "kvm_port.h"
#include "kmf_params.h"
#include "mfetch_deleg.h"
#include "native_fields.h"
#include "os_mem.h"
#include "ui_natives.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

using kvm::Ref;

constexpr std::uint32_t kStepDelayMs = 1;   // a delay of 0 would queue a Java event instead
constexpr int kStepEventType = 0x7033;      // the posted step's triple: (type, step, index)
constexpr unsigned kLabels = EDIT_DELEG_OPTIONS;
// One unit more than the longest text, so that a full buffer still ends in a zero unit.
constexpr unsigned kTextUnits = EDIT_DELEG_TEXT_MAX + 1;
constexpr std::int32_t kFetchType = 11;
constexpr std::uint8_t kAddressField = 8;   // a contact's e-mail address
constexpr std::uint8_t kNumberField = 11;   // a contact's number

// Sync flags.
enum : unsigned {
    kSyncText = 0x01, kSyncConstraints = 0x02, kSyncPrompt = 0x04, kSyncCommands = 0x08, kSyncSize = 0x10,
    kSyncCursor = 0x20, kSyncAll = 0x40,
};

// Constraints.
constexpr std::int32_t kEmailAddr = 1, kNumeric = 2, kPhoneNumber = 3, kUrl = 4, kPassword = 0x10000;

// The editor's start record with the text buffer it edits.
struct EditorRecord {
    EditDelegStart start;
    ucs2_char text[kTextUnits];
    std::uint16_t length;
    std::int32_t cursor;
    std::int32_t first;
};

// Allocated through ooc_new with this size, and its class pointer comes first, as in the relay's
// object. The addresses of client and waiting are handed to the VM as global roots, so both must
// be unlocked before the object is deleted; Destroy sees to that.
struct CTextBox {
    const OocClass* cls;
    void* editor;            // edit_delegApplication
    void* fetch;             // mfetchApplication
    Ref client;              // the TextBox, a global root while held
    Ref waiting;             // the waiting thread, a global root while it waits
    bool pushing;            // it waits for a change of its own to reach the editor
    Ref adapter;             // the adapter that started it (not a root)
    std::uint32_t vm;        // the VM the references belong to
    // The editor reads these while it runs, which may outlast the suite (a
    // stop ends the VM without the exit's state change): phone memory, not
    // the suite's, which goes when the suite ends.
    EditorRecord* record;
    ucs2_char* prompt;
    ucs2_char* labels[kLabels];
    std::int32_t constraints;
    MfetchStart fetch_request;
};

// Set by Create and cleared by Destroy just before the object is deleted. Posted steps and the
// relay look the box up here when they run instead of keeping a pointer to it.
CTextBox* g_box = nullptr;
// The application state last reported, -1 until one is known. Create opens no editor in states 0
// and 4.
int g_state = -1;

// ---- Java fields, once per VM ----

struct Fields {
    // The serial of the VM the offsets were looked up in; 0 means nothing has been looked up yet.
    std::uint32_t vm = 0;
    std::uintptr_t adapter_client, text_handler, first_displayed, title, commands, observer;
    std::uintptr_t text, text_len, cursor, constraints;
    std::uintptr_t vector_commands, vector_length;
    std::uintptr_t label, command_type;
    std::uintptr_t string_value, string_offset, string_count;
} g_fields;

constexpr auto Offset = eldric_api::field_offset;

// Returns the field offsets for the running VM and looks them up again when the VM's serial has
// changed. The result is null after a fatal error was raised for a missing field, so callers must
// test it before they use an offset.
const Fields* F() {
    if (g_fields.vm != 0 && g_fields.vm == kvm::vm_serial()) return &g_fields;
    // Filled in a local and copied to g_fields when every lookup has succeeded, so a failure
    // halfway leaves no partly valid cache.
    Fields f;
    kvm::ClassInfo* adapter = kvm::vm_class_get("javax/microedition/lcdui/TextBox$EditorAdapter");
    kvm::ClassInfo* box = kvm::vm_class_get("javax/microedition/lcdui/TextBox");
    kvm::ClassInfo* handler = kvm::vm_class_get("javax/microedition/lcdui/TextHandler");
    kvm::ClassInfo* vector = kvm::vm_class_get("javax/microedition/lcdui/CommandVector");
    kvm::ClassInfo* command = kvm::vm_class_get("javax/microedition/lcdui/Command");
    kvm::ClassInfo* string = kvm::vm_class_get("java/lang/String");
    const bool ok =
        Offset(adapter, "client", "Ljavax/microedition/lcdui/TextBox;", f.adapter_client) &&
        Offset(box, "textHandler", "Ljavax/microedition/lcdui/TextHandler;", f.text_handler) &&
        Offset(box, "posOfFirstDisplayedChar", "I", f.first_displayed) &&
        Offset(box, "title", "Ljava/lang/String;", f.title) &&
        Offset(box, "optionMenuCommands", "Ljavax/microedition/lcdui/CommandVector;", f.commands) &&
        Offset(box, "contentsObserver", "Ljavax/microedition/lcdui/TextField;", f.observer) &&
        Offset(handler, "text", "[C", f.text) && Offset(handler, "textLen", "I", f.text_len) &&
        Offset(handler, "cursorPosition", "I", f.cursor) && Offset(handler, "constraints", "I", f.constraints) &&
        Offset(vector, "commands", "[Ljavax/microedition/lcdui/Command;", f.vector_commands) &&
        Offset(vector, "length", "I", f.vector_length) && Offset(command, "label", "Ljava/lang/String;", f.label) &&
        Offset(command, "commandType", "I", f.command_type) && Offset(string, "value", "[C", f.string_value) &&
        Offset(string, "offset", "I", f.string_offset) && Offset(string, "count", "I", f.string_count);
    if (!ok) {
        kvm::vm_fatal_error("A TextBox class without its fields");
        return nullptr;
    }
    f.vm = kvm::vm_serial();
    g_fields = f;
    return &g_fields;
}

// A null object reads as 0. Chains such as client, handler, text can therefore be followed without
// a test at each link: a null at the start simply gives null or 0 at the end.
std::int32_t Int(Ref object, std::uintptr_t offset) {
    std::int32_t v = 0;
    if (object) std::memcpy(&v, kvm::vm_object_address(object) + offset, 4);
    return v;
}
void SetInt(Ref object, std::uintptr_t offset, std::int32_t v) {
    if (object) std::memcpy(kvm::vm_object_address(object) + offset, &v, 4);
}
// A reference field is a 32-bit word like an int field, so the same read serves both.
Ref RefField(Ref object, std::uintptr_t offset) { return static_cast<Ref>(Int(object, offset)); }

// A string's characters within its array; {null, 0} for null or a string
// whose fields do not fit the array.
std::pair<const ucs2_char*, std::uint32_t> Chars(const Fields& f, Ref string) {
    if (!string) return {nullptr, 0};
    const Ref value = RefField(string, f.string_value);
    const std::int32_t offset = Int(string, f.string_offset);
    const std::int32_t count = Int(string, f.string_count);
    // The sum is taken in 64 bits so that a large offset plus count cannot wrap. Offset 3 with
    // count 5 fits an array of 8 characters, but with an array of 7 the string counts as empty.
    if (!value || count <= 0 || offset < 0 ||
        static_cast<std::int64_t>(offset) + count > static_cast<std::int64_t>(kvm::vm_array_length(value)))
        return {nullptr, 0};
    return {reinterpret_cast<const ucs2_char*>(kvm::vm_array_elements(value)) + offset,
            static_cast<std::uint32_t>(count)};
}

// A zero-terminated copy of a string (empty for null), in phone memory.
ucs2_char* Copy(const Fields& f, Ref string) {
    // The result is null when memory has run out, not for a null string: that one gives a block
    // holding just the zero unit. The caller owns the block and frees it with os_block_dealloc.
    const auto [chars, n] = Chars(f, string);
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    if (n) std::memcpy(out, chars, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

// Tells whether the box's references still mean something. It must hold before any of them is
// followed, locked or unlocked, because the box can outlast the VM that it was started from.
bool SameVm(const CTextBox* b) { return b->vm == kvm::vm_serial() && kvm_port_started(); }

Ref Handler(const Fields& f, const CTextBox* b) { return RefField(b->client, f.text_handler); }

}  // namespace

// The switch compares the whole constraints value, password bit included: 0x10002 (password and
// numeric) gives mode 27, plain 2 gives mode 19. A value without a case of its own gets mode 2
// with prediction.
CtbInputMode ctb_input_mode(std::int32_t c) {
    switch (c) {
    case kEmailAddr:
    case kUrl: return {6, false};
    case kNumeric: return {19, true};
    case kPhoneNumber: return {11, true};
    case kPassword:
    case kPassword | kEmailAddr:
    case kPassword | kUrl: return {26, false};
    case kPassword | kNumeric:
    case kPassword | kPhoneNumber: return {27, false};
    default: return {2, true};
    }
}

namespace {

// ---- Filling the record from Java ----

void FreeLabels(CTextBox* b) {
    // The pointers are cleared as they are freed, as both a command sync and Destroy come through
    // here.
    for (ucs2_char*& l : b->labels) {
        os_block_dealloc(l);
        l = nullptr;
    }
}

// Copies the parts of the TextBox named by the flags into the editor's record; nothing is sent to
// the editor, which is left to the calling step. Without a record, or with references of another
// VM, it does nothing.
void ctb_sync(CTextBox* b, unsigned flags) {
    const Fields* f = F();
    if (!f || !b->record || !SameVm(b)) return;
    EditorRecord& r = *b->record;
    EditDelegStart& s = r.start;
    const Ref handler = Handler(*f, b);
    const Ref text = RefField(handler, f->text);
    const std::uint32_t size = text ? kvm::vm_array_length(text) : 0;
    const bool all = flags & kSyncAll;
    if (all || (flags & kSyncText)) {
        const std::int32_t len = Int(handler, f->text_len);
        // The length field is not trusted beyond the array or the buffer: a length of 12 over an
        // array of 10 copies 10 units, and a negative length copies none.
        const std::uint32_t n =
            std::min<std::uint32_t>({len > 0 ? static_cast<std::uint32_t>(len) : 0u, size, EDIT_DELEG_TEXT_MAX});
        // Clearing the whole buffer first supplies the terminating zero, since at most
        // EDIT_DELEG_TEXT_MAX units are copied into a buffer one unit longer.
        std::memset(r.text, 0, sizeof r.text);
        if (n) std::memcpy(r.text, kvm::vm_array_elements(text), n * sizeof(ucs2_char));
        r.length = static_cast<std::uint16_t>(n);
    }
    // The TextBox's maximum size is the length of its character array, not a field of its own, cut
    // to what the editor's buffer can hold.
    if (all || (flags & kSyncSize)) s.maximum = static_cast<std::uint16_t>(std::min<std::uint32_t>(size, EDIT_DELEG_TEXT_MAX));
    if (all || (flags & (kSyncConstraints | kSyncPrompt))) {
        b->constraints = Int(handler, f->constraints);
        const CtbInputMode m = ctb_input_mode(b->constraints);
        s.input_type = m.mode;
        s.predictive_mode = m.predictive ? 1 : 0;
    }
    if (all || (flags & kSyncPrompt)) {
        ucs2_char* prompt = Copy(*f, RefField(b->client, f->title));
        // The old prompt is released once its replacement exists; when memory runs out the earlier
        // prompt stays in use.
        if (prompt) {
            os_block_dealloc(b->prompt);
            b->prompt = prompt;
        }
        s.label = b->prompt;
    }
    if (all || (flags & kSyncCommands)) {
        FreeLabels(b);
        const Ref vector = RefField(b->client, f->commands);
        const Ref commands = RefField(vector, f->vector_commands);
        std::int32_t count = Int(vector, f->vector_length);
        const std::uint32_t room = commands ? kvm::vm_array_length(commands) : 0;
        // Limited by the command array and by the editor's option slots as well: a vector length
        // of 5 over an array of 3 gives 3 labels.
        count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(std::min<std::uint32_t>(room, kLabels)));
        for (std::int32_t i = 0; i < count; ++i) {
            Ref c;
            std::memcpy(&c, kvm::vm_array_elements(commands) + 4 * static_cast<std::size_t>(i), 4);
            // A null command still takes its slot, with an empty label. The option index the
            // editor reports is used directly as the index into the Java commands, so the
            // positions must stay in step.
            b->labels[i] = Copy(*f, c ? RefField(c, f->label) : 0);
        }
        // The unused slots are written too, with null, because the labels they pointed to have
        // just been freed.
        for (unsigned i = 0; i < kLabels; ++i) s.options[i] = b->labels[i];
        s.option_count = static_cast<std::uint8_t>(count);
    }
    if (all || (flags & kSyncCursor)) {
        // This comes after the text part because it clamps to r.length: when both are synced, a
        // cursor of 9 in a new text of 5 units becomes 5.
        r.cursor = std::clamp<std::int32_t>(Int(handler, f->cursor), 0, r.length);
        r.first = std::max<std::int32_t>(Int(b->client, f->first_displayed), 0);
        s.reserved1[0] = static_cast<std::uint32_t>(r.cursor);
        s.reserved1[1] = static_cast<std::uint32_t>(r.first);
    }
    s.reserved0 = RefField(b->client, f->observer) ? b : nullptr;  // the change reports go to us
}

// ---- The waiting thread ----

void Suspend(CTextBox* b, bool pushing) {
    if (b->waiting || !SameVm(b)) return;  // one waits at a time; the second goes on
    const Ref thread = kvm::vm_current_thread();
    if (!thread) return;
    b->waiting = thread;
    b->pushing = pushing;
    // The VM gets the address of the field, so the field must keep its place and stay registered
    // until Resume unlocks it.
    kvm::vm_global_root_lock(&b->waiting);
    kvm::vm_thread_suspend_current();
}

// Does nothing when no thread waits, so steps and Destroy may call it freely. If the VM has
// changed, the reference is dropped without a call into the new VM, which knows neither the thread
// nor the root.
void Resume(CTextBox* b) {
    if (!b->waiting) return;
    if (SameVm(b)) {
        kvm::vm_thread_resume(b->waiting);
        kvm::vm_global_root_unlock(&b->waiting);
    }
    b->waiting = 0;
    b->pushing = false;
}

// ---- Posting ----

void StepPosted(int, int step, int index);

// Queues a step for the Java task. When no slot is free the step runs at once, inside the caller,
// and may run the following steps of its chain too; callers therefore post as their last action on
// the box.
void Post(int step, int index = 0) {
    if (jam_event_post(StepPosted, kStepDelayMs, kStepEventType, step, index) < 0) {
        SimTrace("CTextBox: no slot for step %d, run now\n", step);
        StepPosted(kStepEventType, step, index);
    }
}

void PostJavaEvent(int subtype, int value) {
    // Posted without a handler, so it arrives as a Java event. If no slot is free it is put
    // straight into the VM's event queue, provided that the port is still running.
    if (jam_event_post(nullptr, kStepDelayMs, CTB_JAVA_EVENT, subtype, value) < 0 && kvm_port_started())
        kvm::vm_event_queue_put(CTB_JAVA_EVENT, subtype, value);
}

OocWord Send(void* target, std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0) {
    return target ? ooc_send(target, id, a1, a2, 0) : 0;
}

// ---- The relay: the dialogs' caller ----
// Dialogs report to a fixed object that hands the report to the live
// CTextBox: a report after the box has gone finds nothing to touch (a fetch
// result is freed).

OocWord RelayAny(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The box's own event table picks the handler, so a new dialog event needs an entry in kEvents
    // and no change here.
    if (g_box) return ooc_send(g_box, id, a1, a2, a3);
    if (id == MFETCH_RESULT) {
        // Whoever receives a fetch result owns it and its contact data. With no box left to take
        // it, both are released here, the data first because the result holds the pointer to it.
        if (auto* r = ooc_as<MfetchResult>(a1)) {
            kmf_sb_seq_free(r->contact_data);
            os_block_dealloc(r);
        }
    }
    return 0;
}

// The default entry catches whatever event a dialog sends.
const OocEvent kRelayEvents[] = {{OOC_DEFAULT, RelayAny}, {0, nullptr}};
const OocClass kRelayClass = {&kRelayClass, &Object_Class, kRelayEvents, 1, sizeof(OocObject), "CTextBoxRelay"};
OocObject g_relay = {&kRelayClass};

// ---- Steps ----

std::uint16_t Recount(const EditorRecord& r) {
    // Counts the units before the first zero, stopping at the buffer's limit: a buffer holding
    // "ab" gives 2.
    std::uint16_t n = 0;
    while (n < EDIT_DELEG_TEXT_MAX && r.text[n] != 0) ++n;
    return n;
}

// Starts the phonebook fetch unless one is already running. The request lives in the box because
// the fetch is handed a pointer to it, not a local that would vanish on return.
void StartFetch(CTextBox* b) {
    if (b->fetch) return;
    b->fetch_request = MfetchStart{};
    // The mask drops the flag bits: 0x10001 (password and e-mail) masks to 1 and still asks for an
    // address.
    const bool address = (b->constraints & 0xFFFF) == kEmailAddr;
    b->fetch_request.browse_kind = 254;  // the memory in use
    b->fetch_request.number_mode = address ? 2 : 1;
    b->fetch_request.keep_data = 1;
    b->fetch = mfetchApplication_create(0, &g_relay);
    if (!b->fetch) {
        // Without a fetch, the editor is given its text again by the same chain of steps that
        // follows a finished fetch.
        Post(4);
        return;
    }
    Send(b->fetch, MFETCH_START_REQ, ooc_ptr(&b->fetch_request));
}

// Handles an option chosen in the editor. A fetch command stays in native code; for another valid
// command the editor resumes and the MIDlet's event is posted. An index without a command just
// resumes the editor.
void Command(CTextBox* b, int index) {
    const Fields* f = F();
    std::int32_t type = -1;
    if (f && SameVm(b)) {
        const Ref vector = RefField(b->client, f->commands);
        const Ref commands = RefField(vector, f->vector_commands);
        // Both bounds are needed: the vector's length says how many entries are in use, the
        // array's length what may be read. The TextBox's commands may have changed since the
        // labels were made.
        if (commands && index >= 0 && index < Int(vector, f->vector_length) &&
            static_cast<std::uint32_t>(index) < kvm::vm_array_length(commands)) {
            Ref c;
            std::memcpy(&c, kvm::vm_array_elements(commands) + 4 * static_cast<std::size_t>(index), 4);
            if (c) type = Int(c, f->command_type);
        }
    }
    if (type == kFetchType) {
        StartFetch(b);
        return;
    }
    Send(b->editor, EDIT_DELEG_RESUME);
    if (type >= 0) PostJavaEvent(CTB_JAVA_COMMAND, index);
}

}  // namespace

// Runs one step on the live box. Changes go through chains: new content is 2, 5, 6; new
// constraints 8, 4, 5, 6; a new size 7, 1. The last step of a chain resumes the thread that the
// first one suspended, so a chain that stops early leaves that thread waiting.
void ctb_step(int step, int index) {
    CTextBox* b = g_box;
    // A posted step can arrive after the box was destroyed.
    if (!b || !b->record) return;
    EditorRecord& r = *b->record;
    switch (step) {
    case 1: Resume(b); break;
    case 2:
        // The Java values are copied before the thread is suspended and before the editor is told,
        // so the later steps work from the record and do not read the TextBox again.
        ctb_sync(b, kSyncText | kSyncCursor);
        Suspend(b, true);
        Send(b->editor, EDIT_DELEG_FORWARD_169, r.length);
        Post(5);
        break;
    case 3:
        ctb_sync(b, kSyncCursor);
        Post(6);
        break;
    case 4:
        Send(b->editor, EDIT_DELEG_FORWARD_169, r.length);
        Post(5);
        break;
    case 5:
        Send(b->editor, EDIT_DELEG_SET_TEXT, ooc_ptr(r.text));
        // The length is taken afresh from the buffer once the editor has handled the text.
        r.length = Recount(r);
        Post(6);
        break;
    case 6:
        Send(b->editor, EDIT_DELEG_FORWARD_168, static_cast<OocWord>(r.cursor), static_cast<OocWord>(r.first));
        // The thread goes on when text and cursor have both been handed over; from here the
        // editor's reports count as the user's changes again.
        Resume(b);
        break;
    case 7:
        ctb_sync(b, kSyncSize);
        Suspend(b, true);
        Send(b->editor, EDIT_DELEG_SET_MAXIMUM, r.start.maximum);
        Post(1);
        break;
    case 8:
        ctb_sync(b, kSyncText | kSyncConstraints | kSyncCursor);
        Suspend(b, true);
        Send(b->editor, EDIT_DELEG_FORWARD_152, r.start.input_type);
        Post(4);
        break;
    case 9:
        ctb_sync(b, kSyncCommands);
        Send(b->editor, EDIT_DELEG_REFRESH);
        break;
    case 10:
        ctb_sync(b, kSyncPrompt);
        // The sync has freed the earlier prompt, so the editor must be given the new pointer
        // straight away.
        Send(b->editor, EDIT_DELEG_FORWARD_149, ooc_ptr(b->prompt));
        break;
    case 11: Command(b, index); break;
    case 12:
        Resume(b);
        // The editor has ended by itself. Clearing the pointer keeps Destroy from sending it a
        // close.
        b->editor = nullptr;
        ooc_send(b, CTB_DESTROY, 0, 0, 0);
        // Posted after the box is gone; b must not be touched any more at this point.
        PostJavaEvent(CTB_JAVA_ENDED, 0);
        break;
    default: break;
    }
}

namespace {

void StepPosted(int, int step, int index) { ctb_step(step, index); }

// ---- Events ----

CTextBox* B(void* o) { return static_cast<CTextBox*>(o); }

// Ties the box to the adapter's TextBox, fills the record and starts the editor. It returns 1 when
// the editor runs. A box that already has an editor is left as it is, and so is one whose adapter
// lacks a TextBox or text handler.
OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CTextBox* b = B(o);
    const Fields* f = F();
    const auto adapter = static_cast<Ref>(a1);
    if (!f || !adapter || b->editor) return 0;
    const Ref client = RefField(adapter, f->adapter_client);
    if (!client || !RefField(client, f->text_handler)) return 0;
    // The earlier root is released before b->vm is overwritten, since SameVm must still judge the
    // old reference by its own VM.
    if (b->client && SameVm(b)) kvm::vm_global_root_unlock(&b->client);
    b->client = client;
    b->adapter = adapter;
    b->vm = kvm::vm_serial();
    kvm::vm_global_root_lock(&b->client);
    // A record left from an earlier start is used again; a new one is cleared so that the fields
    // not set below begin as zero.
    if (!b->record) {
        b->record = static_cast<EditorRecord*>(os_block_alloc(sizeof(EditorRecord)));
        if (!b->record) return 0;
        std::memset(b->record, 0, sizeof(EditorRecord));
    }
    EditDelegStart& s = b->record->start;
    s.text = b->record->text;
    s.options_at_start = 255;
    s.copy_back = 1;
    s.attr_c05b = 2;
    s.attr_c05c = 3;
    s.attr_c05d = 1;
    s.unicode_capable = 1;
    s.title_is_text = 0;
    // Everything is copied first, because the start request below hands the editor this record.
    ctb_sync(b, kSyncAll);
    // The suspension comes before the start: a report made during the start may already resume the
    // thread, and a resume with nobody waiting would be lost.
    Suspend(b, false);
    b->editor = edit_delegApplication_create(0, &g_relay);
    if (!b->editor || ooc_send(b->editor, EDIT_DELEG_START_REPORTING, ooc_ptr(&s), 0, 0) != 1) {
        SimTrace("CTextBox: the editor did not start\n");
        Resume(b);
        if (b->editor) Send(b->editor, EDIT_DELEG_CLOSE);
        b->editor = nullptr;
        // The Java side hears of a failed start through the same event as of an editor that ended.
        PostJavaEvent(CTB_JAVA_ENDED, 0);
        return 0;
    }
    return 1;
}

// Ends the box in whatever state it is, and deletes it; the caller must not use b afterwards. The
// waiting thread is released first, while its root can still be unlocked.
void Destroy(CTextBox* b, OocWord released_elsewhere) {
    Resume(b);
    // The TextBox's root goes in every case: a collected adapter leaves no
    // one to release it later.
    (void)released_elsewhere;
    if (b->client && SameVm(b)) kvm::vm_global_root_unlock(&b->client);
    b->client = 0;
    if (void* e = b->editor) {
        // Cleared before the close is sent, so that anything the close sets off finds the box
        // without an editor. The fetch below is treated alike.
        b->editor = nullptr;
        Send(e, EDIT_DELEG_CLOSE);
    }
    if (void* m = b->fetch) {
        b->fetch = nullptr;
        Send(m, MFETCH_CANCEL_REQ);
    }
    os_block_dealloc(b->prompt);
    b->prompt = nullptr;
    FreeLabels(b);
    // The editor works in this memory, so it is freed after the close.
    os_block_dealloc(b->record);
    b->record = nullptr;
    // From here on the relay finds no box, and later reports no longer reach the object that is
    // about to go.
    if (g_box == b) g_box = nullptr;
    ooc_send0(b, OOC_DELETE);
}

OocWord DestroyEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Destroy(B(o), a1);
    return 0;
}

OocWord StepEvent(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ctb_step(static_cast<int>(a1), 0);
    return 0;
}

OocWord Ended(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ctb_step(12, 0);
    return 0;
}

// Writes the user's text back into the TextBox's character array: a1 holds the length in its low
// 16 bits, a2 the characters. A null pointer empties the text.
OocWord Changed(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    CTextBox* b = B(o);
    const Fields* f = F();
    const auto* chars = ooc_as<const ucs2_char>(a2);
    // While a change of the MIDlet's goes to the editor, the editor's echo
    // is no news. The thread that opened the editor waits until the user
    // opens the options or ends: what the user types meanwhile is kept.
    if ((b->waiting && b->pushing) || !f || !SameVm(b)) return 0;
    const Ref handler = Handler(*f, b);
    const Ref text = RefField(handler, f->text);
    if (!text) return 0;
    // At most the array's length: the editor's text may be longer than the
    // TextBox's maximum.
    const std::uint32_t n = chars ? std::min<std::uint32_t>(static_cast<std::uint32_t>(a1 & 0xFFFF),
                                                             kvm::vm_array_length(text))
                                  : 0;
    // The Java array needs no terminating zero; the text's end is textLen, set next. With 40 units
    // reported and an array of 32, the first 32 are kept.
    if (n) std::memcpy(kvm::vm_array_elements(text), chars, n * sizeof(ucs2_char));
    SetInt(handler, f->text_len, static_cast<std::int32_t>(n));
    // A cursor beyond a shortened text is pulled back to its end.
    if (Int(handler, f->cursor) > static_cast<std::int32_t>(n)) SetInt(handler, f->cursor, static_cast<std::int32_t>(n));
    return 0;
}

// Keeps the TextBox's cursor and first displayed character at the editor's, both held within 0 and
// the Java text length. It is silent while a MIDlet's change is on its way, as that cursor is
// still to be sent in step 6.
OocWord CursorMoved(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    CTextBox* b = B(o);
    const Fields* f = F();
    if ((b->waiting && b->pushing) || !f || !SameVm(b)) return 0;
    const Ref handler = Handler(*f, b);
    const std::int32_t len = Int(handler, f->text_len);
    SetInt(handler, f->cursor, std::clamp<std::int32_t>(static_cast<std::int32_t>(a1), 0, len));
    SetInt(b->client, f->first_displayed, std::clamp<std::int32_t>(static_cast<std::int32_t>(a2), 0, len));
    return 0;
}

OocWord OptionChosen(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Posted instead of called, so the command is normally handled after the editor's report has
    // returned and not in the middle of it.
    Post(11, static_cast<int>(a1));
    return 0;
}

OocWord EntriesSeen(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    // Releases the thread that opened the editor, which has been waiting since Start.
    ctb_step(1, 0);
    return 0;
}

// The field of the fetched contact whose index is the chosen one, of the
// kind the constraints ask for, into the text buffer: at most the TextBox's
// maximum size.
void TakeFetched(CTextBox* b, const MfetchResult& r) {
    if (!r.contact_data || !b->record) return;
    const std::uint8_t kind = (b->constraints & 0xFFFF) == kEmailAddr ? kAddressField : kNumberField;
    for (kmf_sb_node* n = kmf_sb_find_first(kmf_sb_seq_first(r.contact_data), kind); n;
         n = kmf_sb_find_next(n, kind)) {
        const std::uint8_t* bytes = kmf_sb_bytes(n);
        // A contact can hold several fields of the same kind; the index byte singles out the
        // chosen one.
        if (bytes[MFETCH_NUMBER_INDEX_AT] != r.number_index) continue;
        // The text, zero-terminated within the field: a number's after its
        // type, an address's right after its field location.
        const unsigned kFieldTextAt = kind == kAddressField ? MFETCH_ADDRESS_TEXT_AT : MFETCH_NUMBER_TEXT_AT;
        const std::uint16_t capacity = kmf_sb_table_size(kind);
        // The number of whole units that fit behind the text's start. A field of 25 bytes with its
        // text at byte 4 has room for 10 units, the odd byte being left out; a field too short for
        // any text gives 0 instead of wrapping.
        const std::uint32_t room = capacity > kFieldTextAt ? (capacity - kFieldTextAt) / 2 : 0;
        const std::uint32_t limit = std::min<std::uint32_t>(b->record->start.maximum, EDIT_DELEG_TEXT_MAX);
        std::uint32_t len = 0;
        // Each unit is read with memcpy because the text may start at an odd byte.
        ucs2_char unit;
        while (len < room && (std::memcpy(&unit, bytes + kFieldTextAt + 2 * len, 2), unit != 0)) ++len;
        // The text is measured within the field first and then cut to the TextBox's maximum: 30
        // units with a maximum of 20 leave 20.
        len = std::min(len, limit);
        std::memset(b->record->text, 0, sizeof b->record->text);
        std::memcpy(b->record->text, bytes + kFieldTextAt, len * sizeof(ucs2_char));
        b->record->length = static_cast<std::uint16_t>(len);
        return;
    }
}

OocWord Fetched(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    CTextBox* b = B(o);
    // The fetch has reported its result, so Destroy must not cancel it, and the next fetch command
    // may start a new one.
    b->fetch = nullptr;
    if (auto* r = ooc_as<MfetchResult>(a1)) {
        if (r->kind == MFETCH_CHOSEN || r->kind == MFETCH_CHOSEN_2) TakeFetched(b, *r);
        kmf_sb_seq_free(r->contact_data);
        os_block_dealloc(r);
    }
    // This runs after a fetch without a choice as well: the editor was not resumed when the fetch
    // began and gets its text and cursor back through steps 4, 5 and 6.
    ctb_step(4, 0);
    return 0;
}

const OocEvent kEvents[] = {
    {CTB_START, Start},
    {CTB_DESTROY, DestroyEvent},
    {CTB_STEP, StepEvent},
    {EDIT_DELEG_ENDED, Ended},
    {EDIT_DELEG_CHANGED, Changed},
    {EDIT_DELEG_CURSOR, CursorMoved},
    {EDIT_DELEG_OPTION, OptionChosen},
    {EDIT_DELEG_ENTRIES_SEEN, EntriesSeen},
    {MFETCH_RESULT, Fetched},
    {0, nullptr},
};

// ---- Natives of TextBox$EditorAdapter (instance methods: `this` in slot 0) ----

void AdapterCollected(Ref* object) {
    // The adapter is not a root and may be collected while a newer adapter owns the box, so the
    // box goes only if the collected object is the one that started it.
    if (g_box && object && g_box->adapter == *object) ooc_send(g_box, CTB_DESTROY, 1, 0, 0);
}

// Asks for application state reports through ctb_app_state_handler, passing the last known state
// in a local and storing what comes back. The cleanup is registered so that a collected adapter
// takes its editor along.
void EditorAdapterInit(kvm::NativeCall& call) {
    Ref self = call.ref_arg(0);
    if (java_api_ops()) {
        int state = g_state;
        java_api_wait_state(ctb_app_state_handler, nullptr, &state);
        g_state = state;
    }
    if (self) kvm::vm_cleanup_register(&self, AdapterCollected);
}

// Opens the editor for this adapter. In states 0 and 4 it ends an existing box instead and opens
// nothing.
void Create(kvm::NativeCall& call) {
    const Ref self = call.ref_arg(0);
    if (g_state == 0 || g_state == 4) {
        if (g_box) ooc_send(g_box, CTB_DESTROY, 0, 0, 0);
        return;
    }
    if (g_box && !SameVm(g_box)) {
        // Left by an earlier VM: its references mean nothing now.
        g_box->client = 0;
        // With no reference left, Destroy makes no thread or root calls for the earlier VM and
        // just frees the phone's side.
        g_box->waiting = 0;
        Destroy(g_box, 1);
    }
    if (!g_box) g_box = static_cast<CTextBox*>(ooc_new(&CTextBox_Class, nullptr, 0, 0));
    if (!g_box) return;
    ooc_send(g_box, CTB_START, self, 0, 0);
}

void DestroyNative(kvm::NativeCall&) {
    if (g_box) ooc_send(g_box, CTB_DESTROY, 0, 0, 0);
}

// One native for each step number, fixed at compile time. The step runs at once in the calling
// Java thread, which is how Suspend finds the right thread to hold.
template <int Step>
void StepNative(kvm::NativeCall&) {
    if (g_box) ooc_send(g_box, CTB_STEP, Step, 0, 0);
}

void StaticInitialiser(kvm::NativeCall&) {
    kvm::ClassInfo* c = kvm::vm_class_get("javax/microedition/lcdui/TextHandler");
    const kvm::FieldRecord* f =
        c ? kvm::vm_field_lookup(c, kvm::vm_name_type_key_get("EDITING_CAPACITY", "I")) : nullptr;
    if (!f) return;
    // Sets the static field to the editing capacity of the native side; if the class or the field
    // is not found, nothing is written.
    std::memcpy(reinterpret_cast<void*>(kvm::vm_field_location(f)), &CTB_EDITING_CAPACITY, 4);
}

const kvm::NativeMethod kTextHandler[] = {{"nativeStaticInitialiser", "()V", StaticInitialiser}};
// Of the setters, content, size and constraints (2, 7, 8) hold the calling thread until the editor
// has the change; commands and prompt (9, 10) return without waiting.
const kvm::NativeMethod kEditorAdapter[] = {
    {"editorAdapterInit", "()V", EditorAdapterInit},  {"create", "()V", Create},
    {"destroy", "()V", DestroyNative},                {"setBufferContent", "()V", StepNative<2>},
    {"setBufferSize", "()V", StepNative<7>},          {"setInputConstraints", "()V", StepNative<8>},
    {"setCommands", "()V", StepNative<9>},            {"setPromptText", "()V", StepNative<10>},
};

const kvm::NativeTable kTables[] = {
    {"javax/microedition/lcdui/TextHandler", kTextHandler, std::size(kTextHandler)},
    {"javax/microedition/lcdui/TextBox$EditorAdapter", kEditorAdapter, std::size(kEditorAdapter)},
};

}  // namespace

// The 9 is the number of entries in kEvents without the closing one and has to follow when an
// event is added.
const OocClass CTextBox_Class = {&CTextBox_Class, &Object_Class, kEvents, 9, sizeof(CTextBox), "CTextBox"};

bool ctb_app_state_handler(void*, std::uint32_t, void* sender, std::uint8_t*, std::uint16_t) {
    // The state number arrives in the sender argument itself, not in memory it points to.
    g_state = static_cast<int>(reinterpret_cast<std::uintptr_t>(sender));
    // The suite's exit has begun: the editor goes with it.
    if (g_state == 4 && g_box) ooc_send(g_box, CTB_DESTROY, 1, 0, 0);
    return true;
}

int ctb_app_state() { return g_state; }


// Fills a snapshot of the box and leaves the editor and the TextBox unchanged; false when there is
// no box, no record or no place to write to.
bool ctb_view(CtbView* out) {
    const CTextBox* b = g_box;
    if (!b || !b->record || !out) return false;
    const EditorRecord& r = *b->record;
    out->editor = b->editor != nullptr;
    out->fetch = b->fetch != nullptr;
    out->waiting = b->waiting != 0;
    out->prompt = b->prompt ? std::u16string(reinterpret_cast<const char16_t*>(b->prompt)) : std::u16string();
    out->text = std::u16string(reinterpret_cast<const char16_t*>(r.text));
    out->maximum = r.start.maximum;
    out->input_mode = r.start.input_type;
    out->predictive = r.start.predictive_mode;
    out->labels.clear();
    for (unsigned i = 0; i < r.start.option_count && i < kLabels; ++i)
        out->labels.emplace_back(r.start.options[i] ? reinterpret_cast<const char16_t*>(r.start.options[i]) : u"");
    out->fetch_mode = b->fetch_request.number_mode;
    out->java_text.clear();
    // Uses the cached offsets when they belong to this VM and does not call F(), so taking a view
    // cannot look up classes or raise a fatal error. Otherwise the Java text stays empty.
    if (const Fields* f = b->client && SameVm(b) && g_fields.vm == kvm::vm_serial() ? &g_fields : nullptr) {
        const Ref handler = Handler(*f, b);
        const Ref text = RefField(handler, f->text);
        const std::int32_t n = Int(handler, f->text_len);
        if (text && n > 0 && static_cast<std::uint32_t>(n) <= kvm::vm_array_length(text))
            out->java_text.assign(reinterpret_cast<const char16_t*>(kvm::vm_array_elements(text)), n);
    }
    out->options_shown = false;
    out->editing = false;
    if (const auto* e = static_cast<const edit_delegApplication*>(b->editor)) {
        const auto* list = static_cast<const DialogFrame*>(e->options);
        // Being in the options state is not enough: the list must exist and its panel must be
        // open.
        out->options_shown = e->frame.state == EDIT_STATE_OPTIONS && list && list->panel_state == SM_PANEL_OPEN_REPLACEABLE;
        out->editing = e->frame.state == EDIT_STATE_EDITING && e->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
    }
    return true;
}

// Sends the live box an event directly, without the relay; false when there is none.
bool ctb_send(std::uint16_t event, OocWord a1, OocWord a2) {
    if (!g_box) return false;
    ooc_send(g_box, event, a1, a2, 0);
    return true;
}

void textbox_natives_add(Tables& tables) {
    // The list keeps pointers to the entries, which works because kTables has static lifetime.
    for (const auto& t : kTables) tables.push_back(&t);
}

}  // namespace eldric_ui
