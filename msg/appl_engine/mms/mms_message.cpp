#include "mms_message.h"

#include <cstring>

#include "mms_pdu.h"
#include "mms_random.h"
#include "os_mem.h"

MmsMessage::~MmsMessage() {
    os_block_dealloc(pdu_);
    engine_free(body_copy_);
}

int MmsMessage::Detach() {
    if (!MmsPart::Detach()) return 0;
    return parts_.Detach();
}

void MmsMessage::ForgetBorrowed() {
    MmsPart::ForgetBorrowed();
    parts_.ForgetBorrowed();
}

MmsHeaderField* MmsMessage::OfKind(const char* name, MmsFieldKind kind) {
    MmsHeaderField* field = FindField(name);
    return field && field->Kind() == kind ? field : nullptr;
}

std::uint8_t MmsMessage::GetByte(const char* name) {
    auto* field = static_cast<MmsTokenField*>(OfKind(name, MmsFieldKind::Token));
    return field ? field->Get() : 0;
}

bool MmsMessage::SetByte(const char* name, std::uint8_t value) {
    auto* field = new MmsTokenField;
    if (!field) return false;
    if (!field->SetName(name) || !field->Set(value)) {
        delete field;
        return false;
    }
    return AddField(field) != 0;
}

bool MmsMessage::GetDate(std::uint32_t& phone_time) {
    auto* field = static_cast<MmsDateField*>(OfKind("Date", MmsFieldKind::Date));
    if (!field) return false;
    phone_time = field->GetTime();
    return true;
}

bool MmsMessage::SetDate(std::uint32_t phone_time) {
    auto* field = new MmsDateField;
    if (!field) return false;
    field->SetTime(phone_time);
    return SetHeaderObject("Date", field);
}

bool MmsMessage::SetHeaderObject(const char* name, MmsHeaderField* field) {
    if (!field) return false;
    if (!field->SetName(name)) {
        delete field;
        return false;
    }
    return AddField(field) != 0;
}

MmsVersionField* MmsMessage::Version() {
    return static_cast<MmsVersionField*>(OfKind("X-Mms-Mms-Version", MmsFieldKind::Version));
}

MmsFromField* MmsMessage::From() { return static_cast<MmsFromField*>(OfKind("From", MmsFieldKind::From)); }

MmsAddressField* MmsMessage::Addresses(const char* name) {
    return static_cast<MmsAddressField*>(OfKind(name, MmsFieldKind::Address));
}

MmsTimeField* MmsMessage::Time(const char* name) {
    return static_cast<MmsTimeField*>(OfKind(name, MmsFieldKind::Time));
}

void MmsMessage::SetBodyCopy(std::uint8_t* data, std::uint32_t length) {
    engine_free(body_copy_);
    body_copy_ = data;
    body_copy_length_ = data ? length : 0;
}

void MmsMessage::KeepPdu(std::uint8_t* data, std::uint32_t length) {
    if (pdu_ != data) os_block_dealloc(pdu_);
    pdu_ = data;
    pdu_length_ = data ? length : 0;
    encoded_ = data ? 1 : 0;
}

int MmsMessage::Expand() {
    if (!encoded_) return 1;
    if (!Detach()) return 0;
    os_block_dealloc(pdu_);
    pdu_ = nullptr;
    pdu_length_ = 0;
    encoded_ = 0;
    return 1;
}

std::uint32_t MmsMessage::EncodedSize(bool validate) {
    if (encoded_) return pdu_length_;
    std::uint32_t length = 0;
    return mms_pdu_measure(*this, validate, length) == MMS_OK ? length : 0;
}

void MmsMessage::ClearFields() {
    while (MmsHeaderField* field = FieldAt(0)) RemoveField(field->GetName());
    while (parts_.Count() > 0) parts_.Remove(0);
    ClearBody();
}

MmsResult MmsMessage::TakeEncoded(std::uint8_t*& data, std::uint32_t& length, bool validate) {
    data = nullptr;
    length = 0;
    if (encoded_) {
        // The values borrow from the PDU that leaves with the caller.
        ClearFields();
        data = pdu_;
        length = pdu_length_;
        pdu_ = nullptr;
        pdu_length_ = 0;
        encoded_ = 0;
        return MMS_OK;
    }
    std::uint32_t size = 0;
    MmsResult r = mms_pdu_measure(*this, validate, size);
    if (r != MMS_OK) return r;
    auto* buffer = static_cast<std::uint8_t*>(os_block_alloc(size == 0 ? 1 : size));
    if (!buffer) return MMS_ERR_NOMEM;
    std::uint32_t written = 0;
    r = mms_pdu_encode(*this, buffer, size, validate, written);
    if (r != MMS_OK) {
        os_block_dealloc(buffer);
        return r;
    }
    data = buffer;
    length = written;
    return MMS_OK;
}

MmsResult MmsMessage::EncodeAndRelease(MmsMessage*& message, std::uint8_t*& data, std::uint32_t& length,
                                       bool validate) {
    data = nullptr;
    length = 0;
    if (!message) return MMS_ERR_UNKNOWN;
    const bool wrapper = !message->IsExpanded();
    const MmsResult r = message->TakeEncoded(data, length, validate);
    if (wrapper) {
        delete message;
        message = nullptr;
    }
    return r;
}

MmsMessage* MmsMessage::ForwardCopy() {
    MmsContentTypeField* type = GetContentType();
    if (!encoded_ || !type || body_offset_ > pdu_length_) return nullptr;
    MmsMessage* copy = mms_message_new_request();
    if (!copy) return nullptr;
    const std::uint32_t length = pdu_length_ - body_offset_;
    auto* body = static_cast<std::uint8_t*>(engine_alloc(length));
    auto* copied_type = new MmsContentTypeField;
    bool ok = body && copied_type && copied_type->SetType(type->GetType()) &&
              copied_type->SetSubtype(type->GetSubtype(), true);
    for (std::uint32_t i = 0; ok && i < type->Params().Count(); ++i) {
        ok = copied_type->Params().Set(type->Params().NameAt(i), type->Params().ValueAt(i), true, true);
    }
    if (ok) {
        std::memcpy(body, pdu_ + body_offset_, length);
        copy->SetBodyCopy(body, length);
        body = nullptr;
        ok = copy->SetContentType(copied_type) != 0;
        copied_type = nullptr;  // the message took it, kept or deleted
    }
    engine_free(body);
    delete copied_type;
    if (!ok) {
        delete copy;
        return nullptr;
    }
    return copy;
}

MmsMessage* mms_message_new() { return new MmsMessage; }

MmsMessage* mms_message_new_request() {
    MmsMessage* message = mms_message_new();
    if (!message) return nullptr;
    char* id = mms_random_id(MMS_REQUEST_ID_LENGTH);
    auto* version = new MmsVersionField;
    bool ok = id && version && message->SetMessageType(MMS_M_SEND_REQ) && message->SetTransactionId(id);
    if (ok) ok = version->SetMajor(1) && version->SetMinor(0);
    if (ok) {
        ok = message->SetVersion(version);
        version = nullptr;  // the message took it, kept or deleted
    }
    engine_free(id);
    delete version;
    if (!ok) {
        delete message;
        return nullptr;
    }
    return message;
}
