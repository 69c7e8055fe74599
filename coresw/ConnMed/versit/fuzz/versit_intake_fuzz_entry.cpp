// The versit server's intake under scripts of arbitrary messages (see the
// header for the script's form).
#include "versit_intake_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel_harness.h"
#include "srvvcf.h"
#include "srvvcs.h"
#include "srvvxx.h"
#include "versit_harness.h"
#include "wdp_messages.h"

namespace {

using vsh::Bytes;

// The input, read front to back; reading past its end ends the script.
struct Script {
    const std::uint8_t* p;
    std::size_t n;
    bool out = false;
    std::uint8_t u8() {
        if (n == 0) {
            out = true;
            return 0;
        }
        --n;
        return *p++;
    }
    std::string bytes(std::size_t k) {
        if (k > n) {
            out = true;
            k = n;
        }
        std::string s(reinterpret_cast<const char*>(p), k);
        p += k;
        n -= k;
        return s;
    }
};

const char* const kNames[] = {"/telecom",
                              "/telecom/",
                              "/telecom/pb",
                              "/telecom/pb/",
                              "/telecom/cal",
                              "/telecom/pb.vcf",
                              "telecom/pb.vcf",
                              "/telecom/pb/info.log",
                              "/telecom/pb/0.vcf",
                              "/telecom/pb/2.vcf",
                              "/telecom/pb/301.vcf",
                              "/telecom/pb/sim1/1.vcf",
                              "/telecom/pb/luid/cc.log",
                              "/telecom/cal.vcs",
                              "/telecom/cal/info.log",
                              "/telecom/cal/7.vcs",
                              "/telecom/cal/0.vcs",
                              "/telecom/pb.VCF",
                              "Velto.vcf",
                              "Velto.vcs",
                              "card.vcf",
                              "note.vcs",
                              ""};
const char* const kTypes[] = {"x-obex/folder-listing", "text/x-vcard", "text/x-vcalendar", "x-irmc/info.log", ""};
const char* const kSamples[] = {
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lovelace;Ada\r\nFN:Ada Lovelace\r\nTEL;CELL:+441234567\r\n"
    "TEL;WORK:0207123\r\nEMAIL;INTERNET:ada@example.org\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Babbage;Charles;;;\r\nFN:Charles Babbage\r\nTEL;TYPE=HOME:555\r\n"
    "NOTE;ENCODING=QUOTED-PRINTABLE:a=3Db=\r\n c\r\nEND:VCARD\r\n",
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20030101T120000Z\r\nDTEND:20030101T130000Z\r\n"
    "SUMMARY:Meeting\r\nDALARM:20030101T115000Z\r\nCATEGORIES:MEETING\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
    "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nSUMMARY:Write\r\nDUE:20030202T000000\r\n"
    "PRIORITY:1\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
};

template <class T, std::size_t N>
const T& Pick(const T (&list)[N], std::uint8_t b) {
    return list[b % N];
}

vsh::Item ItemOf(Script& s) {
    const std::uint8_t sel = s.u8();
    switch (sel % 8) {
        case 0: {
            // The OBEX server hands a Name in both forms, 8-bit then UCS-2.
            const char* name = Pick(kNames, s.u8());
            return (sel & 0x40) ? vsh::name_ucs2_item(name) : vsh::name_item(name);
        }
        case 1: return vsh::name_item(s.bytes(s.u8() % 64));
        case 2: return vsh::type_item(Pick(kTypes, s.u8()));
        case 3: {
            vsh::Item i;
            i.id = 0x42;
            const std::string t = s.bytes(s.u8() % 32);
            i.value.assign(t.begin(), t.end());
            return i;
        }
        case 4:
        case 5: {
            // A long body takes a second length byte.
            std::size_t k = s.u8();
            if (sel & 0x80) k = k << 8 | s.u8();
            return vsh::body_item(s.bytes(k % 1200), sel % 8 == 5);
        }
        case 6: {
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k) v = v << 8 | s.u8();
            return vsh::length_item(v);
        }
        default: {
            const std::string sample = Pick(kSamples, s.u8());
            const std::size_t from = s.u8() % (sample.size() + 1);
            const std::size_t count = s.u8() % (sample.size() + 1);
            return vsh::body_item(sample.substr(from, count), sel & 0x80);
        }
    }
}

// The layout the OBEX server gives each of its messages to a user.
enum class Layout { Standard, Short, Connect };
Layout NaturalLayout(std::uint8_t id) {
    switch (id) {
        case 0x03:
        case 0x04: return Layout::Connect;
        case 0x0A:
        case 0x27: return Layout::Short;
        default: return Layout::Standard;
    }
}

void ObexOp(Script& s, unsigned& sessions) {
    const std::uint8_t id = static_cast<std::uint8_t>(0x02 + s.u8() % 0x26);
    const std::uint8_t session = static_cast<std::uint8_t>(1 + s.u8() % 4);
    const std::uint8_t how = s.u8();
    Layout layout = NaturalLayout(id);
    if (how % 4 == 1) layout = Layout::Standard;
    if (how % 4 == 2) layout = Layout::Short;
    if (how % 4 == 3) layout = Layout::Connect;
    Bytes m;
    if (layout == Layout::Short) {
        m = vsh::obex_short(id, session);
    } else if (layout == Layout::Connect) {
        m = vsh::obex_connect(id, session, s.u8());
    } else {
        const std::uint8_t b3 = s.u8(), b4 = s.u8(), b5 = s.u8(), b6 = s.u8();
        std::vector<vsh::Item> items;
        const unsigned count = (how >> 2) % 5;
        for (unsigned k = 0; k < count && !s.out; ++k) items.push_back(ItemOf(s));
        m = vsh::obex_std(id, session, items, b3, b4, b5, b6);
    }
    if (s.out || m.empty()) return;
    // The transaction id of the OBEX server's indications, or any.
    m[0] = (how & 0x80) ? s.u8() : 0x25;
    sessions |= 1u << session;
    vsh::obex(m);
}

void WdpDataOp(Script& s) {
    const std::uint8_t which = s.u8();
    const std::uint8_t coding = s.u8();
    const std::uint8_t how = s.u8();
    std::string data;
    if (how & 0x80) {
        // Around the largest object a short message may carry.
        data.assign(2556 + (how & 7), static_cast<char>('A' + (how >> 3 & 15)));
    } else {
        data = s.bytes(how);
    }
    if (s.out) return;
    vsh::wdp_unitdata(vsh::handle_of(which % 8), data, coding);
}

void RawOp(Script& s, std::uint8_t resource) {
    const std::uint8_t how = s.u8();
    Bytes m = {s.u8(), s.u8()};
    const std::string rest = s.bytes(how % 128);
    if (s.out) return;
    m.insert(m.end(), rest.begin(), rest.end());
    if (resource != 0x5D && (how & 0x80))
        vsh::indicate(resource, m);
    else
        vsh::send(resource, m);
}

void WdpAnswerOp(Script& s) {
    const std::uint8_t kind = s.u8();
    const std::uint8_t handle = vsh::handle_of(s.u8() % 8);
    if (s.out) return;
    switch (kind % 5) {
        case 0: vsh::wdp_answer(WDP_UNITDATA_SENT_IND, handle); break;
        case 1: vsh::wdp_answer(WDP_UNITDATA_FAIL_RESP, handle); break;
        case 2: vsh::wdp_answer(WDP_UNITDATA_ERROR_IND, handle); break;
        case 3: vsh::send(WDP_RESOURCE, {kind, WDP_HANDLE_OK_RESP, handle, 0, 0, 0, 0}); break;
        default: vsh::send(WDP_RESOURCE, {kind, WDP_HANDLE_FAIL_RESP, 0, 1, 1, 0, 0}); break;
    }
}

// Operations that belong to an OBEX session of the folder tree: closing
// the session ends them. The single transfers wait for the application or
// for the store's own client session instead.
bool CardStoreFree() {
    if (srvvcf_self == nullptr) return true;
    switch (srvvcf_state.state) {
        case SRVVCF_START:
        case SRVVCF_PUT_NEW:
        case SRVVCF_GET_INFO:
        case SRVVCF_PUT_ALL:
        case SRVVCF_GET_ALL:
        case SRVVCF_PUT_ONE:
        case SRVVCF_GET_ONE: return false;
        default: return true;
    }
}
bool NoteStoreFree() {
    if (srvvcs_self == nullptr) return true;
    switch (srvvcs_state.state) {
        case SRVVCS_START:
        case SRVVCS_PUT_NEW:
        case SRVVCS_GET_INFO:
        case SRVVCS_PUT_ALL:
        case SRVVCS_GET_ALL:
        case SRVVCS_PUT_ONE:
        case SRVVCS_GET_ONE: return false;
        default: return true;
    }
}
bool BothIdle() {
    return (srvvcf_self == nullptr || srvvcf_state.state == SRVVCF_IDLE) &&
           (srvvcs_self == nullptr || srvvcs_state.state == SRVVCS_IDLE);
}

std::uint32_t g_blocks = 0;

// With VERSIT_INTAKE_TRACE set, the keys of what reached each party, for
// writing seeds that go where they are meant to.
void Report() {
    static const bool on = std::getenv("VERSIT_INTAKE_TRACE") != nullptr;
    if (!on) return;
    static const char* const kWho[] = {"obex", "wdp", "phonebook", "calendar", "time", "app", "state"};
    std::fprintf(stderr, "  stores: vCard %d/%d session %d, vCalendar %d/%d session %d\n", srvvcf_state.state,
                 srvvcf_state.step, srvvcf_state.session, srvvcs_state.state, srvvcs_state.step, srvvcs_state.session);
    for (unsigned w = 0; w < 7; ++w) {
        const auto list = vsh::received(static_cast<vsh::Who>(w));
        if (list.empty()) continue;
        std::fprintf(stderr, "  %s:", kWho[w]);
        for (const auto& r : list) std::fprintf(stderr, " %04X%s", r.key, r.indication ? "i" : "");
        std::fprintf(stderr, "\n");
    }
}

// What the stores still wait for from the phonebook, calendar and time
// servers, answered as those servers answer what they cannot serve: the
// request's transaction id, the answer's id (the request's + 1) and no
// sub-block. Each answer may bring the next request (a whole-store GET
// reads location after location); bounded.
void PartiesAnswer() {
    for (unsigned round = 0; round < 2000; ++round) {
        bool any = false;
        for (const auto who : {vsh::Who::Phonebook, vsh::Who::Calendar, vsh::Who::Time}) {
            for (const auto& r : vsh::received(who)) {
                if (r.indication || r.payload.size() < 2) continue;
                Bytes answer(16, 0);
                answer[0] = r.payload[0];
                answer[1] = static_cast<std::uint8_t>(r.payload[1] + 1);
                vsh::send(r.resource, answer);
                any = true;
            }
            vsh::clear(who);
        }
        if (!any) return;
        vsh::settle();
    }
}

void Close(std::uint8_t session) {
    Bytes m = vsh::obex_short(0x27, session);
    m[0] = 0x25;
    vsh::obex(m);
    vsh::settle();
}

// A transfer of a single card or note the script started waits for the
// application, its client session or the WDP server: the applications
// cancel it and its session closes. A store that still does not rest is
// put back to its start (what it holds freed), so that the next input finds
// both stores free.
void TransfersEnd() {
    if (BothIdle()) return;
    vsh::app_send({0x31, 0x08, 0, 0});
    vsh::app_send({0x32, 0x2F, 0, 0});
    vsh::settle();
    PartiesAnswer();
    for (const std::uint8_t session : {srvvcf_state.session, srvvcs_state.session})
        if (session != 0 && session != 0xFF) Close(session);
    PartiesAnswer();
    if (srvvcf_self != nullptr && srvvcf_state.state != SRVVCF_IDLE) srvvcf_reset();
    if (srvvcs_self != nullptr && srvvcs_state.state != SRVVCS_IDLE) srvvcs_reset();
}

void Fail(const char* what, unsigned detail) {
    std::fprintf(stderr, "versit intake: %s (%u)\n", what, detail);
    std::abort();
}

}  // namespace

void versit_intake_fuzz_setup() {
    vsh::start();
    // The stores' start, every bind the server asks for answered in turn
    // (none when the server asks for none).
    vsh::indicate(0x15, {0, 0xC0, 1, 4});
    for (unsigned i = 0; i < SRVVXX_PORTS; ++i) {
        vsh::settle();
        const auto r = vsh::take_key(vsh::Who::Wdp, WDP_RESOURCE << 8 | WDP_HANDLE_REQ, 0);
        if (!r) break;
        const std::uint8_t mode = r->payload.size() > 2 ? r->payload[2] : 0;
        vsh::send(WDP_RESOURCE, {r->payload[0], WDP_HANDLE_OK_RESP, vsh::handle_of(i), mode, 0, 0, 0});
    }
    vsh::settle();
    vsh::clear_all();
    g_blocks = kt::live_blocks();
}

void versit_intake_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Script s{data, size};
    unsigned sessions = 0;
    while (!s.out && s.n > 0) {
        const std::uint8_t op = s.u8();
        switch (op % 8) {
            case 0:
            case 1: ObexOp(s, sessions); break;
            case 2: WdpDataOp(s); break;
            case 3: RawOp(s, 0x03); break;
            case 4: RawOp(s, 0x13); break;
            case 5: RawOp(s, 0x19); break;
            case 6: RawOp(s, 0x5D); break;
            default: WdpAnswerOp(s); break;
        }
        vsh::settle();
    }
    Report();
    PartiesAnswer();
    for (std::uint8_t session = 1; session <= 4; ++session)
        if (sessions & 1u << session) Close(session);
    PartiesAnswer();
    Report();
    vsh::clear_all();
    if (!CardStoreFree()) Fail("the vCard store is still busy after its sessions closed", srvvcf_state.state);
    if (!NoteStoreFree()) Fail("the vCalendar store is still busy after its sessions closed", srvvcs_state.state);
    TransfersEnd();
    vsh::clear_all();
    if (BothIdle() && kt::live_blocks() != g_blocks)
        Fail("phone memory blocks left over with both stores idle", kt::live_blocks() - g_blocks);
}
