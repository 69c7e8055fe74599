// Messages of each kind the tests write and read, and helpers that encode
// and decode them the way the engine does: measured, then written into a
// block of exactly the measured size; decoded from a phone memory block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mms_message.h"
#include "mms_pdu.h"
#include "mms_test_jpeg.h"

namespace mms_samples {

using Bytes = std::vector<std::uint8_t>;

// A text's octets with its zero octet; the octets of the pieces in order.
Bytes Text(const std::string& s);
Bytes Cat(std::initializer_list<Bytes> parts);
// The names of a part's fields in order, comma-separated.
std::string Names(MmsPart& part);

// Encodes: measure, then write into exactly the measured octets (and check
// that one octet less is refused). Empty with the result on failure.
struct Encoded {
    MmsResult result;
    Bytes octets;
};
Encoded Encode(MmsMessage& message, bool validate);

// Decodes a copy of the octets in a phone memory block.
struct Decoded {
    MmsResult result;
    MmsMessage* message;  // the caller deletes it
};
Decoded Decode(const Bytes& octets);

// Field builders.
MmsAddressField* Addresses(std::initializer_list<const char*> addresses);
MmsFromField* FromAddress(const char* address);
MmsContentTypeField* Type(const char* type, const char* subtype);
MmsContentDispositionField* Disposition(const char* name, const char* filename);
MmsTimeField* TimeValue(bool absolute, std::uint32_t value);

// The dates of the m-retrieve-conf (2024-07-01 12:00 UTC) and of the
// m-delivery-ind (2024-01-01 12:00 UTC).
inline constexpr std::uint32_t kSummerUnix = 1719835200u;
inline constexpr std::uint32_t kWinterUnix = 1704110400u;

// An m-send-req with To (two), Cc, a UTF-8 Subject, a message class, an
// expiry and a multipart/related body of a text part and a JPEG part with
// Content-Id, Content-Location and a Filename disposition.
MmsMessage* SendRequest(const Bytes& jpeg);
// Text of the send request's text part.
extern const char* const kSendText;
extern const char* const kSendSubject;

MmsMessage* NotifyResponse(std::uint8_t report_allowed);
MmsMessage* Acknowledge();
MmsMessage* Notification();
// An m-retrieve-conf holding class, priority, delivery report and read
// reply (with_four), with a multipart/mixed body of `parts` text parts of
// `part_size` octets each.
MmsMessage* RetrieveConf(bool with_four, std::uint32_t parts, std::uint32_t part_size);
MmsMessage* DeliveryInd();

// The PDUs of the messages above, for the fuzz seeds.
std::vector<Bytes> SamplePdus();

}  // namespace mms_samples
