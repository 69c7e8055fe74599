/*
 * Builds, edits and reads an MmsMessage through plain functions that tolerate a null message or
 * part and answer with 0, false or null. Parts are found by media type among the message's direct
 * parts, and the setters replace by that lookup: prepare the new part, remove the old one, add the
 * new. Functions that add or remove parts return the encoded size of the whole message, or 0 on
 * failure or when there was nothing to remove. Callers see UCS-2 text, and converted texts and
 * lists are theirs to free. Media data and parts handed in change owner even when the call fails.
 */
#include "mms_message_interface.h"

#include <cstring>

#include "engine_heap.h"
#include "engine_text.h"
#include "engine_trace.h"
#include "mms_address.h"
#include "mms_charset.h"
#include "mms_header_fields.h"
#include "mms_message.h"
#include "mms_part.h"
#include "mms_strings.h"
#include "msg_engine_interface.h"

namespace {

// The bound of header texts and part locations read as UCS-2, and of the
// subject and addresses written as UTF-8 (512 characters).
constexpr std::uint32_t kTextBound = 1024;
constexpr std::uint8_t kDeliveryReportYes = 0x80;
constexpr std::uint8_t kDeliveryReportNo = 0x81;

// The text belongs to the content type field and must not be freed.
const char* MediaTypeOf(MmsPart* part) {
    MmsContentTypeField* type = part ? part->GetContentType() : nullptr;
    return type ? type->GetType() : nullptr;
}

// Compares only the main type, without regard to case, so "text" finds text/plain as well as
// text/html. Parts without a content type are skipped, and children of a nested multipart are not
// searched.
int FirstOfType(MmsMessage* message, const char* media_type) {
    for (std::uint32_t i = 0, n = message->PartCount(); i < n; ++i) {
        const char* type = MediaTypeOf(message->PartAt(i));
        if (type && mms_strcasecmp(type, media_type) == 0) return static_cast<int>(i);
    }
    return -1;
}

// A null message gives -1 here, so the message is used only after an index was found.
MmsPart* FirstPartOfType(MmsMessage* message, const char* media_type) {
    const int i = message ? mms_msg_part_index(message, media_type) : -1;
    return i < 0 ? nullptr : message->PartAt(static_cast<std::uint32_t>(i));
}

std::uint32_t SizeOf(MmsMessage* message) { return message->EncodedSize(false); }

// The result is a new text for the caller to free, or null when there was no text to convert.
ucs2_char* Utf8Text(const char* text) {
    return text ? mms_charset_to_ucs2("UTF-8", reinterpret_cast<const std::uint8_t*>(text), kTextBound) : nullptr;
}

// One zeroed character is just the terminator.
ucs2_char* EmptyText() { return static_cast<ucs2_char*>(msgeng_zalloc(sizeof(ucs2_char))); }

// A content type of the media type and a copy of the subtype; none when it
// cannot be made.
MmsContentTypeField* NewContentType(const char* type, const char* subtype) {
    auto* field = new MmsContentTypeField;
    if (field && field->SetType(type) && field->SetSubtype(subtype, true)) return field;
    delete field;
    return nullptr;
}

// Front is index 0, BeforeText the index of the first text part, End an append.
enum class Place { Front, BeforeText, End };

// A media part of the data (taken over, freed on failure) at its place,
// replacing the first part of the type.
std::uint32_t SetMedia(MmsMessage* message, const char* type, const char* subtype, const ucs2_char* name,
                       const std::uint32_t* duration, std::uint8_t* data, std::uint32_t length, Place place) {
    if (!message) {
        engine_free(data);
        return 0;
    }
    MmsContentTypeField* content_type = NewContentType(type, subtype);
    auto* part = content_type ? new MmsPart : nullptr;
    if (!part || !part->SetContentType(content_type)) {
        // Without a part nobody holds the content type yet, so it is deleted here.
        if (!part) delete content_type;
        delete part;
        engine_free(data);
        return 0;
    }
    // Until this succeeds the data is still separate from the part and has to be freed by itself.
    // Afterwards the part owns it, and the failures below delete only the part.
    if (!part->SetBody(data, length, MMS_BODY_TAKE)) {
        engine_free(data);
        delete part;
        return 0;
    }
    // A null name fails in mms_part_name_set, so media cannot be added without a name.
    if (!mms_part_name_set(part, name) || (duration && !part->SetContentDuration(*duration))) {
        delete part;
        return 0;
    }
    // The old part goes only once the new one is complete, so the failures above leave the message
    // as it was. It must also go before the position is looked up: with image, audio, text,
    // removing the audio moves the text from 2 to 1, and the new audio goes in at 1.
    mms_msg_part_remove(message, type);
    int position = 0;
    // Without a text part the index is -1, which mms_msg_part_add takes as an append.
    if (place == Place::BeforeText) position = mms_msg_part_index(message, "text");
    if (place == Place::End) position = -1;
    return mms_msg_part_add(message, part, position);
}

// A field holding the one address; none when it cannot be made.
template <class Field>
Field* OneAddress(const ucs2_char* address) {
    // If any step fails, the entry and the field are both still owned here. Deleting the ones that
    // are null does nothing.
    MmsAddress* entry = mms_address_new(address);
    auto* field = entry ? new Field : nullptr;
    if (field && field->Append(entry)) return field;
    delete entry;
    delete field;
    return nullptr;
}

bool SetOne(MmsMessage* message, const char* name, MmsHeaderField* field) {
    return message && field && message->SetHeaderObject(name, field);
}

// Addresses that cannot be made or appended are left out without failing the call, so true does
// not mean that all were taken. Three addresses of which one fails give a header with two.
bool SetList(MmsMessage* message, const char* name, const ucs2_char* const* addresses) {
    if (!message) return false;
    auto* field = new MmsAddressField;
    if (!field) return false;
    for (std::uint32_t i = 0; addresses && addresses[i]; ++i) {
        MmsAddress* entry = mms_address_new(addresses[i]);
        if (entry && !field->Append(entry)) delete entry;
    }
    if (field->Count() == 0) {
        // Nothing could be added: no header of no recipient.
        delete field;
        // A null or empty list thus clears the recipients already set, and the call still returns
        // false.
        message->RemoveField(name);
        return false;
    }
    return message->SetHeaderObject(name, field);
}

}  // namespace

// ---- Building and releasing ----

MmsMessage* mms_msg_new() {
    MmsMessage* message = mms_message_new_request();
    if (!message) return nullptr;
    // The multipart type has to be set from the start: mms_msg_part_index finds nothing in a
    // message without it, and the setters could not replace a part.
    MmsContentTypeField* mixed = NewContentType("multipart", "mixed");
    const bool ok = mixed && message->SetContentType(mixed) && message->SetMessageClass("personal") &&
                    message->SetDeliveryReport(kDeliveryReportNo);
    if (!ok) {
        if (!mixed) engine_debug_printf("MMS MESSAGE : no memory for a new message\n");
        delete message;
        return nullptr;
    }
    return message;
}

void mms_msg_delete(MmsMessage* message) { delete message; }

// A null or empty text is refused and leaves the present text part in place; clearing it takes
// mms_msg_text_remove. `max_bytes` bounds the UTF-8 form, not the number of characters.
std::uint32_t mms_msg_text_set(MmsMessage* message, const ucs2_char* text, std::uint32_t max_bytes) {
    if (!message) return 0;
    char* utf8 = mms_ucs2_to_utf8(text, max_bytes);
    if (!utf8 || utf8[0] == 0) {
        engine_free(utf8);
        return 0;
    }
    MmsContentTypeField* plain = NewContentType("text", "plain");
    // The body is stored as UTF-8, so the part must name that charset for readers that go by the
    // parameter.
    if (plain && !plain->Params().Set("charset", "UTF-8", true, true)) {
        delete plain;
        plain = nullptr;
    }
    auto* part = plain ? new MmsPart : nullptr;
    if (!part || !part->SetContentType(plain)) {
        if (!part) delete plain;
        delete part;
        engine_free(utf8);
        return 0;
    }
    part->SetBody(reinterpret_cast<std::uint8_t*>(utf8), static_cast<std::uint32_t>(std::strlen(utf8)),
                  MMS_BODY_TAKE);
    // Text is always appended, which keeps it behind the media parts already there.
    mms_msg_part_remove(message, "text");
    return mms_msg_part_add(message, part, -1);
}

std::uint32_t mms_msg_image_set(MmsMessage* message, const char* subtype, const ucs2_char* name, std::uint8_t* data,
                                std::uint32_t length) {
    // No duration is passed for an image, so SetMedia skips that step.
    return SetMedia(message, "image", subtype, name, nullptr, data, length, Place::Front);
}

std::uint32_t mms_msg_audio_set(MmsMessage* message, const char* subtype, const ucs2_char* name,
                                std::uint32_t duration, std::uint8_t* data, std::uint32_t length) {
    // The audio is put directly before the text, or last when there is no text.
    return SetMedia(message, "audio", subtype, name, &duration, data, length, Place::BeforeText);
}

std::uint32_t mms_msg_video_set(MmsMessage* message, const char* subtype, const ucs2_char* name,
                                std::uint32_t duration, std::uint8_t* data, std::uint32_t length) {
    return SetMedia(message, "video", subtype, name, &duration, data, length, Place::Front);
}

std::uint32_t mms_msg_text_remove(MmsMessage* message) { return mms_msg_part_remove(message, "text"); }
std::uint32_t mms_msg_image_remove(MmsMessage* message) { return mms_msg_part_remove(message, "image"); }
std::uint32_t mms_msg_audio_remove(MmsMessage* message) { return mms_msg_part_remove(message, "audio"); }
std::uint32_t mms_msg_video_remove(MmsMessage* message) { return mms_msg_part_remove(message, "video"); }

bool mms_msg_has_text(MmsMessage* message) { return mms_msg_part_index(message, "text") >= 0; }
bool mms_msg_has_image(MmsMessage* message) { return mms_msg_part_index(message, "image") >= 0; }
bool mms_msg_has_audio(MmsMessage* message) { return mms_msg_part_index(message, "audio") >= 0; }
bool mms_msg_has_video(MmsMessage* message) { return mms_msg_part_index(message, "video") >= 0; }

// A message without a multipart type gives -1 even if its own body is of the wanted type, so the
// has and get functions built on this report nothing for it.
int mms_msg_part_index(MmsMessage* message, const char* media_type) {
    if (!message || !media_type || !message->HasMultipartType()) return -1;
    return FirstOfType(message, media_type);
}

// Takes the part over in every case and deletes it if it cannot be added. A negative position
// appends, any other is the index to insert at.
std::uint32_t mms_msg_part_add(MmsMessage* message, MmsPart* part, int position) {
    if (!message || !part) {
        delete part;
        return 0;
    }
    const bool added = position < 0 ? message->AppendPart(part)
                                    : message->InsertPart(part, static_cast<std::uint32_t>(position));
    if (!added) {
        delete part;
        return 0;
    }
    return SizeOf(message);
}

// Removes only the first part of the type. A second one moves up and is found by the next call.
std::uint32_t mms_msg_part_remove(MmsMessage* message, const char* media_type) {
    const int i = mms_msg_part_index(message, media_type);
    if (i < 0) return 0;
    message->RemovePart(static_cast<std::uint32_t>(i));
    return SizeOf(message);
}

// Writes one ASCII name to four places: the content location, the disposition's filename and the
// "filename" and "name" parameters of the content type. The content type should be set beforehand,
// since without one the parameters are skipped and the call still succeeds. A failure midway does
// not undo the places already written.
bool mms_part_name_set(MmsPart* part, const ucs2_char* name) {
    if (!part) return false;
    char* ascii = mms_ascii_from_ucs2(name);
    if (!ascii) return false;
    bool ok = part->SetContentLocation(ascii) != 0;
    auto* disposition = ok ? new MmsContentDispositionField : nullptr;
    if (disposition && disposition->SetDisposition("inline", true) && disposition->SetFilename(ascii, true)) {
        ok = part->SetContentDisposition(disposition) != 0;
    } else {
        // Reached when the field was not made or not filled. The part does not have it yet, so it
        // is deleted here.
        delete disposition;
        ok = false;
    }
    if (ok) {
        if (MmsContentTypeField* type = part->GetContentType()) {
            ok = type->Params().Set("filename", ascii, true, true) && type->Params().Set("name", ascii, true, true);
        }
    }
    engine_free(ascii);
    return ok;
}

char* mms_ascii_from_ucs2(const ucs2_char* text) {
    if (!text) return nullptr;
    const std::uint32_t length = engine_text_length(text);
    auto* out = static_cast<char*>(engine_alloc(length + 1));
    if (!out) return nullptr;
    for (std::uint32_t i = 0; i < length; ++i) {
        const ucs2_char unit = text[i];
        // Works unit by unit, keeping 0x20 to 0x7E: 0xE9 becomes one underscore, and a surrogate
        // pair becomes two.
        out[i] = unit < 0x20 || unit > 0x7E ? '_' : static_cast<char>(unit);
    }
    out[length] = 0;
    return out;
}

// ---- Texts of the message ----

ucs2_char* mms_msg_text_get(MmsMessage* message) {
    MmsPart* part = FirstPartOfType(message, "text");
    if (!part || !part->Body() || part->BodyLength() == 0) return nullptr;
    return mms_utf8_to_ucs2(part->Body(), part->BodyLength());
}

// Reads only the content location, while mms_part_name_get looks at the disposition and the
// parameters first. The two can differ for a received part.
ucs2_char* mms_msg_image_name_get(MmsMessage* message) {
    MmsPart* part = FirstPartOfType(message, "image");
    return part ? Utf8Text(part->GetContentLocation()) : nullptr;
}
ucs2_char* mms_msg_audio_name_get(MmsMessage* message) {
    MmsPart* part = FirstPartOfType(message, "audio");
    return part ? Utf8Text(part->GetContentLocation()) : nullptr;
}
ucs2_char* mms_msg_video_name_get(MmsMessage* message) {
    MmsPart* part = FirstPartOfType(message, "video");
    return part ? Utf8Text(part->GetContentLocation()) : nullptr;
}

// The charset comes with the subject and decides the conversion, so both have to be taken from the
// same call.
ucs2_char* mms_msg_subject_get(MmsMessage* message) {
    if (!message) return nullptr;
    const char* charset = nullptr;
    const char* subject = message->Subject(&charset);
    return subject ? mms_charset_to_ucs2(charset, reinterpret_cast<const std::uint8_t*>(subject), kTextBound)
                   : nullptr;
}

// A charset is named only when the text is not pure ASCII. The UTF-8 buffer is temporary and is
// freed whatever SetSubject answers.
bool mms_msg_subject_set(MmsMessage* message, const ucs2_char* subject) {
    if (!message) return false;
    char* utf8 = mms_ucs2_to_utf8(subject, kTextBound);
    const char* charset = utf8 && !mms_is_ascii(reinterpret_cast<const std::uint8_t*>(utf8), 0) ? "UTF-8" : nullptr;
    const bool ok = message->SetSubject(utf8, charset);
    engine_free(utf8);
    return ok;
}

// The output is written even when there is no date, then with 0. The result tells a missing date
// from a stored 0, and `date` may be null.
bool mms_msg_date_get(MmsMessage* message, std::uint32_t* date) {
    std::uint32_t t = 0;
    const bool present = message && message->GetDate(t);
    if (date) *date = present ? t : 0;
    return present;
}

ucs2_char* mms_msg_class_get(MmsMessage* message) {
    const char* text = message ? message->MessageClass() : nullptr;
    return text ? mms_charset_to_ucs2(nullptr, reinterpret_cast<const std::uint8_t*>(text), kTextBound) : nullptr;
}

std::uint8_t mms_msg_status_get(MmsMessage* message) { return message ? message->Status() : 0; }

bool mms_msg_delivery_report_set(MmsMessage* message, int flag) {
    // Only a flag of exactly 1 asks for a report; 2 or -1 count as no.
    return message && message->SetDeliveryReport(flag == 1 ? kDeliveryReportYes : kDeliveryReportNo);
}

int mms_msg_expand(MmsMessage* message) { return message ? message->Expand() : 0; }
MmsMessage* mms_msg_forward_copy(MmsMessage* message) { return message ? message->ForwardCopy() : nullptr; }
std::uint32_t mms_msg_encoded_size(MmsMessage* message) { return message ? SizeOf(message) : 0; }
// A message is itself a part, so a walk over the part functions can begin with it.
MmsPart* mms_msg_root_part(MmsMessage* message) { return message; }

// ---- Addresses ----

ucs2_char** mms_msg_to_get(MmsMessage* message) { return message ? mms_address_list_to_ucs2(message->To()) : nullptr; }
ucs2_char** mms_msg_cc_get(MmsMessage* message) { return message ? mms_address_list_to_ucs2(message->Cc()) : nullptr; }

// Only the first entry is read, with the charset that entry names.
ucs2_char* mms_msg_from_get(MmsMessage* message) {
    MmsFromField* from = message ? message->From() : nullptr;
    MmsAddress* entry = from && from->Count() > 0 ? from->Entry(0) : nullptr;
    if (!entry || !entry->GetAddress()) return nullptr;
    return mms_charset_to_ucs2(entry->GetCharset(), reinterpret_cast<const std::uint8_t*>(entry->GetAddress()),
                               kTextBound);
}

bool mms_msg_to_set(MmsMessage* message, const ucs2_char* address) {
    // The address is built only when there is a message, because SetOne refuses a null one without
    // deleting the field.
    return SetOne(message, "To", message ? OneAddress<MmsAddressField>(address) : nullptr);
}
bool mms_msg_cc_set(MmsMessage* message, const ucs2_char* address) {
    return SetOne(message, "Cc", message ? OneAddress<MmsAddressField>(address) : nullptr);
}
bool mms_msg_from_set(MmsMessage* message, const ucs2_char* address) {
    return SetOne(message, "From", message ? OneAddress<MmsFromField>(address) : nullptr);
}

bool mms_msg_to_list_set(MmsMessage* message, const ucs2_char* const* addresses) {
    return SetList(message, "To", addresses);
}
bool mms_msg_cc_list_set(MmsMessage* message, const ucs2_char* const* addresses) {
    return SetList(message, "Cc", addresses);
}

// The charset is set only for text beyond ASCII, as with the subject. The entry belongs to the
// caller until a field accepts it.
MmsAddress* mms_address_new(const ucs2_char* address) {
    char* utf8 = mms_ucs2_to_utf8(address, kTextBound);
    if (!utf8) return nullptr;
    auto* entry = new MmsAddress;
    bool ok = entry && entry->SetAddress(utf8);
    if (ok && !mms_is_ascii(reinterpret_cast<const std::uint8_t*>(utf8), 0)) ok = entry->SetCharset("UTF-8");
    // Freed ahead of the test so that success and failure both release it.
    engine_free(utf8);
    if (!ok) {
        delete entry;
        return nullptr;
    }
    return entry;
}

ucs2_char** mms_address_list_to_ucs2(MmsAddressEntriesField* field) {
    const std::uint32_t count = field ? field->Count() : 0;
    if (count == 0) return nullptr;
    // The extra pointer ends the list, and with all of them zeroed the list is terminated at any
    // stage of filling. Three addresses take four pointers.
    auto** list = static_cast<ucs2_char**>(msgeng_zalloc((static_cast<std::size_t>(count) + 1) * sizeof(ucs2_char*)));
    if (!list) return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        MmsAddress* entry = field->Entry(i);
        const char* text = entry ? entry->GetAddress() : nullptr;
        ucs2_char* converted =
            text ? mms_charset_to_ucs2(entry->GetCharset(), reinterpret_cast<const std::uint8_t*>(text), kTextBound)
                 : nullptr;
        // An address that cannot be read becomes an empty text, because a null would end the list
        // early and hide the entries after it.
        list[i] = converted ? converted : EmptyText();
        if (!list[i]) {
            // Frees the texts made so far, stopping at the null just stored.
            mms_text_list_free(list);
            return nullptr;
        }
    }
    return list;
}

// Takes lists from mms_address_list_to_ucs2, filled in whole or in part. Empty texts are blocks
// too and are freed like the rest.
void mms_text_list_free(ucs2_char** list) {
    if (!list) return;
    for (ucs2_char** t = list; *t; ++t) engine_free(*t);
    engine_free(list);
}

// ---- Parts ----

MmsPartList* mms_part_multipart(MmsPart* part) {
    if (!part) return nullptr;
    if (MmsMultipart* multipart = part->AsMultipart()) return &multipart->Children();
    auto* message = dynamic_cast<MmsMessage*>(part);
    return message && message->HasMultipartType() ? &message->Parts() : nullptr;
}

std::uint32_t mms_multipart_count(MmsPartList* multipart) { return multipart ? multipart->Count() : 0; }
MmsPart* mms_multipart_part(MmsPartList* multipart, std::uint32_t index) {
    return multipart ? multipart->At(index) : nullptr;
}

MmsContentTypeField* mms_part_content_type_get(MmsPart* part) { return part ? part->GetContentType() : nullptr; }
MmsContentDispositionField* mms_part_disposition_get(MmsPart* part) {
    return part ? part->GetContentDisposition() : nullptr;
}

// As with the date, the output is 0 when the value is missing.
bool mms_part_duration_get(MmsPart* part, std::uint32_t* duration) {
    std::uint32_t value = 0;
    const bool present = part && part->GetContentDuration(value) != 0;
    if (duration) *duration = present ? value : 0;
    return present;
}

ucs2_char* mms_part_location_get(MmsPart* part) { return part ? Utf8Text(part->GetContentLocation()) : nullptr; }

// The first source that is present wins: the disposition's filename, the "filename" parameter,
// "name", then the content location. An empty text counts as present and ends the search.
ucs2_char* mms_part_name_get(MmsPart* part) {
    if (!part) return nullptr;
    const char* name = nullptr;
    if (MmsContentDispositionField* disposition = part->GetContentDisposition()) name = disposition->GetFilename();
    MmsContentTypeField* type = part->GetContentType();
    if (!name && type) name = type->Params().Get("filename");
    if (!name && type) name = type->Params().Get("name");
    if (!name) name = part->GetContentLocation();
    return Utf8Text(name);
}

std::uint32_t mms_part_body_length_get(MmsPart* part) { return part ? part->BodyLength() : 0; }
// The bytes remain the part's and are not ended by a zero, so read them with
// mms_part_body_length_get.
const std::uint8_t* mms_part_body_get(MmsPart* part) { return part ? part->Body() : nullptr; }

const char* mms_content_type_type(MmsContentTypeField* type) { return type ? type->GetType() : nullptr; }
const char* mms_content_type_subtype(MmsContentTypeField* type) { return type ? type->GetSubtype() : nullptr; }
const char* mms_content_type_param(MmsContentTypeField* type, const char* name) {
    return type ? type->Params().Get(name) : nullptr;
}
// Looks at the main type alone, so multipart/mixed and multipart/related both count.
bool mms_content_type_is_multipart(MmsContentTypeField* type) {
    return type && type->GetType() && mms_strcasecmp(type->GetType(), "multipart") == 0;
}
