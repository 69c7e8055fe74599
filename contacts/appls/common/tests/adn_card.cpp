/*
 * Builds EF ADN records for a simulated card, brings a phone up on that card and reads the records
 * back for comparison. Record and Decode are counterparts, and Card lays encoded records end to
 * end in the file. The live readers run inside the UI task and copy the bytes out, so their
 * results stay usable after the simulator changes. Saved and SavedOf read the stored card data
 * instead, which Save writes during the run.
 */
#include "adn_card.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cm_commgr.h"
#include "dialog_harness.h"
#include "erase_servers.h"
#include "pb_lmem.h"
#include "pb_memif.h"
#include "pb_test_phone.h"
#include "sec_card_fixture.h"
#include "sim_data_files.h"
#include "sim_simulator.h"

namespace adn_card {

namespace {
constexpr std::uint16_t kAdn = 0x6F3A;

// The card simulator's EF ADN, or null (UI task).
const SimDatafield* AdnFile() {
    const SimCard& card = sim_card();
    // An entry whose datafield index lies outside the card's table is passed over, so the caller
    // gets null and not a bad reference.
    for (const SimFileEntry& f : card.files)
        if (f.id == kAdn && f.datafield < card.datafields.size()) return &card.datafields[f.datafield];
    return nullptr;
}
}  // namespace

Bytes Record(const char* name, const char* digits, unsigned alpha) {
    Bytes r(alpha + kNumberPart, 0xFF);
    for (std::size_t i = 0; name[i] && i < alpha; ++i) r[i] = static_cast<std::uint8_t>(name[i]);
    Bytes bcd;
    // Two digits go into each byte, the first in the low half, and an odd last digit gets 0xF
    // above it: "123" becomes 0x21 0xF3. Ten bytes are the limit, so digits after the twentieth
    // are dropped.
    for (std::size_t i = 0; digits[i] && bcd.size() < 10; i += 2) {
        const std::uint8_t lo = static_cast<std::uint8_t>(digits[i] - '0');
        const std::uint8_t hi = digits[i + 1] ? static_cast<std::uint8_t>(digits[i + 1] - '0') : 0xF;
        bcd.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
        // Without this stop the step of two would jump over the terminating zero of an odd-length
        // string.
        if (!digits[i + 1]) break;
    }
    // The length also counts the TON/NPI byte: "123" takes two bytes, so 3 is stored.
    r[alpha] = static_cast<std::uint8_t>(bcd.size() + 1);
    r[alpha + 1] = 0x81;
    std::copy(bcd.begin(), bcd.end(), r.begin() + alpha + 2);
    return r;
}

simcard::Card Card(const std::vector<std::pair<std::string, std::string>>& entries, unsigned records,
                   unsigned alpha) {
    simcard::Card c = simcard::test_card();
    c.chv1_enabled = false;
    // This is a copy; the changes reach the card only through the put at the end.
    simcard::Ef adn = *c.ef(kAdn);
    if (records) {
        adn.size = static_cast<std::uint16_t>(alpha + kNumberPart);
        adn.records = static_cast<std::uint8_t>(records);
        adn.data.assign(static_cast<std::size_t>(records) * adn.size, 0xFF);
    } else {
        // The caller's alpha is replaced by the file's own, 30 - 14 = 16 for 30-byte records, so
        // that the entries fit its geometry.
        alpha = adn.size - kNumberPart;
        adn.data.clear();
    }
    EXPECT_LE(entries.size(), records ? records : adn.records) << "more entries than records";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Bytes r = Record(entries[i].first.c_str(), entries[i].second.c_str(), alpha);
        const std::size_t at = i * r.size();
        if (adn.data.size() < at + r.size()) adn.data.resize(at + r.size(), 0xFF);
        std::copy(r.begin(), r.end(), adn.data.begin() + static_cast<std::ptrdiff_t>(at));
    }
    c.put(adn);
    return c;
}

Bytes OnCard(unsigned n) {
    Bytes out;
    dialog_test::InUi([&] {
        const SimDatafield* d = AdnFile();
        if (!d || n == 0) return;
        // Record 2 of a file with 30-byte records starts at byte 30. Record 0 was turned away
        // above because n - 1 would wrap around.
        const std::size_t at = static_cast<std::size_t>(n - 1) * d->size;
        if (at + d->size <= d->data.size())
            out.assign(d->data.begin() + static_cast<std::ptrdiff_t>(at),
                       d->data.begin() + static_cast<std::ptrdiff_t>(at + d->size));
    });
    return out;
}

std::vector<Bytes> AllOnCard() {
    std::vector<Bytes> out;
    dialog_test::InUi([&] {
        const SimDatafield* d = AdnFile();
        // A record size of 0 would keep the loop below from ever advancing.
        if (!d || d->size == 0) return;
        for (std::size_t at = 0; at + d->size <= d->data.size(); at += d->size)
            out.emplace_back(d->data.begin() + static_cast<std::ptrdiff_t>(at),
                             d->data.begin() + static_cast<std::ptrdiff_t>(at + d->size));
    });
    return out;
}

Adn Decode(const Bytes& r, unsigned alpha) {
    Adn out;
    if (r.size() < alpha + kNumberPart) return out;
    for (unsigned i = 0; i < alpha && r[i] != 0xFF; ++i) out.name.push_back(static_cast<char>(r[i]));
    const unsigned bytes = r[alpha] == 0xFF ? 0 : r[alpha];
    // Starting at 1 skips the TON/NPI byte that the length counts. A length of 3 reads the bytes
    // at alpha + 2 and alpha + 3, and the second bound stops after ten bytes whatever length is
    // stored.
    for (unsigned i = 1; i < bytes && alpha + 1 + i < alpha + 12; ++i) {
        const std::uint8_t b = r[alpha + 1 + i];
        if ((b & 0xF) <= 9) out.digits.push_back(static_cast<char>('0' + (b & 0xF)));
        if ((b >> 4) <= 9) out.digits.push_back(static_cast<char>('0' + (b >> 4)));
    }
    return out;
}

bool Erased(const Bytes& record) {
    if (record.size() < 2) return false;
    // The last two bytes are not looked at: in a 30-byte record, bytes 0 to 27 must be 0xFF. A
    // record with a number but no name therefore does not count as erased.
    for (std::size_t i = 0; i + 2 < record.size(); ++i)
        if (record[i] != 0xFF) return false;
    return true;
}

void Save() {
    bool written = false;
    dialog_test::InUi([&] { written = sim_data_txt_write((simcard::folder() + "/sim_data.txt").c_str()); });
    EXPECT_TRUE(written) << "the card's data not saved";
}

std::vector<Bytes> Saved(const simcard::Phone& phone, unsigned count) {
    return simcard::saved_records(phone.card_data(), "6F3A", count);
}

std::vector<Bytes> SavedOf(const simcard::Phone& phone, const char* file, unsigned count) {
    return simcard::saved_records(phone.card_data(), file, count);
}

void PhoneUp(void (*make)(), unsigned used, std::initializer_list<std::uint16_t> apps) {
    sec_card::PhoneUp(apps, make);
    // A fatal assertion leaves only the function it is in, so each nested step is checked here
    // before the next one builds on it.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    pb_test_phone::Up();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    dialog_test::InUi([] { erase_test::SecuritySettingTell(0); });
    ASSERT_TRUE(sec_card::CardUntil([] { return sec_card::InUiValue([] { return sim_srv_status_byte_get() == 8; }); }))
        << "the SIM server not ready";
    dialog_test::InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        const std::uint8_t complete[4] = {0, 0xC0, 0, 4};
        std::memcpy(m, complete, sizeof complete);
        CM_ComMgr_SendInd(sec_card::rec::Object(sec_card::kMtc), m);
    });
    ASSERT_TRUE(sec_card::CardUntil([used] { return SimUsed() == used; }))
        << "the SIM's entries: " << SimUsed() << " (0xFFFF: not ready)";
}

std::uint16_t SimUsed() {
    // Both fields are read in one visit to the UI task. The 0xFFFF keeps a wait for 0 entries from
    // succeeding before the list is ready.
    return sec_card::InUiValue([] { return PbMemSim.base.access == PB_ACCESS_READY ? PbMemSim.base.used : 0xFFFF; });
}
std::uint16_t PhoneUsed() { return sec_card::InUiValue([] { return PbMemPhone.base.used; }); }

}  // namespace adn_card
