// The left soft key's options on pages opened from the host, worked with
// the keys only:
//   - an XHTML page whose link has the focus: the left soft key opens the
//     page's options on the link's action, and their back key returns to
//     the page (the browser stays);
//   - a WML card with a link and <do type="accept" label="Go"> (going to a
//     second card and setting a variable): the do's entry follows the
//     link's action in the options, and choosing it runs its task (the
//     host hears the variable, the second card shows it);
//   - the options' last entry, "Exit browser", asks "Exit the browser?";
//     its "Yes" closes the browser: the phone is back at its idle screen.
#include <string>

#include "host_probe.h"
#include "typing.h"

namespace typing {

namespace {

using host_probe::kKeyDown;
using host_probe::kKeyLeftSoft;
using host_probe::kKeyRightSoft;
using host_probe::Press;


bool Open(std::ostringstream& problems, const std::string& name) {
    return host_probe::Open(problems, TheSite().base + name, kWaitMs);
}

const char kPage[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
    "<head><title>Options</title></head>\n"
    "<body><p>A page with a link</p><p><a href=\"elsewhere.html\">Elsewhere</a></p></body>\n"
    "</html>\n";

// Entering the first card sets seen to "no"; its do sets it to "yes" on the
// way to the second card, which shows it.
const char kDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"one\" title=\"Do\">\n"
    "<onevent type=\"onenterforward\"><refresh><setvar name=\"seen\" value=\"no\"/></refresh></onevent>\n"
    "<do type=\"accept\" label=\"Go\"><go href=\"#two\"><setvar name=\"seen\" value=\"yes\"/></go></do>\n"
    "<p>The first card</p>\n"
    "<p><a href=\"#three\">Elsewhere</a></p>\n"
    "</card>\n"
    "<card id=\"two\" title=\"Two\">\n"
    "<p>seen=$(seen)</p>\n"
    "</card>\n"
    "<card id=\"three\" title=\"Three\">\n"
    "<p>The third card</p>\n"
    "</card>\n"
    "</wml>\n";

// The XHTML page's options: opened on the focused link's action, left
// with their back key.
void OptionsOfAPage(std::ostringstream& problems) {
    Put("options.html", kPage);
    if (!Open(problems, "options.html") || !Shows(problems, "options_page.png")) return;
    Press(kKeyLeftSoft);
    if (!Shows(problems, "options_list.png")) return;
    Press(kKeyRightSoft);
    Shows(problems, "options_page.png");
}

// The card's do reached through the options and run.
void ADoAction(std::ostringstream& problems) {
    Put("do.wml", kDeck);
    const int mark = host_probe::Mark();
    if (!Open(problems, "do.wml")) return;
    if (!host_probe::Heard(problems, mark, "seen=no", kWaitMs))
        problems << "entering the card did not set seen (" << host_probe::HeardSince(mark) << ")\n";
    if (!Shows(problems, "options_do_card.png")) return;
    Press(kKeyLeftSoft);
    if (!Shows(problems, "options_do_list.png")) return;
    Press(kKeyDown);
    if (!Shows(problems, "options_do_go.png")) return;
    const int chosen = host_probe::Mark();
    Press(kKeyLeftSoft);
    if (!host_probe::Heard(problems, chosen, "seen=yes", kWaitMs))
        problems << "the do's task did not set seen (" << host_probe::HeardSince(chosen) << ")\n";
    if (!host_probe::Heard(problems, chosen, "pushed " + TheSite().base + "do.wml#two", kWaitMs))
        problems << "the do's task did not go to #two (" << host_probe::HeardSince(chosen) << ")\n";
    Shows(problems, "options_do_second_card.png");
}

// The options' last entry leaves the browser once the user says "Yes" to
// its question (the left soft key).
void LeaveToIdle(std::ostringstream& problems) {
    Press(kKeyLeftSoft);
    if (!Shows(problems, "options_second_card_list.png")) return;
    // Home page, Bookmarks, then the ten fixed entries down to the last.
    for (int i = 0; i < 11; ++i) Press(kKeyDown);
    if (!Shows(problems, "options_exit.png")) return;
    Press(kKeyLeftSoft);
    if (!Shows(problems, "options_exit_query.png")) return;
    Press(kKeyLeftSoft);
    Shows(problems, "options_idle.png");
}

}  // namespace

void CheckOptionsAndScripts(std::ostringstream& problems) {
    if (TheSite().base.empty()) {
        problems << "options: no site\n";
        return;
    }
    OptionsOfAPage(problems);
    ADoAction(problems);
    LeaveToIdle(problems);
    CheckScriptNotes(problems);
}

}  // namespace typing
