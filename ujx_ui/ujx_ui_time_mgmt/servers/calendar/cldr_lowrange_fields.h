// The field lists of the low-range messages of resource 0x13 (ids 0x01 to
// 0x45), in the form of cldr_msg_fields.h: F(R, m, width, name) a fixed
// field aligned to its width, V(R, m, kind, name, length_field) a variable
// part after the fixed part. Note ids are u16 here.
#pragma once

// clang-format off

#define CLDR_LR_FIELDS_HEADER(F, V, R, m) F(R, m, u8, transaction) F(R, m, u8, message)

// transaction, id, u16 note id (4 bytes).
#define CLDR_LR_FIELDS_ID(F, V, R, m) CLDR_LR_FIELDS_HEADER(F, V, R, m) F(R, m, u16, note_id)
// transaction, id, one byte.
#define CLDR_LR_FIELDS_BYTE(F, V, R, m, name) CLDR_LR_FIELDS_HEADER(F, V, R, m) F(R, m, u8, name)
// 4-byte reply: transaction, id, status, filler.
#define CLDR_LR_FIELDS_STATUS4(F, V, R, m) CLDR_LR_FIELDS_BYTE(F, V, R, m, status) F(R, m, u8, pad3)
// transaction, id, value, status.
#define CLDR_LR_FIELDS_VALUE4(F, V, R, m, name) CLDR_LR_FIELDS_BYTE(F, V, R, m, name) F(R, m, u8, status)
// 6-byte reply: transaction, id, u16 note id, status, filler.
#define CLDR_LR_FIELDS_ID_STATUS6(F, V, R, m) CLDR_LR_FIELDS_ID(F, V, R, m) F(R, m, u8, status) F(R, m, u8, pad5)
// 8-byte reply: as the 6-byte one with two more filler bytes.
#define CLDR_LR_FIELDS_ID_STATUS8(F, V, R, m) CLDR_LR_FIELDS_ID_STATUS6(F, V, R, m) F(R, m, u16, pad6)

// ---- The typed note layouts ----
// Bytes 2 to 5 of every layout: u16 note id, type (read but not used in
// requests), pad.
#define CLDR_LR_FIELDS_NOTE_HEAD(F, V, R, m) CLDR_LR_FIELDS_ID(F, V, R, m) F(R, m, u8, type) F(R, m, u8, pad5)

// Meeting (type 1): 18 + 2 x n + b.
#define CLDR_LR_FIELDS_MEETING(F, V, R, m) CLDR_LR_FIELDS_NOTE_HEAD(F, V, R, m) \
    F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day) F(R, m, u8, hour) F(R, m, u8, minute) \
    F(R, m, u16, alarm_lead) /* 0xFFFF none, 0xFFFE 65535 or more */ \
    F(R, m, u16, repeat) F(R, m, u8, subject_length) F(R, m, u8, block_length) \
    V(R, m, ucs2, subject, subject_length) V(R, m, bytes, block, block_length)
// Call (type 2): 18 + 2 x n + 2 x m.
#define CLDR_LR_FIELDS_CALL(F, V, R, m) CLDR_LR_FIELDS_NOTE_HEAD(F, V, R, m) \
    F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day) F(R, m, u8, hour) F(R, m, u8, minute) \
    F(R, m, u16, alarm_lead) F(R, m, u16, repeat) F(R, m, u8, subject_length) F(R, m, u8, number_length) \
    V(R, m, ucs2, subject, subject_length) V(R, m, ucs2, number, number_length)
// Birthday as saved (0x05): 18 + 2 x n.
#define CLDR_LR_FIELDS_BIRTHDAY_SAVE(F, V, R, m) CLDR_LR_FIELDS_NOTE_HEAD(F, V, R, m) \
    F(R, m, u16, birth_year) /* 0 or 0xFFFF: none */ F(R, m, u8, month) F(R, m, u8, day) \
    F(R, m, u16, pad10) F(R, m, u32, alarm_value) F(R, m, u8, alarm_flag) F(R, m, u8, subject_length) \
    V(R, m, ucs2, subject, subject_length)
// Birthday as returned (type 4): 20 + 2 x n.
#define CLDR_LR_FIELDS_BIRTHDAY(F, V, R, m) CLDR_LR_FIELDS_NOTE_HEAD(F, V, R, m) \
    F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day) F(R, m, u16, pad10) \
    F(R, m, u32, alarm_value) F(R, m, u16, birth_year) F(R, m, u8, alarm_flag) F(R, m, u8, subject_length) \
    V(R, m, ucs2, subject, subject_length)
// Reminder (type 8): 14 + 2 x n.
#define CLDR_LR_FIELDS_REMINDER(F, V, R, m) CLDR_LR_FIELDS_NOTE_HEAD(F, V, R, m) \
    F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day) F(R, m, u16, repeat) \
    F(R, m, u8, subject_length) F(R, m, u8, pad13) V(R, m, ucs2, subject, subject_length)
// Short note reply: transaction, id, u16 0xFFFE, 0x10, status.
#define CLDR_LR_FIELDS_SHORT(F, V, R, m) CLDR_LR_FIELDS_ID(F, V, R, m) F(R, m, u8, type) F(R, m, u8, status)

// ---- The other types ----
#define CLDR_LR_FIELDS_date_find_req(F, V, R, m) CLDR_LR_FIELDS_HEADER(F, V, R, m) \
    F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day)
#define CLDR_LR_FIELDS_date_find_resp(F, V, R, m) CLDR_LR_FIELDS_HEADER(F, V, R, m) \
    F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day) F(R, m, u8, types) F(R, m, u8, status)
#define CLDR_LR_FIELDS_NOTE_STEP(F, V, R, m) CLDR_LR_FIELDS_ID(F, V, R, m) \
    F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day) F(R, m, u16, reserved8) F(R, m, u16, reserved10)
#define CLDR_LR_FIELDS_HEADER_ONLY(F, V, R, m) CLDR_LR_FIELDS_HEADER(F, V, R, m)
#define CLDR_LR_FIELDS_note_ids_resp(F, V, R, m) CLDR_LR_FIELDS_HEADER(F, V, R, m) \
    F(R, m, u16, total) F(R, m, u8, count) F(R, m, u8, status) V(R, m, u16, ids, count)
#define CLDR_LR_FIELDS_record_read_resp(F, V, R, m) CLDR_LR_FIELDS_ID(F, V, R, m) \
    F(R, m, u8, status) F(R, m, u8, record_length) V(R, m, bytes, record, record_length)
#define CLDR_LR_FIELDS_record_write_req(F, V, R, m) CLDR_LR_FIELDS_HEADER(F, V, R, m) \
    F(R, m, u8, record_length) V(R, m, bytes, record, record_length)
#define CLDR_LR_FIELDS_note_list_req(F, V, R, m) CLDR_LR_FIELDS_HEADER(F, V, R, m) \
    F(R, m, u16, year) F(R, m, u8, month) F(R, m, u8, day) F(R, m, u16, note_id)
#define CLDR_LR_FIELDS_note_list_resp(F, V, R, m) CLDR_LR_FIELDS_HEADER(F, V, R, m) \
    F(R, m, u16, listed) F(R, m, u16, position) F(R, m, u8, status) F(R, m, u8, pad7)

#define CLDR_LR_FIELDS_days(F, V, R, m) CLDR_LR_FIELDS_BYTE(F, V, R, m, days)
#define CLDR_LR_FIELDS_format(F, V, R, m) CLDR_LR_FIELDS_BYTE(F, V, R, m, format)
#define CLDR_LR_FIELDS_week_start(F, V, R, m) CLDR_LR_FIELDS_BYTE(F, V, R, m, week_start)
#define CLDR_LR_FIELDS_days4(F, V, R, m) CLDR_LR_FIELDS_VALUE4(F, V, R, m, days)
#define CLDR_LR_FIELDS_format4(F, V, R, m) CLDR_LR_FIELDS_VALUE4(F, V, R, m, format)
#define CLDR_LR_FIELDS_week_start4(F, V, R, m) CLDR_LR_FIELDS_VALUE4(F, V, R, m, week_start)

// ---- The catalogue: X(id, NAME, name, record, fields) ----

// The note layouts: L(name, record, fields). Pack (with the id given) and
// unpack, a shared new, init, clean and free. The typed note replies 0x12,
// 0x14, 0x1A and the indication 0x33 are packed from them.
#define CLDR_LR_LAYOUTS(L) \
    L(lr_meeting, CldrLrMeeting, CLDR_LR_FIELDS_MEETING) \
    L(lr_call, CldrLrCall, CLDR_LR_FIELDS_CALL) \
    L(lr_birthday_save, CldrLrBirthdaySave, CLDR_LR_FIELDS_BIRTHDAY_SAVE) \
    L(lr_birthday, CldrLrBirthday, CLDR_LR_FIELDS_BIRTHDAY) \
    L(lr_reminder, CldrLrReminder, CLDR_LR_FIELDS_REMINDER) \
    L(lr_short_note, CldrLrShortNote, CLDR_LR_FIELDS_SHORT)

// The four typed saves, on the layouts' records: unpack only.
#define CLDR_LR_SAVE_TYPES(X) \
    X(0x01, LR_MEETING_WRITE_REQ, lr_meeting_write_req, CldrLrMeeting, CLDR_LR_FIELDS_MEETING) \
    X(0x03, LR_CALL_WRITE_REQ, lr_call_write_req, CldrLrCall, CLDR_LR_FIELDS_CALL) \
    X(0x05, LR_BIRTHDAY_WRITE_REQ, lr_birthday_write_req, CldrLrBirthdaySave, CLDR_LR_FIELDS_BIRTHDAY_SAVE) \
    X(0x07, LR_REMINDER_WRITE_REQ, lr_reminder_write_req, CldrLrReminder, CLDR_LR_FIELDS_REMINDER)

// The other requests: unpack only; records cldr_<name>.
#define CLDR_LR_REQUEST_TYPES(X) \
    X(0x0B, LR_NOTE_DELETE_REQ, lr_note_delete_req, cldr_lr_note_delete_req, CLDR_LR_FIELDS_ID) \
    X(0x0F, LR_DATE_FIND_REQ, lr_date_find_req, cldr_lr_date_find_req, CLDR_LR_FIELDS_date_find_req) \
    X(0x11, LR_NOTE_NEXT_REQ, lr_note_next_req, cldr_lr_note_next_req, CLDR_LR_FIELDS_NOTE_STEP) \
    X(0x13, LR_NOTE_PREV_REQ, lr_note_prev_req, cldr_lr_note_prev_req, CLDR_LR_FIELDS_NOTE_STEP) \
    X(0x19, LR_NOTE_READ_REQ, lr_note_read_req, cldr_lr_note_read_req, CLDR_LR_FIELDS_ID) \
    X(0x1F, LR_AUTO_DELETE_SET_REQ, lr_auto_delete_set_req, cldr_lr_auto_delete_set_req, CLDR_LR_FIELDS_days) \
    X(0x21, LR_AUTO_DELETE_GET_REQ, lr_auto_delete_get_req, cldr_lr_auto_delete_get_req, CLDR_LR_FIELDS_HEADER_ONLY) \
    X(0x23, LR_DATE_FORMAT_SET_REQ, lr_date_format_set_req, cldr_lr_date_format_set_req, CLDR_LR_FIELDS_format) \
    X(0x27, LR_WEEK_START_SET_REQ, lr_week_start_set_req, cldr_lr_week_start_set_req, CLDR_LR_FIELDS_week_start) \
    X(0x29, LR_WEEK_START_GET_REQ, lr_week_start_get_req, cldr_lr_week_start_get_req, CLDR_LR_FIELDS_HEADER_ONLY) \
    X(0x2B, LR_OLD_NOTES_DELETE_REQ, lr_old_notes_delete_req, cldr_lr_old_notes_delete_req, CLDR_LR_FIELDS_days) \
    X(0x31, LR_NOTE_ID_REQ, lr_note_id_req, cldr_lr_note_id_req, CLDR_LR_FIELDS_HEADER_ONLY) \
    X(0x34, LR_NOTE_CHECK_REQ, lr_note_check_req, cldr_lr_note_check_req, CLDR_LR_FIELDS_ID) \
    X(0x36, LR_ALARM_DONE_REQ, lr_alarm_done_req, cldr_lr_alarm_done_req, CLDR_LR_FIELDS_ID) \
    X(0x3A, LR_NOTE_IDS_REQ, lr_note_ids_req, cldr_lr_note_ids_req, CLDR_LR_FIELDS_ID) \
    X(0x3E, LR_NOTE_RECORD_READ_REQ, lr_note_record_read_req, cldr_lr_note_record_read_req, CLDR_LR_FIELDS_ID) \
    X(0x40, LR_NOTE_RECORD_WRITE_REQ, lr_note_record_write_req, cldr_lr_note_record_write_req, CLDR_LR_FIELDS_record_write_req) \
    X(0x42, LR_NOTES_DELETE_ALL_REQ, lr_notes_delete_all_req, cldr_lr_notes_delete_all_req, CLDR_LR_FIELDS_HEADER_ONLY) \
    X(0x44, LR_NOTE_LIST_REQ, lr_note_list_req, cldr_lr_note_list_req, CLDR_LR_FIELDS_note_list_req)

// Replies: pack only. (The typed note replies use the layouts.)
#define CLDR_LR_REPLY_TYPES(X) \
    X(0x02, LR_MEETING_WRITE_RESP, lr_meeting_write_resp, cldr_lr_meeting_write_resp, CLDR_LR_FIELDS_ID_STATUS6) \
    X(0x04, LR_CALL_WRITE_RESP, lr_call_write_resp, cldr_lr_call_write_resp, CLDR_LR_FIELDS_ID_STATUS8) \
    X(0x06, LR_BIRTHDAY_WRITE_RESP, lr_birthday_write_resp, cldr_lr_birthday_write_resp, CLDR_LR_FIELDS_ID_STATUS8) \
    X(0x08, LR_REMINDER_WRITE_RESP, lr_reminder_write_resp, cldr_lr_reminder_write_resp, CLDR_LR_FIELDS_ID_STATUS8) \
    X(0x0C, LR_NOTE_DELETE_RESP, lr_note_delete_resp, cldr_lr_note_delete_resp, CLDR_LR_FIELDS_ID_STATUS8) \
    X(0x10, LR_DATE_FIND_RESP, lr_date_find_resp, cldr_lr_date_find_resp, CLDR_LR_FIELDS_date_find_resp) \
    X(0x20, LR_AUTO_DELETE_SET_RESP, lr_auto_delete_set_resp, cldr_lr_auto_delete_set_resp, CLDR_LR_FIELDS_STATUS4) \
    X(0x22, LR_AUTO_DELETE_GET_RESP, lr_auto_delete_get_resp, cldr_lr_auto_delete_get_resp, CLDR_LR_FIELDS_days4) \
    X(0x24, LR_DATE_FORMAT_SET_RESP, lr_date_format_set_resp, cldr_lr_date_format_set_resp, CLDR_LR_FIELDS_STATUS4) \
    X(0x28, LR_WEEK_START_SET_RESP, lr_week_start_set_resp, cldr_lr_week_start_set_resp, CLDR_LR_FIELDS_STATUS4) \
    X(0x2A, LR_WEEK_START_GET_RESP, lr_week_start_get_resp, cldr_lr_week_start_get_resp, CLDR_LR_FIELDS_week_start4) \
    X(0x2C, LR_OLD_NOTES_DELETE_RESP, lr_old_notes_delete_resp, cldr_lr_old_notes_delete_resp, CLDR_LR_FIELDS_STATUS4) \
    X(0x32, LR_NOTE_ID_RESP, lr_note_id_resp, cldr_lr_note_id_resp, CLDR_LR_FIELDS_ID_STATUS8) \
    X(0x35, LR_NOTE_CHECK_RESP, lr_note_check_resp, cldr_lr_note_check_resp, CLDR_LR_FIELDS_STATUS4) \
    X(0x37, LR_ALARM_DONE_RESP, lr_alarm_done_resp, cldr_lr_alarm_done_resp, CLDR_LR_FIELDS_ID_STATUS8) \
    X(0x3B, LR_NOTE_IDS_RESP, lr_note_ids_resp, cldr_lr_note_ids_resp, CLDR_LR_FIELDS_note_ids_resp) \
    X(0x3F, LR_NOTE_RECORD_READ_RESP, lr_note_record_read_resp, cldr_lr_note_record_read_resp, CLDR_LR_FIELDS_record_read_resp) \
    X(0x41, LR_NOTE_RECORD_WRITE_RESP, lr_note_record_write_resp, cldr_lr_note_record_write_resp, CLDR_LR_FIELDS_STATUS4) \
    X(0x43, LR_NOTES_DELETE_ALL_RESP, lr_notes_delete_all_resp, cldr_lr_notes_delete_all_resp, CLDR_LR_FIELDS_STATUS4) \
    X(0x45, LR_NOTE_LIST_RESP, lr_note_list_resp, cldr_lr_note_list_resp, CLDR_LR_FIELDS_note_list_resp)

// Both directions: the date-format query and its reply.
#define CLDR_LR_BOTH_TYPES(X) \
    X(0x25, LR_DATE_FORMAT_GET_REQ, lr_date_format_get_req, cldr_lr_date_format_get_req, CLDR_LR_FIELDS_HEADER_ONLY) \
    X(0x26, LR_DATE_FORMAT_GET_RESP, lr_date_format_get_resp, cldr_lr_date_format_get_resp, CLDR_LR_FIELDS_format4)

// clang-format on
