#include "sms_stored_msg.h"

#include <cstring>

#include "sms_mem_events.h"
#include "sms_mem_msg.h"
#include "sms_mem_state.h"
#include "sms_mem_trace.h"
#include "sms_msg.h"
#include "sms_tpdu.h"
#include "ucs2.h"

namespace {

// ---- StoredMessage ----

StoredMessage* Sm(void* obj) { return static_cast<StoredMessage*>(obj); }

void DropMessage(StoredMessage* sm) {
    if (sm->message) ooc_send0(sm->message, OOC_DELETE);
    sm->message = nullptr;
}

OocWord SmConstruct(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    StoredMessage* sm = Sm(obj);
    sm->message = nullptr;
    sm->status = 0;
    sm->location = 0;
    sm->folder = 0;
    sm->refs = 1;
    return ooc_ptr(obj);
}

OocWord SmAddRef(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    ++Sm(obj)->refs;
    return 0;
}

OocWord SmDelete(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    StoredMessage* sm = Sm(obj);
    if (sm->refs > 1) {
        --sm->refs;
        return 0;
    }
    sm->refs = 0;
    return ooc_send_super(&StoredMessage_Class, obj, id, a1, a2, a3);
}

OocWord SmFinalize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    DropMessage(Sm(obj));
    return 0;
}

OocWord SmFromSimImage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StoredMessage* sm = Sm(obj);
    DropMessage(sm);
    const auto* image = ooc_as<const SmsTpduRecord>(a1);
    if (!image) return 0;
    sm->status = image->sim_status;
    sm->location = image->record_number;
    std::uint8_t* record = sms_tpdu_to_subblock(image);
    if (record) {
        if (sm->status & SMS_STATUS_IN_USE)
            sm->message = sms_message_class_create(record, sms_record_length(record, SMS_TPDU_RECORD_SIZE));
        sms_buf_free(record);
    }
    return 0;
}

OocWord SmToSimImage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StoredMessage* sm = Sm(obj);
    auto* image = ooc_as<std::uint8_t>(a1);
    image[3] = static_cast<std::uint8_t>(sm->location);
    if (sm->message) {
        image[0] = sm->status;
        return ooc_send1(sm->message, TM_TO_SIM_IMAGE, a1);
    }
    image[0] = 0;
    return 0;
}

OocWord SmSetLocation(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Sm(obj)->location = static_cast<std::uint16_t>(a1);
    return 0;
}
OocWord SmGetLocation(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Sm(obj)->location; }
OocWord SmSetFolder(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Sm(obj)->folder = static_cast<std::uint8_t>(a1);
    return 0;
}
OocWord SmGetFolder(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return sms_store_folder_of(Sm(obj)->folder, Sm(obj)->status);
}

OocWord SmToPhoneImage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StoredMessage* sm = Sm(obj);
    auto* image = ooc_as<std::uint8_t>(a1);
    image[1] = sm->folder;
    std::memcpy(image + 2, &sm->location, sizeof sm->location);
    image[5] = 1;
    if (sm->message) {
        image[4] = sm->status;
        ooc_send1(sm->message, TM_TO_PHONE_IMAGE, ooc_ptr(image + SMS_PHONE_IMAGE_HEAD));
    } else {
        image[4] = 0;
    }
    return 0;
}

OocWord SmFromPhoneImage(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    StoredMessage* sm = Sm(obj);
    DropMessage(sm);
    const auto* image = ooc_as<const std::uint8_t>(a1);
    const auto size = static_cast<std::uint32_t>(a2);
    if (!image || size < SMS_PHONE_IMAGE_HEAD) {
        SMS_STORE_TRACE("*** sms store: phone image of %u bytes dropped\n", size);
        sm->status = 0;
        return 0;
    }
    sm->status = image[4];
    std::memcpy(&sm->location, image + 2, sizeof sm->location);
    sm->folder = image[1];
    sm->message = sms_message_from_phone_record(image + SMS_PHONE_IMAGE_HEAD,
                                                size - static_cast<std::uint32_t>(SMS_PHONE_IMAGE_HEAD));
    return 0;
}

OocWord SmFillHeader(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StoredMessage* sm = Sm(obj);
    auto* header = ooc_as<SmsMessageHeader>(a1);
    header->location = sm->location;
    header->folder = static_cast<std::uint8_t>(SmGetFolder(obj, 0, 0, 0, 0));
    if (sm->message) {
        header->status = sm->status;
        ooc_send1(sm->message, TM_FILL_HEADER, a1);
    } else {
        header->status = 0;
    }
    return 0;
}

OocWord SmIsUsed(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Sm(obj)->status & SMS_STATUS_IN_USE; }

OocWord SmMatches(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return Sm(obj)->message ? ooc_send1(Sm(obj)->message, TM_MATCHES, a1) : 0;
}

OocWord SmMarkRead(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StoredMessage* sm = Sm(obj);
    if (sm->status != SMS_STATUS_UNREAD || !a1) return 0;
    ooc_send(ooc_as<void>(a1), MM_SET_STATUS, sm->location, SMS_STATUS_READ, sm->folder);
    sms_memory_ind_send(SMS_MEM_READ_IND);
    return 0;
}

OocWord SmGetTextMessage(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(Sm(obj)->message); }

OocWord SmSetTextMessage(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    StoredMessage* sm = Sm(obj);
    if (sm->message != ooc_as<void>(a1)) DropMessage(sm);
    sm->message = ooc_as<void>(a1);
    return 0;
}

OocWord SmSetStatus(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Sm(obj)->status = static_cast<std::uint8_t>(a1);
    return 0;
}
OocWord SmGetStatus(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return Sm(obj)->status; }

OocWord SmGetSize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return Sm(obj)->message ? ooc_send0(Sm(obj)->message, TM_GET_SIZE) : 0;
}

const OocEvent kStoredEvents[] = {
    {OOC_CONSTRUCT, SmConstruct},
    {OOC_DELETE, SmDelete},
    {OOC_FINALIZE, SmFinalize},
    {SM_FROM_SIM_IMAGE, SmFromSimImage},
    {SM_TO_SIM_IMAGE, SmToSimImage},
    {SM_SET_LOCATION, SmSetLocation},
    {SM_GET_LOCATION, SmGetLocation},
    {SM_SET_FOLDER, SmSetFolder},
    {SM_GET_FOLDER, SmGetFolder},
    {SM_TO_PHONE_IMAGE, SmToPhoneImage},
    {SM_FROM_PHONE_IMAGE, SmFromPhoneImage},
    {SM_FILL_HEADER, SmFillHeader},
    {SM_IS_USED, SmIsUsed},
    {SM_MATCHES, SmMatches},
    {SM_MARK_READ, SmMarkRead},
    {SM_ADD_REF, SmAddRef},
    {SM_GET_TEXT_MESSAGE, SmGetTextMessage},
    {SM_SET_TEXT_MESSAGE, SmSetTextMessage},
    {SM_SET_STATUS, SmSetStatus},
    {SM_GET_STATUS, SmGetStatus},
    {SM_GET_SIZE, SmGetSize},
    {0, nullptr},
};

// ---- TextMessage ----

OocWord TmFillHeader(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* header = ooc_as<SmsMessageHeader>(a1);
    header->type = sms_message_class_of(obj)->header_type;
    header->text_kind = static_cast<std::uint8_t>(ooc_send2(obj, TM_GET_DISPLAY_TEXT, ooc_ptr(header->text),
                                                             SMS_HEADER_TEXT_CHARS + 1));
    return 0;
}

OocWord TmZero(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
OocWord TmGetType(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return sms_message_class_of(obj)->header_type;
}
OocWord TmGetKind(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    return sms_message_class_of(obj)->record_kind;
}
OocWord TmGetClass(void*, std::uint16_t, OocWord, OocWord, OocWord) { return SMS_MESSAGE_CLASS_NONE; }

OocWord TmGetDisplayText(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* out = ooc_as<ucs2_char>(a1);
    const auto n = static_cast<std::size_t>(a2);
    if (!out || n == 0) return SMS_HEADER_TEXT_NONE;
    auto* text = ooc_as<ucs2_char>(ooc_send0(obj, TM_GET_TEXT));
    if (!text) {
        out[0] = 0;
        return SMS_HEADER_TEXT_NONE;
    }
    std::size_t i = 0;
    for (; i + 1 < n && text[i]; ++i) out[i] = text[i];
    out[i] = 0;
    sms_buf_free(text);
    return SMS_HEADER_TEXT_BEGIN;
}

const OocEvent kTextEvents[] = {
    {TM_FILL_HEADER, TmFillHeader},       {TM_MATCHES, TmZero},    {TM_TO_SIM_IMAGE, TmZero},
    {TM_FROM_SIM_IMAGE, TmZero},          {TM_TO_PHONE_IMAGE, TmZero}, {TM_FROM_PHONE_IMAGE, TmZero},
    {TM_GET_TEXT, TmZero},                {TM_GET_TYPE, TmGetType}, {TM_GET_DISPLAY_TEXT, TmGetDisplayText},
    {TM_GET_KIND, TmGetKind},             {TM_GET_CLASS, TmGetClass}, {0, nullptr},
};

// Fixed part of a header sub-block of kind 0 to 5: the bytes before its
// nested sub-blocks.
std::uint32_t FixedPartOf(std::uint8_t kind) {
    switch (kind) {
    case SMS_TPDU_DELIVER: return 16;
    case SMS_TPDU_STATUS_REPORT: return 20;
    case SMS_TPDU_RAW_MT: return 4;
    default: return 8;
    }
}

// The concrete kinds in the factory's order: received ones, then own ones.
const SmsMessageClass* const kFactoryOrder[] = {
    &DeliveryMessage_Class, &StatusReportMessage_Class, &MtUndefinedMessage_Class, &GMSMessage_Class,
    &MtMessage_Class,       &SubmitMessage_Class,       &CommandMessage_Class,     &MoUndefinedMessage_Class,
    &MoMessage_Class,
};

}  // namespace

const OocClass StoredMessage_Class = {&StoredMessage_Class, &Object_Class, kStoredEvents, 21, sizeof(StoredMessage),
                                      "StoredMessage"};

const SmsMessageClass TextMessage_Class = {
    {&TextMessage_Class.cls, &Object_Class, kTextEvents, 11, sizeof(OocObject), "TextMessage"}, 101, 101};

StoredMessage* sm_new() { return static_cast<StoredMessage*>(ooc_new(&StoredMessage_Class, nullptr, 0, 0)); }

std::uint32_t sms_record_length(const std::uint8_t* record, std::uint32_t available) {
    if (!record || available < 2) return 0;
    if (record[0] != SMS_RECORD_PICTURE) return record[1];
    if (available < 4) return 0;
    return static_cast<std::uint32_t>(record[2] << 8 | record[3]);
}

bool sms_record_usable(const std::uint8_t* record, std::uint32_t available) {
    const std::uint32_t length = sms_record_length(record, available);
    std::uint32_t least = 0;
    if (record && available >= 1) {
        if (record[0] <= SMS_TPDU_KIND_MAX) least = FixedPartOf(record[0]);
        else if (record[0] == SMS_RECORD_PICTURE) least = SMS_MEM_LONG_SB_FIXED;
    }
    if (least == 0 || length < least || length > available) {
        SMS_STORE_TRACE("*** sms store: message record of kind %#x, length %u in %u bytes dropped\n",
                        record && available ? record[0] : 0, length, available);
        return false;
    }
    return true;
}

void* sms_message_class_create(const std::uint8_t* record, std::uint32_t available) {
    if (!record || available == 0) return nullptr;
    for (const SmsMessageClass* c : kFactoryOrder) {
        if (c->record_kind != record[0]) continue;
        if (!sms_record_usable(record, available)) return nullptr;
        auto* m = static_cast<SmsKindMessage*>(ooc_new(&c->cls, nullptr, ooc_ptr(record), available));
        if (m && !m->record) {
            ooc_send0(m, OOC_DELETE);
            return nullptr;
        }
        return m;
    }
    SMS_STORE_TRACE("*** sms store: message record of kind %#x has no class\n", record[0]);
    return nullptr;
}

void* sms_message_from_phone_record(const std::uint8_t* record, std::uint32_t available) {
    void* m = sms_message_class_create(record, available);
    if (m) ooc_send2(m, TM_FROM_PHONE_IMAGE, ooc_ptr(record), available);
    return m;
}

std::size_t sm_phone_image_size(StoredMessage* sm) {
    return SMS_PHONE_IMAGE_HEAD + static_cast<std::size_t>(ooc_send0(sm, SM_GET_SIZE));
}
