// 500 vCards of ten properties each: parsed into entries (the template
// parser and vcard_template_to_entry) and entries written as vCard 2.1,
// each beside a bare line split of the same text (the search for CR LF and
// each line's colon, nothing else) in the same run. The counters "ratio"
// give the codec's time over the split's, the figure to watch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "vcard_format.h"
#include "versit_buf.h"
#include "versit_template.h"

namespace {

// A parse pass has to read exactly this many entries, or the benchmark reports an error.
constexpr int kCards = 500;

// Ten properties: BEGIN, VERSION, N, FN, three TEL, EMAIL, NOTE, END.
std::vector<std::string> Cards() {
    std::vector<std::string> cards;
    for (int i = 0; i < kCards; ++i) {
        const std::string k = std::to_string(i);
        // The index goes into the names, numbers and address, so no two cards are alike: card 7
        // has N:Person7;Given7 and TEL;CELL;PREF:+358407. The =0A in the note is an encoded line
        // feed, so it adds no line to the split. The last property ends in CR LF too, which lets
        // the cards be appended one after the other.
        cards.push_back("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person" + k + ";Given" + k + "\r\nFN:Given" + k +
                        " Person" + k + "\r\nTEL;CELL;PREF:+35840" + k + "\r\nTEL;HOME:09-555 " + k +
                        "\r\nTEL;WORK;FAX:09,777" + k + "\r\nEMAIL;INTERNET:person" + k +
                        "@example.com\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Met at the fair=0Ain " + k +
                        "\r\nEND:VCARD\r\n");
    }
    return cards;
}

// Lines and colons found: the bare split.
std::size_t LineSplit(const std::vector<std::string>& cards) {
    // For the text of Cards() the result is 10 a card, 5000 in all, since each property has a
    // colon. Returning the count gives the callers a value to keep alive, so the compiler can't
    // drop the work.
    std::size_t found = 0;
    for (const std::string& c : cards) {
        const char* p = c.data();
        const char* end = p + c.size();
        while (p < end) {
            // The search is for LF alone, and the CR stays in the line's span. Text after the last
            // LF is not counted.
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!lf) break;
            // A line counts once, however many colons it holds.
            if (std::memchr(p, ':', static_cast<std::size_t>(lf - p))) ++found;
            p = lf + 1;
        }
    }
    return found;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Both benchmarks share this one slot, built on first use and kept for the life of the process.
// Each therefore releases the template after its last parse.
int Slot() {
    static int slot = [] {
        const int s = versit_template_new("VCARD", 0, 1);
        vcard_template_build(s);
        return s;
    }();
    return slot;
}

std::size_t Bytes(const std::vector<std::string>& cards) {
    std::size_t n = 0;
    for (const auto& c : cards) n += c.size();
    return n;
}

// The codec's time for a pass covers appending, parsing, conversion and clean-up. The split is
// timed right after it, so both sums grow over the same passes.
void BM_VcardParse(benchmark::State& state) {
    const auto cards = Cards();
    const int slot = Slot();
    VersitBuffer buffer{};
    versit_buf_init(&buffer, VERSIT_BUF_STORE);
    std::chrono::steady_clock::duration codec{}, plain{};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int read = 0;
        // As a store reads a whole phonebook object: each card appended, the
        // parse run until it needs more, the last card without more data.
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const std::string& c = cards[i];
            versit_buf_append(&buffer, reinterpret_cast<const std::uint8_t*>(c.data()),
                              static_cast<std::uint32_t>(c.size()));
            // The third argument is true while cards remain and false for the last one, i = 499,
            // where 500 < 500 fails. The loop runs until the parser reports something other than
            // done, so one append may yield no card or several.
            while (versit_parse(slot, &buffer, i + 1 < cards.size()) == VERSIT_PARSE_DONE) {
                PbEntry entry{};
                vcard_template_to_entry(slot, &entry);
                // The cards have three TEL lines each, so an entry without numbers counts as
                // unread and fails the check after the pass.
                read += entry.numbers != nullptr;
                pb_entry_clear(&entry);
                versit_template_release(slot);
            }
        }
        versit_template_release(slot);
        // Zeroing both positions empties the buffer but leaves its storage in place, so the next
        // pass starts at the front again.
        buffer.length = 0;
        buffer.read = 0;
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LineSplit(cards));
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        codec += t1 - t0;
        plain += t2 - t1;
        if (read != kCards) state.SkipWithError("a card did not read");
    }
    versit_buf_free(&buffer);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCards);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Bytes(cards)));
    // The ratio is 0 when no time was measured for the split, which avoids a division by zero.
    state.counters["ratio"] = Seconds(plain) > 0 ? Seconds(codec) / Seconds(plain) : 0;
}
BENCHMARK(BM_VcardParse);

// The cards are parsed once ahead of the loop. Each pass then rebuilds the entries from their
// parts, and only vcard_write counts as codec time.
void BM_VcardWrite(benchmark::State& state) {
    const auto cards = Cards();
    const int slot = Slot();
    // The entries the cards read into, kept as their parts to refill.
    struct Parts {
        std::vector<ucs2_char> name;
        std::vector<std::vector<ucs2_char>> numbers, texts;
        // types[k] belongs to numbers[k] and kinds[k] to texts[k]. They are filled in pairs, and
        // the refill relies on equal lengths.
        std::vector<std::uint8_t> types, kinds;
    };
    std::vector<Parts> parts;
    VersitBuffer in{};
    versit_buf_init(&in, VERSIT_BUF_STORE);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const std::string& c = cards[i];
        versit_buf_append(&in, reinterpret_cast<const std::uint8_t*>(c.data()), static_cast<std::uint32_t>(c.size()));
        while (versit_parse(slot, &in, i + 1 < cards.size()) == VERSIT_PARSE_DONE) {
            PbEntry e{};
            vcard_template_to_entry(slot, &e);
            // The template is released before the entry is read, so this order relies on the entry
            // not pointing into the template.
            versit_template_release(slot);
            Parts p;
            p.name.assign(e.name, e.name + PB_ENTRY_NAME_UNITS);
            for (PbNumberItem* n = e.numbers; n; n = n->next) {
                // One unit past the length is kept as well, and the refill takes it off again: a
                // number of 7 units is stored as 8, and size() - 1 gives 7.
                p.numbers.emplace_back(n->number, n->number + n->length + 1);
                p.types.push_back(n->type);
            }
            for (PbTextItem* t = e.texts; t; t = t->next) {
                p.texts.emplace_back(t->text, t->text + t->length + 1);
                p.kinds.push_back(t->kind);
            }
            pb_entry_clear(&e);
            parts.push_back(std::move(p));
        }
    }
    versit_template_release(slot);
    // With cards missing, some strings in written would stay empty and both times would cover
    // fewer cards than the item count claims.
    if (parts.size() != cards.size()) state.SkipWithError("a card did not read");
    versit_buf_free(&in);

    VersitBuffer out{};
    versit_buf_init(&out, VERSIT_BUF_STORE);
    std::vector<std::string> written(cards.size());
    std::chrono::steady_clock::duration codec{}, plain{};
    for (auto _ : state) {
        std::chrono::steady_clock::duration t{};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            PbEntry e{};
            std::memcpy(e.name, parts[i].name.data(), sizeof e.name);
            for (std::size_t k = 0; k < parts[i].numbers.size(); ++k)
                pb_entry_number_append(parts[i].numbers[k].data(), parts[i].types[k], &e.numbers,
                                       static_cast<std::uint8_t>(parts[i].numbers[k].size() - 1));
            for (std::size_t k = 0; k < parts[i].texts.size(); ++k)
                pb_entry_text_add(parts[i].texts[k].data(), static_cast<std::uint8_t>(parts[i].texts[k].size() - 1),
                                  parts[i].kinds[k], &e.texts);
            // The clock starts after the refill and stops before the text is copied out, so
            // neither counts. A pass reads the clock around each of the 500 writes, but only once
            // around the whole split.
            auto t0 = std::chrono::steady_clock::now();
            // Starting from zero for each card leaves just that card in the buffer, which the
            // assign below relies on.
            out.length = 0;
            out.read = 0;
            vcard_write(&out, 0, &e, 1);
            t += std::chrono::steady_clock::now() - t0;
            written[i].assign(reinterpret_cast<const char*>(out.data), out.length);
        }
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        // The split runs over the text just written, not over Cards(), so both times concern the
        // same bytes.
        benchmark::DoNotOptimize(LineSplit(written));
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        codec += t;
        plain += t2 - t1;
    }
    versit_buf_free(&out);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCards);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Bytes(written)));
    state.counters["ratio"] = Seconds(plain) > 0 ? Seconds(codec) / Seconds(plain) : 0;
}
BENCHMARK(BM_VcardWrite);

}  // namespace
