// A stored MMS notification as the job the engine works on: the
// notification store hands one out at a time; the job engine retrieves
// the message it announces and answers the server, writing the entry's
// progress back to its record so that a pending answer survives a
// restart.
#pragma once

#include <cstdint>

class MmsMessage;

// The phases of a stored notification.
inline constexpr std::uint8_t MMS_PHASE_NEW = 1;                 // to retrieve
inline constexpr std::uint8_t MMS_PHASE_REJECTION_PENDING = 2;   // the rejection not yet answered
inline constexpr std::uint8_t MMS_PHASE_ACCEPTANCE_PENDING = 3;  // the acceptance not yet answered
inline constexpr std::uint8_t MMS_PHASE_DONE = 4;

// The message class codes a stored notification carries.
inline constexpr std::uint8_t MMS_CLASS_PERSONAL = 0x80;
inline constexpr std::uint8_t MMS_CLASS_ADVERTISEMENT = 0x81;
inline constexpr std::uint8_t MMS_CLASS_INFORMATIONAL = 0x82;
inline constexpr std::uint8_t MMS_CLASS_AUTO = 0x83;

class IMmsNotification {
public:
    virtual ~IMmsNotification() = default;
    // The answer is an m-acknowledge-ind rather than an m-notifyresp-ind.
    virtual std::uint8_t IsAcknowledge() = 0;
    // 0, or the "X-Mms-Status" of a rejection (first the one that came
    // with the push).
    virtual std::uint8_t GetStatus() = 0;
    virtual void SetStatus(std::uint8_t status) = 0;
    virtual std::uint8_t GetPhase() = 0;
    virtual void SetPhase(std::uint8_t phase) = 0;
    // Copies at most 99 characters; null empties it.
    virtual void SetTransactionId(const char* id) = 0;
    // Writes the entry's record back to its slot: true when written. When
    // it cannot be written the entry is finished without keeping it.
    virtual bool Store() = 0;
    virtual bool IsAdvertisement() = 0;
    virtual void SetAcknowledge(std::uint8_t acknowledge) = 0;
    // Gives the entry back to the store: with keep its record stays as
    // done (repeats of it are still recognised), else the slot is emptied.
    // The caller deletes the entry afterwards.
    virtual void Finish(bool keep) = 0;
    // A new message holding the entry's "X-Mms-Content-Location" and
    // "X-Mms-Transaction-Id" (what a retrieval and a response need); the
    // caller owns it. Null when memory runs out.
    virtual MmsMessage* GetNotification() = 0;
};
