// Pages the phone cannot hold, after a page it showed: one of 2 MiB of text
// and one whose style element holds a style sheet of 1 MiB. Neither is a
// blank page: each shows the note "Not enough memory", and its OK closes the
// browser to the idle screen. The host hears of no history entry for either.
#include <cstdlib>
#include <string>

#include "host_probe.h"
#include "typing.h"

namespace typing {

namespace {

constexpr int kKeyOk = host_probe::kKeyRightSoft;

std::string BigStylePage() {
    std::string sheet;
    sheet.reserve((1u << 20) + 64);
    for (int i = 0; sheet.size() < (1u << 20); ++i) sheet += ".c" + std::to_string(i) + " { color: #123456 }\n";
    return "<html><head><title>Styled</title><style type=\"text/css\">\n" + sheet +
           "</style></head><body><p>Behind the style sheet.</p></body></html>\n";
}

std::string LongPage() {
    std::string body;
    while (body.size() < (2u << 20)) body += "<p>A line of a page far too long for the phone.</p>\n";
    return "<html><head><title>Long</title></head><body>" + body + "</body></html>\n";
}

bool ShowsIdle(std::ostringstream& problems) {
    const char* registered = std::getenv("R740_TYPING_REGISTERED");
    const std::string path = registered ? registered : "";
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        problems << "no picture of the registered idle screen\n";
        return false;
    }
    return host_probe::DisplayShows(problems, path.substr(0, slash), path.c_str() + slash + 1);
}

}  // namespace

void CheckBigStyle(std::ostringstream& problems) {
    const Site& site = TheSite();
    if (site.base.empty()) {
        problems << "no site for the pages too large for the phone\n";
        return;
    }
    Put("style_before.html",
        "<html><head><title>Before</title></head><body><p>The page before.</p></body></html>\n");
    Put("style_long.html", LongPage());
    Put("style_big.html", BigStylePage());
    for (const char* page : {"style_long.html", "style_big.html"}) {
        if (!host_probe::Open(problems, site.base + "style_before.html", kWaitMs)) return;
        if (!Shows(problems, "style_before.png")) return;
        const int mark = host_probe::Mark();
        host_probe::Load(problems, site.base + page);
        if (!Shows(problems, "style_note.png")) {
            problems << page << ": no note\n";
            return;
        }
        // Nothing landed: the host hears of no history entry.
        const std::string heard = host_probe::HeardSince(mark);
        if (heard.find("pushed ") != std::string::npos) problems << page << ": the host heard " << heard << "\n";
        host_probe::Press(kKeyOk);
        if (!ShowsIdle(problems)) return;
    }
}

}  // namespace typing
