// An XHTML-MP form typed on the phone's keys: the name box (no format) in
// letters by multi-tap, the age box (-wap-input-format "*N") in digits,
// sent; the server's log holds the pairs as typed.
#include <string>

#include "host_probe.h"
#include "jvm_driver.h"
#include "typing.h"
#include "typing_fields.h"

namespace typing {

namespace {

const char kPage[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Form</title></head>\n"
    "<body><form action=\"sent.cgi\" method=\"get\">\n"
    "<p>Name <input type=\"text\" name=\"name\"/></p>\n"
    "<p>Age <input type=\"text\" name=\"age\" style=\"-wap-input-format: &quot;*N&quot;\"/></p>\n"
    "<p><input type=\"submit\" value=\"Send\"/></p>\n"
    "</form></body></html>\n";

using host_probe::kKeyDown;
using host_probe::kKeySend;
using host_probe::Press;

bool Shows(std::ostringstream& problems, const char* name) {
    return host_probe::DisplayShows(problems, GoldenDir(), name);
}

}  // namespace

void CheckXhtmlFields(std::ostringstream& problems) {
    if (TheSite().base.empty()) return;
    Put("form.html", kPage);
    if (!host_probe::Open(problems, TheSite().base + "form.html", kWaitMs)) return;
    if (!Shows(problems, "xhtml_form.png")) return;

    // The name: the send key opens the editor in letters; 2, 66, a pause,
    // 66 is "Ann" (sentence case: the first letter upper case).
    Press(kKeySend);
    if (!EditorOpens(problems, "RomanIM")) return;
    Press(2);
    Press(6);
    Press(6);
    if (!EditorHolds(problems, "An")) return;
    Press(6);
    Press(6);
    if (!EditorHolds(problems, "Ann")) return;
    Shows(problems, "xhtml_name_typed.png");
    Press(kKeySend);
    if (!Shows(problems, "xhtml_name_filled.png")) return;

    // The age: its format asks for digits, which its keys type at once.
    Press(kKeyDown);
    Press(kKeySend);
    if (!EditorOpens(problems, "InpFormIM")) return;
    Press(4);
    Press(2);
    if (!EditorHolds(problems, "42")) return;
    Shows(problems, "xhtml_age_typed.png");
    Press(kKeySend);
    if (!Shows(problems, "xhtml_form_filled.png")) return;

    // Sent: the request and the form's pairs in the server's log.
    Press(kKeyDown);
    Press(kKeySend);
    const std::string form = "FORM GET [[\"name\", \"Ann\"], [\"age\", \"42\"]]";
    if (!JvmWaitFor([&] { return ServerLog().find("FORM GET") != std::string::npos; }, kWaitMs)) {
        problems << "the form was not sent:\n" << ServerLog();
        return;
    }
    const std::string log = ServerLog();
    if (log.find("GET /sent.cgi?name=Ann&age=42\n") == std::string::npos || log.find(form + "\n") == std::string::npos)
        problems << "the server's log does not hold name=Ann&age=42:\n" << log;
    Shows(problems, "xhtml_sent.png");
}

}  // namespace typing
