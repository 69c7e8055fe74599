// Opens from the host while content shows: a page opened while another
// shows (the host's open closes the one in front with the clear key first)
// reaches the server and its history entry is heard, and the display shows
// it; of five pages opened at once one after another, every history entry
// the host hears of was asked for at the server, every other one of the
// five the host is told was dropped, and the last one shows.
#include <algorithm>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "SimStatusCounters.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "typing.h"

namespace typing {

namespace {

std::string Page(const std::string& title, const std::string& line) {
    return "<html><head><title>" + title + "</title></head><body><p>" + line + "</p></body></html>\n";
}

// Whether the server's log holds the line `line`.
bool Logged(const std::string& line) {
    std::istringstream log(ServerLog());
    for (std::string l; std::getline(log, l);)
        if (l == line) return true;
    return false;
}

// The URLs of the history entries heard after `mark`, in order.
std::vector<std::string> PushedSince(int mark) {
    std::vector<std::string> urls;
    const std::string heard = host_probe::HeardSince(mark) + " | ";
    const std::string pushed = "pushed ";
    for (std::size_t at = 0, end; (end = heard.find(" | ", at)) != std::string::npos; at = end + 3) {
        const std::string call = heard.substr(at, end - at);
        if (call.compare(0, pushed.size(), pushed) == 0) urls.push_back(call.substr(pushed.size()));
    }
    return urls;
}

// The host's warnings while the five opens run.
std::mutex g_warningsLock;
std::vector<std::string> g_warnings;
void Warned(const char* text) {
    std::lock_guard<std::mutex> lock(g_warningsLock);
    g_warnings.emplace_back(text);
}
bool WarnedOf(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_warningsLock);
    for (const std::string& w : g_warnings)
        if (w == text) return true;
    return false;
}

}  // namespace

void CheckOpenWhileShowing(std::ostringstream& problems) {
    const Site& site = TheSite();
    if (site.base.empty()) {
        problems << "no site for the opens while content shows\n";
        return;
    }
    Put("cancel_first.html", Page("First page", "The page that shows."));
    Put("cancel_second.html", Page("Second page", "Opened while the first showed."));
    constexpr int kFive = 5;
    for (int i = 1; i <= kFive; ++i)
        Put("cancel_" + std::to_string(i) + ".html", Page("Page " + std::to_string(i), "One of five."));

    // A page, then a second one opened from the host while the first shows:
    // the second's request reaches the server before its history entry is
    // heard (the entry comes with the answer).
    if (!host_probe::Open(problems, site.base + "cancel_first.html", kWaitMs)) return;
    host_probe::DisplayShows(problems, GoldenDir(), "cancel_first.png");
    const std::string second = site.base + "cancel_second.html";
    int mark = host_probe::Mark();
    host_probe::Load(problems, second);
    if (!host_probe::Heard(problems, mark, "pushed " + second, kWaitMs))
        problems << "the page opened while the first showed: no history entry (" << host_probe::HeardSince(mark)
                 << ")\n";
    else if (!Logged("GET /cancel_second.html"))
        problems << "the page opened while the first showed: its history entry came, but the server saw no "
                    "request for it\n";
    host_probe::DisplayShows(problems, GoldenDir(), "cancel_second.png");

    // Five opens in a row, each queued as soon as the one before: every
    // history entry the host hears of was asked for at the server; each of
    // the five either comes in order or the host is told it was dropped for
    // a later one; the last comes, and shows.
    {
        std::lock_guard<std::mutex> lock(g_warningsLock);
        g_warnings.clear();
    }
    DeviceWarningSetHook(Warned);
    mark = host_probe::Mark();
    std::vector<std::string> five;
    for (int i = 1; i <= kFive; ++i) five.push_back(site.base + "cancel_" + std::to_string(i) + ".html");
    for (const std::string& url : five) host_probe::Load(problems, url);
    if (!host_probe::Heard(problems, mark, "pushed " + five.back(), kWaitMs))
        problems << "five opens: no history entry of the last (" << host_probe::HeardSince(mark) << ")\n";
    DeviceWarningSetHook(nullptr);
    const std::vector<std::string> pushed = PushedSince(mark);
    for (const std::string& url : pushed) {
        if (url.compare(0, site.base.size(), site.base) != 0 || !Logged("GET /" + url.substr(site.base.size())))
            problems << "five opens: the host heard of " << url << ", which the server never saw asked for\n";
    }
    std::vector<std::string> shown;
    for (const std::string& url : five) {
        const bool heard = std::find(pushed.begin(), pushed.end(), url) != pushed.end();
        if (heard) shown.push_back(url);
        else if (!WarnedOf("Navigation dropped for a later one: " + url))
            problems << "five opens: " << url << " neither came nor was told dropped\n";
    }
    if (pushed != shown) problems << "five opens: the history entries heard: " << host_probe::HeardSince(mark) << "\n";
    host_probe::DisplayShows(problems, GoldenDir(), "cancel_last.png");

    // The phone back on its idle screen for what comes after.
    host_probe::Press(host_probe::kKeyEnd);
    if (!JvmWaitFor([] { return SimPhoneIdle() == 1; }, kWaitMs))
        problems << "the clear key on the last page did not bring the idle screen back\n";
}

}  // namespace typing
