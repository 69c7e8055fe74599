#include "mms_message_builder.h"

#include <cstring>

#include "mms_address.h"
#include "mms_header_fields.h"
#include "mms_message.h"

namespace {

template <class Field>
Field* NewField(const char* address, const char* name) {
    MmsAddress* entry = MmsMessageBuilder::NewAddress(address, name);
    auto* field = entry ? new Field : nullptr;
    if (!field || !field->Append(entry)) {
        delete entry;
        delete field;
        return nullptr;
    }
    return field;
}

bool IsRecipientField(const char* field) {
    return field && (std::strcmp(field, "To") == 0 || std::strcmp(field, "Cc") == 0 || std::strcmp(field, "Bcc") == 0);
}

}  // namespace

MmsAddress* MmsMessageBuilder::NewAddress(const char* address, const char* name, const char* charset) {
    if (!address) return nullptr;
    auto* entry = new MmsAddress(0);
    if (!entry) return nullptr;
    const bool ok = entry->SetAddress(address) && (!name || entry->SetName(name)) &&
                    (!charset || entry->SetCharset(charset));
    if (!ok) {
        delete entry;
        return nullptr;
    }
    return entry;
}

MmsAddressField* MmsMessageBuilder::NewAddressField(const char* address, const char* name) {
    return NewField<MmsAddressField>(address, name);
}

MmsFromField* MmsMessageBuilder::NewFromField(const char* address, const char* name) {
    return NewField<MmsFromField>(address, name);
}

bool MmsMessageBuilder::AddRecipient(MmsMessage& message, const char* field, const char* address,
                                     const char* name) {
    if (!IsRecipientField(field)) return false;
    MmsAddressField* existing = std::strcmp(field, "To") == 0   ? message.To()
                                : std::strcmp(field, "Cc") == 0 ? message.Cc()
                                                                : message.Bcc();
    if (!existing) {
        MmsAddressField* made = NewAddressField(address, name);
        return made && message.SetHeaderObject(field, made);
    }
    MmsAddress* entry = NewAddress(address, name);
    if (!entry) return false;
    if (!existing->Append(entry)) {
        delete entry;
        return false;
    }
    return true;
}

bool MmsMessageBuilder::SetSender(MmsMessage& message, const char* address, const char* name) {
    MmsFromField* from = NewFromField(address, name);
    return from && message.SetHeaderObject("From", from);
}
