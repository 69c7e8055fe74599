// The call list the stack's tests compare: the users' entry traces, as the
// monitor outputs them, taken apart by the capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ircomm.h"
#include "irda_ftd.h"
#include "irda_mm.h"
#include "irda_user_calls.h"
#include "irdial.h"
#include "irzn.h"
#include "mon_trace.h"

namespace {

using Calls = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The entry traces are emitted here by hand, in a mixed order, so the test checks how the capture
// takes them apart without a running stack. The list must follow the order of emission across the
// users, while the bytes are joined per entry.
TEST(IrdaUserCalls, EntryTracesBecomeCallsAndDataInOrder) {
    irda_users::clear();
    mon_trace_self_u8(IRDA_MM_TRACE_STATUS_IND, 1);
    // The first byte of a data trace names the object and is neither counted nor kept: these three
    // bytes become "obex_data_in 2" with the data 'a', 'b'.
    const std::uint8_t obex[] = {IRDA_OBJ_OBEX, 'a', 'b'};
    const std::uint8_t games[] = {IRDA_OBJ_GAMES, 7};
    mon_trace(sizeof obex, IRDA_MM_TRACE_DATA_IN, obex);
    mon_trace(sizeof games, IRDA_MM_TRACE_DATA_IN, games);
    mon_trace(sizeof obex, IRDA_MM_TRACE_DATA_IN, obex);
    // 509 does not fit in one byte, so this shows that the number is read as 16 bits.
    mon_trace_self_u16(IRZN_TRACE_CONNECTED, 509);
    mon_trace_self_u8(IRDA_MM_TRACE_OPEN, IRDA_OBJ_IRDIAL);
    mon_trace_self_u8(IRDA_MM_TRACE_PIPE_ENABLED, IRDA_OBJ_GAMES);
    const std::uint8_t sdu[] = {1, 2, 3};
    mon_trace(sizeof sdu, IRCOMM_TRACE_RX, sdu);
    mon_trace(sizeof sdu, IRZN_TRACE_RX, sdu);
    mon_trace_self_u8(IRCOMM_TRACE_EVENT, 47);
    mon_trace_self(IRDIAL_TRACE_DISCONNECT_IND);
    mon_trace_self(IRDA_FTD_TRACE_REPORT);
    mon_trace_self(0x3E0FFF);  // a trace of the users that is none of the entries
    EXPECT_EQ(irda_users::calls(),
              (Calls{"status_ind 1", "obex_data_in 2", "games_data_in 1", "obex_data_in 2", "irzn_connected 509",
                     "open_irdial", "games_enabled", "ircomm_rx 3", "irzn_rx 3", "ircomm_event 47",
                     "irdial_disconnect", "ftd_report"}));
    EXPECT_EQ(irda_users::data("obex"), (Bytes{'a', 'b', 'a', 'b'})) << "every SDU, joined in order";
    EXPECT_EQ(irda_users::data("games"), (Bytes{7}));
    EXPECT_EQ(irda_users::data("ircomm"), (Bytes{1, 2, 3}));
    EXPECT_EQ(irda_users::data("irzn"), (Bytes{1, 2, 3}));
    EXPECT_TRUE(irda_users::wait_data("obex", 4, 1000));
    // Only four bytes were handed over, so this wait has to run out and report false; 10 ms keeps
    // it short.
    EXPECT_FALSE(irda_users::wait_data("obex", 5, 10));

    // One clear() has to drop both the call list and the joined bytes.
    irda_users::clear();
    EXPECT_EQ(irda_users::calls(), Calls{});
    EXPECT_EQ(irda_users::data("obex"), Bytes{});
}

// Every user's entries trace: the stack's tests leave out nothing of them.
TEST(IrdaUserCalls, EveryUserTraces) {
    // The first clear() in a process asks the users whether they trace, so it has to come before
    // traced(), also when this test runs alone.
    irda_users::clear();
    EXPECT_TRUE(irda_users::traced(irda_users::User::media));
    EXPECT_TRUE(irda_users::traced(irda_users::User::pipe));
    EXPECT_TRUE(irda_users::traced(irda_users::User::serial));
}

TEST(IrdaUserCalls, ExpectationsLeaveOutUsersThatDoNotTraceYet) {
    irda_users::clear();
    EXPECT_EQ(irda_users::owner("ircomm_connect"), irda_users::User::serial);
    EXPECT_EQ(irda_users::owner("irdial_reset"), irda_users::User::serial);
    EXPECT_EQ(irda_users::owner("irzn_forget"), irda_users::User::pipe);
    EXPECT_EQ(irda_users::owner("ftd_report"), irda_users::User::pipe);
    // The prefix decides, not the user named after it: opening IrCOMM is a call of the media
    // module. A number after the name does not matter either.
    EXPECT_EQ(irda_users::owner("open_ircomm"), irda_users::User::media);
    EXPECT_EQ(irda_users::owner("obex_data_in 3"), irda_users::User::pipe);
    // The wanted list is built from traced() itself, so the check holds whichever users trace, and
    // it also fixes that the order is kept.
    Calls want;
    if (irda_users::traced(irda_users::User::media)) want.push_back("open_ircomm");
    if (irda_users::traced(irda_users::User::serial)) want.push_back("ircomm_connect");
    if (irda_users::traced(irda_users::User::pipe)) want.push_back("irzn_forget");
    EXPECT_EQ(irda_users::expect({"open_ircomm", "ircomm_connect", "irzn_forget"}), want);
}

}  // namespace
