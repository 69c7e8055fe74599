// The field lists of the messages of resource 0x13: one list per message
// type, from which cldr_msg.h generates the records and their operations and
// cldr_msg.cpp the descriptors that drive the generic pack and unpack.
//
// A list is a macro taking two macros and two pass-through arguments (the
// record type R and the message name m):
//   F(R, m, width, name)               a fixed field: u8, u16 or u32
//   V(R, m, kind, name, length_field)  a variable part: ucs2 (UCS-2 units),
//                                      bytes, u16 or u32 elements; its
//                                      element count is the fixed field
//                                      named length_field
// Fixed fields lie in list order, each aligned to its own width; every pad
// byte the wire has is a field (pad<offset>). Variable parts follow the
// fixed part in list order, without padding.
#pragma once

// clang-format off

// ---- Shapes shared by several types ----

// transaction, id.
#define CLDR_FIELDS_HEADER(F, V, R, m) \
    F(R, m, u8, transaction) F(R, m, u8, message)

// transaction, id, one value byte.
#define CLDR_FIELDS_BYTE(F, V, R, m, value) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u8, value)

// transaction, id, status, pad, note id, reserved u32 (12 bytes).
#define CLDR_FIELDS_STATUS_ID(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u8, status) F(R, m, u8, pad3) \
    F(R, m, u32, note_id) F(R, m, u32, reserved8)

// transaction, id, status, pad, reserved u32 (8 bytes).
#define CLDR_FIELDS_STATUS_ONLY(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u8, status) F(R, m, u8, pad3) \
    F(R, m, u32, reserved4)

// transaction, id, reserved u16, note id (8 bytes).
#define CLDR_FIELDS_ID_REQ(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, reserved2) F(R, m, u32, note_id)

// ---- The note layouts (52-byte fixed part, three strings, one block) ----

// The fields both variants share, offsets 12 to 43.
#define CLDR_FIELDS_NOTE_BODY(F, V, R, m) \
    F(R, m, u32, alarm_lead)   /* minutes before the start; 0xFFFFFFFF none */ \
    F(R, m, u32, icon)         /* 0: the server chooses it from the type */ \
    F(R, m, u32, alarm_option) \
    F(R, m, u16, type)         /* one bit */ \
    F(R, m, u16, start_year) F(R, m, u8, start_month) F(R, m, u8, start_day) \
    F(R, m, u8, start_hour) F(R, m, u8, start_minute) \
    F(R, m, u16, end_year) F(R, m, u8, end_month) F(R, m, u8, end_day) \
    F(R, m, u8, end_hour) F(R, m, u8, end_minute) \
    F(R, m, u16, repeat)       /* 0 none, hours, 0xFFFE monthly, 0xFFFF yearly */ \
    F(R, m, u16, birth_year) \
    F(R, m, u8, priority) \
    F(R, m, u8, todo_state)

// Both variants use this one order, so only the position of the lengths differs between them. With
// text1_length 5, subject_length 3, number_length 0 and block_length 4, text1 starts at 52, the
// subject at 62, the number and the block both at 68, and the payload ends at 72. The one-byte
// lengths cap the number at 255 units and the block at 255 bytes.
#define CLDR_NOTE_PARTS(F, V, R, m) \
    V(R, m, ucs2, text1, text1_length) V(R, m, ucs2, subject, subject_length) \
    V(R, m, ucs2, number, number_length) V(R, m, bytes, block, block_length)

// The write variant (0x65).
#define CLDR_FIELDS_NOTE_WRITE(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) \
    F(R, m, u8, category)      /* 0 calendar note, 1 to-do note, 2 third class */ \
    F(R, m, u8, reserved3) \
    F(R, m, u32, note_id) \
    F(R, m, u32, reserved8) \
    CLDR_FIELDS_NOTE_BODY(F, V, R, m) \
    F(R, m, u16, text1_length)    /* UCS-2 units */ \
    F(R, m, u16, subject_length) \
    F(R, m, u8, number_length) \
    F(R, m, u8, block_length)     /* bytes */ \
    F(R, m, u16, reserved50) \
    CLDR_NOTE_PARTS(F, V, R, m)

// The read variant (0x7E, 0x97, 0xB4).
#define CLDR_FIELDS_NOTE_READ(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) \
    F(R, m, u8, status) \
    F(R, m, u8, category) \
    F(R, m, u32, reserved4) \
    F(R, m, u32, note_id) \
    CLDR_FIELDS_NOTE_BODY(F, V, R, m) \
    F(R, m, u16, reserved44) \
    F(R, m, u16, text1_length) \
    F(R, m, u16, subject_length) \
    F(R, m, u8, number_length) \
    F(R, m, u8, block_length) \
    CLDR_NOTE_PARTS(F, V, R, m)

// ---- The other types, by message name ----

#define CLDR_FIELDS_note_write_resp(F, V, R, m) CLDR_FIELDS_STATUS_ID(F, V, R, m)
// Three bytes on the wire, with the selector at 2.
#define CLDR_FIELDS_data_block_req(F, V, R, m) CLDR_FIELDS_BYTE(F, V, R, m, selector)
// The status lies at 3 here, behind a reserved byte, not at 2 as in most replies. The block starts
// at 16; its length is a u32, but the payload limit leaves room for at most 65519 bytes when
// packing.
#define CLDR_FIELDS_data_block_resp(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u8, reserved2) F(R, m, u8, status) \
    F(R, m, u32, reserved4) F(R, m, u32, reserved8) F(R, m, u32, block_length) \
    V(R, m, bytes, block, block_length)
// The shared 8-byte id request plus a reserved u32, so 12 bytes.
#define CLDR_FIELDS_note_delete_req(F, V, R, m) \
    CLDR_FIELDS_ID_REQ(F, V, R, m) F(R, m, u32, reserved8)
// Same 12 bytes as the save reply: status at 2, note id at 4.
#define CLDR_FIELDS_note_delete_resp(F, V, R, m) CLDR_FIELDS_STATUS_ID(F, V, R, m)
// Every field falls on its natural offset: year at 2, month at 4, day at 5, mask at 6. The two
// closing bytes bring the fixed part to 10.
#define CLDR_FIELDS_date_find_req(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day) \
    F(R, m, u16, type_mask) F(R, m, u8, reserved8) F(R, m, u8, pad9)
// Mirrors the request byte for byte, with the types found in place of the mask and the status at 8
// in place of the reserved byte.
#define CLDR_FIELDS_date_find_resp(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day) \
    F(R, m, u16, types) F(R, m, u8, status) F(R, m, u8, pad9)
// The date follows the note id, year at 8, month at 10 and day at 11, which makes 12 bytes.
#define CLDR_FIELDS_note_read_req(F, V, R, m) \
    CLDR_FIELDS_ID_REQ(F, V, R, m) F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day)
// The set and get pairs for auto delete, date format and week start share one pattern: a set
// request carries its value at 2, and its reply carries a status at the same place.
#define CLDR_FIELDS_auto_delete_set_req(F, V, R, m) CLDR_FIELDS_BYTE(F, V, R, m, days)
#define CLDR_FIELDS_auto_delete_set_resp(F, V, R, m) CLDR_FIELDS_BYTE(F, V, R, m, status)
#define CLDR_FIELDS_auto_delete_get_req(F, V, R, m) CLDR_FIELDS_HEADER(F, V, R, m)
// A get reply puts the value at 2 and the status at 3, so the status is not where the set reply
// has it. Code handling both replies must go through the records rather than a common offset.
#define CLDR_FIELDS_auto_delete_get_resp(F, V, R, m) \
    CLDR_FIELDS_BYTE(F, V, R, m, days) F(R, m, u8, status)
// Three bytes, with the format at 2, the same place it has in the get reply and in the indication
// 0xAA.
#define CLDR_FIELDS_date_format_set_req(F, V, R, m) CLDR_FIELDS_BYTE(F, V, R, m, format)
#define CLDR_FIELDS_date_format_set_resp(F, V, R, m) CLDR_FIELDS_BYTE(F, V, R, m, status)
#define CLDR_FIELDS_date_format_get_req(F, V, R, m) CLDR_FIELDS_HEADER(F, V, R, m)
// Four bytes: format, then status, as in the auto delete get reply.
#define CLDR_FIELDS_date_format_get_resp(F, V, R, m) \
    CLDR_FIELDS_BYTE(F, V, R, m, format) F(R, m, u8, status)
#define CLDR_FIELDS_week_start_set_req(F, V, R, m) CLDR_FIELDS_BYTE(F, V, R, m, week_start)
#define CLDR_FIELDS_week_start_set_resp(F, V, R, m) CLDR_FIELDS_BYTE(F, V, R, m, status)
#define CLDR_FIELDS_week_start_get_req(F, V, R, m) CLDR_FIELDS_HEADER(F, V, R, m)
// Four bytes again, with the week start at 2 and the status at 3.
#define CLDR_FIELDS_week_start_get_resp(F, V, R, m) \
    CLDR_FIELDS_BYTE(F, V, R, m, week_start) F(R, m, u8, status)
// The reserved u32 takes offset 4, where the id requests hold a note id. Days and category follow
// at 8 and 9, and the pad fills the fixed part up to 12 bytes.
#define CLDR_FIELDS_old_notes_delete_req(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, type_mask) F(R, m, u32, reserved4) \
    F(R, m, u8, days) F(R, m, u8, category) F(R, m, u16, pad10)
// No count of deleted notes has a field of its own; the reply is a status and a reserved u32, 8
// bytes in all.
#define CLDR_FIELDS_old_notes_delete_resp(F, V, R, m) CLDR_FIELDS_STATUS_ONLY(F, V, R, m)
#define CLDR_FIELDS_note_id_req(F, V, R, m) CLDR_FIELDS_BYTE(F, V, R, m, category)
// The id travels at 4 after the status, in the same 12-byte shape as the save and delete replies.
#define CLDR_FIELDS_note_id_resp(F, V, R, m) CLDR_FIELDS_STATUS_ID(F, V, R, m)
#define CLDR_FIELDS_note_check_req(F, V, R, m) CLDR_FIELDS_ID_REQ(F, V, R, m)
// Does not repeat the note id of the request: bytes 4 to 7 are reserved, so a caller has to match
// the reply by other means such as the transaction.
#define CLDR_FIELDS_note_check_resp(F, V, R, m) CLDR_FIELDS_STATUS_ONLY(F, V, R, m)
#define CLDR_FIELDS_alarm_done_req(F, V, R, m) CLDR_FIELDS_ID_REQ(F, V, R, m)
// As long as the status-only shape, 8 bytes, but bytes 4 to 7 hold the note id. It is spelled out
// because the shared status and id shape would add a reserved u32 and make it 12.
#define CLDR_FIELDS_alarm_done_resp(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u8, status) F(R, m, u8, pad3) F(R, m, u32, note_id)
// The note id at 4 needs no padding because the mask ends there. The category at 8 is followed by
// three pad bytes up to 12.
#define CLDR_FIELDS_note_ids_req(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, type_mask) F(R, m, u32, note_id) \
    F(R, m, u8, category) F(R, m, u8, pad9) F(R, m, u16, pad10)
// Only count sizes the id list; total is a separate u32 that the engine carries without using it.
// The ids start at 8, so count 3 gives 20 bytes, and the one-byte count limits a reply to 255 ids
// or 1028 bytes. A longer list cannot travel in one message.
#define CLDR_FIELDS_note_ids_resp(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u8, count) F(R, m, u8, status) \
    F(R, m, u32, total) V(R, m, u32, ids, count)
#define CLDR_FIELDS_todo_next_req(F, V, R, m) CLDR_FIELDS_ID_REQ(F, V, R, m)
// Status at 2 and note id at 4, in 12 bytes.
#define CLDR_FIELDS_todo_next_resp(F, V, R, m) CLDR_FIELDS_STATUS_ID(F, V, R, m)
// Close to the old notes request, but without days, so the category lies at 8 instead of 9. The
// two records are not interchangeable although both take 12 bytes.
#define CLDR_FIELDS_notes_delete_all_req(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, type_mask) F(R, m, u32, reserved4) \
    F(R, m, u8, category) F(R, m, u8, pad9) F(R, m, u16, pad10)
#define CLDR_FIELDS_notes_delete_all_resp(F, V, R, m) CLDR_FIELDS_STATUS_ONLY(F, V, R, m)
// The two dates take offsets 2 to 5 and 6 to 9, and the mask at 10 brings the note id to 12
// without a gap. Category and order are at 16 and 17, and pad18 closes the 20 bytes.
#define CLDR_FIELDS_note_list_req(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) \
    F(R, m, u16, first_year) F(R, m, u8, first_month) F(R, m, u8, first_day) \
    F(R, m, u16, last_year) F(R, m, u8, last_month) F(R, m, u8, last_day) \
    F(R, m, u16, type_mask) F(R, m, u32, note_id) F(R, m, u8, category) F(R, m, u8, order) \
    F(R, m, u16, pad18)
// The part is sized by count at 4, not by listed at 2; mixing them up would shift or cut the
// items. These start at 10, so count 3 gives 16 bytes, and at most 32762 items fit in a payload.
#define CLDR_FIELDS_note_list_resp(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, listed) F(R, m, u16, count) \
    F(R, m, u16, position) F(R, m, u8, status) F(R, m, u8, reserved9) \
    V(R, m, u16, items, count)
// Has the same three bytes as the date format set request; only the message id tells them apart.
#define CLDR_FIELDS_date_format_ind(F, V, R, m) CLDR_FIELDS_BYTE(F, V, R, m, format)
#define CLDR_FIELDS_alarm_hold_req(F, V, R, m) CLDR_FIELDS_HEADER(F, V, R, m)
// Carries a status at 2, while the release reply below is a bare header of two bytes and reports
// no result.
#define CLDR_FIELDS_alarm_hold_resp(F, V, R, m) CLDR_FIELDS_BYTE(F, V, R, m, status)
#define CLDR_FIELDS_alarm_release_req(F, V, R, m) CLDR_FIELDS_HEADER(F, V, R, m)
#define CLDR_FIELDS_alarm_release_resp(F, V, R, m) CLDR_FIELDS_HEADER(F, V, R, m)
// The category sits at 6, directly behind the date, and pad7 rounds the request up to 8 bytes.
#define CLDR_FIELDS_day_notes_req(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day) \
    F(R, m, u8, category) F(R, m, u8, pad7)
// Both parts share one count, so a record must hold as many icons as types. All types come first,
// then all icons: with count 3 the types fill 8 to 13, the icons start at 14 and the payload ends
// at 26. The icons are thus not always 4-byte aligned, which is why they are read bytewise. Each
// entry costs 6 bytes, so at most 10921 fit.
#define CLDR_FIELDS_day_notes_resp(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, count) F(R, m, u8, status) \
    F(R, m, u8, reserved5) F(R, m, u16, reserved6) \
    V(R, m, u16, types, count) V(R, m, u32, icons, count)
// The date is split around the note id: year at 2, id at 4, month at 8 and day at 9. Moving the
// year next to the month would change the wire layout.
#define CLDR_FIELDS_occurrence_time_req(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, year) F(R, m, u32, note_id) \
    F(R, m, u8, month) F(R, m, u8, day) F(R, m, u16, pad10)
// Seven bytes, all of them single, so the wire length is odd and nothing rounds it up.
#define CLDR_FIELDS_occurrence_time_resp(F, V, R, m) \
    CLDR_FIELDS_BYTE(F, V, R, m, status) F(R, m, u8, first_hour) F(R, m, u8, first_minute) \
    F(R, m, u8, last_hour) F(R, m, u8, last_minute)
// Order lies at 8 and category at 9, the reverse of the note list request, where category comes
// first. Position takes offset 2, so the year moves to 4 and the whole is 10 bytes.
#define CLDR_FIELDS_note_read_at_req(F, V, R, m) \
    CLDR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, position) F(R, m, u16, year) \
    F(R, m, u8, month) F(R, m, u8, day) F(R, m, u8, order) F(R, m, u8, category)

// ---- The catalogue ----
//
// X(id, NAME, name, record, fields) for every high-range message type; the
// record of a type named name is cldr_<name>, except for the note layouts.
#define CLDR_NOTE_MESSAGE_TYPES(X) \
    X(0x65, NOTE_WRITE_REQ, note_write_req, CldrNote, CLDR_FIELDS_NOTE_WRITE) \
    X(0x7E, NOTE_READ_RESP, note_read_resp, CldrNoteRead, CLDR_FIELDS_NOTE_READ) \
    X(0x97, ALARM_IND, alarm_ind, CldrNoteRead, CLDR_FIELDS_NOTE_READ) \
    X(0xB4, NOTE_READ_AT_RESP, note_read_at_resp, CldrNoteRead, CLDR_FIELDS_NOTE_READ)

// Each entry here also gets a record of its own from cldr_msg.h. The note types are kept apart
// because three of them share CldrNoteRead, which would otherwise be defined three times. To add a
// type, write its field list above and one entry here; the id constant, the record and the
// declared operations follow from it.
#define CLDR_PLAIN_MESSAGE_TYPES(X) \
    X(0x66, NOTE_WRITE_RESP, note_write_resp, cldr_note_write_resp, CLDR_FIELDS_note_write_resp) \
    X(0x6A, DATA_BLOCK_REQ, data_block_req, cldr_data_block_req, CLDR_FIELDS_data_block_req) \
    X(0x6B, DATA_BLOCK_RESP, data_block_resp, cldr_data_block_resp, CLDR_FIELDS_data_block_resp) \
    X(0x6F, NOTE_DELETE_REQ, note_delete_req, cldr_note_delete_req, CLDR_FIELDS_note_delete_req) \
    X(0x70, NOTE_DELETE_RESP, note_delete_resp, cldr_note_delete_resp, CLDR_FIELDS_note_delete_resp) \
    X(0x73, DATE_FIND_REQ, date_find_req, cldr_date_find_req, CLDR_FIELDS_date_find_req) \
    X(0x74, DATE_FIND_RESP, date_find_resp, cldr_date_find_resp, CLDR_FIELDS_date_find_resp) \
    X(0x7D, NOTE_READ_REQ, note_read_req, cldr_note_read_req, CLDR_FIELDS_note_read_req) \
    X(0x83, AUTO_DELETE_SET_REQ, auto_delete_set_req, cldr_auto_delete_set_req, CLDR_FIELDS_auto_delete_set_req) \
    X(0x84, AUTO_DELETE_SET_RESP, auto_delete_set_resp, cldr_auto_delete_set_resp, CLDR_FIELDS_auto_delete_set_resp) \
    X(0x85, AUTO_DELETE_GET_REQ, auto_delete_get_req, cldr_auto_delete_get_req, CLDR_FIELDS_auto_delete_get_req) \
    X(0x86, AUTO_DELETE_GET_RESP, auto_delete_get_resp, cldr_auto_delete_get_resp, CLDR_FIELDS_auto_delete_get_resp) \
    X(0x87, DATE_FORMAT_SET_REQ, date_format_set_req, cldr_date_format_set_req, CLDR_FIELDS_date_format_set_req) \
    X(0x88, DATE_FORMAT_SET_RESP, date_format_set_resp, cldr_date_format_set_resp, CLDR_FIELDS_date_format_set_resp) \
    X(0x89, DATE_FORMAT_GET_REQ, date_format_get_req, cldr_date_format_get_req, CLDR_FIELDS_date_format_get_req) \
    X(0x8A, DATE_FORMAT_GET_RESP, date_format_get_resp, cldr_date_format_get_resp, CLDR_FIELDS_date_format_get_resp) \
    X(0x8B, WEEK_START_SET_REQ, week_start_set_req, cldr_week_start_set_req, CLDR_FIELDS_week_start_set_req) \
    X(0x8C, WEEK_START_SET_RESP, week_start_set_resp, cldr_week_start_set_resp, CLDR_FIELDS_week_start_set_resp) \
    X(0x8D, WEEK_START_GET_REQ, week_start_get_req, cldr_week_start_get_req, CLDR_FIELDS_week_start_get_req) \
    X(0x8E, WEEK_START_GET_RESP, week_start_get_resp, cldr_week_start_get_resp, CLDR_FIELDS_week_start_get_resp) \
    X(0x8F, OLD_NOTES_DELETE_REQ, old_notes_delete_req, cldr_old_notes_delete_req, CLDR_FIELDS_old_notes_delete_req) \
    X(0x90, OLD_NOTES_DELETE_RESP, old_notes_delete_resp, cldr_old_notes_delete_resp, CLDR_FIELDS_old_notes_delete_resp) \
    X(0x95, NOTE_ID_REQ, note_id_req, cldr_note_id_req, CLDR_FIELDS_note_id_req) \
    X(0x96, NOTE_ID_RESP, note_id_resp, cldr_note_id_resp, CLDR_FIELDS_note_id_resp) \
    X(0x98, NOTE_CHECK_REQ, note_check_req, cldr_note_check_req, CLDR_FIELDS_note_check_req) \
    X(0x99, NOTE_CHECK_RESP, note_check_resp, cldr_note_check_resp, CLDR_FIELDS_note_check_resp) \
    X(0x9A, ALARM_DONE_REQ, alarm_done_req, cldr_alarm_done_req, CLDR_FIELDS_alarm_done_req) \
    X(0x9B, ALARM_DONE_RESP, alarm_done_resp, cldr_alarm_done_resp, CLDR_FIELDS_alarm_done_resp) \
    X(0x9E, NOTE_IDS_REQ, note_ids_req, cldr_note_ids_req, CLDR_FIELDS_note_ids_req) \
    X(0x9F, NOTE_IDS_RESP, note_ids_resp, cldr_note_ids_resp, CLDR_FIELDS_note_ids_resp) \
    X(0xA0, TODO_NEXT_REQ, todo_next_req, cldr_todo_next_req, CLDR_FIELDS_todo_next_req) \
    X(0xA1, TODO_NEXT_RESP, todo_next_resp, cldr_todo_next_resp, CLDR_FIELDS_todo_next_resp) \
    X(0xA6, NOTES_DELETE_ALL_REQ, notes_delete_all_req, cldr_notes_delete_all_req, CLDR_FIELDS_notes_delete_all_req) \
    X(0xA7, NOTES_DELETE_ALL_RESP, notes_delete_all_resp, cldr_notes_delete_all_resp, CLDR_FIELDS_notes_delete_all_resp) \
    X(0xA8, NOTE_LIST_REQ, note_list_req, cldr_note_list_req, CLDR_FIELDS_note_list_req) \
    X(0xA9, NOTE_LIST_RESP, note_list_resp, cldr_note_list_resp, CLDR_FIELDS_note_list_resp) \
    X(0xAA, DATE_FORMAT_IND, date_format_ind, cldr_date_format_ind, CLDR_FIELDS_date_format_ind) \
    X(0xAB, ALARM_HOLD_REQ, alarm_hold_req, cldr_alarm_hold_req, CLDR_FIELDS_alarm_hold_req) \
    X(0xAC, ALARM_HOLD_RESP, alarm_hold_resp, cldr_alarm_hold_resp, CLDR_FIELDS_alarm_hold_resp) \
    X(0xAD, ALARM_RELEASE_REQ, alarm_release_req, cldr_alarm_release_req, CLDR_FIELDS_alarm_release_req) \
    X(0xAE, ALARM_RELEASE_RESP, alarm_release_resp, cldr_alarm_release_resp, CLDR_FIELDS_alarm_release_resp) \
    X(0xAF, DAY_NOTES_REQ, day_notes_req, cldr_day_notes_req, CLDR_FIELDS_day_notes_req) \
    X(0xB0, DAY_NOTES_RESP, day_notes_resp, cldr_day_notes_resp, CLDR_FIELDS_day_notes_resp) \
    X(0xB1, OCCURRENCE_TIME_REQ, occurrence_time_req, cldr_occurrence_time_req, CLDR_FIELDS_occurrence_time_req) \
    X(0xB2, OCCURRENCE_TIME_RESP, occurrence_time_resp, cldr_occurrence_time_resp, CLDR_FIELDS_occurrence_time_resp) \
    X(0xB3, NOTE_READ_AT_REQ, note_read_at_req, cldr_note_read_at_req, CLDR_FIELDS_note_read_at_req)

// Expands the note types first, so the sequence runs 0x65, 0x7E, 0x97, 0xB4 and then 0x66 onwards.
// Anything that needs the types in id order cannot rely on the order of this expansion.
#define CLDR_MESSAGE_TYPES(X) CLDR_NOTE_MESSAGE_TYPES(X) CLDR_PLAIN_MESSAGE_TYPES(X)

// clang-format on
