// A WML card typed on the phone's keys: its input (no format) in letters
// by multi-tap ("Ann"), its select opened and its second option picked,
// then its link runs the deck's WMLScript (compiled by Kannel's wmlsc),
// which greets the name: the variables as the host hears them, the card
// that shows the greeting.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host_probe.h"
#include "jvm_driver.h"
#include "typing.h"
#include "typing_fields.h"

namespace typing {

namespace {

const char kDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"form\" title=\"Form\">\n"
    "<p>Name <input name=\"name\" title=\"Name\"/></p>\n"
    "<p>Drink <select name=\"drink\" title=\"Drink\"><option value=\"tea\">Tea</option>"
    "<option value=\"milk\">Milk</option></select></p>\n"
    "<p><anchor>Greet<go href=\"greet.wmlsc#greet()\"/></anchor></p>\n"
    "</card>\n"
    "<card id=\"hi\" title=\"Hi\">\n"
    "<p>$(greeting)</p>\n<p>$(drink)</p>\n"
    "</card>\n"
    "</wml>\n";

const char kScript[] =
    "extern function greet() {\n"
    "    WMLBrowser.setVar(\"greeting\", \"Hi \" + WMLBrowser.getVar(\"name\"));\n"
    "    WMLBrowser.go(\"#hi\");\n"
    "}\n";

using host_probe::kKeyDown;
using host_probe::kKeySend;
using host_probe::Press;


bool Heard(std::ostringstream& problems, int mark, const std::string& what) {
    if (host_probe::Heard(problems, mark, what, kWaitMs)) return true;
    problems << "not heard: " << what << " (" << host_probe::HeardSince(mark) << ")\n";
    return false;
}

// The script compiled beside its source by wmlsc; false when it refused.
bool Compile(std::ostringstream& problems) {
    const char* wmlsc = std::getenv("R740_KANNEL_WMLSC");
    if (!wmlsc || !*wmlsc) {
        problems << "no wmlsc\n";
        return false;
    }
    Put("greet.wmls", kScript);
    const std::string source = TheSite().folder + "/greet.wmls";
    const std::string command = std::string(wmlsc) + " " + source + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::is_regular_file(TheSite().folder + "/greet.wmlsc")) {
        problems << "wmlsc refused greet.wmls\n";
        return false;
    }
    return true;
}

}  // namespace

void CheckWmlFields(std::ostringstream& problems) {
    if (TheSite().base.empty() || !Compile(problems)) return;
    Put("form.wml", kDeck);
    const std::string url = TheSite().base + "form.wml";
    if (!host_probe::Open(problems, url, kWaitMs)) return;
    if (!Shows(problems, "wml_form.png")) return;

    // The input: letters by multi-tap, accepted with the send key.
    const int mark = host_probe::Mark();
    if (!TypeAnnInLetters(problems)) return;
    Shows(problems, "wml_name_typed.png");
    Press(kKeySend);
    if (!Heard(problems, mark, "name=Ann")) return;
    if (!Shows(problems, "wml_name_filled.png")) return;

    // The select: its list, the second option.
    Press(kKeyDown);
    Press(kKeySend);
    if (!Shows(problems, "wml_select_open.png")) return;
    Press(kKeyDown);
    Press(kKeySend);
    if (!Heard(problems, mark, "drink=milk")) return;
    if (!Shows(problems, "wml_select_picked.png")) return;

    // The link: the script greets the name and shows the greeting's card.
    Press(kKeyDown);
    Press(kKeySend);
    if (!Heard(problems, mark, "greeting=Hi Ann")) return;
    if (!Heard(problems, mark, "pushed " + url + "#hi")) return;
    Shows(problems, "wml_greeting.png");
}

}  // namespace typing
