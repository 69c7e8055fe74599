// The note service.
#include "note_app.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "service_msgs.h"

namespace {

// A request waiting in a first-in, first-out queue. The two arguments are sent to the panel as
// commands once it is open.
struct Note {
    Note* next;
    const void* descriptor;
    void* owner;
    OocWord first;
    OocWord second;
};

struct NoteApp {
    PanelApp base;
    Note* head;
    // Null or the head of the queue. Closed relies on this when it makes the shown note's
    // successor the new head.
    Note* shown;
    std::uint8_t state;  // 1 closing, 2 shown
    // The two result bytes of the finished note, kept from NOTE_FINISHED until Closed reports
    // them.
    std::uint8_t result[2];
};

NoteApp g_app;
bool g_created = false;
uisvc::Log g_log;

NoteApp* N() { return &g_app; }

// A note comes in front of every panel of the applications' area: the
// application that asked for it has its own panel there, at the front.
constexpr OocWord kNoteLevel = 1;

void Open(Note* n) {
    ooc_send(N(), PANELAPP_OPEN, ooc_ptr(n->descriptor), kNoteLevel, 0);
    g_log.add("open");
}

void Close() {
    g_log.add("close");
    ooc_send0(N(), PANELAPP_CLOSE);
}

// A zero argument counts as absent and sends no command. The panel must be open, so callers make
// sure of that first.
void Arguments(const Note* n) {
    if (n->first) {
        g_log.add("command 66 " + uisvc::hex(static_cast<unsigned>(n->first)));
        PanelApp_SendPanelCommand1(N(), NOTE_COMMAND_FIRST, n->first);
    }
    if (n->second) {
        g_log.add("command 144 " + uisvc::hex(static_cast<unsigned>(n->second)));
        PanelApp_SendPanelCommand1(N(), NOTE_COMMAND_SECOND, n->second);
    }
}

// The owner and the descriptor together name a note. The same pair may be queued twice, and then
// the older note is found.
Note* Find(void* owner, const void* descriptor) {
    for (Note* n = N()->head; n; n = n->next)
        if (n->descriptor == descriptor && uisvc::owner_same(n->owner, owner)) return n;
    return nullptr;
}

void FreeNote(Note* n) {
    uisvc::owner_release(n->owner);
    os_block_dealloc(n);
}

// Appends at the tail, so notes come up in the order they were asked for. The panel opens at once
// only if no note is shown; otherwise Closed opens this one when its turn comes.
void Show(void* owner, const void* descriptor, OocWord first, OocWord second) {
    NoteApp* s = N();
    auto* n = static_cast<Note*>(os_block_alloc(sizeof(Note)));
    if (!n) return;
    *n = Note{nullptr, descriptor, uisvc::owner_take(owner), first, second};
    Note** tail = &s->head;
    while (*tail) tail = &(*tail)->next;
    *tail = n;
    if (!s->shown) {
        s->shown = s->head;
        Open(s->shown);
    }
}

// The new arguments are stored in any case. For a note still waiting or still opening that is
// enough, because Opened sends them.
void Change(void* owner, const void* descriptor, OocWord first, OocWord second) {
    NoteApp* s = N();
    Note* n = Find(owner, descriptor);
    if (!n) return;
    n->first = first;
    n->second = second;
    if (n == s->shown && s->state == 2) Arguments(n);
}

void Withdraw(void* owner, const void* descriptor) {
    NoteApp* s = N();
    Note* n = Find(owner, descriptor);
    if (!n) return;
    // An open note is not freed here: its panel has to close first, and Closed then tells the
    // owner, frees the note and opens the next.
    if (n == s->shown && s->state == 2) {
        Close();
        s->state = 1;
        return;
    }
    // A note whose panel is not open leaves the queue at once, and its owner gets no
    // NOTE_FINISHED.
    for (Note** link = &s->head; *link; link = &(*link)->next) {
        if (*link == n) {
            *link = n->next;
            break;
        }
    }
    // The panel may still be on its way. With no shown note, Opened closes it as soon as it
    // arrives.
    if (n == s->shown) s->shown = nullptr;
    g_log.add("withdrawn");
    FreeNote(n);
}

// Handles what the panel reports. NOTE_FINISHED ends the note; other codes go on to the shown
// note's owner with their arguments unchanged.
void Notified(const PANEL_MSG_NOTIFY& m) {
    NoteApp* s = N();
    const std::uint16_t code = ps_get16(m.code);
    if (!s->shown) {
        g_log.add("dropped " + uisvc::hex(code));
        return;
    }
    if (code == NOTE_FINISHED) {
        // Stored before Close, because Closed reads them for the owner's notice. Only the low byte
        // of each is kept.
        s->result[0] = static_cast<std::uint8_t>(m.a1);
        s->result[1] = static_cast<std::uint8_t>(m.a2);
        Close();
        return;
    }
    g_log.add("pass " + uisvc::hex(code));
    uisvc::notify_owner(s->shown->owner, code, m.a1, m.a2, m.a3, ps_get32(m.handle));
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocClass* cls = g_app.base.base.cls;
    // The class pointer is put back after the clearing, as the object needs it to handle events.
    std::memset(&g_app, 0, sizeof g_app);
    g_app.base.base.cls = cls;
    ooc_send_super(&NoteApp_Class, o, id, a1, a2, a3);
    uisvc::register_service(o, static_cast<std::uint16_t>(a2), nullptr);
    g_created = true;
    return ooc_ptr(o);
}

OocWord Start(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Notes still queued are freed without a notice to their owners.
    while (Note* n = N()->head) {
        N()->head = n->next;
        FreeNote(n);
    }
    N()->shown = nullptr;
    g_created = false;
    return ooc_send_super(&NoteApp_Class, o, id, a1, a2, a3);
}

OocWord Opened(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    NoteApp* s = N();
    // The note was withdrawn while its panel was opening, so there is nothing to show.
    if (!s->shown) {
        Close();
        return 0;
    }
    Arguments(s->shown);
    // From here on Change sends its arguments straight to the panel, and Withdraw goes by way of
    // closing.
    s->state = 2;
    return 0;
}

// Ends the shown note and starts the next. It also runs with no shown note, after a withdrawal
// during opening, and then only moves the queue on.
OocWord Closed(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    NoteApp* s = N();
    Note* was = s->shown;
    if (was) {
        s->state = 1;
        g_log.add("notice 41 " + uisvc::hex(s->result[0]) + " " + uisvc::hex(s->result[1]));
        // Must come before the owner is released. A note that was withdrawn while open reports 0
        // and 0.
        uisvc::notify_owner(was->owner, NOTE_FINISHED, s->result[0], s->result[1]);
        uisvc::owner_release(was->owner);
        was->owner = nullptr;
    }
    // Cleared so that the next note does not report this one's result.
    s->result[0] = s->result[1] = 0;
    if (was) {
        // The successor is read before the note's memory is given back.
        s->head = was->next;
        s->shown = nullptr;
        os_block_dealloc(was);
    }
    if (s->head) {
        s->shown = s->head;
        Open(s->shown);
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t length = kmf_payload_available(payload);
    void* sender = reinterpret_cast<void*>(a1);
    if (key == 0x0E52) {
        PANEL_MSG_SERVICE m;
        if (uisvc::read_request(payload, length, &m)) {
            const void* d = reinterpret_cast<const void*>(m.a1);
            switch (ps_get16(m.code)) {
                // Only showing needs the check for null: as no queued note has a null descriptor,
                // Change and Withdraw find nothing for one.
                case 1:
                    if (d) Show(sender, d, m.a2, m.a3);
                    break;
                case 2: Change(sender, d, m.a2, m.a3); break;
                case 3: Withdraw(sender, d); break;
                default: break;
            }
        }
        CM_KMFMes_Free(payload);
        return 0;
    }
    if (key == 0x0E2A) {
        // The length is checked first, since the copy below reads a whole PANEL_MSG_NOTIFY from
        // the payload.
        if (uisvc::from_this_device(sender) && length >= sizeof(PANEL_MSG_NOTIFY)) {
            PANEL_MSG_NOTIFY m;
            std::memcpy(&m, payload, sizeof m);
            Notified(m);
        }
        CM_KMFMes_Free(payload);
        return 0;
    }
    // Reached only for other keys; the payload is passed on and not freed here.
    return ooc_send_super(&NoteApp_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn}, {PANELAPP_CLOSED, Closed}, {PANELAPP_OPENED, Opened},
    {OOC_CONSTRUCT, Construct}, {CL_START, Start},         {OOC_FINALIZE, Finalize},
    {0, nullptr},
};

}  // namespace

// The 6 counts the events in kEvents without the closing null entry.
const OocClass NoteApp_Class = {&NoteApp_Class, &PanelApp_Class, kEvents, 6, sizeof(NoteApp), "NoteApp"};

void NoteApp_create(std::uint16_t object) {
    if (g_created) return;
    ooc_new(&NoteApp_Class, &g_app, object, 0);
    g_app.head = nullptr;
    g_app.shown = nullptr;
    g_app.result[0] = g_app.result[1] = 0;
}

void* NoteApp_object() { return g_created ? &g_app : nullptr; }

std::vector<std::string> NoteApp_log() { return g_log.lines(); }
void NoteApp_log_clear() { g_log.clear(); }
void NoteApp_log_hook_set(void (*hook)()) { g_log.hook_set(hook); }
// Includes the note being shown, which stays in the queue until Closed frees it.
unsigned NoteApp_queued() {
    unsigned n = 0;
    for (Note* x = g_app.head; x; x = x->next) ++n;
    return n;
}
std::uint8_t NoteApp_state() { return g_app.state; }
