// The import session over the real command queue and folder store on a
// fresh data folder: a PDU made by the encoder arriving in pieces is stored
// in the session's folder; each fault of a piece sequence reports its code
// and returns the session to idle; the limit of the total length; a store
// that fails; a session destroyed while its store waits.
#include <gtest/gtest.h>

#include <vector>

#include "message_front_support.h"
#include "message_import.h"

namespace message_import_test {
namespace {

using front_test::FrontCase;
using front_test::HoldingExecutor;

// Collects the codes in the order they arrive. They are kept as int so that a failure prints
// numbers and not characters, and so that they compare with the lists in the tests.
struct Codes : ImportRequester {
    void import_result(std::uint8_t code) override { got.push_back(code); }
    std::vector<int> got;
};

class ImportTest : public FrontCase {
protected:
    // The test owns the session and deletes it; the Folder goes to the session and no test deletes
    // it. Folder id 2 stores into FS_INBOX and id 4 into FS_SENT.
    MessageImportSession* Session(std::uint32_t folder_id = 2) {
        return new MessageImportSession(new Folder(folder_id, Manager()));
    }
    // An m-retrieve-conf made by the encoder.
    static std::vector<std::uint8_t> Pdu() {
        MmsMessage* message = mms_samples::RetrieveConf(false, 2, 300);
        const mms_samples::Encoded e = mms_samples::Encode(*message, false);
        delete message;
        EXPECT_EQ(e.result, MMS_OK);
        return e.octets;
    }
    // Pieces of the bytes: [from, to) of each.
    struct Piece {
        // The total, count and number are what the sender claims, from and to the bytes really
        // sent, so a case can make them disagree.
        std::uint32_t total;
        std::uint32_t count;
        std::uint32_t number;
        std::uint32_t from;
        std::uint32_t to;
    };
    // Returns the codes heard while the pieces are sent. The requester lives only as long as this
    // call, so it suits sessions whose store runs at once, as after InitRunning; a store that
    // waits needs a Codes that lives longer.
    std::vector<int> Send(MessageImportSession& session, const std::vector<std::uint8_t>& bytes,
                          const std::vector<Piece>& pieces) {
        Codes codes;
        for (const Piece& p : pieces) {
            session.piece(&codes, p.total, p.count, p.number, bytes.data() + p.from, p.to - p.from);
        }
        return codes.got;
    }
};

TEST_F(ImportTest, ThreePiecesOfAPduAreStoredAsOneMessage) {
    InitRunning();
    const std::vector<std::uint8_t> pdu = Pdu();
    const auto n = static_cast<std::uint32_t>(pdu.size());
    MessageImportSession* session = Session();
    // Code 0 acknowledges a piece with more to come; 1 replaces it on the last piece, once the
    // message is stored.
    EXPECT_EQ(Send(*session, pdu, {{n, 3, 1, 0, 100}, {n, 3, 2, 100, 200}, {n, 3, 3, 200, n}}),
              (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(Children(FS_INBOX), 1u);
    // After a store the session is idle again: piece 1 is expected and no bytes are held.
    EXPECT_EQ(session->next_piece(), 1u);
    EXPECT_EQ(session->filled(), 0u);
    // The file holds the PDU's bytes.
    std::uint32_t count = 0;
    fs_id* files = nullptr;
    // The listing allocates the array of ids, which goes back through fs_free below.
    ASSERT_EQ(fs_folder_list_sorted(FS_INBOX, 0, nullptr, &count, &files), FS_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(Data(files[0]), pdu);
    fs_free(files);
    delete session;
}

TEST_F(ImportTest, FaultsOfAPieceSequenceReportTheirCodeAndReset) {
    InitRunning();
    // Filler that is no PDU, one byte over the limit so that every range in the table stays inside
    // it.
    const std::vector<std::uint8_t> bytes(kImportLimit + 1, 0x41);
    const struct {
        const char* what;
        std::vector<Piece> pieces;
        // One code for each piece. In "beyond the total" the pieces bring 200 + 101 = 301 bytes
        // against a total of 300, so the second reports 8; with exactly 300 the sequence is
        // complete and fails as no PDU, with 4.
        std::vector<int> codes;
    } cases[] = {
        {"piece 2 twice", {{300, 3, 1, 0, 100}, {300, 3, 2, 100, 200}, {300, 3, 2, 100, 200}}, {0, 0, 5}},
        {"piece 2 first", {{300, 3, 2, 0, 100}}, {5}},
        {"at the limit", {{kImportLimit, 2, 1, 0, 100}}, {0}},
        {"above the limit", {{kImportLimit + 1, 2, 1, 0, 100}}, {2}},
        {"above the limit later", {{300, 3, 1, 0, 100}, {kImportLimit + 1, 3, 2, 100, 200}}, {0, 2}},
        {"another total", {{300, 3, 1, 0, 100}, {301, 3, 2, 100, 200}}, {0, 6}},
        {"another count", {{300, 3, 1, 0, 100}, {300, 4, 2, 100, 200}}, {0, 7}},
        {"beyond the total", {{300, 2, 1, 0, 200}, {300, 2, 2, 200, 301}}, {0, 8}},
        {"beyond the total at once", {{100, 2, 1, 0, 101}}, {8}},
        {"exactly the total, no PDU", {{300, 2, 1, 0, 200}, {300, 2, 2, 200, 300}}, {0, 4}},
        {"one piece, no PDU", {{kImportLimit, 1, 1, 0, kImportLimit}}, {4}},
    };
    // A new session for each case, so that no state passes from one to the next.
    for (const auto& c : cases) {
        MessageImportSession* session = Session();
        EXPECT_EQ(Send(*session, bytes, c.pieces), c.codes) << c.what;
        // "at the limit" ends with 0, in the middle of a message, so its session is not idle and
        // is left out of these checks.
        if (c.codes.back() != 0) {
            EXPECT_EQ(session->next_piece(), 1u) << c.what;
            EXPECT_EQ(session->total_length(), 0u) << c.what;
            EXPECT_EQ(session->filled(), 0u) << c.what;
        }
        // A new message starts again with piece 1.
        const std::vector<std::uint8_t> pdu = Pdu();
        const auto n = static_cast<std::uint32_t>(pdu.size());
        // The same session, not a new one, must take a whole PDU after the fault: any total, count
        // or number left over would turn the 1 into a fault code.
        if (c.codes.back() != 0) EXPECT_EQ(Send(*session, pdu, {{n, 1, 1, 0, n}}), std::vector<int>{1}) << c.what;
        delete session;
    }
    // No case leaves a command behind in the queue.
    EXPECT_EQ(Manager()->pending_count(), 0u);
}

TEST_F(ImportTest, AStoreThatFailsReports3) {
    InitRunning();
    const std::vector<std::uint8_t> pdu = Pdu();
    const auto n = static_cast<std::uint32_t>(pdu.size());
    // The store is filled after the PDU is built and before the session gets a piece. The first
    // piece is only collected and still reports 0; the failure shows when the last piece starts
    // the store.
    FillLeaving(100);
    MessageImportSession* session = Session(4);
    EXPECT_EQ(Send(*session, pdu, {{n, 2, 1, 0, 10}, {n, 2, 2, 10, n}}), (std::vector<int>{0, 3}));
    EXPECT_EQ(Children(FS_SENT), 0u);
    // A failed store resets the session just as a finished one does.
    EXPECT_EQ(session->next_piece(), 1u);
    delete session;
}

// The holding executor keeps a submitted command until run, which leaves room to delete the
// session in between.
TEST_F(ImportTest, ASessionDestroyedWhileItsStoreWaitsHearsNothing) {
    HoldingExecutor* executor = InitHolding();
    const std::vector<std::uint8_t> pdu = Pdu();
    const auto n = static_cast<std::uint32_t>(pdu.size());
    MessageImportSession* session = Session();
    // Outlives the session, so that a late result would be recorded here and seen by the last
    // checks.
    Codes codes;
    // One piece completes the message, so its store is submitted at once, but no code can come
    // before the command runs.
    session->piece(&codes, n, 1, 1, pdu.data(), n);
    EXPECT_TRUE(codes.got.empty());
    EXPECT_TRUE(session->storing());
    delete session;
    // Runs the store with its session gone. Deleting the session drops the answer and does not
    // cancel the command.
    executor->run(0);
    EXPECT_TRUE(codes.got.empty());
    EXPECT_EQ(Children(FS_INBOX), 1u) << "stored all the same";
}

}  // namespace

}  // namespace message_import_test
