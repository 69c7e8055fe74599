// The engine's MMS message: a part with the header fields of the MMS
// encapsulation, the parts of its body and, while it is in encoded form,
// the PDU it was decoded from.
//
// A decoded message is in encoded form: its fields, its body and the
// bodies of its parts borrow from the PDU that it keeps, and encoding it
// gives that PDU back unchanged. Expand makes everything the message's own
// and lets the PDU go.
#pragma once

#include <cstdint>

#include "mms_part.h"

// The message kind values.
inline constexpr std::uint8_t MMS_KIND_NEW = 2;
inline constexpr std::uint8_t MMS_KIND_DELIVERY_REPORT = 4;

// The message type octets.
enum MmsMessageType : std::uint8_t {
    MMS_M_SEND_REQ = 0x80,
    MMS_M_SEND_CONF = 0x81,
    MMS_M_NOTIFICATION_IND = 0x82,
    MMS_M_NOTIFYRESP_IND = 0x83,
    MMS_M_RETRIEVE_CONF = 0x84,
    MMS_M_ACKNOWLEDGE_IND = 0x85,
    MMS_M_DELIVERY_IND = 0x86,
};

// The length of the transaction ids of new messages, with the zero.
inline constexpr std::uint32_t MMS_REQUEST_ID_LENGTH = 11;

class MmsMessage : public MmsPart {
public:
    MmsMessage() = default;
    // Frees the kept PDU and the body copy; the parts and fields go with
    // the part.
    ~MmsMessage() override;

    // The message itself, then its parts, stopping at the first that fails.
    int Detach() override;
    void ForgetBorrowed() override;

    // ---- The parts of a multipart body.
    MmsPartList& Parts() { return parts_; }
    std::uint32_t PartCount() const { return parts_.Count(); }
    MmsPart* PartAt(std::uint32_t i) { return parts_.At(i); }
    bool AppendPart(MmsPart* part) { return parts_.Append(part); }
    bool InsertPart(MmsPart* part, std::uint32_t i) { return parts_.Insert(part, i); }
    bool RemovePart(std::uint32_t i) { return parts_.Remove(i); }

    // ---- Generic header values.
    // The octet of a token field of that name, 0 when there is none.
    std::uint8_t GetByte(const char* name);
    // A new token field: false, and the old field kept, when the octet is
    // outside the field's range or memory runs out.
    bool SetByte(const char* name, std::uint8_t value);
    // True and the phone time when the message has a "Date".
    bool GetDate(std::uint32_t& phone_time);
    bool SetDate(std::uint32_t phone_time);
    // Names the field and adds it, replacing a field of that name; on
    // failure the field is deleted: false.
    bool SetHeaderObject(const char* name, MmsHeaderField* field);

    // ---- The headers of the encapsulation.
    std::uint8_t MessageType() { return GetByte("X-Mms-Message-Type"); }
    bool SetMessageType(std::uint8_t v) { return SetByte("X-Mms-Message-Type", v); }
    const char* TransactionId() { return GetText("X-Mms-Transaction-Id"); }
    bool SetTransactionId(const char* t) { return SetText("X-Mms-Transaction-Id", t) != 0; }
    MmsVersionField* Version();
    bool SetVersion(MmsVersionField* field) { return SetHeaderObject("X-Mms-Mms-Version", field); }
    bool MessageSize(std::uint32_t& out) { return GetNumber("X-Mms-Message-Size", out) != 0; }
    bool SetMessageSize(std::uint32_t v) { return SetNumber("X-Mms-Message-Size", v) != 0; }
    const char* MessageClass() { return GetText("X-Mms-Message-Class"); }
    bool SetMessageClass(const char* t) { return SetText("X-Mms-Message-Class", t) != 0; }
    const char* ContentLocation() { return GetText("X-Mms-Content-Location"); }
    bool SetContentLocation(const char* t) { return SetText("X-Mms-Content-Location", t) != 0; }
    const char* MessageId() { return GetText("Message-Id"); }
    bool SetMessageId(const char* t) { return SetText("Message-Id", t) != 0; }
    const char* Subject(const char** charset = nullptr) { return GetText("Subject", charset); }
    bool SetSubject(const char* t, const char* charset) { return SetText("Subject", t, charset) != 0; }
    const char* ResponseText(const char** charset = nullptr) { return GetText("X-Mms-Response-Text", charset); }
    bool SetResponseText(const char* t, const char* charset) { return SetText("X-Mms-Response-Text", t, charset) != 0; }
    MmsAddressField* To() { return Addresses("To"); }
    MmsAddressField* Cc() { return Addresses("Cc"); }
    MmsAddressField* Bcc() { return Addresses("Bcc"); }
    MmsFromField* From();
    MmsTimeField* DeliveryTime() { return Time("X-Mms-Delivery-Time"); }
    MmsTimeField* Expiry() { return Time("X-Mms-Expiry"); }
    std::uint8_t DeliveryReport() { return GetByte("X-Mms-Delivery-Report"); }
    bool SetDeliveryReport(std::uint8_t v) { return SetByte("X-Mms-Delivery-Report", v); }
    std::uint8_t Priority() { return GetByte("X-Mms-Priority"); }
    bool SetPriority(std::uint8_t v) { return SetByte("X-Mms-Priority", v); }
    std::uint8_t ReadReply() { return GetByte("X-Mms-Read-Reply"); }
    bool SetReadReply(std::uint8_t v) { return SetByte("X-Mms-Read-Reply", v); }
    std::uint8_t ReportAllowed() { return GetByte("X-Mms-Report-Allowed"); }
    bool SetReportAllowed(std::uint8_t v) { return SetByte("X-Mms-Report-Allowed", v); }
    std::uint8_t ResponseStatus() { return GetByte("X-Mms-Response-Status"); }
    bool SetResponseStatus(std::uint8_t v) { return SetByte("X-Mms-Response-Status", v); }
    std::uint8_t SenderVisibility() { return GetByte("X-Mms-Sender-Visibility"); }
    bool SetSenderVisibility(std::uint8_t v) { return SetByte("X-Mms-Sender-Visibility", v); }
    std::uint8_t Status() { return GetByte("X-Mms-Status"); }
    bool SetStatus(std::uint8_t v) { return SetByte("X-Mms-Status", v); }

    // ---- The kind value (2 new, 4 delivery report).
    std::uint8_t Kind() const { return kind_; }
    void SetKind(std::uint8_t kind) { kind_ = kind; }

    // ---- The raw body copy: octets written as the body in place of the
    // parts or the body, unchanged. Takes an engine-heap block (null: none).
    void SetBodyCopy(std::uint8_t* data, std::uint32_t length);
    const std::uint8_t* BodyCopy() const { return body_copy_; }
    std::uint32_t BodyCopyLength() const { return body_copy_length_; }

    // ---- The encoded form.
    // Takes a phone memory block (os_block_alloc) as the kept PDU, freeing
    // one kept before; the message is then in encoded form.
    void KeepPdu(std::uint8_t* data, std::uint32_t length);
    const std::uint8_t* Pdu() const { return pdu_; }
    std::uint32_t PduLength() const { return pdu_length_; }
    bool IsExpanded() const { return encoded_ == 0; }
    // In encoded form: Detach, then the PDU is freed and the message is
    // expanded: 1. When Detach fails the message stays in encoded form,
    // keeping the PDU its values still point into: 0. Expanded: 1.
    int Expand();
    // The kept PDU's length in encoded form, else the measured size of the
    // encoding (0 when it cannot be encoded).
    std::uint32_t EncodedSize(bool validate = true);
    // In encoded form: hands the kept PDU out (a phone memory block the
    // caller frees) and leaves the message empty: MMS_OK. Otherwise encodes
    // into a new phone memory block, which goes to the caller only on
    // MMS_OK (MMS_ERR_NOMEM when none can be had).
    MmsResult TakeEncoded(std::uint8_t*& data, std::uint32_t& length, bool validate = true);
    // TakeEncoded; a message in encoded form is deleted afterwards and the
    // pointer set to null.
    static MmsResult EncodeAndRelease(MmsMessage*& message, std::uint8_t*& data, std::uint32_t& length,
                                      bool validate = true);
    // Only in encoded form: a new m-send-req (fresh transaction id, version
    // 1.0) whose body is a copy of this message's body octets as the PDU
    // holds them, with a copy of this message's "Content-Type" (its
    // parameters included); null when the message is expanded, has no
    // content type or memory runs out.
    MmsMessage* ForwardCopy();
    // Where the body starts in the kept PDU (the decoder sets it).
    void SetBodyOffset(std::uint32_t offset) { body_offset_ = offset; }

private:
    MmsAddressField* Addresses(const char* name);
    MmsTimeField* Time(const char* name);
    MmsHeaderField* OfKind(const char* name, MmsFieldKind kind);
    void ClearFields();

    MmsPartList parts_;
    std::uint8_t* pdu_ = nullptr;
    std::uint32_t pdu_length_ = 0;
    std::uint8_t encoded_ = 0;
    std::uint32_t body_offset_ = 0;
    std::uint8_t* body_copy_ = nullptr;
    std::uint32_t body_copy_length_ = 0;
    std::uint8_t kind_ = MMS_KIND_NEW;
};

// A new empty message; null when memory runs out.
MmsMessage* mms_message_new();
// A new m-send-req with a fresh 10-character transaction id and version
// 1.0; null when any step fails.
MmsMessage* mms_message_new_request();
