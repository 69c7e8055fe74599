// MMS messages and their MIME parts as the MMS applications reach them:
// building an outgoing message from a text, one image, one sound and one
// video clip, and reading the headers, addresses and parts of a stored or
// received message. Texts are UCS-2 on this side and 8-bit in the message
// (UTF-8, or the MIME charset stored with a header). Every new text or
// array returned is on the engine heap and the caller's (msgeng_wstr_free,
// mms_text_list_free).
//
// An outgoing message is multipart/mixed, of message class "personal",
// without delivery report, an m-send-req (transaction id, version 1.0). It
// holds at most one part of each media type "text", "image", "audio" and
// "video", in this order of insertion: image and video parts at the front
// (the one set last first), an audio part just before the text part (at the
// end without one), the text part at the end. The encoded sizes the
// builders return are those of the message as it stands (measured without
// the checks of a complete request, which a message being composed fails:
// it has no recipient yet); 0 is a failure.
#pragma once

#include <cstdint>

#include "ucs2.h"

class MmsAddress;
class MmsAddressEntriesField;
class MmsContentDispositionField;
class MmsContentTypeField;
class MmsMessage;
class MmsPart;
class MmsPartList;

// ---- Building and releasing ----
// A new m-send-req with the root headers above; none on any failure.
MmsMessage* mms_msg_new();
void mms_msg_delete(MmsMessage* message);
// The text (at most max_bytes bytes of it) as the new text part at the end,
// replacing the first text part; an empty result changes nothing: 0.
std::uint32_t mms_msg_text_set(MmsMessage* message, const ucs2_char* text, std::uint32_t max_bytes);
// The data (engine heap) is taken over in every case, freed on failure.
std::uint32_t mms_msg_image_set(MmsMessage* message, const char* subtype, const ucs2_char* name, std::uint8_t* data,
                                std::uint32_t length);
std::uint32_t mms_msg_audio_set(MmsMessage* message, const char* subtype, const ucs2_char* name,
                                std::uint32_t duration, std::uint8_t* data, std::uint32_t length);
std::uint32_t mms_msg_video_set(MmsMessage* message, const char* subtype, const ucs2_char* name,
                                std::uint32_t duration, std::uint8_t* data, std::uint32_t length);
// The first part of that media type removed: the encoded size, 0 when there
// was none.
std::uint32_t mms_msg_text_remove(MmsMessage* message);
std::uint32_t mms_msg_image_remove(MmsMessage* message);
std::uint32_t mms_msg_audio_remove(MmsMessage* message);
std::uint32_t mms_msg_video_remove(MmsMessage* message);
bool mms_msg_has_text(MmsMessage* message);
bool mms_msg_has_image(MmsMessage* message);
bool mms_msg_has_audio(MmsMessage* message);
bool mms_msg_has_video(MmsMessage* message);
// The position of the first part whose media type is `media_type` (without
// regard to case); -1 when none, or the message is not multipart.
int mms_msg_part_index(MmsMessage* message, const char* media_type);
// Appends the part (position below 0) or inserts it at the position: the
// encoded size; on failure the part is deleted: 0.
std::uint32_t mms_msg_part_add(MmsMessage* message, MmsPart* part, int position);
std::uint32_t mms_msg_part_remove(MmsMessage* message, const char* media_type);
// "Content-Location", "Content-Disposition" inline with the file name and
// the "filename" and "name" parameters of "Content-Type", all the 8-bit
// form of the name (mms_ascii_from_ucs2). False when memory runs out.
bool mms_part_name_set(MmsPart* part, const ucs2_char* name);
// Each unit below 0x20 or above 0x7E as '_', the others as their byte; a
// new text, or none.
char* mms_ascii_from_ucs2(const ucs2_char* text);

// ---- Texts of the message ----
ucs2_char* mms_msg_text_get(MmsMessage* message);
ucs2_char* mms_msg_image_name_get(MmsMessage* message);
ucs2_char* mms_msg_audio_name_get(MmsMessage* message);
ucs2_char* mms_msg_video_name_get(MmsMessage* message);
ucs2_char* mms_msg_subject_get(MmsMessage* message);
// As UTF-8 (at most the first 512 characters); charset none for plain
// ASCII, else "UTF-8".
bool mms_msg_subject_set(MmsMessage* message, const ucs2_char* subject);
// True and the "Date" when there is one; *date 0 when absent.
bool mms_msg_date_get(MmsMessage* message, std::uint32_t* date);
ucs2_char* mms_msg_class_get(MmsMessage* message);
std::uint8_t mms_msg_status_get(MmsMessage* message);
// 0x80 for flag 1, else 0x81.
bool mms_msg_delivery_report_set(MmsMessage* message, int flag);
int mms_msg_expand(MmsMessage* message);
MmsMessage* mms_msg_forward_copy(MmsMessage* message);
std::uint32_t mms_msg_encoded_size(MmsMessage* message);
MmsPart* mms_msg_root_part(MmsMessage* message);

// ---- Addresses ----
// New NULL-terminated arrays of new texts; none when absent or empty.
ucs2_char** mms_msg_to_get(MmsMessage* message);
ucs2_char** mms_msg_cc_get(MmsMessage* message);
ucs2_char* mms_msg_from_get(MmsMessage* message);
// The header replaced by one holding this one address.
bool mms_msg_to_set(MmsMessage* message, const ucs2_char* address);
bool mms_msg_cc_set(MmsMessage* message, const ucs2_char* address);
bool mms_msg_from_set(MmsMessage* message, const ucs2_char* address);
// The header replaced by one holding every address that could be added;
// false when none could be made or set.
bool mms_msg_to_list_set(MmsMessage* message, const ucs2_char* const* addresses);
bool mms_msg_cc_list_set(MmsMessage* message, const ucs2_char* const* addresses);
// The UTF-8 of at most 512 characters, charset "UTF-8" unless plain ASCII.
MmsAddress* mms_address_new(const ucs2_char* address);
// An entry without text gives an empty text.
ucs2_char** mms_address_list_to_ucs2(MmsAddressEntriesField* field);
void mms_text_list_free(ucs2_char** list);

// ---- Parts ----
// The parts of a multipart part or of a message of multipart type; none
// for any other part.
MmsPartList* mms_part_multipart(MmsPart* part);
std::uint32_t mms_multipart_count(MmsPartList* multipart);
MmsPart* mms_multipart_part(MmsPartList* multipart, std::uint32_t index);
MmsContentTypeField* mms_part_content_type_get(MmsPart* part);
MmsContentDispositionField* mms_part_disposition_get(MmsPart* part);
bool mms_part_duration_get(MmsPart* part, std::uint32_t* duration);
ucs2_char* mms_part_location_get(MmsPart* part);
// The disposition's file name, else the "filename", else the "name"
// parameter of "Content-Type", else "Content-Location".
ucs2_char* mms_part_name_get(MmsPart* part);
std::uint32_t mms_part_body_length_get(MmsPart* part);
const std::uint8_t* mms_part_body_get(MmsPart* part);
const char* mms_content_type_type(MmsContentTypeField* type);
const char* mms_content_type_subtype(MmsContentTypeField* type);
const char* mms_content_type_param(MmsContentTypeField* type, const char* name);
bool mms_content_type_is_multipart(MmsContentTypeField* type);
