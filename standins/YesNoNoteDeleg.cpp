/*
 * Plays a yes/no question and a note for tests, sharing one object layout and one terminate
 * handler between two classes. Opening either records its texts and then, as scripted, answers the
 * owner at once or keeps the object as the waiting one until the test answers or closes it. The
 * recorded texts, script and waiting pointers are guarded by one mutex. Events to an owner are
 * sent with that mutex free, because the owner may terminate the object from inside its handler
 * and Terminate takes the same lock.
 */
#include "YesNoNoteDeleg.h"

#include <mutex>

#include "cm_connlayer.h"
#include "text.h"

namespace {

struct Deleg {
    const OocClass* cls;
    void* owner;
    // The opener's buffer, not owned here; null until Open, and not used by notes.
    std::uint8_t* answer;
};
std::mutex g_lock;
YesNoNoteSeen g_seen;
// The question and the note still waiting for the test; a newer one takes the place of an older
// one.
Deleg* g_question = nullptr;
Deleg* g_note = nullptr;
std::uint8_t g_answerAtOnce = 0;
bool g_closeAtOnce = false;

std::u16string Text(const ucs2_char* t) {
    std::u16string s;
    if (!t) return s;
    // Tested before any character is read, as an id is a number in pointer form. The id becomes
    // one code unit, not digits: TEXT_ID(5) gives '#' followed by the unit 5.
    if (text_is_id(t)) return u"#" + std::u16string(1, static_cast<char16_t>(t - TEXT_ID(0)));
    // Copies at most 200 units, so a longer text is recorded cut.
    for (; *t && s.size() < 200; ++t) s += static_cast<char16_t>(*t);
    return s;
}

void Answer(Deleg* d, std::uint8_t answer) {
    // The buffer is filled before the event, so the owner finds the answer there while handling
    // it. The object may be gone once the send returns and is not touched after it.
    if (d->answer) *d->answer = answer;
    if (d->owner) ooc_send1(d->owner, YESNO_DELEG_ANSWER, answer);
}

OocWord Open(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* d = static_cast<Deleg*>(o);
    d->answer = ooc_as<std::uint8_t>(a1);
    std::uint8_t answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_seen.questions;
        g_seen.question = Text(ooc_as<const ucs2_char>(a2));
        answer = g_answerAtOnce;
        // A question answered at once is never waiting, so a later yesno_standin_answer cannot
        // answer it again.
        g_question = answer ? nullptr : d;
    }
    if (answer) Answer(d, answer);
    return 1;
}

OocWord Show(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<Deleg*>(o);
    const auto* r = ooc_as<const NoteDelegRecord>(a1);
    bool close;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_seen.notes;
        g_seen.noteTitle = r ? Text(r->title) : std::u16string();
        g_seen.noteText = r ? Text(r->text) : std::u16string();
        g_seen.noteDetail = r ? Text(r->detail) : std::u16string();
        close = g_closeAtOnce;
        g_note = close ? nullptr : d;
    }
    if (close && d->owner) ooc_send0(d->owner, NOTE_DELEG_CLOSED);
    return 1;
}

OocWord Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Forgotten before the delete below, so the test cannot reach a freed object.
        if (g_question == o) g_question = nullptr;
        if (g_note == o) g_note = nullptr;
        --g_seen.alive;
    }
    ooc_send0(o, OOC_DELETE);
    return 1;
}

const OocEvent kQuestionEvents[] = {{YESNO_DELEG_OPEN, Open}, {YESNO_NOTE_TERMINATE, Terminate}, {0, nullptr}};
const OocClass kQuestionClass = {&kQuestionClass, &Object_Class, kQuestionEvents, 2, sizeof(Deleg), "YesNoDeleg"};
const OocEvent kNoteEvents[] = {{NOTE_DELEG_SHOW, Show}, {YESNO_NOTE_TERMINATE, Terminate}, {0, nullptr}};
const OocClass kNoteClass = {&kNoteClass, &Object_Class, kNoteEvents, 2, sizeof(Deleg), "NoteDeleg"};

void* Make(const OocClass* cls, void* owner) {
    auto* d = static_cast<Deleg*>(ooc_new(cls, nullptr, 0, 0));
    if (!d) return nullptr;
    // Neither class has a construct handler, so the fields are set here.
    d->owner = owner;
    d->answer = nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_seen.alive;
    return d;
}

}  // namespace

void* YesNoDeleg_Create(void* owner) { return Make(&kQuestionClass, owner); }
void* NoteDeleg_Create(void* owner) { return Make(&kNoteClass, owner); }

YesNoNoteSeen yesno_note_standin_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}

void yesno_note_standin_script(std::uint8_t answer, bool closeNotes) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answerAtOnce = answer;
    g_closeAtOnce = closeNotes;
}

bool yesno_standin_answer(std::uint8_t answer) {
    Deleg* d;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        d = g_question;
        // Taken and cleared in one locked step: a second call returns false instead of answering
        // twice.
        g_question = nullptr;
    }
    if (!d) return false;
    Answer(d, answer);
    return true;
}

bool note_standin_close() {
    Deleg* d;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        d = g_note;
        g_note = nullptr;
    }
    if (!d) return false;
    if (d->owner) ooc_send0(d->owner, NOTE_DELEG_CLOSED);
    return true;
}

void yesno_note_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    // Objects that outlive a reset still count down in Terminate; starting again from 0 would wrap
    // the unsigned count.
    const unsigned alive = g_seen.alive;
    g_seen = YesNoNoteSeen{};
    g_seen.alive = alive;
    g_question = g_note = nullptr;
    g_answerAtOnce = 0;
    g_closeAtOnce = false;
}
