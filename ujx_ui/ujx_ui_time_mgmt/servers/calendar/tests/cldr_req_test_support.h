// A calendar server's parts for the request handlers' tests: the store on
// the permanent memory of a test folder, the server's ports recorded, a
// handler run on a queued entry holding a packed request.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cldr_icon.h"
#include "cldr_payload_util.h"
#include "cldr_server.h"
#include "cldr_store_test_support.h"
#include "cldr_time_msg.h"
#include "kmf_msg.h"

namespace crq {

using cldr_test::Bytes;
using cldr_test::Payload;
using cldr_test::Take;

struct Recorded {
    std::vector<Bytes> replies, time, indications, own;
    void clear() { replies.clear(), time.clear(), indications.clear(), own.clear(); }
    // The ids of the requests sent to the time server.
    Bytes time_ids() const {
        Bytes ids;
        for (const Bytes& b : time) ids.push_back(b.size() > 1 ? b[1] : 0);
        return ids;
    }
};
inline Recorded g_recorded;

inline const CldrServerPorts kRecordingPorts = {
    [](CalendarServer*, CldrRequestEntry*, std::uint8_t* m) { g_recorded.replies.push_back(Take(m)); },
    [](CalendarServer*, std::uint8_t* m) { g_recorded.time.push_back(Take(m)); },
    [](CalendarServer*, std::uint8_t* m) { g_recorded.indications.push_back(Take(m)); },
    [](CalendarServer*, std::uint8_t* m) { g_recorded.own.push_back(Take(m)); },
};

// The write request of a test note, packed.
inline std::uint8_t* WriteReq(const cst::Request& r, std::uint8_t transaction = 1) {
    CldrNote n = r.note;
    n.transaction = transaction;
    return cldr_kmf_note_write_req_pack(CLDR_NOTE_WRITE_REQ, &n);
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        std::memset(&server_, 0, sizeof server_);
        srvcldr_server_parts_init(&server_);
        srvcldr_settings_load(&server_.store);
        srvcldr_index_load(&server_.store);
        g_recorded.clear();
        srvcldr_ports_set(&kRecordingPorts);
    }
    void TearDown() override {
        srvcldr_ports_set(nullptr);
        cldr_store_ports_set(nullptr);
        srvcldr_server_parts_free(&server_);
        srvcldr_icon_table_free();  // a block of this test's memory
        pmm_stop();
    }

    // Runs the handler on an entry holding the request; the replies sent.
    template <typename Handler>
    std::vector<Bytes> RunAll(Handler handler, std::uint8_t* request) {
        EXPECT_NE(request, nullptr);
        CldrRequestEntry entry{};
        entry.request = request;
        const std::size_t before = g_recorded.replies.size();
        handler(&server_, &entry);
        CM_KMFMes_Free(request);
        return {g_recorded.replies.begin() + static_cast<long>(before), g_recorded.replies.end()};
    }
    // The one reply of a handler (empty when it sent none or several).
    template <typename Handler>
    Bytes Run(Handler handler, std::uint8_t* request) {
        std::vector<Bytes> replies = RunAll(handler, request);
        EXPECT_EQ(replies.size(), 1u);
        return replies.size() == 1 ? replies[0] : Bytes{};
    }

    // The write run with now.
    Bytes Write(const cst::Request& r, const CldrDateTime& now = cst::kNow) {
        return Run([&now](CalendarServer* s, CldrRequestEntry* e) { srvcldr_note_write_run(s, e, &now); },
                   WriteReq(r));
    }
    // A new id of the category through 0x95, as a client gets one.
    std::uint32_t NewId(std::uint8_t category = 0) {
        const Bytes reply = Run(srvcldr_note_id_handle, Payload({1, CLDR_NOTE_ID_REQ, category}));
        if (reply.size() != 12 || reply[2] != 0) return 0;
        return std::uint32_t{reply[4]} << 24 | std::uint32_t{reply[5]} << 16 | std::uint32_t{reply[6]} << 8 | reply[7];
    }

    CalendarServer server_;
};

// A u32 big-endian into four bytes.
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 24);
    b[at + 1] = static_cast<std::uint8_t>(v >> 16);
    b[at + 2] = static_cast<std::uint8_t>(v >> 8);
    b[at + 3] = static_cast<std::uint8_t>(v);
}

}  // namespace crq
