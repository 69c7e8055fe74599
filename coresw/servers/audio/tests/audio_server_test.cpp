// The audio server's messages and core: layers, holders by priority, the
// set request's results, releases, the accessory's audio mode, monitoring,
// and requests cut short.
#include "audio_fixture.h"

namespace audio_test {
namespace {

using AudioMessages = AudioCore;

// Ids are reused: with 32 in use, deleting 5 leaves it as the one free id, so the next creation
// must return it. A refused creation sends no indication, which the cleared log makes visible.
TEST_F(AudioMessages, LayerCreationChecksTheClientTypeAndRunsOutOfIdsAfter32) {
    struct Case {
        std::uint8_t type, id;
    };
    for (const Case c : {Case{0, AUD_LAYER_CREATE_FAIL_RESP}, Case{11, AUD_LAYER_CREATE_FAIL_RESP},
                         Case{1, AUD_LAYER_CREATE_RESP}, Case{10, AUD_LAYER_CREATE_RESP}}) {
        const Bytes r = Request({3, AUD_LAYER_CREATE_REQ, c.type, 0});
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[0], 3);
        EXPECT_EQ(r[1], c.id) << int(c.type);
        if (c.id == AUD_LAYER_CREATE_FAIL_RESP) EXPECT_EQ(r[2], AUD_REASON_CLIENT_TYPE);
    }
    // 2 ids in use; 30 more fit, the 33rd does not.
    for (int i = 0; i < 30; ++i) Layer(3);
    Clear();
    const Bytes r = Request({0, AUD_LAYER_CREATE_REQ, 3, 0});
    EXPECT_EQ(r, (Bytes{0, AUD_LAYER_CREATE_FAIL_RESP, AUD_REASON_NO_LAYER_ID, 0}));
    EXPECT_TRUE(log().indications.empty());
    // A freed id is found again from 1.
    EXPECT_EQ(Request({0, AUD_LAYER_DELETE_REQ, 5, 0}), (Bytes{0, AUD_LAYER_DELETE_RESP, 0, 0}));
    EXPECT_EQ(Layer(3), 5);
}

// The log writes ids in decimal, R1 for the creation answer and I3 for the indication. The
// indication carries the client type 4 and not the layer id 1, so a listener learns which type
// came but not its id.
TEST_F(AudioMessages, CreationAnswersThenIndicatesTheType) {
    const std::uint8_t id = Layer(4);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(log().order, (std::vector<std::string>{"R1", "I3"}));
    EXPECT_EQ(log().indications[0], (Bytes{0, AUD_LAYER_CREATED_IND, 4, 0}));
    EXPECT_EQ(Request({0, AUD_LAYER_DELETE_REQ, 9, 0}), (Bytes{0, AUD_LAYER_DELETE_FAIL_RESP, AUD_REASON_NO_SUCH_LAYER, 0}));
}

TEST_F(AudioMessages, GroupTwoHasNoAttributeAtAll) {
    // Attribute 13 stands for the whole group, as the read of group 1 below shows, and even that
    // fails for group 2. The failure names the group and attribute asked for; group 8 fails with
    // the group reason instead, since reads know groups 0 to 7.
    for (std::uint8_t attr : {0, 1, 12, 13}) {
        const Bytes r = Get(2, attr);
        EXPECT_EQ(r, (Bytes{9, AUD_ATTRIBUTE_GET_FAIL_RESP, 2, attr, AUD_REASON_ATTRIBUTE, 0, 0, 0})) << int(attr);
    }
    EXPECT_EQ(Get(8, 0), (Bytes{9, AUD_ATTRIBUTE_GET_FAIL_RESP, 8, 0, AUD_REASON_GROUP, 0, 0, 0}));
    EXPECT_EQ(Get(1, 2), (Bytes{9, AUD_ATTRIBUTE_GET_FAIL_RESP, 1, 2, AUD_REASON_ATTRIBUTE, 0, 0, 0}));
    // All of group 1, in attribute order: VOL_LEV 5, VOL_GAIN 9 (mode 0, level 5).
    EXPECT_EQ(Get(1, 13), (Bytes{9, AUD_ATTRIBUTE_GET_RESP, 1, 2, 2, 8, 0, 0xFF, 0, 5, 0xFF, 0xFF, 2, 8, 1, 0xFF, 0, 9,
                                 0xFF, 0xFF}));
}

TEST_F(AudioMessages, ReleaseOfGroupEightReleasesEveryGroupAndAnswersAttribute13) {
    const std::uint8_t id = Layer(1);
    Set(id, 1, 1, 3);   // VOL_GAIN
    Set(id, 5, 8, 0);   // EAR_ON
    ASSERT_EQ(Value(VOL_GAIN), 3);
    ASSERT_EQ(Value(EAR_ON), 0);
    Clear();
    // Group 8 means every group here, though a read of group 8 is refused. The attribute 2 in the
    // request has no effect: volume gain, attribute 1, is released as well and the answer says 13,
    // the number for all attributes.
    const Bytes r = Request({4, AUD_ATTRIBUTE_RELEASE_REQ, id, 8, 2, 0, 0, 0});
    EXPECT_EQ(r, (Bytes{4, AUD_ATTRIBUTE_RELEASE_RESP, 8, 13}));
    // 8 is the attribute's own default, the one group info reports, and not the 9 that the mode's
    // table gives at level 5.
    EXPECT_EQ(Value(VOL_GAIN), 8) << "no holder: the default";
    EXPECT_EQ(Value(EAR_ON), 1);
    // One indication per changed group, the fixed new-holder set: attribute
    // 1 and 8 carry 0 and 1.
    ASSERT_EQ(log().indications.size(), 2u);
    EXPECT_EQ(log().indications[0], (Bytes{0, AUD_ATTRIBUTE_CHANGED_IND, 1, 1, 5, 8, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(log().indications[1], (Bytes{0, AUD_ATTRIBUTE_CHANGED_IND, 5, 1, 5, 8, 8, 1, 0, 0, 0, 0}));
    // A group above 8 and an attribute the group lacks.
    EXPECT_EQ(Request({4, AUD_ATTRIBUTE_RELEASE_REQ, id, 9, 0, 0, 0, 0}),
              (Bytes{4, AUD_ATTRIBUTE_RELEASE_FAIL_RESP, 9, AUD_REASON_GROUP}));
    EXPECT_EQ(Request({4, AUD_ATTRIBUTE_RELEASE_REQ, id, 1, 2, 0, 0, 0}),
              (Bytes{4, AUD_ATTRIBUTE_RELEASE_FAIL_RESP, 1, AUD_REASON_ATTRIBUTE}));
    EXPECT_EQ(Request({4, AUD_ATTRIBUTE_RELEASE_REQ, 30, 1, 1, 0, 0, 0}),
              (Bytes{4, AUD_ATTRIBUTE_RELEASE_FAIL_RESP, 1, AUD_REASON_NO_SUCH_LAYER}));
}

TEST_F(AudioMessages, SetWithoutEntriesAnswersEightBytesSummaryZero) {
    const std::uint8_t id = Layer(1);
    EXPECT_EQ(Request({5, AUD_ATTRIBUTE_SET_REQ, id, 4, 0, 0, 0, 0}), (Bytes{5, AUD_ATTRIBUTE_SET_RESP, 4, 0, 0, 0, 0, 0}));
}

TEST_F(AudioMessages, GroupInfoDescribesGroupOneOnly) {
    // Each entry is 12 bytes: attribute 0 has default 5 and range 0 to 9, attribute 1 default 8
    // and range 0 to 15, with two bytes for each of these numbers.
    EXPECT_EQ(Request({1, AUD_GROUP_INFO_REQ, 1, 0}),
              (Bytes{1, AUD_GROUP_INFO_TABLE_RESP, 1, 2, 1, 12, 0, 0xFF, 0, 5, 0, 0, 0, 9, 0xFF, 0xFF,
                     1, 12, 1, 0xFF, 0, 8, 0, 0, 0, 15, 0xFF, 0xFF}));
    EXPECT_EQ(Request({1, AUD_GROUP_INFO_REQ, 0, 0}), (Bytes{1, AUD_GROUP_INFO_RESP, 0, 0}));
    EXPECT_EQ(Request({1, AUD_GROUP_INFO_REQ, 8, 0}), (Bytes{1, AUD_GROUP_INFO_FAIL_RESP, 8, AUD_REASON_GROUP}));
    const Bytes list = Request({1, AUD_GROUP_LIST_REQ, 0, 0});
    ASSERT_EQ(list.size(), 36u);
    EXPECT_EQ(list[2], 8);
    // The 36 bytes are a head of 4 and eight entries of 4, so entry gr starts at 4 + 4 * gr. Group
    // 1's are bytes 8 to 11, {0, 4, 1, 0}; its last byte is 0, and the other groups have 1.
    for (int gr = 0; gr < 8; ++gr)
        EXPECT_EQ((Bytes{list.begin() + 4 + 4 * gr, list.begin() + 8 + 4 * gr}),
                  (Bytes{0, 4, static_cast<std::uint8_t>(gr), static_cast<std::uint8_t>(gr == 1 ? 0 : 1)}));
}

TEST_F(AudioMessages, LayerListSetsABitPerClientType) {
    for (std::uint8_t t : {1, 7, 8, 9, 10}) Layer(t);
    // The bit is the type modulo 8: types 1, 7 and 8 give bits 1, 7 and 0 of the first byte, 0x83,
    // and types 9 and 10 give bits 1 and 2 of the next, 0x06. Type 8 thus still belongs to the
    // first byte. The 5 before them is the count.
    EXPECT_EQ(Request({1, AUD_LAYER_LIST_REQ, 0, 0}), (Bytes{1, AUD_LAYER_LIST_RESP, 5, 0x83, 0x06, 0, 0, 0}));
}

TEST_F(AudioMessages, MonitoringStartsAllOnOneAndStopsNothingOnUnknownIds) {
    // Id 0x0001 asks for every item. The answer lists eight, 0x01A0 to 0x01A7, each with length 4
    // and its present value, among them 9 for the volume gain under 0x01A5.
    const Bytes all = Request({2, 0xF0, AUD_COMMON_MONITOR_START_REQ, 1, 0, 1});
    EXPECT_EQ(all, (Bytes{2, 0xF0, 5, 8, 0x01, 0xA0, 4, 0, 0x01, 0xA1, 4, 0, 0x01, 0xA2, 4, 3, 0x01, 0xA3, 4, 1,
                          0x01, 0xA4, 4, 12, 0x01, 0xA5, 4, 9, 0x01, 0xA6, 4, 0, 0x01, 0xA7, 4, 0}));
    EXPECT_TRUE(aud_server_view().monitoring);
    const Bytes stop = Request({2, 0xF0, AUD_COMMON_MONITOR_STOP_REQ, 2, 0x01, 0xA8, 0x00, 0x07});
    EXPECT_EQ(stop, (Bytes{2, 0xF0, 9, 2, 0, 0, 8, 0, 0x01, 0xA8, 2, 0, 0, 0, 8, 0, 0x00, 0x07, 2, 0}));
    EXPECT_TRUE(aud_server_view().monitoring) << "unknown ids change nothing";
    // An active item reports its change unsolicited.
    const std::uint8_t id = Layer(1);
    Clear();
    // One set gives two messages on the reply port: its own answer with transaction id 7, then the
    // report with id 0, since no request asked for it. 0x01A5 is the volume gain, now 4.
    Set(id, 1, 1, 4);
    ASSERT_EQ(log().replies.size(), 2u);
    EXPECT_EQ(log().replies[1], (Bytes{0, 0xF0, 5, 1, 0x01, 0xA5, 4, 4}));
    // Stopping all drops the client.
    Request({2, 0xF0, AUD_COMMON_MONITOR_STOP_REQ, 1, 0, 1});
    EXPECT_FALSE(aud_server_view().monitoring);
}

TEST_F(AudioMessages, CommonMessagesAndUnknownIds) {
    EXPECT_EQ(Request({6, 0x18, 0, 0}), (Bytes{6, 0xF0, 1, 0x18, 0, 0, 0, 0}));
    EXPECT_EQ(Request({6, 0xF0, 0x07, 0}), (Bytes{6, 0xF0, 1, 0xF0, 0, 0x07, 0, 0}));
    EXPECT_EQ(Request({6, 0xF0, 0x12, 0}), (Bytes{6, 0xF0, 0x13, 5, 6, 0, 0, 0}));
    // Sub-id 1 is itself the notice of an unknown message, so it must stay unanswered; an answer
    // to it could make two servers reply to each other without end.
    EXPECT_TRUE(Request({6, 0xF0, 0x01, 0}).empty());
    const Bytes v = Request({6, 0xF0, 0x02, 0});
    ASSERT_GE(v.size(), 11u);
    EXPECT_EQ((Bytes{v.begin(), v.begin() + 9}), (Bytes{6, 0xF0, 3, 5, 0x22, 0, 3, 2, 5}));
    EXPECT_EQ(v.size(), 10u + v[9]);
    EXPECT_EQ(v.back(), 0);
    // Keys the server ignores get no answer; others get sub-id 1.
    Clear();
    Message(0x1C11, {0, 0x11, 0, 0});
    Message(0x1CF0, {0, 0xF0, 1, 0});
    EXPECT_TRUE(log().replies.empty());
    Message(0x1CF0, {0, 0xF0, 4, 0});
    Message(0x4309, {0, 0x09, 0, 0});
    ASSERT_EQ(log().replies.size(), 2u);
    EXPECT_EQ(log().replies[0], (Bytes{0, 0xF0, 1, 0xF0, 0, 4, 0, 0}));
    EXPECT_EQ(log().replies[1], (Bytes{0, 0xF0, 1, 0x09, 0, 0, 0, 0}));
}

// Every request one byte short of what the server reads is refused; the
// exact length is taken.
TEST_F(AudioMessages, RequestsShortOfTheirFieldsAreRefusedAndTheExactLengthWorks) {
    const std::uint8_t id = Layer(3);
    struct Case {
        const char* what;
        Bytes exact;
        std::uint8_t ok;
        Bytes refused;  // the answer to the request cut by one byte
    };
    // The row "release group" has no successful form: its four bytes still lack the attribute, so
    // even the exact length is refused, while the cut one loses the group too and gets the group
    // reason.
    const Case cases[] = {
        {"create", {0, 0x00, 3}, AUD_LAYER_CREATE_RESP, {0, AUD_LAYER_CREATE_FAIL_RESP, 0, 0}},
        {"group info", {0, 0x0B, 1}, AUD_GROUP_INFO_TABLE_RESP, {0, AUD_GROUP_INFO_FAIL_RESP, 0, AUD_REASON_GROUP}},
        {"get", {0, 0x11, 1, 1}, AUD_ATTRIBUTE_GET_RESP, {0, AUD_ATTRIBUTE_GET_FAIL_RESP, 1, 0, AUD_REASON_ATTRIBUTE, 0, 0, 0}},
        {"set", {0, 0x14, id, 1, 0, 0, 0, 1, 3, 8, 1, 0, 0, 4, 0, 0}, AUD_ATTRIBUTE_SET_RESP,
         {0, AUD_ATTRIBUTE_SET_FAIL_RESP, 1, AUD_REASON_ATTRIBUTE}},
        {"set head", {0, 0x14, id, 1, 0, 0, 0, 0}, AUD_ATTRIBUTE_SET_RESP, {0, AUD_ATTRIBUTE_SET_FAIL_RESP, 1, AUD_REASON_ATTRIBUTE}},
        {"release", {0, 0x19, id, 1, 1}, AUD_ATTRIBUTE_RELEASE_RESP, {0, AUD_ATTRIBUTE_RELEASE_FAIL_RESP, 1, AUD_REASON_ATTRIBUTE}},
        {"release group", {0, 0x19, id, 1}, AUD_ATTRIBUTE_RELEASE_FAIL_RESP, {0, AUD_ATTRIBUTE_RELEASE_FAIL_RESP, 0, AUD_REASON_GROUP}},
        {"loop stop", {0, 0x1F, 1}, AUD_TEST_LOOP_STOP_FAIL_RESP, {0, AUD_TEST_LOOP_STOP_FAIL_RESP, 0, AUD_REASON_NO_LOOP}},
        {"delete", {0, 0x04, id}, AUD_LAYER_DELETE_RESP, {0, AUD_LAYER_DELETE_FAIL_RESP, AUD_REASON_NO_SUCH_LAYER, 0}},
    };
    // The cut request goes first, so the refusal works on the state the exact one will meet. The
    // rows share one layer, which is why the row that deletes it stands last. A field that was cut
    // off is answered as 0, like the group in the refused group info.
    for (const Case& c : cases) {
        Bytes cut(c.exact.begin(), c.exact.end() - 1);
        EXPECT_EQ(Request(cut), c.refused) << c.what;
        const Bytes r = Request(c.exact);
        ASSERT_GE(r.size(), 2u) << c.what;
        EXPECT_EQ(r[1], c.ok) << c.what;
    }
    // A test-loop start without its duration.
    TestState();
    EXPECT_EQ(Request({0, 0x1C, 0x08, 0, 0, 0, 0}), (Bytes{0, AUD_TEST_LOOP_START_FAIL_RESP, 0x08, AUD_REASON_NOT_TEST_STATE}));
    EXPECT_EQ(Request({0, 0x1C, 0x08, 0, 0, 0, 0, 0}), (Bytes{0, AUD_TEST_LOOP_START_RESP, 0x08, 0}));
}

// ---- Layers and holders ----

TEST_F(AudioMessages, VolumeRegistrationsShareOneLayerUntilTheLastGoes) {
    // Type 10 does not get a layer per client: both creations return the same id and the server
    // counts them. The first deletion succeeds but leaves the value, the second removes the layer
    // and its hold, and a third finds no layer.
    const std::uint8_t a = Layer(10), b = Layer(10);
    EXPECT_EQ(a, b);
    Set(a, 1, 1, 2);
    EXPECT_EQ(Request({0, AUD_LAYER_DELETE_REQ, a, 0}), (Bytes{0, AUD_LAYER_DELETE_RESP, 0, 0}));
    EXPECT_EQ(Value(VOL_GAIN), 2) << "one registration left";
    Clear();
    EXPECT_EQ(Request({0, AUD_LAYER_DELETE_REQ, a, 0}), (Bytes{0, AUD_LAYER_DELETE_RESP, 0, 0}));
    EXPECT_EQ(Value(VOL_GAIN), 8);
    // The change goes out first, then the answer and the deletion.
    EXPECT_EQ(log().order.front(), "I23");
    EXPECT_EQ(log().indications.back(), (Bytes{0, AUD_LAYER_DELETED_IND, 10, 0}));
    EXPECT_EQ(Request({0, AUD_LAYER_DELETE_REQ, a, 0})[1], AUD_LAYER_DELETE_FAIL_RESP);
}

TEST_F(AudioMessages, EqualPrioritiesTheLastSetterHoldsAndTheEarlierComesBack) {
    const std::uint8_t a = Layer(4), b = Layer(5);  // both priority 60
    Set(a, 3, 2, 7);  // DTMF_LEV
    Set(b, 3, 2, 2);
    EXPECT_EQ(Value(DTMF_LEV), 2);
    Clear();
    // Releasing does not fall back to the default while another layer has a value stored: a's 7
    // returns though it was set first and overridden. In the indication, byte 8 is 4, the client
    // type of layer a, the new holder.
    Request({0, AUD_ATTRIBUTE_RELEASE_REQ, b, 3, 2, 0, 0, 0});
    EXPECT_EQ(Value(DTMF_LEV), 7);
    ASSERT_EQ(log().indications.size(), 1u);
    EXPECT_EQ(log().indications[0], (Bytes{0, AUD_ATTRIBUTE_CHANGED_IND, 3, 1, 5, 8, 2, 0, 4, 0, 0, 0}));
    // A higher priority holds over both; a lower one is stored behind.
    const std::uint8_t c = Layer(7), d = Layer(1);
    Set(c, 3, 2, 9);
    const Bytes r = Set(d, 3, 2, 1);
    EXPECT_EQ(Value(DTMF_LEV), 9);
    EXPECT_EQ(r, (Bytes{7, AUD_ATTRIBUTE_SET_RESP, 3, 0, 0, 0, 0, 0}));
}

TEST_F(AudioMessages, SetResultsAtTheLimits) {
    const std::uint8_t id = Layer(3);
    struct Case {
        const char* what;
        std::uint8_t group, attr, op;
        std::uint16_t operand, value_after;
        std::uint8_t attribute_pos;
        Bytes answer;
    };
    // The rows run in order on one layer, each starting from the value the row before left: level
    // 0, then 0 + 1 = 1, then 1 - 5 clipped to 0. A clipped result is a success whose entry holds
    // 4 for the lower limit or 3 for the upper one; a step that would not move the value at the
    // limit is rejected.
    const Case cases[] = {
        {"down to the minimum", 3, 2, AUD_OP_SET, 0, 0, DTMF_LEV, {7, 0x15, 3, 0, 0, 0, 0, 0}},
        {"subtract from the minimum", 3, 2, AUD_OP_SUB, 1, 0, DTMF_LEV, {7, 0x16, 3, AUD_REASON_ALL_REJECTED}},
        {"one step up", 3, 2, AUD_OP_ADD, 1, 1, DTMF_LEV, {7, 0x15, 3, 0, 0, 0, 0, 0}},
        {"subtract below clips", 3, 2, AUD_OP_SUB, 5, 0, DTMF_LEV, {7, 0x15, 3, 1, 0, 0, 0, 1, 6, 8, 2, 4, 1, 0, 0, 0}},
        {"above the maximum clips", 3, 2, AUD_OP_SET, 10, 9, DTMF_LEV, {7, 0x15, 3, 1, 0, 0, 0, 1, 6, 8, 2, 3, 1, 0, 0, 0}},
        {"at the maximum no change", 3, 2, AUD_OP_ADD, 1, 9, DTMF_LEV, {7, 0x16, 3, AUD_REASON_ALL_REJECTED}},
        {"or", 4, 12, AUD_OP_OR, 2, 3, TON_MODE, {7, 0x15, 4, 0, 0, 0, 0, 0}},
        {"and", 4, 12, AUD_OP_AND, 1, 1, TON_MODE, {7, 0x15, 4, 0, 0, 0, 0, 0}},
        {"unknown operation", 4, 12, 5, 1, 1, TON_MODE, {7, 0x16, 4, AUD_REASON_ALL_REJECTED}},
        {"mode 12 is not defined", 6, 1, AUD_OP_SET, 12, 0, AUD_MODE, {7, 0x16, 6, AUD_REASON_ALL_REJECTED}},
        {"mode 28", 6, 1, AUD_OP_SET, 28, 0, AUD_MODE, {7, 0x16, 6, AUD_REASON_ALL_REJECTED}},
        {"mode 27", 6, 1, AUD_OP_SET, 27, 27, AUD_MODE, {7, 0x15, 6, 0, 0, 0, 0, 0}},
        {"an operand that is no mode", 6, 1, AUD_OP_SUB, 1, 27, AUD_MODE, {7, 0x16, 6, AUD_REASON_ALL_REJECTED}},
        {"mode 15", 6, 1, AUD_OP_SET, 15, 15, AUD_MODE, {7, 0x15, 6, 0, 0, 0, 0, 0}},
        {"a subtract to no mode", 6, 1, AUD_OP_SUB, 13, 15, AUD_MODE, {7, 0x16, 6, AUD_REASON_ALL_REJECTED}},
        {"mode 13", 6, 1, AUD_OP_SET, 13, 13, AUD_MODE, {7, 0x15, 6, 0, 0, 0, 0, 0}},
        {"an add to mode 26", 6, 1, AUD_OP_ADD, 13, 26, AUD_MODE, {7, 0x15, 6, 0, 0, 0, 0, 0}},
        {"a DTMF character", 3, 1, AUD_OP_SET, '#', 12, DTMF_DIGIT, {7, 0x15, 3, 0, 0, 0, 0, 0}},
        {"no DTMF character", 3, 1, AUD_OP_SET, 'F', 12, DTMF_DIGIT, {7, 0x16, 3, AUD_REASON_ALL_REJECTED}},
        {"an attribute the group lacks", 3, 3, AUD_OP_SET, 0, 12, DTMF_DIGIT, {7, 0x16, 3, AUD_REASON_ATTRIBUTE}},
    };
    for (const Case& c : cases) {
        // For the mode, both the operand and the result must be defined modes. 27 - 1 = 26 would
        // be one, but operand 1 is not; 15 - 13 = 2 fails by its result; 13 + 13 = 26 passes.
        EXPECT_EQ(Set(id, c.group, c.attr, c.operand, c.op), c.answer) << c.what;
        EXPECT_EQ(Value(c.attribute_pos), c.value_after) << c.what;
    }
    // The digit reads back as its character.
    EXPECT_EQ(Get(3, 1), (Bytes{9, 0x12, 3, 1, 2, 8, 1, 0xFF, 0, '#', 0xFF, 0xFF}));
    // The mode reads through the report mapping: 26 is sent as 8.
    EXPECT_EQ(Get(6, 1), (Bytes{9, 0x12, 6, 1, 2, 8, 1, 0xFF, 0, 8, 0xFF, 0xFF}));
}

TEST_F(AudioMessages, OnlySomeClientTypesMaySetTheModeAndTheGainTable) {
    const std::uint8_t seven = Layer(7), four = Layer(4);
    EXPECT_EQ(Set(seven, 6, 0, 1), (Bytes{7, 0x16, 6, AUD_REASON_ALL_REJECTED}));
    EXPECT_EQ(Set(seven, 6, 0, 0), (Bytes{7, 0x15, 6, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Set(four, 6, 1, 13), (Bytes{7, 0x16, 6, AUD_REASON_ALL_REJECTED}));
    // A mixed request: one rejected, one accepted; the results listed.
    const Bytes r = Request({1, 0x14, seven, 6, 0, 0, 0, 2, 3, 8, 1, 0, 0, 12, 0, 0, 3, 8, 0, 0, 0, 0, 0, 0});
    // Byte 7 counts the results, and they come in attribute order, not in the request's: attribute
    // 0 was sent last but is listed first. Its 2 means the value 0 was already held and nothing
    // changed; attribute 1's 0 marks the rejected mode.
    EXPECT_EQ(r, (Bytes{1, 0x15, 6, 2, 0, 0, 1, 2, 6, 8, 0, 2, 0, 0, 0, 0, 6, 8, 1, 0, 0, 0, 0, 0}));
}

TEST_F(AudioMessages, SetAnswersThenIndicatesTheNewHolder) {
    const std::uint8_t id = Layer(1);
    Clear();
    EXPECT_EQ(Set(id, 5, 8, 0), (Bytes{7, 0x15, 5, 0, 0, 0, 0, 0}));
    ASSERT_EQ(log().indications.size(), 1u);
    EXPECT_EQ(log().indications[0], (Bytes{0, 0x17, 5, 1, 5, 8, 8, 0, 1, 0, 0, 0}));
    // The same value again updates nothing: flag 6 set, the entry listed.
    Clear();
    EXPECT_EQ(Set(id, 5, 8, 0), (Bytes{7, 0x15, 5, 0, 0, 0, 1, 1, 6, 8, 8, 2, 0, 0, 0, 0}));
    EXPECT_TRUE(log().indications.empty());
}

// ---- The accessory ----

TEST_F(AudioMessages, AccessoryStateChoosesTheMode) {
    struct Case {
        const char* what;
        std::uint8_t kind, variant;
        Bytes blocks;
        std::uint8_t count, mode;
    };
    // Bytes 2 and 3 of a type 1 block are the supported flags, 4 and 5 the active ones, high byte
    // first, and flag 1 is 0x1000. So {1, 6, 0x10, 0, 0, 0} supports it without it being active
    // and gives 25, and the car kit with it active gives 26.
    const Case cases[] = {
        {"headset variant 1", 1, 1, {}, 0, 22},
        {"headset, flag 1 supported, not active", 1, 1, {1, 6, 0x10, 0x00, 0x00, 0x00}, 1, 25},
        {"car kit variant 1, flag 1 active", 2, 1, {1, 6, 0x10, 0x00, 0x10, 0x00}, 1, 26},
        {"car kit variant 2", 2, 2, {}, 0, 27},
        {"kind 4", 4, 0, {}, 0, 0},
        {"kind 0 variant 16", 0, 16, {}, 0, 17},
        {"kind 5", 5, 0, {}, 0, 22},
        {"unknown kind", 9, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        Accessory(c.kind, c.variant, c.blocks, c.count);
        EXPECT_EQ(Value(AUD_MODE), c.mode) << c.what;
        EXPECT_EQ(aud_server_view().accessory_mode, c.mode) << c.what;
    }
    // Kind 1 variant 1 without sub-blocks takes its features from the table.
    Accessory(1, 2, {}, 0);
    EXPECT_EQ(aud_server_view().features_available, 0x18);
    // A sub-block's available features, big-endian.
    Accessory(2, 0, {2, 4, 0x82, 0x00}, 1);
    // 0x8000 in the block is feature 0x10, the same pair a features report uses, and 0x0200 is
    // 0x40, which together make 0x50.
    EXPECT_EQ(aud_server_view().features_available, 0x50);
    // A client holding 15 keeps it.
    const std::uint8_t id = Layer(1);
    Set(id, 6, 1, 15);
    Accessory(1, 0);
    EXPECT_EQ(Value(AUD_MODE), 15);
    EXPECT_EQ(aud_server_view().accessory_mode, 21);
}

TEST_F(AudioMessages, AccessorySubBlocksAreNeverReadPastTheMessage) {
    // A sub-block length beyond the end, a zero length: read no further.
    Accessory(2, 0, {1, 40, 0x10, 0x00}, 3);
    EXPECT_EQ(Value(AUD_MODE), 24);
    // A zero length would leave a parser at the same sub-block for all 200 rounds. The expected 21
    // is the mode of kind 1, variant 0 without flags.
    Accessory(1, 0, {1, 0}, 200);
    EXPECT_EQ(Value(AUD_MODE), 21);
    Message(0x1C32, {0, 0x32, 0, 9, 1, 0x7F});
    Message(0x1C2F, {0, 0x2F});
    EXPECT_EQ(Value(AUD_MODE), 21);
}

TEST_F(AudioMessages, FlagChangesMoveTheModeAndActivationAsksTheState) {
    Accessory(2, 1, {1, 6, 0x10 | 0x08, 0x00, 0x08, 0x00}, 1);  // flags 1 and 4 supported, 4 active
    EXPECT_EQ(Value(AUD_MODE), 25);
    // In this message the count is byte 3 and the blocks start at byte 4. Active goes from 0x0800
    // to 0x1800, flags 4 and 1, for mode 26, and then to 0x1000, where the lost flag 4 brings mode
    // 0 although flag 1 is still active.
    Message(0x1C32, {0, 0x32, 0, 1, 1, 6, 0x18, 0x00, 0x18, 0x00});
    EXPECT_EQ(Value(AUD_MODE), 26);
    Message(0x1C32, {0, 0x32, 0, 1, 1, 6, 0x18, 0x00, 0x10, 0x00});  // 4 no longer active
    EXPECT_EQ(Value(AUD_MODE), 0);
    aud_server_activation_complete();
    EXPECT_EQ(log().accessory.back(), (Bytes{1, 0x2D, 0, 0}));
}

}  // namespace
}  // namespace audio_test

namespace audio_test {
namespace {

using AudioAccessoryFeatures = AudioCore;

// The downlink on a car kit puts feature 0x10 in use and reports it; a busy
// answer retries after 20 ticks.
TEST_F(AudioAccessoryFeatures, PathPowerReportsTheFeaturesInUse) {
    Accessory(2, 0);  // mode 24: the table's features 0x10
    ASSERT_EQ(aud_server_view().features_available, 0x10);
    const std::uint8_t id = Layer(1);
    Clear();
    Set(id, 5, 6, 1);
    ASSERT_EQ(log().accessory.size(), 1u);
    EXPECT_EQ(log().accessory[0], (Bytes{34, 0x33, 0, 1, 2, 8, 0x80, 0x00, 0x80, 0x00, 0, 0}));
    EXPECT_TRUE(aud_server_view().report_in_progress);
    // The 34 repeats the report's first byte, and byte 2 is the result, 3 for busy and 0 for
    // accepted. Busy ends the report but starts the timer, 20 ticks or 100 ms, whose firing sends
    // the same bytes again.
    Message(0x1C34, {34, 0x34, 3, 0});
    EXPECT_FALSE(aud_server_view().report_in_progress);
    EXPECT_EQ(Ticks(AUD_TIMER_REPORT), 20u);
    Fire(AUD_TIMER_REPORT);
    ASSERT_EQ(log().accessory.size(), 2u);
    EXPECT_EQ(log().accessory[1], log().accessory[0]);
    Message(0x1C34, {34, 0x34, 0, 0});
    EXPECT_FALSE(aud_server_view().report_in_progress);
    EXPECT_FALSE(Running(AUD_TIMER_REPORT));
}

TEST_F(AudioAccessoryFeatures, AFailedMonitoringAnswerDropsTheClient) {
    log().fail_replies = true;
    Request({2, 0xF0, AUD_COMMON_MONITOR_START_REQ, 1, 0x01, 0xA0});
    EXPECT_FALSE(aud_server_view().monitoring);
    log().fail_replies = false;
    Request({2, 0xF0, AUD_COMMON_MONITOR_START_REQ, 1, 0x01, 0xA6});
    EXPECT_TRUE(aud_server_view().monitoring);
    // No Clear lies between the two starts, so a count of 1 means the failed one did not leave a
    // kept sender behind. The release in the last check balances it.
    EXPECT_EQ(log().kept, 1);
    // A report that cannot be sent drops it as well.
    const std::uint8_t id = Layer(1);
    log().fail_replies = true;
    Set(id, 5, 6, 1);
    EXPECT_FALSE(aud_server_view().monitoring);
    EXPECT_EQ(log().released, 1);
}

}  // namespace
}  // namespace audio_test
