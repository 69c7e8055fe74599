// An XHTML-MP form typed on the phone's keys: the name box (no format) in
// letters by multi-tap, the age box (-wap-input-format "*N") in digits,
// sent; the server's log holds the pairs as typed. Then a second form: a
// box without a format typed in letters, the held hash key (the phone's own
// mode change) and digits after them; a digit box opened by its first digit
// with the second pressed at once.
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

const char kCodes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Codes</title></head>\n"
    "<body><form action=\"codes.cgi\" method=\"get\">\n"
    "<p>Code <input type=\"text\" name=\"code\"/></p>\n"
    "<p>Pin <input type=\"text\" name=\"pin\" style=\"-wap-input-format: &quot;*N&quot;\"/></p>\n"
    "<p><input type=\"submit\" value=\"Send\"/></p>\n"
    "</form></body></html>\n";

using host_probe::kKeyDown;
using host_probe::kKeyHash;
using host_probe::kKeySend;
using host_probe::Press;


// The second form: "Ann" in letters, the hash key held until the editor
// has changed to the digits (the phone's timers tell the long press), then
// released, and "42" typed as digits: "Ann42". The pin box opened by the
// digit 4 with 2 pressed right after it: "42", in the order pressed.
void ModesAndFirstDigits(std::ostringstream& problems) {
    Put("codes.html", kCodes);
    if (!host_probe::Open(problems, TheSite().base + "codes.html", kWaitMs)) return;
    if (!Shows(problems, "xhtml_codes.png")) return;

    if (!TypeAnnInLetters(problems)) return;
    host_probe::Key(kKeyHash, true);
    const bool changed = EditorOpens(problems, "New Nalvo Numeric Mode");
    host_probe::Key(kKeyHash, false);
    if (!changed) return;
    Press(4);
    Press(2);
    if (!EditorHolds(problems, "Ann42")) return;
    Shows(problems, "xhtml_code_typed.png");
    Press(kKeySend);
    if (!Shows(problems, "xhtml_code_filled.png")) return;

    Press(kKeyDown);
    Press(4);
    Press(2);
    if (!EditorOpens(problems, "InpFormIM")) return;
    if (!EditorHolds(problems, "42")) return;
    Shows(problems, "xhtml_pin_typed.png");
    Press(kKeySend);
    if (!Shows(problems, "xhtml_codes_filled.png")) return;

    Press(kKeyDown);
    Press(kKeySend);
    if (!JvmWaitFor([&] { return ServerLog().find("GET /codes.cgi") != std::string::npos; }, kWaitMs)) {
        problems << "the codes were not sent:\n" << ServerLog();
        return;
    }
    if (ServerLog().find("GET /codes.cgi?code=Ann42&pin=42\n") == std::string::npos)
        problems << "the server's log does not hold code=Ann42&pin=42:\n" << ServerLog();
}

void NameAndAge(std::ostringstream& problems) {
    Put("form.html", kPage);
    if (!host_probe::Open(problems, TheSite().base + "form.html", kWaitMs)) return;
    if (!Shows(problems, "xhtml_form.png")) return;

    // The name: the send key opens the editor in letters; 2, 66, a pause,
    // 66 is "Ann" (sentence case: the first letter upper case).
    if (!TypeAnnInLetters(problems)) return;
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

}  // namespace

void CheckXhtmlFields(std::ostringstream& problems) {
    if (TheSite().base.empty()) return;
    NameAndAge(problems);
    ModesAndFirstDigits(problems);
}

}  // namespace typing
