// Script faults as a content developer meets them: a deck's links call
// WMLScript units that Kannel's wmlsc compiles at test time (and a damaged
// unit, and a unit left uncompiled), followed by the phone's keys.
//   - Dialogs.alert("hi") shows "hi" and waits for its OK: the script goes
//     on (sets r) only after the key; the card shows r then and takes keys
//     again (its link to the card "done" followed).
//   - Lang.abort("stop") shows its reason; its OK gives the card back.
//   - A call of a function the unit does not have shows its own note.
//   - A damaged unit and a unit served as text/vnd.wap.wmlscript show
//     theirs.
#include <string>

#include "host_probe.h"
#include "typing.h"

namespace typing {

namespace {

using host_probe::HeardSince;
using host_probe::Mark;
using host_probe::Press;

constexpr int kKeySelect = host_probe::kKeySend;
// The soft key under a note's "OK".
constexpr int kKeyOk = host_probe::kKeyRightSoft;

const char kHead[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n";

// A deck whose card shows r and links to `call` and to the card "done",
// which shows r too.
std::string Deck(const std::string& call) {
    return std::string(kHead) +
           "<wml>\n"
           "<card id=\"start\" title=\"Script\">\n"
           "<onevent type=\"onenterforward\"><refresh><setvar name=\"r\" value=\"none\"/></refresh></onevent>\n"
           "<p><anchor>Run<go href=\"" + call + "\"/></anchor></p>\n"
           "<p><a href=\"#done\">Done</a></p>\n"
           "<p>r=[$(r)]</p>\n"
           "</card>\n"
           "<card id=\"done\" title=\"Done\">\n"
           "<p>r=[$(r)]</p>\n"
           "</card>\n"
           "</wml>\n";
}

const char kUnit[] =
    "extern function hi() {\n"
    "    Dialogs.alert(\"hi\");\n"
    "    WMLBrowser.setVar(\"r\", \"ok\");\n"
    "}\n"
    "extern function stop() {\n"
    "    Lang.abort(\"stop\");\n"
    "}\n"
    "extern function ask() {\n"
    "    var yes = Dialogs.confirm(\"Sure?\", \"Yes\", \"No\");\n"
    "    WMLBrowser.setVar(\"r\", yes ? \"yes\" : \"no\");\n"
    "}\n";

bool Compiled(std::ostringstream& problems) {
    if (!CompileScript(problems, "notes", kUnit)) return false;
    // The same text as a unit that was never compiled, and bytes that are
    // no unit under the compiled unit's type.
    Put("plain.wmls", kUnit);
    Put("damaged.wmlsc", std::string("\x01\x04\x6a\x00\xff\xff\xff\x7f", 8) + "not a unit");
    Put("alert.wml", Deck("notes.wmlsc#hi()"));
    Put("abort.wml", Deck("notes.wmlsc#stop()"));
    Put("confirm.wml", Deck("notes.wmlsc#ask()"));
    Put("missing.wml", Deck("notes.wmlsc#nothere()"));
    Put("damaged.wml", Deck("damaged.wmlsc#hi()"));
    Put("plain.wml", Deck("plain.wmls#hi()"));
    return true;
}


bool Open(std::ostringstream& problems, const char* name) {
    return host_probe::Open(problems, TheSite().base + name, kWaitMs);
}

void CheckAlert(std::ostringstream& problems) {
    if (!Open(problems, "alert.wml")) return;
    const int mark = Mark();
    Press(kKeySelect);
    if (!Shows(problems, "script_alert.png")) return;
    // The script waits for the key: nothing of what follows the alert yet.
    if (HeardSince(mark).find("r=ok") != std::string::npos)
        problems << "the script went on before the alert's OK (" << HeardSince(mark) << ")\n";
    Press(kKeyOk);
    if (!host_probe::Heard(problems, mark, "r=ok", kWaitMs))
        problems << "the alert's OK did not end it (" << HeardSince(mark) << ")\n";
    // The card again, r set, and its links followed by the keys.
    if (!Shows(problems, "script_alert_card.png")) return;
    Press(host_probe::kKeyDown);
    Press(kKeySelect);
    Shows(problems, "script_alert_done.png");
}

// Dialogs.confirm shows its question and waits for the user: the left soft
// key gives its first answer, the right one its second; the script goes on
// with the answer.
void CheckConfirm(std::ostringstream& problems) {
    const struct {
        int key;
        const char* heard;
    } answers[] = {{host_probe::kKeyLeftSoft, "r=yes"}, {host_probe::kKeyRightSoft, "r=no"}};
    for (const auto& a : answers) {
        if (!Open(problems, "confirm.wml")) return;
        const int mark = Mark();
        Press(kKeySelect);
        if (!Shows(problems, "script_confirm.png")) return;
        // The card's own "r=none" comes first; no answer before the key.
        std::string early = HeardSince(mark);
        for (std::size_t at; (at = early.find("r=none")) != std::string::npos;) early.erase(at, 6);
        if (early.find("r=yes") != std::string::npos || early.find("r=no") != std::string::npos)
            problems << "the script went on before the question's answer (" << HeardSince(mark) << ")\n";
        Press(a.key);
        if (!host_probe::Heard(problems, mark, a.heard, kWaitMs))
            problems << "the answer did not reach the script: " << a.heard << " (" << HeardSince(mark) << ")\n";
    }
}

// The reason shown; its OK gives the card back.
void CheckAbort(std::ostringstream& problems) {
    if (!Open(problems, "abort.wml")) return;
    Press(kKeySelect);
    if (!Shows(problems, "script_abort.png")) return;
    Press(kKeyOk);
    Shows(problems, "script_abort_card.png");
}

void CheckNote(std::ostringstream& problems, const char* deck, const char* golden) {
    if (!Open(problems, deck)) return;
    Press(kKeySelect);
    if (Shows(problems, golden)) Press(kKeyOk);
}

}  // namespace

void CheckScriptNotes(std::ostringstream& problems) {
    if (TheSite().base.empty() || !Compiled(problems)) return;
    CheckAlert(problems);
    CheckAbort(problems);
    CheckConfirm(problems);
    CheckNote(problems, "missing.wml", "script_missing.png");
    CheckNote(problems, "damaged.wml", "script_damaged.png");
    CheckNote(problems, "plain.wml", "script_plain.png");
}

}  // namespace typing
