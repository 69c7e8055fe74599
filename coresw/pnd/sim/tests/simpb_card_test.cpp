// The SIM record helpers against the SIM server's dialling-number services
// on the simulated test card (sim_card_phone.h, sim_card_client.h): a
// record packed for the write request and the read answer unpacked, a name
// too long refused before anything is sent, the own number list's
// information from the card's file; the card saved by the PC side and its
// ADN record decoded with libosmocore where it is installed.
#include <gtest/gtest.h>

#if PND_SIM_HAVE_OSMOGSM
extern "C" {
#include <osmocom/gsm/gsm48_ie.h>
}
#endif

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "gsm_lib.h"
#include "os.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "simpb.h"
#include "srv_card_data.h"
#include "srv_dial.h"
#include "upl_number.h"

namespace simpb_card_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace simclient;

// The helpers' record is the SIM server's.
static_assert(SIMPB_RECORD_SIZE == SIM_DN_ROOM && SIMPB_HEAD_SIZE == SIM_DN_HEAD);

constexpr std::uint8_t kAlphaLength = 16;  // the test card's ADN and MSISDN records of 30 bytes
const std::u16string kName = u"Ann Example";
const std::u16string kNumber = u"+4412345";

std::vector<ucs2_char> Text(const std::u16string& s) {
    std::vector<ucs2_char> t(s.begin(), s.end());
    t.push_back(0);
    return t;
}
std::u16string Str(const ucs2_char* t) { return std::u16string(reinterpret_cast<const char16_t*>(t)); }

// The phone's character table (identity for letters and digits), which the
// phone takes from its language pack at its start.
void AlphabetLoad() {
    static std::uint8_t table[512];
    for (unsigned i = 0; i < 256; ++i) table[i] = table[256 + i] = static_cast<std::uint8_t>(i);
    gsm_alphabet_table_set(table);
}

// A write request for ADN record `index`: the packing's status, and the
// request when packed.
std::uint8_t PackWrite(std::uint8_t tid, std::uint16_t index, const std::u16string& name, const std::u16string& number,
                       Bytes* request) {
    Bytes payload(SIMPB_RECORD_SIZE, 0xAA);
    payload[0] = tid;
    payload[1] = SIM_DN_WRITE_REQ;
    payload[2] = SIM_DN_ADN;
    const auto n = Text(name), d = Text(number);
    const std::uint8_t status = simpb_write_req_pack(payload.data(), index, n.data(), d.data());
    if (status == SIMPB_OK) *request = payload;
    return status;
}

struct Read {
    std::uint8_t status = 0;  // the answer's SIM status
    std::uint8_t unpacked = 0;
    std::uint16_t index = 0xFFFF;
    std::u16string name, number;
};
Read ReadBack(std::uint8_t tid, std::uint16_t index) {
    const Bytes answer = Ask({tid, SIM_DN_READ_REQ, SIM_DN_ADN, 0, static_cast<std::uint8_t>(index >> 8),
                              static_cast<std::uint8_t>(index)});
    Read r;
    if (answer.size() < 4) return r;
    r.status = answer[3];
    ucs2_char name[SIMPB_NAME_UNITS], number[SIMPB_NUMBER_UNITS];
    r.unpacked = simpb_read_resp_unpack(answer.data(), answer.size(), &r.index, name, number);
    if (r.unpacked == SIMPB_OK) {
        r.name = Str(name);
        r.number = Str(number);
    }
    return r;
}

std::atomic<bool> g_save{false};
void SaveCard() { SaveCardWhen(g_save); }

void RecordsScript() {
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, SIM_DN_ADN, 0x0B, 8}));

    // Written whole, read back whole.
    Bytes request;
    ASSERT_EQ(PackWrite(1, 0, kName, kNumber, &request), SIMPB_OK);
    EXPECT_EQ(Ask(request), (Bytes{1, SIM_DN_WRITE_RESP, SIM_DN_ADN, 0x01}));
    Read r = ReadBack(2, 0);
    EXPECT_EQ(r.status, 0x01);
    ASSERT_EQ(r.unpacked, SIMPB_OK);
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.name, kName);
    EXPECT_EQ(r.number, kNumber);

    // A name of 51 characters and a number of 49 are refused before a
    // request is made: the record stays as it was.
    Bytes refused;
    EXPECT_EQ(PackWrite(3, 0, std::u16string(51, u'n'), kNumber, &refused), SIMPB_TOO_LONG);
    EXPECT_EQ(PackWrite(3, 0, kName, std::u16string(49, u'5'), &refused), SIMPB_TOO_LONG);
    EXPECT_TRUE(refused.empty());
    r = ReadBack(4, 0);
    ASSERT_EQ(r.unpacked, SIMPB_OK);
    EXPECT_EQ(r.name, kName);
    EXPECT_EQ(r.number, kNumber);

    // The own number file of the test card: 2 records of 30 bytes.
    std::uint8_t info[SIM_LIST109_INFO_SIZE];
    EXPECT_TRUE(AwaitUntil([&] { return sim_list109_info_get(info) == 1 && info[3] != 0; }));
    EXPECT_EQ(info[3], 2);
    EXPECT_EQ(info[4], kAlphaLength);

    g_save.store(true);
    Serve();
}

// The first record of EF `id` in the saved card data.
Bytes SavedRecord(const std::string& data, const char* id) {
    const std::vector<Bytes> records = simcard::saved_records(data, id, 1);
    return records.empty() ? Bytes{} : records[0];
}

TEST(SimRecordsWithTheCard, ARecordPackedAndUnpackedRoundTripsThroughTheCard) {
    simcard::Phone phone(simcard::test_card());
    Prepare(phone, RecordsScript, AlphabetLoad);
    phone.pc(SaveCard);
    ASSERT_EQ(phone.run(), 0);
    const std::string data = phone.card_data();
    SCOPED_TRACE(data);
    const Bytes adn = SavedRecord(data, "6F3A");
    ASSERT_EQ(adn.size(), 30u);
    EXPECT_EQ(Bytes(adn.begin(), adn.begin() + 11), Bytes(kName.begin(), kName.end()));
    // Number part: 5 bytes (TON/NPI and four of digits), international.
    EXPECT_EQ(adn[kAlphaLength], 5);
    EXPECT_EQ(adn[kAlphaLength + 1], 0x91);
#if PND_SIM_HAVE_OSMOGSM
    char digits[32];
    ASSERT_EQ(gsm48_decode_bcd_number2(digits, sizeof digits, adn.data() + kAlphaLength, 12, 1), 0);
    EXPECT_STREQ(digits, "4412345");
#else
    std::printf("libosmogsm not installed: the saved number is not decoded by it\n");
#endif
}

// The own number list's information from the upper layer's geometry of the
// file, without the card.
TEST(OwnNumberListInformation, RecordCountAndAlphaSizeAtBytes3And4) {
    struct Case {
        std::uint8_t count, record_length, alpha;
    };
    const Case cases[] = {{2, 30, 16}, {1, 14, 0}, {3, 13, 0}, {0, 0, 0}, {255, 255, 241}};
    for (const Case& c : cases) {
        upl_msisdn_geometry_set(UplGeometry{c.count, c.record_length});
        std::uint8_t info[SIM_LIST109_INFO_SIZE + 1];
        std::fill(std::begin(info), std::end(info), 0xAA);
        EXPECT_EQ(sim_list109_info_get(info), 1);
        Bytes expected(SIM_LIST109_INFO_SIZE, 0);
        expected[3] = c.count;
        expected[4] = c.alpha;
        expected.push_back(0xAA);
        EXPECT_EQ(Bytes(info, info + sizeof info), expected) << int(c.count) << " " << int(c.record_length);
    }
    upl_msisdn_geometry_set(UplGeometry{});
}

}  // namespace
}  // namespace simpb_card_test
