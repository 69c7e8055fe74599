// The SIM physical memory against the SIM server's dialling-number services
// on the simulated test card (sim_card_phone.h, sim_card_client.h): a
// contact written to location 1 of the SIM's list and read back whole, a
// name the card's alpha identifier cannot take refused before anything is
// sent with the record left as it was; the card saved by the PC side and its
// ADN record's number decoded with libosmocore where it is installed.
//
// The phonebook server's send-request event is played by a small object of
// the test: it keeps each request, and the script asks the SIM server with
// it once the event has answered and hands the answer to the answer
// function, as the server does when the SIM's answer arrives.
#include <gtest/gtest.h>

#if PND_PHYS_HAVE_OSMOGSM
extern "C" {
#include <osmocom/gsm/gsm48_ie.h>
}
#endif

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gsm_lib.h"
#include "isbc.h"
#include "kmf_msg.h"
#include "os.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_records_test_support.h"
#include "pb_sim_cache.h"
#include "sim_card_client.h"
#include "sim_card_phone.h"
#include "sim_msg.h"

namespace pb_physmem_card_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace pb_records_test_support;

constexpr std::uint8_t kAlphaLength = 16;  // the test card's ADN records of 30 bytes
const std::u16string kName = u"Ann Example";
const std::u16string kNumber = u"+4412345";

// ---- The send-request event ----

struct Pending {
    Bytes request;
    SbcFunction answer;
};
struct CardSender {
    const OocClass* cls;
    std::vector<Pending>* pending;
    std::uint8_t next_tid;
};

OocWord CardSenderRequest(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<CardSender*>(o);
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!m) return 0;
    m[0] = s->next_tid;
    s->next_tid = static_cast<std::uint8_t>(s->next_tid % 255 + 1);
    EXPECT_EQ(a1, 9u);
    s->pending->push_back({Bytes(m, m + kmf_payload_available(m)), reinterpret_cast<SbcFunction>(a3)});
    CM_KMFMes_Free(m);
    return 1;
}
const OocEvent kCardSenderEvents[] = {{SBC_REQUEST_SEND, CardSenderRequest}, {0, nullptr}};
const OocClass CardSender_Class = {&CardSender_Class, &Object_Class, kCardSenderEvents, 1, sizeof(CardSender),
                                   "CardSender"};

std::vector<Pending> g_pending;
CardSender g_sender = {&CardSender_Class, &g_pending, 1};

// Asks the SIM server each kept request and hands its answer on.
void Deliver() {
    std::vector<Pending> now;
    now.swap(g_pending);
    for (const Pending& p : now) {
        const Bytes answer = simclient::Ask(p.request);
        ASSERT_GE(answer.size(), 4u);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(answer.size()));
        std::memcpy(m, answer.data(), answer.size());
        EXPECT_EQ(p.answer(nullptr, m, static_cast<std::uint16_t>(9 << 8 | answer[1])), 1u);
        CM_KMFMes_Free(m);
    }
}

PbPhysMem* Mem() { return pb_physmem_sim(); }
PbPhysResult Result() { return *ooc_as<PbPhysResult>(ooc_send0(Mem(), PB_PHYS_RESULT_GET)); }

Record* Contact(const std::u16string& name, const std::u16string& number) {
    Record* r = pb_record_new(15, PB_MEM_SIM);
    r->location = 1;
    ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NAME, 1, name)), 0, 0);
    ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NUMBER, 2, number)), 0, 0);
    return r;
}

// Location 1 read through the SIM server (the cache emptied first); the
// name and number of the result record.
struct Read {
    std::uint8_t status = 0;
    std::u16string name, number;
};
Read ReadLocation1() {
    pb_sim_cache_clear();
    Record* at = pb_record_new(15, PB_MEM_SIM);
    at->location = 1;
    Read out;
    EXPECT_EQ(ooc_send1(Mem(), PB_PHYS_READ, ooc_ptr(at)), PB_PHYS_PENDING);
    EXPECT_EQ(g_pending.size(), 1u);
    Deliver();
    out.status = Result().status;
    if (Record* r = Result().record) {
        EXPECT_EQ(r->location, 1);
        EXPECT_EQ(r->memory, PB_MEM_SIM);
        for (std::uint8_t i = 0; i < r->count; ++i) {
            if (r->fields[i]->type == PB_FT_NAME) out.name = S(pb_field_text(r->fields[i]));
            if (r->fields[i]->type == PB_FT_NUMBER) out.number = S(pb_field_text(r->fields[i]));
        }
        pb_record_delete(r);
    }
    pb_record_delete(at);
    return out;
}

// The phone's character table (identity for letters and digits), which the
// phone takes from its language pack at its start.
void AlphabetLoad() {
    static std::uint8_t table[512];
    for (unsigned i = 0; i < 256; ++i) table[i] = table[256 + i] = static_cast<std::uint8_t>(i);
    gsm_alphabet_table_set(table);
}

std::atomic<bool> g_save{false};
void SaveCard() { simclient::SaveCardWhen(g_save); }

void Script() {
    using namespace simclient;
    StartUpComplete();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 5, 0x2B, 8, 1}));
    ASSERT_TRUE(AwaitIndHead({0, 0xEF, 7, 0x0B, 8}));
    pb_phys_sim_server_set(&g_sender);
    // The SIM list's geometry, from the SIM server's data cache.
    std::uint16_t name_limit = 0, number_limit = 0;
    EXPECT_TRUE(AwaitUntil([&] {
        pb_phys_sim_limits(PB_MEM_SIM, &name_limit, &number_limit);
        return name_limit != 0;
    }));
    EXPECT_EQ(name_limit, kAlphaLength);

    // Written to location 1, read back whole.
    Record* r = Contact(kName, kNumber);
    EXPECT_EQ(ooc_send1(Mem(), PB_PHYS_WRITE, ooc_ptr(r)), PB_PHYS_PENDING);
    ASSERT_EQ(g_pending.size(), 1u);
    EXPECT_EQ(g_pending[0].request.size(), 210u);
    Deliver();
    EXPECT_EQ(Result().status, PB_STATUS_OK);
    EXPECT_EQ(Result().record, nullptr);
    pb_record_delete(r);
    Read back = ReadLocation1();
    EXPECT_EQ(back.status, PB_STATUS_OK);
    EXPECT_EQ(back.name, kName);
    EXPECT_EQ(back.number, kNumber);

    // A name of 51 characters: refused, nothing sent, the record unchanged.
    r = Contact(std::u16string(51, u'n'), u"999");
    EXPECT_EQ(ooc_send1(Mem(), PB_PHYS_WRITE, ooc_ptr(r)), PB_PHYS_DONE);
    EXPECT_TRUE(g_pending.empty());
    EXPECT_EQ(Result().status, 0x36);
    EXPECT_EQ(Result().record, nullptr);
    pb_record_delete(r);
    back = ReadLocation1();
    EXPECT_EQ(back.status, PB_STATUS_OK);
    EXPECT_EQ(back.name, kName);
    EXPECT_EQ(back.number, kNumber);

    pb_phys_sim_server_set(nullptr);
    g_save.store(true);
    Serve();
}

// The first record of EF `id` in the saved card data.
Bytes SavedRecord(const std::string& data, const char* id) {
    const std::vector<Bytes> records = simcard::saved_records(data, id, 1);
    return records.empty() ? Bytes{} : records[0];
}

TEST(SimPhysOnTheCard, AContactWrittenToLocation1IsOnTheCardAndReadsBackWhole) {
    simcard::Phone phone(simcard::test_card());
    simclient::Prepare(phone, Script, AlphabetLoad);
    phone.pc(SaveCard);
    ASSERT_EQ(phone.run(), 0);
    const std::string data = phone.card_data();
    SCOPED_TRACE(data);
    const Bytes adn = SavedRecord(data, "6F3A");
    ASSERT_EQ(adn.size(), 30u);
    EXPECT_EQ(Bytes(adn.begin(), adn.begin() + 11), Bytes(kName.begin(), kName.end()));
    EXPECT_EQ(adn[11], 0xFF);
    EXPECT_EQ(adn[kAlphaLength], 5);
    EXPECT_EQ(adn[kAlphaLength + 1], 0x91);
#if PND_PHYS_HAVE_OSMOGSM
    char digits[32];
    ASSERT_EQ(gsm48_decode_bcd_number2(digits, sizeof digits, adn.data() + kAlphaLength, 12, 1), 0);
    EXPECT_STREQ(digits, "4412345");
#else
    std::printf("libosmogsm not installed: the saved number is not decoded by it\n");
#endif
}

}  // namespace
}  // namespace pb_physmem_card_test
