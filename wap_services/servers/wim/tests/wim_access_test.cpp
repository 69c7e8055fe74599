// The WIM server's access layer over the WIM interface, the card side's
// stand-in and the simulated WIM card, with the phone's certificate store: the
// availability gate, start and stop, the handle counter, sign text's
// refused options, the store's groups, and the card delegate between a
// recording owner and the card side.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wim_sim_card_pump.h"
#include "wim_sim_deleg_double.h"
#include "ooc.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "wim_access.h"
#include "wim_cb.h"
#include "wim_pemba.h"
#include "wim_core_state.h"
#include "wimi_wm.h"

namespace wim_access_test {

namespace {

using Strings = std::vector<std::string>;

// ---- A recording callback table ----
struct Seen {
    std::vector<std::pair<int, int>> cardOpens;  // (handle, status)
    std::vector<int> stops;
};
Seen g_seen;

void RecCardOpen(std::uint8_t handle, std::uint8_t status) { g_seen.cardOpens.emplace_back(handle, status); }
void RecStop(std::uint8_t handle) { g_seen.stops.push_back(handle); }
void Random8(std::uint8_t, std::uint8_t* length, std::uint8_t** buffer) {
    *buffer = static_cast<std::uint8_t*>(wim_pemba_calloc(8));
    *length = *buffer ? 8 : 0;
}

WimCallbacks RecordingTable() {
    WimCallbacks table{};
    table.card_open = RecCardOpen;
    table.stop_done = RecStop;
    table.random8 = Random8;
    return table;
}
const WimCallbacks kTable = RecordingTable();

std::uint8_t* Block(const std::vector<std::uint8_t>& bytes) {
    auto* block = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}
std::uint8_t* Reference() { return Block(std::vector<std::uint8_t>(WIM_REFERENCE_SIZE, 3)); }
std::uint8_t* Counted(const std::string& pin) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(pin.size())};
    bytes.insert(bytes.end(), pin.begin(), pin.end());
    return Block(bytes);
}
WimiSignContent* SignRecord(const std::string& text, const std::string& pin) {
    auto* record = static_cast<WimiSignContent*>(wim_pemba_calloc(sizeof(WimiSignContent)));
    record->contentLength = static_cast<std::uint16_t>(text.size());
    record->keyReference = Reference();
    record->pin = Counted(pin);
    record->content = Block(std::vector<std::uint8_t>(text.begin(), text.end()));
    return record;
}

class WimAccess : public ::testing::Test {
protected:
    void SetUp() override {
        wim_access_stop(0);
        wcs::reset();
        wim_sim_deleg_standin_reset();
        g_seen = Seen{};
    }
    void TearDown() override {
        wim_access_stop(0);
        wscp::detach();
        wcs::reset();
    }
    // The start's reader list answered with the channel: the card's
    // initialisation runs to its end.
    static void ChannelOpen() {
        wim_access_card_channel_result(wim_access_handle_new(), 0, 0);
        wscp::pump();
    }
    // Every gated access function once, with what it hands on; their
    // statuses in table order.
    static std::vector<int> GatedStatuses() {
        std::vector<int> out;
        WimWimListNode* wims = nullptr;
        WimDetailsRecord* details = nullptr;
        WimPinListRecord* pins = nullptr;
        std::uint8_t count = 0;
        out.push_back(wim_access_wim_close(Reference()));
        out.push_back(wim_access_wim_list(0, &wims, &count));
        out.push_back(wim_access_wim_details(Reference(), &details));
        out.push_back(wim_access_pin_list(Reference(), &count, &pins));
        out.push_back(wim_access_pin_status(1, Reference(), 7, 2));
        out.push_back(wim_access_pin_verify(Reference(), Counted("1234"), 7, 2));
        out.push_back(wim_access_pin_change(Reference(), Counted("1234"), Counted("5678"), 7));
        out.push_back(wim_access_pin_unblock(Reference(), Counted("12345678"), Counted("1234"), 7));
        out.push_back(wim_access_pin_disable(Reference(), Counted("1234"), 7));
        out.push_back(wim_access_pin_enable(Reference(), Counted("1234"), 7));
        out.push_back(wim_access_data_sign(SignRecord("data", "1234"), 7));
        EXPECT_EQ(wims, nullptr);
        EXPECT_EQ(pins, nullptr);
        wim_pemba_free_details_record(details);
        return out;
    }
    static std::vector<int> All(int status) { return std::vector<int>(11, status); }
};

// Before the start, while the interface starts and after it failed, every
// gated call answers the interface's state and nothing reaches the card
// (what they carried is freed: ASan).
TEST_F(WimAccess, GatedCallsAnswerTheAvailabilityWithoutTheCore) {
    ASSERT_TRUE(wscp::attach());
    EXPECT_EQ(wimi_interface_state(), 14);
    EXPECT_EQ(GatedStatuses(), All(14));

    EXPECT_EQ(wim_access_start(&kTable, 9), 0);
    EXPECT_EQ(g_seen.cardOpens, (std::vector<std::pair<int, int>>{{9, 0}})) << "the reader list asks for the channel";
    EXPECT_EQ(wimi_interface_state(), 255);
    EXPECT_EQ(GatedStatuses(), All(255));
    wscp::pump();
    EXPECT_TRUE(wscp::card().log.empty()) << "no command before the channel";

    // The interface failed (a transport error on its reader list): 6.
    wim_access_stop(0);
    wcs::state_set(WIMI_STATE_FAILED);
    EXPECT_EQ(wimi_interface_state(), 6);
    EXPECT_EQ(GatedStatuses(), All(6));
    wscp::pump();
    EXPECT_TRUE(wscp::card().log.empty());
    wcs::reset();
}

// The card side refused the channel (the server's conversion gives 2): the
// reader list comes back empty, the start ends with no WIM without card
// work, and the interface is ready with nothing on it: the token list
// answers 5.
TEST_F(WimAccess, ARefusedChannelEndsTheStartWithNoWim) {
    ASSERT_TRUE(wscp::attach());
    ASSERT_EQ(wim_access_start(&kTable, 9), 0);
    wim_access_card_channel_result(wim_access_handle_new(), 0, 2);
    wscp::pump();
    EXPECT_TRUE(wscp::card().log.empty());
    EXPECT_EQ(wimi_interface_state(), 0);
    EXPECT_EQ(wim_access_start_result(), 5);
    WimWimListNode* wims = nullptr;
    std::uint8_t count = 9;
    EXPECT_EQ(wim_access_wim_list(0, &wims, &count), 5);
    EXPECT_EQ(wims, nullptr);
}

// The channel opened on the fixture's card: the initialisation reads it
// through the access layer's card access, the interface is ready and the
// gated calls reach it: the token list holds the card's one WIM, its PIN
// list the fixture's two PINs.
TEST_F(WimAccess, AnOpenChannelReadsTheCardAndOpensTheGate) {
    ASSERT_TRUE(wscp::attach());
    ASSERT_EQ(wim_access_start(&kTable, 9), 0);
    EXPECT_EQ(wim_access_start_result(), 255);
    ChannelOpen();
    EXPECT_FALSE(wscp::card().log.empty()) << "the initialisation went to the card";
    ASSERT_EQ(wimi_interface_state(), 0);
    EXPECT_EQ(wim_access_start_result(), 0) << "the card's WIM found";
    WimWimListNode* wims = nullptr;
    std::uint8_t count = 0;
    ASSERT_EQ(wim_access_wim_list(0, &wims, &count), 0);
    ASSERT_EQ(count, 1);
    ASSERT_NE(wims, nullptr);
    WimPinListRecord* pins = nullptr;
    std::uint8_t pinCount = 0;
    ASSERT_EQ(wim_access_pin_list(static_cast<std::uint8_t*>(wim_pemba_memdup(wims->reference, WIM_REFERENCE_SIZE)),
                                  &pinCount, &pins),
              0);
    EXPECT_EQ(pinCount, 2);
    ASSERT_NE(pins, nullptr);
    int listed = 0;
    for (WimListNode* n = pins->pins; n; n = n->next) ++listed;
    EXPECT_EQ(listed, 2);
    WimDetailsRecord* details = nullptr;
    EXPECT_EQ(wim_access_wim_details(static_cast<std::uint8_t*>(wim_pemba_memdup(wims->reference, WIM_REFERENCE_SIZE)),
                                     &details),
              0);
    EXPECT_NE(details, nullptr);
    wim_pemba_free_details_record(details);
    wim_pemba_free_pin_list_record(pins);
    wim_pemba_free_wim_list(wims);
}

TEST_F(WimAccess, StartingTwiceAnswers16AndAsksForTheCardOnceMore) {
    EXPECT_EQ(wim_access_start(&kTable, 1), 0);
    EXPECT_EQ(wim_access_start(&kTable, 2), 16);
    EXPECT_EQ(g_seen.cardOpens, (std::vector<std::pair<int, int>>{{1, 0}, {2, 16}}));
    EXPECT_EQ(wimi_interface_state(), 255) << "the first start goes on";
    EXPECT_EQ(wim_access_callbacks(), &kTable);
}

TEST_F(WimAccess, StopWithoutStartDoesNothing) {
    wim_access_stop(4);
    EXPECT_TRUE(g_seen.stops.empty());
    EXPECT_EQ(wimi_interface_state(), 14);

    ASSERT_EQ(wim_access_start(&kTable, 1), 0);
    wim_access_stop(4);
    wim_access_stop(5);
    EXPECT_EQ(g_seen.stops, (std::vector<int>{4}));
    EXPECT_EQ(wimi_interface_state(), 14);
}

// Handles run 1 to 255, then 0; each start begins again at 1.
TEST_F(WimAccess, StartStopStartResetsTheHandleCounter) {
    ASSERT_EQ(wim_access_start(&kTable, 0), 0);
    std::vector<int> handles;
    for (int i = 0; i < 257; ++i) handles.push_back(wim_access_handle_new());
    EXPECT_EQ(handles[0], 1);
    EXPECT_EQ(handles[253], 254);
    EXPECT_EQ(handles[254], 255);
    EXPECT_EQ(handles[255], 0);
    EXPECT_EQ(handles[256], 1);
    wim_access_stop(0);
    ASSERT_EQ(wim_access_start(&kTable, 0), 0);
    EXPECT_EQ(wim_access_handle_new(), 1);
    EXPECT_EQ(wim_access_handle_new(), 2);
    EXPECT_EQ(wimi_interface_state(), 255);
}

// Sign text is not gated; the interface refuses a first option byte (the
// content type) other than 1 or 2 and options above 7 with 11, one step
// either side; the others go on to the signature, which fails for the
// unknown key (never 11).
TEST_F(WimAccess, SignTextRefusesTheOptionsTheCoreRefuses) {
    ASSERT_TRUE(wscp::attach());
    ASSERT_EQ(wim_access_start(&kTable, 0), 0);
    ChannelOpen();
    ASSERT_EQ(wimi_interface_state(), 0);
    struct Case {
        std::uint8_t first;
        std::uint16_t options;
        bool refused;
    } const cases[] = {{0, 0, true}, {1, 0, false}, {2, 7, false}, {3, 0, true}, {1, 8, true}, {2, 0xFFFF, true}};
    for (const Case& c : cases) {
        const int status = wim_access_sign_text(7, SignRecord("text", "1234"), c.first, 0x6A, c.options);
        if (c.refused)
            EXPECT_EQ(status, 11) << int(c.first) << " " << c.options;
        else
            EXPECT_NE(status, 11) << int(c.first) << " " << c.options;
    }
}

// The certificate calls are not gated: the store answers them whatever the
// core's state (no filter 11; references of an unknown kind 7).
TEST_F(WimAccess, UngatedCertificateCallsReachTheStoreWhateverTheCore) {
    EXPECT_EQ(wimi_interface_state(), 14);
    WimListNode* list = nullptr;
    std::uint8_t count = 9;
    EXPECT_EQ(wim_access_cert_list(nullptr, &list, &count), 11);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(wim_access_cert_delete(Reference(), 3), 7);
    EXPECT_EQ(wim_access_cert_details(Reference(), 3), 7);
    std::uint8_t type = 0;
    std::uint8_t* data = nullptr;
    std::uint16_t length = 0;
    EXPECT_EQ(wim_access_cert_read(3, Reference(), &type, &data, &length), 7);
    EXPECT_EQ(data, nullptr);
}

// The hash-sign operation is not supported: both contexts go, 16.
TEST_F(WimAccess, HashSignFreesBothContexts) {
    EXPECT_EQ(wim_access_tls_hash_sign(nullptr, nullptr), 16);
}

// ---- The store's groups ----
class WimAccessStore : public WimAccess {
protected:
    void SetUp() override {
        WimAccess::SetUp();
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
    }
    void TearDown() override {
        pmm_stop();
        WimAccess::TearDown();
    }
    static bool Holds(std::uint8_t group) {
        std::uint32_t size = 0;
        return wim_pemba_pmm_record_size_get(group, 0, &size) == WIM_STATUS_OK && size == 3;
    }
};

TEST_F(WimAccessStore, StoreClearEmptiesItsThreeGroups) {
    const std::uint8_t bytes[3] = {1, 2, 3};
    for (std::uint8_t group : {83, 205, 206}) {
        ASSERT_EQ(wim_pemba_pmm_record_write(group, 0, bytes, 3), WIM_STATUS_OK) << int(group);
        ASSERT_TRUE(Holds(group));
    }
    EXPECT_EQ(wim_access_store_clear(), 0);
    for (std::uint8_t group : {83, 205, 206}) EXPECT_FALSE(Holds(group)) << int(group);
}

// ---- The card delegate between a recording owner and the card side ----
struct OwnerEvent {
    std::uint16_t id;
    OocWord a1, a2, a3;
    bool operator==(const OwnerEvent&) const = default;
};
std::vector<OwnerEvent> g_owner;

OocWord OwnerRecord(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    g_owner.push_back({id, a1, a2, a3});
    return 0;
}
const OocEvent kOwnerEvents[] = {{0x6200, OwnerRecord}, {0x6201, OwnerRecord}, {0x6202, OwnerRecord},
                                 {0x6204, OwnerRecord}, {0, nullptr}};
const OocClass kOwnerClass = {&kOwnerClass, &Object_Class, kOwnerEvents, 4, sizeof(OocObject), "WimTestOwner"};

TEST_F(WimAccess, CardDelegatePassesRequestsOnAndReportsTheCardSide) {
    g_owner.clear();
    OocObject owner{&kOwnerClass};
    void* deleg = wim_simdir_deleg_create(&owner);
    ASSERT_NE(deleg, nullptr);
    EXPECT_STREQ(ooc_class_of(deleg)->name, "WIMSimDirDeleg");
    EXPECT_EQ(wim_sim_deleg_standin_alive(), 1);

    // The open is refused by the card side: the result, then one 0x6204.
    ooc_send0(deleg, 0x6210);
    ooc_send0(deleg, 0x6210);
    EXPECT_EQ(g_owner, (std::vector<OwnerEvent>{{0x6201, 0, WIM_SIM_DELEG_REFUSED, 0},
                                                {0x6204, 0, 0, 0},
                                                {0x6201, 0, WIM_SIM_DELEG_REFUSED, 0}}));

    // Card data goes to the card side, which drops it (freed: ASan).
    auto* copy = Block({0x00, 0xA4, 0x04, 0x00});
    ooc_send(deleg, 0x6212, 0, 4 | 2 << 16, ooc_ptr(copy));
    EXPECT_EQ(wim_sim_deleg_standin_dropped(), 1);

    // The card side's data and loss reach the owner.
    g_owner.clear();
    ooc_send(deleg, WIM_SIM_DELEG_DATA, 0, 2 << 16, 3);
    ooc_send0(deleg, WIM_SIM_DELEG_LOST);
    EXPECT_EQ(g_owner, (std::vector<OwnerEvent>{{0x6202, 0, 2 << 16, 3}, {0x6204, 0, 0, 0}}));

    // Closing: the card side reports closed, both go, the owner hears 0x6200.
    g_owner.clear();
    ooc_send0(deleg, 0x8460);
    EXPECT_EQ(g_owner, (std::vector<OwnerEvent>{{0x6200, 0, 0, 0}}));
    EXPECT_EQ(wim_sim_deleg_standin_alive(), 0);
    EXPECT_FALSE(os_block_known(deleg));
}

}  // namespace

}  // namespace wim_access_test
