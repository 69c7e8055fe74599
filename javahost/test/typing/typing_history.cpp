// What the host hears of the history when a load fails: a link followed from
// a page to a page the server does not have gives its note, its OK shows the
// page again, and Back goes to the first page. The host was told of the two
// pages that landed and of the one step back, never of the failed load, so
// its mirror of the history stands on the page that shows.
#include <sstream>
#include <string>
#include <vector>

#include "host_probe.h"
#include "typing.h"

namespace typing {

namespace {

using host_probe::Press;

constexpr int kKeySelect = host_probe::kKeySend;
constexpr int kKeyOk = host_probe::kKeyRightSoft;
constexpr int kKeyBack = host_probe::kKeyRightSoft;

std::string Page(const std::string& title, const std::string& href, const std::string& label) {
    return "<html><head><title>" + title + "</title></head><body><p><a href=\"" + href + "\">" + label +
           "</a></p></body></html>\n";
}

// The pushes and steps back the host heard after `mark`, in order.
std::vector<std::string> HistoryHeardSince(int mark) {
    std::vector<std::string> out;
    const std::string heard = host_probe::HeardSince(mark) + " | ";
    for (std::size_t at = 0, end; (end = heard.find(" | ", at)) != std::string::npos; at = end + 3) {
        const std::string call = heard.substr(at, end - at);
        if (call.rfind("pushed ", 0) == 0 || call == "back") out.push_back(call);
    }
    return out;
}

}  // namespace

void CheckFailedLoadHistory(std::ostringstream& problems) {
    const Site& site = TheSite();
    if (site.base.empty()) {
        problems << "no site for the history of a failed load\n";
        return;
    }
    Put("hist_a.html", Page("First", "hist_b.html", "To the second"));
    Put("hist_b.html", Page("Second", "status/404/hist_gone.html", "To a lost page"));
    const int mark = host_probe::Mark();
    if (!host_probe::Open(problems, site.base + "hist_a.html", kWaitMs)) return;
    if (!Shows(problems, "hist_a.png")) return;
    Press(kKeySelect);
    if (!host_probe::Heard(problems, mark, "pushed " + site.base + "hist_b.html", kWaitMs)) {
        problems << "the link to the second page: no history entry (" << host_probe::HeardSince(mark) << ")\n";
        return;
    }
    if (!Shows(problems, "hist_b.png")) return;
    Press(kKeySelect);
    if (!Shows(problems, "hist_gone_note.png")) return;
    Press(kKeyOk);
    if (!Shows(problems, "hist_b.png")) return;
    Press(kKeyBack);
    if (!Shows(problems, "hist_a.png")) return;
    if (!host_probe::Heard(problems, mark, "back", kWaitMs))
        problems << "Back to the first page: the host heard no step back\n";
    const std::vector<std::string> expected = {"pushed " + site.base + "hist_a.html",
                                               "pushed " + site.base + "hist_b.html", "back"};
    const std::vector<std::string> heard = HistoryHeardSince(mark);
    if (heard != expected) {
        problems << "the host's history: heard";
        for (const std::string& h : heard) problems << " [" << h << "]";
        problems << "\n";
    }
}

}  // namespace typing
