// A message that arrives in numbered pieces (from the delivery port): the
// session collects the pieces of one message in order, decodes the whole
// as an MMS PDU and stores it in its folder. Every piece is answered with a
// result code; any code but 0 returns the session to idle.
#pragma once

#include <cstdint>

#include "message_folder.h"

// Result codes of an import.
enum ImportResult : std::uint8_t {
    IMPORT_PIECE_ACCEPTED = 0,  // more pieces expected
    IMPORT_STORED = 1,
    IMPORT_TOO_LONG = 2,        // total length above kImportLimit
    IMPORT_STORE_FAILED = 3,
    IMPORT_NOT_A_PDU = 4,
    IMPORT_WRONG_PIECE = 5,     // not the piece expected next
    IMPORT_OTHER_TOTAL = 6,     // total differs from the one of piece 1
    IMPORT_OTHER_COUNT = 7,     // piece count differs from the one of piece 1
    IMPORT_OVERFLOW = 8,        // the data exceed the announced total
};

inline constexpr std::uint32_t kImportLimit = 46080;

// Who is told the result of each piece.
class ImportRequester {
public:
    virtual void import_result(std::uint8_t code) = 0;

protected:
    ~ImportRequester() = default;
};

class ImportStoreListener;

class MessageImportSession : public EngineObject {
public:
    // Takes the folder over. Idle.
    explicit MessageImportSession(Folder* folder);
    // Resets, then deletes the folder (and the listener of a store that
    // has not ended: its result is dropped).
    ~MessageImportSession() override;

    // One piece of a message of total_length bytes in piece_count pieces;
    // piece_number counts from 1. The requester is told the result, at
    // once, or with the last piece when the store has ended.
    void piece(ImportRequester* requester, std::uint32_t total_length, std::uint32_t piece_count,
               std::uint32_t piece_number, const std::uint8_t* data, std::uint32_t length);
    // Tells the requester the code; any code but 0 resets the session first.
    void report(ImportRequester* requester, std::uint8_t code);
    // Idle: next piece 1, nothing collected.
    void reset();

    std::uint32_t next_piece() const { return next_piece_; }
    std::uint32_t piece_count() const { return piece_count_; }
    std::uint32_t total_length() const { return total_; }
    std::uint32_t filled() const { return filled_; }
    Folder* folder() const { return folder_; }
    bool storing() const { return listener_ != nullptr; }

private:
    friend class ImportStoreListener;
    // The listener's store has ended with the code: the listener is
    // deleted, the code reported.
    void store_ended(ImportStoreListener* listener, ImportRequester* requester, std::uint8_t code);

    // The collected message decoded and its store started: true; false
    // with the code to report.
    bool store_collected(ImportRequester* requester, std::uint8_t& code);

    Folder* folder_;
    std::uint32_t piece_count_ = 0;
    std::uint32_t next_piece_ = 1;
    std::uint32_t total_ = 0;
    // A phone memory block of total_ bytes, which the decoder takes.
    std::uint8_t* buffer_ = nullptr;
    std::uint32_t filled_ = 0;
    // The listener of the store that runs, or none.
    ImportStoreListener* listener_ = nullptr;
};

// Hears the store of an imported message, reports it to the requester
// through the session (1 stored, 3 failed) and deletes itself.
class ImportStoreListener final : public FolderStoreObserver, public EngineHeapObject {
public:
    ImportStoreListener(ImportRequester* requester, MessageImportSession* session)
        : requester_(requester), session_(session) {}

    void stored(MessageReference* reference, MmsMessage* message) override;
    void store_failed(MmsMessage* message, std::uint8_t code, std::uint32_t detail) override;

private:
    ImportRequester* requester_;
    MessageImportSession* session_;
};
