// A script that waits on a load the server refuses: the deck's link calls a
// function whose unit (compiled by Kannel's wmlsc at test time) calls a
// function of another unit, and the server answers that unit's fetch with
// 502 Bad Gateway. The script ends with its error (the note of a unit that
// could not be loaded, never what follows the call), the note's OK gives
// the card back, and the card takes keys again: its link to the card "done"
// is followed and Back returns to the first card.
#include <string>

#include "host_probe.h"
#include "typing.h"

namespace typing {

namespace {

using host_probe::Press;

constexpr int kKeySelect = host_probe::kKeySend;
// The soft key under a note's "OK", and the card's "Back".
constexpr int kKeyOk = host_probe::kKeyRightSoft;
constexpr int kKeyBack = host_probe::kKeyRightSoft;

const char kDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"start\" title=\"Fetch\">\n"
    "<onevent type=\"onenterforward\"><refresh><setvar name=\"r\" value=\"none\"/></refresh></onevent>\n"
    "<p><anchor>Run<go href=\"fetch.wmlsc#f()\"/></anchor></p>\n"
    "<p><a href=\"#done\">Done</a></p>\n"
    "<p>r=[$(r)]</p>\n"
    "</card>\n"
    "<card id=\"done\" title=\"Done\">\n"
    "<p>r=[$(r)]</p>\n"
    "</card>\n"
    "</wml>\n";

// The other unit's URL is answered 502 by the server.
const char kUnit[] =
    "use url other \"status/502/other.wmlsc\";\n"
    "extern function f() {\n"
    "    var v = other#g(1);\n"
    "    WMLBrowser.setVar(\"r\", \"went on\");\n"
    "}\n";

bool Compiled(std::ostringstream& problems) {
    if (!CompileScript(problems, "fetch", kUnit)) return false;
    Put("fetch.wml", kDeck);
    return true;
}

}  // namespace

void CheckScriptLoad(std::ostringstream& problems) {
    if (TheSite().base.empty() || !Compiled(problems)) return;
    if (!host_probe::Open(problems, TheSite().base + "fetch.wml", kWaitMs)) return;
    Press(kKeySelect);
    // The script's error, once the refused fetch has been answered.
    if (!Shows(problems, "script_load_note.png")) return;
    if (ServerLog().find("GET /status/502/other.wmlsc") == std::string::npos)
        problems << "script load: the other unit was never asked for (" << ServerLog() << ")\n";
    Press(kKeyOk);
    if (!Shows(problems, "script_load_card.png")) return;
    Press(host_probe::kKeyDown);
    Press(kKeySelect);
    if (!Shows(problems, "script_load_done.png")) return;
    Press(kKeyBack);
    Shows(problems, "script_load_card.png");
}

}  // namespace typing
