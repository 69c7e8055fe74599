// Replays the packet layer fuzz target's seeds: the peer's requests and
// answers of every procedure, whole, in blocks of 1, 1 and the rest, and cut
// short at every length. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds
// are also written there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obex_stk.h"
#include "obex_stk_fake.h"
#include "obex_stk_fuzz.h"
#include "seed_replay.h"

namespace obex_stk_seed_replay_test {

using obex_stk_fake::Bytes;
using namespace obex_stk_fake;

std::vector<Bytes> seeds() {
    const Bytes uuid(obex_folder_browsing_uuid, obex_folder_browsing_uuid + 16);
    const std::vector<Bytes> packets = {
        connect_packet(0x80, 0x0400, bytes_header(0x46, uuid)),
        connect_packet(0x80, 0x0010, bytes_header(0x46, std::string("SYNCML-SYNC"))),
        connect_packet(0xA0, 0x2000, cat({u32_header(0xCB, 1), bytes_header(0x4A, uuid)})),
        packet(0x02, cat({text_header(0x01, u"a.vcf"), u32_header(0xC3, 4), bytes_header(0x48, std::string("ab"))})),
        packet(0x82, cat({text_header(0x01, u"../x"), bytes_header(0x49, std::string("cd"))})),
        packet(0x83, bytes_header(0x42, std::string("x-obex/capability", 18))),
        packet(0x83, cat({text_header(0x01, u""), bytes_header(0x42, std::string("x-obex/folder-listing", 22))})),
        packet(0x83, text_header(0x01, u"/telecom/devinfo.txt")),
        packet(0x03, {0x01, 0x00, 0x03}),
        setpath_packet(0x03, text_header(0x01, u"pb")),
        setpath_packet(0x02),
        packet(0xFF),
        packet(0x81, text_header(0x05, u"bye")),
        packet(0x90, {0x4C, 0x00, 0x04, 0x01, 0x8F, 0x01, 0xCF, 0, 0, 0, 1}),
        packet(0xA0),
        packet(0xC3),
        {0x83, 0x00, 0x02},
        packet(0x83, {0x42, 0x00, 0x09, 'a'}),
        {0x06, 0x00, 0x03},
    };
    std::vector<Bytes> out;
    for (const std::uint8_t mode : {0x00, 0x01, 0x11, 0x31, 0x41, 0x05, 0x06, 0x87, 0x08, 0x09, 0x0A, 0x0B}) {
        for (const Bytes& p : packets) {
            out.push_back(cat({{mode, 0}, p}));                                   // whole
            out.push_back(cat({{mode, 1, p[0], 1, p[1], 0}, Bytes(p.begin() + 2, p.end())}));  // 1, 1, the rest
            for (std::size_t n = 0; n < p.size(); ++n) out.push_back(cat({{mode, 0}, Bytes(p.begin(), p.begin() + n)}));
        }
    }
    return out;
}

TEST(ObexStkFuzzSeeds, ReplayWithoutFault) {
    obex_stk_fuzz_init();
    const std::vector<Bytes> all = seeds();
    const unsigned sent = fuzz_seeds_replay(all, "obex_stk", [](const std::uint8_t* d, std::size_t n) {
        return obex_stk_fuzz_one(d, n);
    });
    EXPECT_GT(sent, 0u);
}

}  // namespace obex_stk_seed_replay_test
