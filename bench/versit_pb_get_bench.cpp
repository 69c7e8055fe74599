// The whole phonebook of 300 contacts as an IrMC peer gets it: OpenOBEX's
// GET of "telecom/pb.vcf" through the infrared stack (the test peer's
// TinyTP connection on the simulated line, the IrDA media module, OBEX_TASK),
// the versit server's vCard store in VERSIT_TASK and the phonebook server
// in PND_TASK, beside the same 300 entries written by vcard_write alone on
// a phone task in the same run: the phone's ticks for the stack, the host
// time of each side and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "irda_link_support.h"
#include "irda_scenario_support.h"
#include "kernel_harness.h"
#include "obex_bridge.h"
#include "obex_irda_support.h"
#include "os_hw.h"
#include "pmm_test_folder.h"
#include "vcard_format.h"
#include "versit_buf.h"
#include "versit_irmc_support.h"

namespace {

namespace ob = obexbridge;
constexpr unsigned kContacts = 300;

// Contact i: "Family<i> Given<i>" with a mobile and a work number.
irmc::Contact contact(unsigned i) {
    const std::string n = std::to_string(1000 + i);
    const std::u16string u(n.begin(), n.end());
    return {u"Family" + u + u" Given" + u, {{u"+4470090" + u, PB_NUM_CELL}, {u"+4420794" + u, PB_NUM_WORK}}};
}

std::uint32_t phone_ms() {
    return irda_scenario::phone_read<std::uint32_t>([] { return os_hw_time_ms_get(); });
}

struct Phone {
    std::unique_ptr<PmmTestFolder> folder;
    irpeer::Station peer{0x0BE1BE4D, "BenchPeer", {0x84, 0x20}};
    std::unique_ptr<ob::TtpLink> link;
    std::unique_ptr<ob::Client> client;
    const char* down = nullptr;  // why there is nothing to measure
};

// The phone booted once: the servers started, the 300 contacts written,
// infrared started, the peer's link and TinyTP connection, OpenOBEX
// connected.
Phone& phone() {
    static Phone* p = [] {
        auto* x = new Phone;
        x->folder = std::make_unique<PmmTestFolder>();
        static kt::Tables t;
        irmc::tables(t, nullptr);
        kt::boot(t);
        irlink::peer_use(x->peer);
        if (!irmc::start() || !irmc::stores_start()) {
            x->down = "the servers did not start";
            return x;
        }
        if (!irmc::vcard_store_made()) {
            x->down = "the versit server has no vCard store";
            return x;
        }
        std::vector<irmc::Contact> all;
        for (unsigned i = 0; i < kContacts; ++i) all.push_back(contact(i));
        if (!irmc::phonebook_write(all) || irmc::phonebook_used() != kContacts) {
            x->down = "the 300 contacts were not written";
            return x;
        }
        if (!obexirda::start_infrared(x->peer) || !obexirda::obex_link(x->peer)) {
            x->down = "no infrared link";
            return x;
        }
        x->link = std::make_unique<ob::TtpLink>(x->peer);
        x->client = std::make_unique<ob::Client>(*x->link, 1024);
        const ob::Response c = x->client->connect({}, obexirda::phone_bound(20000));
        if (!c.done || c.code != 0xA0) x->down = "the Connect was not accepted";
        return x;
    }();
    return *p;
}

// The 300 entries written by vcard_write alone, on the driver task; the
// host time and the bytes.
std::int64_t bare_write_us(std::size_t* bytes) {
    std::int64_t us = 0;
    irda_scenario::on_phone([&] {
        VersitBuffer out{};
        versit_buf_init(&out, VERSIT_BUF_STORE);
        std::size_t n = 0;
        for (unsigned i = 0; i < kContacts; ++i) {
            const irmc::Contact c = contact(i);
            PbEntry e{};
            for (std::size_t k = 0; k < c.name.size() && k + 1 < PB_ENTRY_NAME_UNITS; ++k)
                e.name[k] = static_cast<ucs2_char>(c.name[k]);
            for (const auto& [number, type] : c.numbers) {
                std::vector<ucs2_char> u(number.begin(), number.end());
                u.push_back(0);
                pb_entry_number_append(u.data(), type, &e.numbers, static_cast<std::uint8_t>(number.size()));
            }
            const std::int64_t t0 = kt::now_us();
            out.length = 0;
            out.read = 0;
            vcard_write(&out, 0, &e, 1);
            us += kt::now_us() - t0;
            n += out.length;
            pb_entry_clear(&e);
        }
        versit_buf_free(&out);
        *bytes = n;
    });
    return us;
}

void BM_VersitPbGet300(benchmark::State& state) {
    Phone& p = phone();
    if (p.down != nullptr) {
        state.SkipWithError(p.down);
        return;
    }
    std::uint64_t ticks = 0;
    std::int64_t stack_us = 0, bare_us = 0;
    std::size_t body = 0;
    for (auto _ : state) {
        const std::uint32_t from = phone_ms();
        const std::int64_t t0 = kt::now_us();
        const ob::Response r = p.client->get("telecom/pb.vcf", "", obexirda::phone_bound(600000));
        const std::int64_t t1 = kt::now_us();
        const std::uint32_t to = phone_ms();
        if (!r.done || r.code != 0xA0 || r.body.empty()) {
            std::fprintf(stderr, "versit_pb_get_bench: the Get ended 0x%02X with %zu bytes\n", r.code & 0xFF,
                         r.body.size());
            state.SkipWithError("the Get of pb.vcf did not complete");
            return;
        }
        // The whole phonebook: all 300 cards in the body.
        const std::string text(r.body.begin(), r.body.end());
        unsigned cards = 0;
        for (std::size_t at = text.find("BEGIN:VCARD"); at != std::string::npos; at = text.find("BEGIN:VCARD", at + 1))
            ++cards;
        if (cards != kContacts) {
            std::fprintf(stderr, "versit_pb_get_bench: the Get gave %u cards\n", cards);
            state.SkipWithError("pb.vcf does not hold the 300 cards");
            return;
        }
        body = r.body.size();
        ticks += (to - from) / OS_TICK_MS;
        stack_us += t1 - t0;
        std::size_t bytes = 0;
        bare_us += bare_write_us(&bytes);
        benchmark::DoNotOptimize(bytes);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["phone_ticks"] = static_cast<double>(ticks) / n;
    // The peer holds the phone's clock while it handles a frame, so the
    // ticks count only the phone's turns; the host times are both sides'.
    state.counters["stack_host_ms"] = static_cast<double>(stack_us) / 1000 / n;
    state.counters["vcard_write_host_ms"] = static_cast<double>(bare_us) / 1000 / n;
    state.counters["ratio"] = bare_us > 0 ? static_cast<double>(stack_us) / static_cast<double>(bare_us) : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body));
}
BENCHMARK(BM_VersitPbGet300)->Unit(benchmark::kMillisecond);

}  // namespace
