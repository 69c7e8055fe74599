// The settings requests (auto-delete days, date format, week start) and
// the hold and release of alarm delivery on a server's parts.
#include <gtest/gtest.h>

#include "SettingsItems.h"
#include "cldr_alarm.h"
#include "cldr_req_test_support.h"
#include "os_mem.h"
#include "pmm.h"
#include "time_text.h"

namespace {

using crq::Bytes;
using crq::g_recorded;
using crq::Payload;

// Ports whose settings writes fail with a chosen status.
struct FailingWrites {
    static inline CldrStorePorts table{};
    static inline std::uint8_t status = PMM_OK;
    static std::uint8_t Write(std::uint8_t g, std::uint16_t r, void* data, std::int32_t length) {
        if (g == CLDR_SETTINGS_GROUP) {
            os_block_dealloc(data);
            return status;
        }
        return cldr_store_pmm_ports()->record_write(g, r, data, length);
    }
    static void Install(std::uint8_t failing) {
        status = failing;
        table = *cldr_store_pmm_ports();
        table.record_write = Write;
        cldr_store_ports_set(&table);
    }
};

class SettingsTest : public crq::ServerTest {
protected:
    void SetUp() override {
        crq::ServerTest::SetUp();
        settings_items_clear_for_test();
    }
    void TearDown() override {
        settings_items_clear_for_test();
        crq::ServerTest::TearDown();
    }
    Bytes Set(void (*handler)(CalendarServer*, CldrRequestEntry*), std::uint8_t id, std::uint8_t value) {
        return Run(handler, Payload({1, id, value}));
    }
    Bytes Get(void (*handler)(CalendarServer*, CldrRequestEntry*), std::uint8_t id) {
        return Run(handler, Payload({1, id}));
    }
    static void ClockFormat(std::uint8_t order, std::uint8_t separator) {
        const std::uint8_t setting[3] = {2, order, separator};
        ASSERT_EQ(time_format_setting_write(setting), 0);
    }
};

TEST_F(SettingsTest, AutoDeleteDays) {
    EXPECT_EQ(Get(srvcldr_auto_delete_get_handle, 0x85), Bytes({1, 0x86, 0, 0})) << "the default";
    // 7: written, and the purge runs at once.
    EXPECT_EQ(Set(srvcldr_auto_delete_set_handle, 0x83, 7), Bytes({1, 0x84, 0}));
    EXPECT_EQ(server_.pending_time_request, CLDR_TREQ_TIME_CHANGED);
    EXPECT_EQ(g_recorded.time_ids(), Bytes({0x0A}));
    EXPECT_EQ(Get(srvcldr_auto_delete_get_handle, 0x85), Bytes({1, 0x86, 7, 0}));
    // 255 writes the default 0 and starts no deletion.
    server_.pending_time_request = CLDR_TREQ_NONE;
    g_recorded.clear();
    EXPECT_EQ(Set(srvcldr_auto_delete_set_handle, 0x83, 255), Bytes({1, 0x84, 0}));
    EXPECT_EQ(server_.pending_time_request, CLDR_TREQ_NONE);
    EXPECT_TRUE(g_recorded.time.empty());
    EXPECT_EQ(Get(srvcldr_auto_delete_get_handle, 0x85), Bytes({1, 0x86, 0, 0}));
    // A failed write: the store's status mapped, the purge still runs.
    FailingWrites::Install(PMM_NO_SPACE);
    EXPECT_EQ(Set(srvcldr_auto_delete_set_handle, 0x83, 3), Bytes({1, 0x84, 2}));
    EXPECT_EQ(server_.pending_time_request, CLDR_TREQ_TIME_CHANGED);
    // A missing record reads as 0 with the read's status.
    cldr_store_ports_set(nullptr);
    ASSERT_EQ(pmm_record_delete(CLDR_SETTINGS_GROUP, CLDR_SETTING_AUTO_DELETE), PMM_OK);
    const Bytes missing = Get(srvcldr_auto_delete_get_handle, 0x85);
    ASSERT_EQ(missing.size(), 4u);
    EXPECT_EQ(missing[2], 0);
    EXPECT_NE(missing[3], 0);
}

TEST_F(SettingsTest, DateFormat) {
    EXPECT_EQ(Get(srvcldr_date_format_get_handle, 0x89), Bytes({1, 0x8A, 3, 1})) << "no clock format setting";
    EXPECT_EQ(Set(srvcldr_date_format_set_handle, 0x87, 0x21), Bytes({1, 0x88, 1})) << "nothing to change";
    ClockFormat(1, 4);
    EXPECT_EQ(Set(srvcldr_date_format_set_handle, 0x87, 0x21), Bytes({1, 0x88, 0}));
    EXPECT_EQ(Get(srvcldr_date_format_get_handle, 0x89), Bytes({1, 0x8A, 0x21, 0}));
    EXPECT_EQ(Set(srvcldr_date_format_set_handle, 0x87, 0x0C), Bytes({1, 0x88, 4})) << "separator code 12";
    EXPECT_EQ(Get(srvcldr_date_format_get_handle, 0x89), Bytes({1, 0x8A, 0x21, 0})) << "unchanged";
    EXPECT_EQ(Set(srvcldr_date_format_set_handle, 0x87, 3), Bytes({1, 0x88, 0}));
    EXPECT_EQ(Get(srvcldr_date_format_get_handle, 0x89), Bytes({1, 0x8A, 3, 0}));
    // A stored separator outside its list reads as the default.
    ClockFormat(1, 0x0C);
    EXPECT_EQ(Get(srvcldr_date_format_get_handle, 0x89), Bytes({1, 0x8A, 3, 0}));
}

TEST_F(SettingsTest, WeekStart) {
    EXPECT_EQ(Get(srvcldr_week_start_get_handle, 0x8D), Bytes({1, 0x8E, 4, 0})) << "the default";
    struct Case {
        std::uint8_t value, status, stored;
    } cases[] = {{1, 0, 1}, {0, 4, 1}, {5, 4, 1}, {4, 0, 4}, {2, 0, 2}, {255, 0, 4}, {3, 0, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(Set(srvcldr_week_start_set_handle, 0x8B, c.value), Bytes({1, 0x8C, c.status})) << int(c.value);
        EXPECT_EQ(Get(srvcldr_week_start_get_handle, 0x8D), Bytes({1, 0x8E, c.stored, 0})) << int(c.value);
    }
    // A failed write answers 1 whatever the store said.
    FailingWrites::Install(PMM_NO_SPACE);
    EXPECT_EQ(Set(srvcldr_week_start_set_handle, 0x8B, 2), Bytes({1, 0x8C, 1}));
    EXPECT_TRUE(g_recorded.time.empty());
}

TEST_F(SettingsTest, HoldAndRelease) {
    std::uint32_t code = 0;
    auto hold = [&code](CalendarServer* s, CldrRequestEntry* e) { code = srvcldr_alarm_hold_handle(s, e); };
    // The first hold starts a hold alarm (the dispatcher sends the read).
    EXPECT_EQ(Run(hold, Payload({1, CLDR_ALARM_HOLD_REQ})), Bytes({1, 0xAC, 0}));
    EXPECT_EQ(code, CLDR_TREQ_HOLD_START);
    EXPECT_EQ(server_.alarm_hold, 1);
    EXPECT_EQ(server_.hold_alarm_time, 0u);
    EXPECT_TRUE(g_recorded.time.empty());
    // A hold while one runs clears the running hold alarm first.
    server_.hold_alarm_time = 5000 * 60;
    EXPECT_EQ(Run(hold, Payload({2, CLDR_ALARM_HOLD_REQ})), Bytes({2, 0xAC, 0}));
    EXPECT_EQ(code, CLDR_TREQ_HOLD_CLEAR);
    EXPECT_EQ(server_.alarm_hold, 1);
    EXPECT_EQ(server_.hold_alarm_time, 5000u * 60) << "until the clear's reply";
    EXPECT_TRUE(g_recorded.time.empty());

    // Two alarms marked during the hold; the release clears the hold alarm
    // and delivers the earlier one.
    for (std::uint32_t id = 1; id <= 2; ++id)
        ASSERT_EQ(cst::Write(&server_.store, cst::Request(id, CLDR_TYPE_MEETING, cst::D(2003, 6, id, 9, 0))),
                  CLDR_STATUS_DONE);
    server_.store.note_id_counter = 2;
    const CldrDateTime later = cst::D(2003, 6, 2, 9, 0), earlier = cst::D(2003, 6, 1, 9, 0);
    ASSERT_EQ(srvcldr_alarm_mark(&server_, srvcldr_index_find_by_id(&server_.store, 2), &later), PMM_OK);
    ASSERT_EQ(srvcldr_alarm_mark(&server_, srvcldr_index_find_by_id(&server_.store, 1), &earlier), PMM_OK);
    server_.alarms_armed = 1;
    EXPECT_EQ(Run(srvcldr_alarm_release_handle, Payload({3, CLDR_ALARM_RELEASE_REQ})), Bytes({3, 0xAE}));
    EXPECT_EQ(server_.alarm_hold, 0);
    EXPECT_EQ(server_.hold_alarm_time, 0u);
    EXPECT_EQ(g_recorded.time_ids(), Bytes({0x1B}));
    ASSERT_EQ(g_recorded.indications.size(), 1u);
    CldrNoteRead ind{};
    std::uint8_t* m = Payload(g_recorded.indications[0]);
    ASSERT_TRUE(cldr_kmf_alarm_ind_unpack(m, &ind));
    CM_KMFMes_Free(m);
    EXPECT_EQ(ind.message, CLDR_ALARM_IND);
    EXPECT_EQ(ind.note_id, 1u);
    EXPECT_EQ(ind.start_day, 1);
    cldr_alarm_ind_clean(&ind);
    EXPECT_EQ(server_.alarms_armed, 0);

    // A release without a hold answers alike and delivers the other.
    g_recorded.clear();
    EXPECT_EQ(Run(srvcldr_alarm_release_handle, Payload({4, CLDR_ALARM_RELEASE_REQ})), Bytes({4, 0xAE}));
    EXPECT_TRUE(g_recorded.time.empty());
    ASSERT_EQ(g_recorded.indications.size(), 1u);
    // Nothing marked: the reply alone.
    g_recorded.clear();
    EXPECT_EQ(Run(srvcldr_alarm_release_handle, Payload({5, CLDR_ALARM_RELEASE_REQ})), Bytes({5, 0xAE}));
    EXPECT_TRUE(g_recorded.indications.empty());
    EXPECT_TRUE(g_recorded.time.empty());
}

}  // namespace
