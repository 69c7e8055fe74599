/*
 * Sends phonebook requests from one registered connection and passes the reply to a parser kept in
 * g_parse. Send enters the UI task to store the parser, register the connection if needed, build
 * the message and post it; ReaderIn later runs the parser, frees the payload and raises g_have.
 * One parser and one flag serve all requests, so a test waits for Answered before it sends again.
 */
#include "pb_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "pb_protocol.h"

namespace pb_reader {

namespace {
Parse g_parse;
std::atomic<bool> g_have{false};
OocWord ReaderIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord) {
    auto* p = ooc_as<std::uint8_t>(payload);
    if (g_parse) g_parse(p);
    CM_KMFMes_Free(p);
    // Set last, so a test that sees Answered true also finds what the parser stored.
    g_have = true;
    return 0;
}
const OocEvent kReaderEvents[] = {{CL_MESSAGE_IN, ReaderIn}, {0, nullptr}};
const OocClass kReaderClass = {&kReaderClass, &ConnLayer_Class, kReaderEvents, 1, sizeof(ConnLayer), "PbReader"};
ConnLayer g_reader{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
}  // namespace

void Send(const std::function<kmf_msg_node*()>& make, Parse parse) {
    // Cleared before the request goes out, so the flag left by the previous reply is not taken for
    // this one.
    g_have = false;
    dialog_test::InUi([&] {
        g_parse = std::move(parse);
        if (!CM_ComMgr_Record(&g_reader)) {
            g_reader = ConnLayer{&kReaderClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
            ASSERT_NE(CM_ComMgr_Register(&g_reader, 0, 0), 0);
            CM_ComMgr_SetReady(&g_reader);
        }
        kmf_msg_node* n = make();
        ASSERT_NE(n, nullptr);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(PB_RESOURCE, &g_reader, m);
    });
}

void Ask(std::uint8_t memory, std::uint16_t location, Parse parse) {
    Send(
        [&] {
            kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
            n->header[PB_READ_HDR_WALK_MODE] = 1;
            n->header[PB_READ_HDR_ORDER_KIND] = 1;
            n->header[PB_READ_HDR_MEMORY] = memory;
            std::memcpy(n->header + PB_READ_HDR_LOCATION, &location, 2);
            return n;
        },
        std::move(parse));
}

bool Answered() { return g_have; }

kmf_msg_node* MemoryInUseRequest(std::uint8_t memory) {
    kmf_msg_node* n = kmf_msg_node_new(PB_PROPERTY_SET_REQ);
    kmf_sb_node* sb = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
    kmf_sb_bytes(sb)[4] = memory;
    kmf_sb_append(n, sb);
    return n;
}

}  // namespace pb_reader
