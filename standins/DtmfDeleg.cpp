/*
 * Plays the DTMF delegate's part for an owner: it records each send request and answers with
 * scripted reports instead of tones. DTMFDeleg_create makes the one delegate g_live names, Send
 * copies the script and passes its events to Report, and Report ends the delegate on 0x9333. With
 * hold set, Send stops after recording and the test drives the reports itself. g_lock guards the
 * shared state and is released before a report goes out, since the owner may call back into
 * functions that take it.
 */
#include "DtmfDeleg.h"

#include <mutex>

namespace {

struct DtmfDelegStandin {
    const OocClass* cls;
    void* owner;
};

std::mutex g_lock;
DtmfDelegStandin* g_live = nullptr;
std::vector<DtmfSeen> g_requests;
std::vector<OocWord> g_continues;
bool g_hold = false;
std::vector<std::uint16_t> g_reports = {DTMF_DELEG_SENT};

DtmfDelegStandin* Live() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_live;
}

// Reports to the owner; the owner may start anything from inside, so the
// delegate is read before the send and 0x9333 frees it afterwards.
void Report(DtmfDelegStandin* d, std::uint16_t event) {
    void* owner = d->owner;
    if (event == DTMF_DELEG_GONE) {
        {
            // The lock covers only this check; the delete and the send below run without it. The
            // owner hears 0x9333 when g_live is already clear, so it may create its next delegate
            // from inside that report.
            std::lock_guard<std::mutex> lock(g_lock);
            if (g_live == d) g_live = nullptr;
        }
        ooc_send0(d, OOC_DELETE);
    }
    if (owner) ooc_send0(owner, event);
}

OocWord Send(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<DtmfDelegStandin*>(o);
    const auto* r = ooc_as<const DTMF_SEND_REQ>(a1);
    bool hold;
    std::vector<std::uint16_t> reports;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        DtmfSeen seen;
        if (r) {
            // At most 200 tones are kept; a null request is still recorded, as an entry with no
            // tones and no options.
            for (const char* t = r->tones; t && *t && seen.tones.size() < 200; ++t) seen.tones += *t;
            seen.options.assign(r->options, r->options + sizeof r->options);
        }
        g_requests.push_back(seen);
        hold = g_hold;
        reports = g_reports;
    }
    if (hold) return 1;
    for (std::uint16_t event : reports) {
        // An earlier report may have ended this delegate, by a scripted 0x9333 or by a call from
        // the owner, so d is compared with the living one before each use. The default script
        // gives 0x9334 here and 0x9333 after the loop.
        if (Live() != d) return 1;
        Report(d, event);
    }
    if (Live() == d) Report(d, DTMF_DELEG_GONE);
    return 1;
}

OocWord Continue(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_continues.push_back(a1);
    return 1;
}

const OocEvent kEvents[] = {{DTMF_DELEG_SEND, Send}, {DTMF_DELEG_CONTINUE, Continue}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(DtmfDelegStandin), "DTMFDeleg"};

}  // namespace

void* DTMFDeleg_create(OocWord, void* owner) {
    if (Live()) return nullptr;
    auto* d = static_cast<DtmfDelegStandin*>(ooc_new(&kClass, nullptr, 0, 0));
    if (!d) return nullptr;
    d->owner = owner;
    std::lock_guard<std::mutex> lock(g_lock);
    g_live = d;
    return d;
}

std::vector<DtmfSeen> dtmf_deleg_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

std::vector<OocWord> dtmf_deleg_standin_continues() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_continues;
}

void dtmf_deleg_standin_script(bool hold, const std::vector<std::uint16_t>& reports) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = hold;
    g_reports = reports;
}

// This is how a held delegate moves on: it stays alive through any number of reports until one of
// them is 0x9333.
bool dtmf_deleg_standin_report(std::uint16_t event) {
    DtmfDelegStandin* d = Live();
    if (!d) return false;
    Report(d, event);
    return true;
}

int dtmf_deleg_standin_alive() { return Live() ? 1 : 0; }

void dtmf_deleg_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_live = nullptr;  // a delegate of an earlier phone went with its memory
    g_requests.clear();
    g_continues.clear();
    g_hold = false;
    g_reports = {DTMF_DELEG_SENT};
}
