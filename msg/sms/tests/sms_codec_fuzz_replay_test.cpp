// The SMS codecs' fuzz entries under the regular sanitizer build: chains
// built by the encoders (with user data headers and concatenation
// elements, pictures, every TPDU kind), each whole, cut short at every
// length and with every byte changed, then a fixed series of pseudo-random
// inputs. With R740_WRITE_FUZZ_SEEDS set to a folder the chains are also
// written there, as the fuzzers' starting corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sms_codec_fuzz_entry.h"
#include "sms_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"

namespace sms_codec_fuzz_replay_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The text comes from the codec's own allocator and is handed to the message; the code here frees
// the message and not the text.
ucs2_char* NewText(const std::u16string& t) {
    auto* p = static_cast<ucs2_char*>(sms_buf_alloc((t.size() + 1) * sizeof(ucs2_char)));
    for (std::size_t i = 0; i < t.size(); ++i) p[i] = t[i];
    p[t.size()] = 0;
    return p;
}

// There is no bound check: the field must have room for the text and its terminator.
void SetField(ucs2_char* field, const std::u16string& t) {
    for (std::size_t i = 0; i < t.size(); ++i) field[i] = t[i];
    field[t.size()] = 0;
}

// Cycles through 26 consecutive characters, so neighbouring places differ and a shifted or
// repeated part can be told apart.
std::u16string Text(std::size_t n, char16_t first) {
    std::u16string t;
    for (std::size_t i = 0; i < n; ++i) t.push_back(static_cast<char16_t>(first + i % 26));
    return t;
}

// The chain of `m` in `mode` (part `part`), behind its sub-block count.
Bytes Chain(const SmsMessage* m, std::uint8_t mode, std::uint8_t part, std::uint8_t count = 1) {
    // A failed build gives an empty vector, which callers can tell from a chain because a chain
    // has at least its count byte. The buffer is copied before it is freed.
    std::uint16_t length = 0;
    std::uint8_t* buffer = nullptr;
    if (!sms_msg_build_subblocks(m, 167, &length, &buffer, mode, part)) return {};
    Bytes b = {count};
    b.insert(b.end(), buffer, buffer + length);
    sms_buf_free(buffer);
    return b;
}

// A status report header (20 bytes) with its recipient, service centre,
// parameter indicator and coding holding two septets of user data.
Bytes StatusReportHeader() {
    Bytes h = {0x01, 0, 0x06, 0x21, 0x40, 0x90, 0x30, 0x21, 0x80, 0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    for (const Bytes& sb : {Bytes{0x82, 8, 1, 4, 4, 0x81, 0x21, 0x43}, Bytes{0x82, 8, 2, 1, 0, 0, 0, 0},
                            Bytes{0x09, 4, 1, 0x03}, Bytes{0x0A, 12, 0, 0, 0x80, 8, 2, 2, 0xCF, 0x25, 0, 0}})
        h.insert(h.end(), sb.begin(), sb.end());
    // The length byte is written last, when the elements are in place: 20 + 8 + 8 + 4 + 12 = 52.
    // Byte 19 holds their count, 4. An element added above must change that count by hand, while
    // the length follows by itself.
    h[1] = static_cast<std::uint8_t>(h.size());
    return h;
}

std::vector<Bytes> SubBlockSeeds() {
    std::vector<Bytes> seeds;
    // The texts cover one part and several, in both alphabets. 400 letters plus the euro and two
    // braces take 406 septets, over the 160 of a single message, and 150 Cyrillic letters take 300
    // bytes, over its 140. The last two rows carry a picture, with and without text.
    const struct {
        std::uint8_t kind;
        std::u16string text;
        bool picture;
    } messages[] = {
        {SMS_KIND_SUBMIT, Text(40, u'a'), false},
        {SMS_KIND_SUBMIT, Text(400, u'A') + u"\u20AC{}", false},
        {SMS_KIND_SUBMIT, std::u16string(150, u'\u0416'), false},
        {SMS_KIND_DELIVER, Text(300, u'K'), false},
        {SMS_KIND_DELIVER, u"Caf\u00e9", true},
        {SMS_KIND_DELIVER, u"", true},
    };
    for (const auto& wanted : messages) {
        SmsMessage* m = sms_msg_new();
        m->kind = wanted.kind;
        m->first_octet = wanted.kind == SMS_KIND_DELIVER ? 0x04 : SMS_FO_SUBMIT;
        m->dcs = sms_text_needs_ucs2(reinterpret_cast<const ucs2_char*>(wanted.text.c_str()));
        SetField(m->address, u"+4917012345");
        SetField(m->smsc_address, u"+491770610000");
        m->year = 2009;
        m->month = 3;
        m->day = 12;
        m->hour = 8;
        if (!wanted.text.empty()) m->text = NewText(wanted.text);
        if (wanted.picture) {
            // 8 by 9 dots at one bit each are 72 bits, the 9 bytes given here. A change of one of
            // the three values has to be matched in the others.
            m->picture_length = 9;
            m->picture = static_cast<std::uint8_t*>(sms_buf_alloc(m->picture_length));
            std::memset(m->picture, 0x5A, m->picture_length);
            m->picture_width = 8;
            m->picture_height = 9;
        }
        // The split needs the text and coding set above and provides the part count read below.
        // The reference is set after it and before the first chain is built, so the chains carry
        // this fixed value.
        sms_msg_parts_split(m);
        m->concat_ref = 0x77;
        for (std::uint8_t mode : {SMS_BUILD_SEND, SMS_BUILD_STORE, SMS_BUILD_PICTURE}) {
            Bytes b = Chain(m, mode, 0);
            // A mode that builds nothing for this message is left out.
            if (!b.empty()) seeds.push_back(b);
        }
        if (m->part_count > 1) {
            // One seed joins all parts behind a single count, so a decoder also meets several
            // sub-blocks in a row. Parts are numbered from 1, and the first byte of each part's
            // chain is dropped, being its own count of 1.
            Bytes all = {m->part_count};
            for (std::uint8_t part = 1; part <= m->part_count; ++part) {
                const Bytes b = Chain(m, SMS_BUILD_STORE, part);
                seeds.push_back(b);
                all.insert(all.end(), b.begin() + 1, b.end());
            }
            seeds.push_back(all);
        }
        sms_msg_free(m);
    }
    // A status report with its parameter indicator and coding.
    Bytes report = {1};
    const Bytes header = StatusReportHeader();
    report.insert(report.end(), header.begin(), header.end());
    seeds.push_back(report);
    return seeds;
}

SmsTpduRecord Record(std::uint8_t kind, std::uint8_t first_octet) {
    SmsTpduRecord r;
    // The whole record is cleared first, so union members that a kind does not set go into the
    // seed as zeros and not as stray memory.
    std::memset(&r, 0, sizeof r);
    r.kind = kind;
    r.first_octet = first_octet;
    const Bytes sc = {7, 0x91, 0x94, 0x71, 0x07, 0x16, 0x00, 0x00};
    std::memcpy(r.sc_address, sc.data(), sc.size());
    return r;
}

std::vector<Bytes> TpduSeeds() {
    std::vector<SmsTpduRecord> records;
    SmsTpduRecord deliver = Record(SMS_TPDU_DELIVER, 0x44);
    deliver.u.deliver.udl = 160;
    // A user data header of 5 octets: element 0 (concatenation) with 3 octets, the reference 0x77,
    // 3 parts, of which this is part 2. Bit 0x40 of the first octet 0x44 announces it.
    const Bytes udh = {5, 0, 3, 0x77, 3, 2};
    std::memcpy(deliver.u.deliver.user_data, udh.data(), udh.size());
    std::memcpy(deliver.u.deliver.originator, (Bytes{11, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0xF7}).data(), 8);
    records.push_back(deliver);
    SmsTpduRecord ucs2 = deliver;
    ucs2.u.deliver.dcs = 8;
    // With UCS-2 the length counts octets, not septets, so 100 stays within the 140 of a message
    // where 160 would not.
    ucs2.u.deliver.udl = 100;
    records.push_back(ucs2);
    // Bits 0x18 of the first octet choose the form of the validity period: none for 0x01, relative
    // for 0x11, absolute for 0x19 and enhanced for 0x09. The one byte set below is a complete
    // relative period, 24 hours, and the start of the longer forms.
    for (std::uint8_t fo : {0x01, 0x11, 0x19, 0x09}) {
        SmsTpduRecord submit = Record(SMS_TPDU_SUBMIT, fo);
        submit.u.submit.udl = 20;
        submit.u.submit.validity[0] = 0xA7;
        std::memcpy(submit.u.submit.destination, (Bytes{4, 0x81, 0x21, 0x43}).data(), 4);
        records.push_back(submit);
    }
    SmsTpduRecord report = Record(SMS_TPDU_STATUS_REPORT, 0x06);
    report.u.report.status = 0x40;
    std::memcpy(report.u.report.recipient, (Bytes{4, 0x81, 0x21, 0x43}).data(), 4);
    records.push_back(report);
    SmsTpduRecord command = Record(SMS_TPDU_COMMAND, 0x22);
    command.u.command.data_length = 10;
    records.push_back(command);
    SmsTpduRecord raw_mt = Record(SMS_TPDU_RAW_MT, 0x03);
    raw_mt.u.raw_mt.data_length = 30;
    records.push_back(raw_mt);
    SmsTpduRecord raw_mo = Record(SMS_TPDU_RAW_MO, 0x03);
    raw_mo.u.raw_mo.data_length = 30;
    records.push_back(raw_mo);
    std::vector<Bytes> seeds;
    for (const SmsTpduRecord& r : records) {
        std::uint8_t* h = sms_tpdu_to_subblock(&r);
        // Byte 1 of the header is its whole length, so it gives the end of the copy.
        seeds.emplace_back(h, h + h[1]);
        sms_buf_free(h);
    }
    // A status report header with its parameter indicator and coding.
    seeds.push_back(StatusReportHeader());
    return seeds;
}

void WriteSeeds(const char* prefix, const std::vector<Bytes>& seeds) {
    // Without the variable nothing is written. The folder has to exist already: a file that cannot
    // be opened is skipped without failing the test. Names carry the seed's index, such as tpdu_3,
    // so reordering the seeds renames the files.
    const char* folder = std::getenv("R740_WRITE_FUZZ_SEEDS");
    if (!folder) return;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(folder) + "/" + prefix + "_" + std::to_string(i);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
            std::fclose(f);
        }
    }
}

using Entry = int (*)(const std::uint8_t*, std::size_t);

void Replay(Entry entry, const std::vector<Bytes>& seeds) {
    for (const Bytes& seed : seeds) {
        for (std::size_t n = 0; n <= seed.size(); ++n) ASSERT_EQ(entry(seed.data(), n), 0);
        for (std::size_t i = 0; i < seed.size(); ++i) {
            // Besides the two extremes, the top bit is flipped and the value raised by one, which
            // turns a correct length or count into one just too large. The cast wraps 0xFF + 1 to
            // 0.
            for (const int v : {0x00, 0xFF, seed[i] ^ 0x80, seed[i] + 1}) {
                Bytes changed = seed;
                changed[i] = static_cast<std::uint8_t>(v);
                ASSERT_EQ(entry(changed.data(), changed.size()), 0);
            }
        }
    }
    std::mt19937 random(740);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        // Every tenth input can be up to 599 bytes long, the others up to 63.
        input.resize(i % 10 == 0 ? random() % 600 : random() % 64);
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 16 : random());
        ASSERT_EQ(entry(input.data(), input.size()), 0);
    }
}

TEST(SmsCodecFuzzReplay, SubBlockChainsCutShortChangedAndPseudoRandomRunClean) {
    const std::vector<Bytes> seeds = SubBlockSeeds();
    // A chain that fails to build is skipped quietly in SubBlockSeeds, so this lower limit notices
    // when too many are gone.
    ASSERT_GE(seeds.size(), 15u);
    WriteSeeds("subblock", seeds);
    Replay(sms_subblock_fuzz_one, seeds);
}

TEST(SmsCodecFuzzReplay, TpduHeadersCutShortChangedAndPseudoRandomRunClean) {
    const std::vector<Bytes> seeds = TpduSeeds();
    // Two deliver records, four submits, a status report, a command and two raw records make 10,
    // and the separate status report header is the eleventh.
    ASSERT_EQ(seeds.size(), 11u);
    WriteSeeds("tpdu", seeds);
    Replay(sms_tpdu_fuzz_one, seeds);
}

}  // namespace

}  // namespace sms_codec_fuzz_replay_test
