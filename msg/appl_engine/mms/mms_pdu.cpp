#include "mms_pdu.h"

#include <cstring>

#include "engine_trace.h"
#include "mms_strings.h"
#include "os_mem.h"

namespace {

// The "From" octets of an m-send-req that has none: the server inserts the
// sender's address.
constexpr std::uint8_t kInsertAddressFrom[] = {0x89, 0x01, 0x81};
constexpr std::uint8_t kPriorityNormal = 0x81;
constexpr std::uint8_t kReportAllowedYes = 0x80;
constexpr std::uint8_t kNo = 0x81;
constexpr const char* kPersonal = "Personal";
constexpr const char* kMultipart = "multipart";
constexpr const char* kContentDuration = "Content-Duration";
// Part header codes that the decoder keeps.
constexpr std::uint8_t kPartContentLocation = 0x0E;
constexpr std::uint8_t kPartContentDisposition = 0x2E;
constexpr std::uint8_t kPartContentId = 0x40;

// The running length of the PDU being written or measured.
class Out {
public:
    Out(std::uint8_t* buffer, bool measure, std::uint32_t capacity)
        : buffer_(buffer), measure_(measure), capacity_(measure ? 0 : capacity) {}

    bool Measuring() const { return measure_; }
    std::uint8_t* At() const { return measure_ ? nullptr : buffer_ + used_; }
    std::uint32_t Room() const { return measure_ ? 0 : capacity_ - used_; }
    std::uint32_t Used() const { return used_; }

    MmsResult Done(MmsResult r, std::uint32_t n) {
        if (r != MMS_OK) return r;
        if (n > 0xFFFFFFFFu - used_) return MMS_ERR_SPACE;
        used_ += n;
        return MMS_OK;
    }
    MmsResult Bytes(const std::uint8_t* data, std::uint32_t n) {
        if (!measure_) {
            if (n > Room()) return MMS_ERR_SPACE;
            if (n > 0) std::memcpy(buffer_ + used_, data, n);
        }
        return Done(MMS_OK, n);
    }

private:
    std::uint8_t* buffer_;
    bool measure_;
    std::uint32_t capacity_;
    std::uint32_t used_ = 0;
};

bool IsAddressId(std::uint8_t id) {
    return id == MMS_FIELD_TO || id == MMS_FIELD_CC || id == MMS_FIELD_BCC || id == MMS_FIELD_FROM;
}

bool TypeIsMultipart(MmsContentTypeField* type) {
    return type && type->GetType() && mms_strcasecmp(type->GetType(), kMultipart) == 0;
}

// One field: its code (or its name as text) and its value. The address
// fields write their codes themselves.
MmsResult WriteField(Out& out, MmsHeaderField& field, bool part) {
    std::uint32_t n = 0;
    const char* name = field.GetName();
    MmsResult r = MMS_OK;
    if (part || !IsAddressId(field.NameId())) {
        std::uint8_t code = 0;
        if (mms_table_code_by_name(part ? mms_part_header_table : mms_header_table, name, code)) {
            r = out.Done(mms_put_short_integer(out.At(), out.Room(), code, n, out.Measuring()), n);
        } else {
            r = out.Done(mms_put_text_string(out.At(), out.Room(), name, n, out.Measuring()), n);
        }
        if (r != MMS_OK) return r;
    }
    return out.Done(field.Encode(out.At(), out.Measuring(), out.Room(), n, part), n);
}

MmsResult WriteParts(Out& out, MmsPartList& parts);

// The octets of a part's data: its nested body, or its body.
MmsResult DataLength(MmsPart& part, std::uint32_t& length) {
    if (MmsMultipart* multipart = part.AsMultipart()) {
        Out measure(nullptr, true, 0);
        const MmsResult r = WriteParts(measure, multipart->Children());
        length = measure.Used();
        return r;
    }
    length = part.BodyLength();
    return MMS_OK;
}

// The content type in part form and every other part header.
MmsResult WritePartHeaders(Out& out, MmsPart& part, MmsContentTypeField& type) {
    std::uint32_t n = 0;
    MmsResult r = out.Done(type.Encode(out.At(), out.Measuring(), out.Room(), n, true), n);
    for (std::uint16_t i = 0; r == MMS_OK && i < part.FieldCount(); ++i) {
        MmsHeaderField* field = part.FieldAt(i);
        if (field->NameId() == MMS_FIELD_CONTENT_TYPE) continue;
        r = WriteField(out, *field, true);
    }
    return r;
}

MmsResult WriteParts(Out& out, MmsPartList& parts) {
    std::uint32_t n = 0;
    MmsResult r = out.Done(mms_put_uintvar(out.At(), out.Room(), parts.Count(), n, out.Measuring()), n);
    for (std::uint32_t i = 0; r == MMS_OK && i < parts.Count(); ++i) {
        MmsPart& part = *parts.At(i);
        MmsContentTypeField* type = part.GetContentType();
        if (!type) return MMS_ERR_UNKNOWN;
        Out headers(nullptr, true, 0);
        std::uint32_t data = 0;
        r = WritePartHeaders(headers, part, *type);
        if (r == MMS_OK) r = DataLength(part, data);
        if (r == MMS_OK) r = out.Done(mms_put_uintvar(out.At(), out.Room(), headers.Used(), n, out.Measuring()), n);
        if (r == MMS_OK) r = out.Done(mms_put_uintvar(out.At(), out.Room(), data, n, out.Measuring()), n);
        if (r == MMS_OK) r = WritePartHeaders(out, part, *type);
        if (r != MMS_OK) break;
        if (MmsMultipart* multipart = part.AsMultipart()) {
            r = WriteParts(out, multipart->Children());
        } else {
            r = out.Bytes(part.Body(), part.BodyLength());
        }
    }
    return r;
}

bool Valid(MmsMessage& message) {
    if (!message.FindField("X-Mms-Message-Type") || !message.FindField("X-Mms-Transaction-Id") ||
        !message.FindField("X-Mms-Mms-Version")) {
        return false;
    }
    switch (message.MessageType()) {
        case MMS_M_SEND_REQ:
            return message.GetContentType() &&
                   (message.FindField("To") || message.FindField("Cc") || message.FindField("Bcc"));
        case MMS_M_NOTIFYRESP_IND:
            return message.FindField("X-Mms-Status") != nullptr;
        case MMS_M_ACKNOWLEDGE_IND:
            return true;
        default:
            return false;
    }
}

// The fields that a message type leaves out at their default values.
bool LeftOut(MmsMessage& message, std::uint8_t type, MmsHeaderField& field) {
    switch (field.NameId()) {
        case MMS_FIELD_X_MMS_MESSAGE_TYPE:
        case MMS_FIELD_X_MMS_TRANSACTION_ID:
        case MMS_FIELD_X_MMS_MMS_VERSION:
        case MMS_FIELD_CONTENT_TYPE:
            return true;
        default:
            break;
    }
    if (type == MMS_M_SEND_REQ) {
        switch (field.NameId()) {
            case MMS_FIELD_X_MMS_MESSAGE_CLASS: {
                const char* value = message.MessageClass();
                return value && mms_strcasecmp(value, kPersonal) == 0;
            }
            case MMS_FIELD_X_MMS_EXPIRY:
                return field.Kind() == MmsFieldKind::Time &&
                       static_cast<MmsTimeField&>(field).GetTime() == 0xFFFFFFFFu;
            case MMS_FIELD_X_MMS_DELIVERY_TIME:
                return field.Kind() == MmsFieldKind::Time && !static_cast<MmsTimeField&>(field).IsAbsolute() &&
                       static_cast<MmsTimeField&>(field).GetTime() == 0;
            case MMS_FIELD_X_MMS_PRIORITY:
                return field.Kind() == MmsFieldKind::Token &&
                       static_cast<MmsTokenField&>(field).Get() == kPriorityNormal;
            default:
                return false;
        }
    }
    if ((type == MMS_M_NOTIFYRESP_IND || type == MMS_M_ACKNOWLEDGE_IND) &&
        field.NameId() == MMS_FIELD_X_MMS_REPORT_ALLOWED) {
        return field.Kind() == MmsFieldKind::Token && static_cast<MmsTokenField&>(field).Get() == kReportAllowedYes;
    }
    return false;
}

MmsResult Encode(MmsMessage& message, Out& out, bool validate) {
    if (validate && !Valid(message)) return MMS_ERR_UNKNOWN;
    const std::uint8_t type = message.MessageType();
    MmsResult r = MMS_OK;
    for (const char* name : {"X-Mms-Message-Type", "X-Mms-Transaction-Id", "X-Mms-Mms-Version"}) {
        if (MmsHeaderField* field = message.FindField(name)) r = WriteField(out, *field, false);
        if (r != MMS_OK) return r;
    }
    if (type == MMS_M_SEND_REQ && !message.FindField("From")) {
        r = out.Bytes(kInsertAddressFrom, sizeof kInsertAddressFrom);
        if (r != MMS_OK) return r;
    }
    for (std::uint16_t i = 0; i < message.FieldCount(); ++i) {
        MmsHeaderField& field = *message.FieldAt(i);
        if (LeftOut(message, type, field)) continue;
        r = WriteField(out, field, false);
        if (r != MMS_OK) return r;
    }
    // The body follows the content type, whatever the message type.
    if (MmsHeaderField* field = message.FindField("Content-Type")) {
        r = WriteField(out, *field, false);
        if (r != MMS_OK) return r;
    }
    if (message.BodyCopy()) return out.Bytes(message.BodyCopy(), message.BodyCopyLength());
    if (TypeIsMultipart(message.GetContentType())) return WriteParts(out, message.Parts());
    return out.Bytes(message.Body(), message.BodyLength());
}

// ---- Reading ----

MmsHeaderField* NewMessageField(std::uint8_t id) {
    switch (id) {
        case MMS_FIELD_BCC:
        case MMS_FIELD_CC:
        case MMS_FIELD_TO:
            return new MmsAddressField;
        case MMS_FIELD_FROM:
            return new MmsFromField;
        case MMS_FIELD_CONTENT_TYPE:
            return new MmsContentTypeField;
        case MMS_FIELD_DATE:
            return new MmsDateField;
        case MMS_FIELD_X_MMS_DELIVERY_TIME:
        case MMS_FIELD_X_MMS_EXPIRY:
            return new MmsTimeField;
        case MMS_FIELD_X_MMS_MMS_VERSION:
            return new MmsVersionField;
        case MMS_FIELD_X_MMS_MESSAGE_SIZE:
            return new MmsNumericField;
        case MMS_FIELD_X_MMS_CONTENT_LOCATION:
        case MMS_FIELD_X_MMS_MESSAGE_CLASS:
        case MMS_FIELD_MESSAGE_ID:
        case MMS_FIELD_X_MMS_RESPONSE_TEXT:
        case MMS_FIELD_SUBJECT:
        case MMS_FIELD_X_MMS_TRANSACTION_ID:
            return new MmsTextField;
        default:
            return new MmsTokenField;
    }
}

bool DroppedOnly(MmsResult r) { return r == MMS_ERR_FORMAT || r == MMS_ERR_FORM || r == MMS_ERR_RANGE; }

class Decoder {
public:
    explicit Decoder(MmsMessage& message) : message_(message) {}

    MmsResult Headers(const std::uint8_t* p, std::uint32_t length, std::uint32_t& pos);
    MmsResult Body(const std::uint8_t* p, std::uint32_t length, MmsPartList& into, std::uint32_t level,
                   std::uint32_t& consumed);
    bool AnyField() const { return any_field_; }

private:
    MmsResult Field(std::uint8_t id, const std::uint8_t* value, std::uint32_t size);
    MmsResult Entry(const std::uint8_t* p, std::uint32_t length, MmsPartList& into, std::uint32_t level,
                    std::uint32_t& consumed);
    MmsResult PartHeaders(const std::uint8_t* p, std::uint32_t length, MmsPart& part);

    MmsMessage& message_;
    std::uint32_t froms_ = 0;
    std::uint32_t addresses_ = 0;
    std::uint32_t entries_ = 0;
    bool any_field_ = false;
};

MmsResult Decoder::Field(std::uint8_t id, const std::uint8_t* value, std::uint32_t size) {
    const char* name = mms_field_names[id];
    MmsHeaderField* existing = IsAddressId(id) ? message_.FindField(name) : nullptr;
    if (existing && existing->Kind() != MmsFieldKind::Address && existing->Kind() != MmsFieldKind::From) {
        existing = nullptr;
    }
    MmsHeaderField* field = existing ? existing : NewMessageField(id);
    if (!field) return MMS_ERR_NOMEM;
    auto* entries = IsAddressId(id) ? static_cast<MmsAddressEntriesField*>(field) : nullptr;
    const std::uint32_t before = entries ? entries->Count() : 0;
    field->SetName(name);
    std::uint32_t consumed = 0;
    MmsResult r = field->Decode(value, size, consumed, false);
    if (r == MMS_OK && consumed != size) r = MMS_ERR_FORMAT;
    if (r == MMS_OK) {
        if (!existing && !message_.AddField(field)) return MMS_ERR_NOMEM;
        any_field_ = true;
        return MMS_OK;
    }
    if (existing) {
        while (entries->Count() > before) entries->Remove(entries->Count() - 1);
    } else {
        delete field;
    }
    if (DroppedOnly(r)) {
        engine_debug_printf("MMS PDU: field %s dropped (%u)\n", name, static_cast<unsigned>(r));
        return MMS_OK;
    }
    return r;
}

MmsResult Decoder::Headers(const std::uint8_t* p, std::uint32_t length, std::uint32_t& pos) {
    while (pos < length) {
        std::uint8_t id = MMS_FIELD_NONE;
        if (p[pos] >= 0x80) {
            const char* name = nullptr;
            if (mms_table_name_by_code(mms_header_table, p[pos] & 0x7F, name)) id = mms_field_name_id(name);
            ++pos;
        } else {
            const char* name = nullptr;
            std::uint32_t n = 0;
            const MmsResult r = mms_get_text_string(p + pos, length - pos, name, n);
            if (r != MMS_OK) return r;
            pos += n;
        }
        std::uint32_t size = 0;
        const MmsResult r = mms_value_size(p + pos, length - pos, size);
        if (r != MMS_OK) return r;
        bool read = id != MMS_FIELD_NONE;
        if (id == MMS_FIELD_FROM && froms_++ > 0) read = false;
        if ((id == MMS_FIELD_TO || id == MMS_FIELD_CC || id == MMS_FIELD_BCC) &&
            addresses_++ >= MMS_PDU_MAX_ADDRESSES) {
            read = false;
        }
        if (read) {
            const MmsResult f = Field(id, p + pos, size);
            if (f != MMS_OK) return f;
        }
        pos += size;
        if (id == MMS_FIELD_CONTENT_TYPE) break;
    }
    return MMS_OK;
}

MmsResult Decoder::PartHeaders(const std::uint8_t* p, std::uint32_t length, MmsPart& part) {
    std::uint32_t pos = 0;
    while (pos < length) {
        std::uint8_t id = MMS_FIELD_NONE;
        if (p[pos] >= 0x80) {
            switch (p[pos] & 0x7F) {
                case kPartContentLocation:
                    id = MMS_FIELD_CONTENT_LOCATION;
                    break;
                case kPartContentId:
                    id = MMS_FIELD_CONTENT_ID;
                    break;
                case kPartContentDisposition:
                    id = MMS_FIELD_CONTENT_DISPOSITION;
                    break;
                default:
                    break;
            }
            ++pos;
        } else {
            const char* name = nullptr;
            std::uint32_t n = 0;
            const MmsResult r = mms_get_text_string(p + pos, length - pos, name, n);
            if (r != MMS_OK) return r;
            if (std::strcmp(name, kContentDuration) == 0) id = MMS_FIELD_CONTENT_DURATION;
            pos += n;
        }
        std::uint32_t size = 0;
        MmsResult r = mms_value_size(p + pos, length - pos, size);
        if (r != MMS_OK) return r;
        if (id != MMS_FIELD_NONE) {
            MmsHeaderField* field = nullptr;
            if (id == MMS_FIELD_CONTENT_DISPOSITION) {
                field = new MmsContentDispositionField;
            } else if (id == MMS_FIELD_CONTENT_DURATION) {
                field = new MmsNumericField;
            } else {
                field = new MmsTextField;
            }
            if (!field) return MMS_ERR_NOMEM;
            field->SetName(mms_field_names[id]);
            std::uint32_t consumed = 0;
            r = field->Decode(p + pos, size, consumed, true);
            if (r == MMS_OK && consumed != size) r = MMS_ERR_FORMAT;
            if (r == MMS_OK) {
                if (!part.AddField(field)) return MMS_ERR_NOMEM;
            } else {
                delete field;
                if (r != MMS_ERR_FORM && r != MMS_ERR_RANGE) return r;
            }
        }
        pos += size;
    }
    return MMS_OK;
}

MmsResult Decoder::Entry(const std::uint8_t* p, std::uint32_t length, MmsPartList& into, std::uint32_t level,
                         std::uint32_t& consumed) {
    std::uint32_t headers = 0, data = 0, n = 0, pos = 0;
    MmsResult r = mms_get_uintvar(p, length, headers, n);
    if (r != MMS_OK) return r;
    pos += n;
    r = mms_get_uintvar(p + pos, length - pos, data, n);
    if (r != MMS_OK) return r;
    pos += n;
    if (headers > length - pos || data > length - pos - headers) return MMS_ERR_SPACE;
    const std::uint8_t* head = p + pos;
    const std::uint8_t* body = head + headers;
    consumed = pos + headers + data;

    auto* type = new MmsContentTypeField;
    if (!type) return MMS_ERR_NOMEM;
    std::uint32_t used = 0;
    r = type->Decode(head, headers, used, true);
    if (r != MMS_OK) {
        delete type;
        return r;
    }
    const bool multipart = TypeIsMultipart(type);
    if (multipart && level > MMS_PDU_MAX_NESTING) {
        engine_debug_printf("MMS PDU: multipart part nested too deep, dropped\n");
        delete type;
        return MMS_OK;
    }
    MmsPart* part = multipart ? new MmsMultipart : new MmsPart;
    if (!part) {
        delete type;
        return MMS_ERR_NOMEM;
    }
    type->SetName("Content-Type");
    r = part->AddField(type) ? MMS_OK : MMS_ERR_NOMEM;
    if (r == MMS_OK) r = PartHeaders(head + used, headers - used, *part);
    if (r == MMS_OK) {
        if (multipart) {
            std::uint32_t nested = 0;
            r = Body(body, data, part->AsMultipart()->Children(), level + 1, nested);
            if (r == MMS_OK && nested != data) r = MMS_ERR_FORMAT;
            // The entries read before the limit stay with their parent.
            if (r == MMS_ERR_TOO_MANY) {
                if (!into.Append(part)) delete part;
                return r;
            }
        } else {
            part->SetBody(body, data, MMS_BODY_BORROW);
        }
    }
    if (r == MMS_OK && !into.Append(part)) r = MMS_ERR_NOMEM;
    if (r != MMS_OK) delete part;
    return r;
}

MmsResult Decoder::Body(const std::uint8_t* p, std::uint32_t length, MmsPartList& into, std::uint32_t level,
                        std::uint32_t& consumed) {
    std::uint32_t count = 0, pos = 0;
    MmsResult r = mms_get_uintvar(p, length, count, pos);
    if (r != MMS_OK) return r;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (entries_ >= MMS_PDU_MAX_ENTRIES) return MMS_ERR_TOO_MANY;
        ++entries_;
        std::uint32_t n = 0;
        r = Entry(p + pos, length - pos, into, level, n);
        if (r != MMS_OK) return r;
        pos += n;
    }
    consumed = pos;
    return MMS_OK;
}

}  // namespace

MmsResult mms_pdu_measure(MmsMessage& message, bool validate, std::uint32_t& length) {
    Out out(nullptr, true, 0);
    const MmsResult r = Encode(message, out, validate);
    length = r == MMS_OK ? out.Used() : 0;
    return r;
}

MmsResult mms_pdu_encode(MmsMessage& message, std::uint8_t* buffer, std::uint32_t capacity, bool validate,
                         std::uint32_t& length) {
    length = 0;
    if (!buffer && capacity > 0) return MMS_ERR_SPACE;
    Out out(buffer, false, buffer ? capacity : 0);
    const MmsResult r = Encode(message, out, validate);
    if (r == MMS_OK) length = out.Used();
    return r;
}

MmsResult mms_pdu_decode(std::uint8_t* data, std::uint32_t length, MmsMessage*& message) {
    message = nullptr;
    if (!data) length = 0;
    MmsMessage* decoded = mms_message_new();
    if (!decoded) {
        os_block_dealloc(data);
        return MMS_ERR_NOMEM;
    }
    decoded->KeepPdu(data, length);
    Decoder decoder(*decoded);
    std::uint32_t pos = 0;
    MmsResult r = decoder.Headers(data, length, pos);

    const std::uint8_t type = decoded->MessageType();
    if (type == MMS_M_RETRIEVE_CONF) {
        if (!decoded->FindField("X-Mms-Message-Class")) decoded->SetMessageClass(kPersonal);
        if (!decoded->FindField("X-Mms-Priority")) decoded->SetPriority(kPriorityNormal);
        if (!decoded->FindField("X-Mms-Delivery-Report")) decoded->SetDeliveryReport(kNo);
        if (!decoded->FindField("X-Mms-Read-Reply")) decoded->SetReadReply(kNo);
    } else if (type == MMS_M_DELIVERY_IND) {
        decoded->SetKind(MMS_KIND_DELIVERY_REPORT);
    }

    decoded->SetBodyOffset(pos);
    if (r == MMS_OK) {
        if (TypeIsMultipart(decoded->GetContentType())) {
            std::uint32_t consumed = 0;
            r = decoder.Body(data + pos, length - pos, decoded->Parts(), 1, consumed);
            if (r == MMS_OK && consumed != length - pos) r = MMS_ERR_FORMAT;
        } else if (pos < length) {
            decoded->SetBody(data + pos, length - pos, MMS_BODY_BORROW);
        }
    }
    if (r != MMS_OK && r != MMS_ERR_NOMEM) {
        engine_debug_printf("MMS PDU: malformed (%u)\n", static_cast<unsigned>(r));
        r = MMS_ERR_FORMAT;
    }
    if (!decoder.AnyField()) {
        delete decoded;
        return r == MMS_OK ? MMS_ERR_FORMAT : r;
    }
    message = decoded;
    return r;
}
