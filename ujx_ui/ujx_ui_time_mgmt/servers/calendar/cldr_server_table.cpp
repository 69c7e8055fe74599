#include "cldr_msg.h"
#include "cldr_server.h"

// The requests the server handles itself; every other id gets the common
// message reply. The note write, the old-notes deletion and the alarm
// acknowledgement wait for the time and are completed by the time driver;
// the alarm hold gives the dispatcher its pending code.
const CldrRequestHandlerEntry srvcldr_request_handlers[] = {
    {CLDR_DATA_BLOCK_REQ, srvcldr_data_block_handle},
    {CLDR_NOTE_DELETE_REQ, srvcldr_note_delete_handle},
    {CLDR_DATE_FIND_REQ, srvcldr_date_find_handle},
    {CLDR_NOTE_READ_REQ, srvcldr_note_read_handle},
    {CLDR_AUTO_DELETE_SET_REQ, srvcldr_auto_delete_set_handle},
    {CLDR_AUTO_DELETE_GET_REQ, srvcldr_auto_delete_get_handle},
    {CLDR_DATE_FORMAT_SET_REQ, srvcldr_date_format_set_handle},
    {CLDR_DATE_FORMAT_GET_REQ, srvcldr_date_format_get_handle},
    {CLDR_WEEK_START_SET_REQ, srvcldr_week_start_set_handle},
    {CLDR_WEEK_START_GET_REQ, srvcldr_week_start_get_handle},
    {CLDR_NOTE_ID_REQ, srvcldr_note_id_handle},
    {CLDR_NOTE_CHECK_REQ, srvcldr_note_check_handle},
    {CLDR_NOTE_IDS_REQ, srvcldr_note_ids_handle},
    {CLDR_TODO_NEXT_REQ, srvcldr_todo_next_handle},
    {CLDR_NOTES_DELETE_ALL_REQ, srvcldr_notes_delete_all_handle},
    {CLDR_NOTE_LIST_REQ, srvcldr_note_list_handle},
    {CLDR_ALARM_RELEASE_REQ, srvcldr_alarm_release_handle},
    {CLDR_DAY_NOTES_REQ, srvcldr_day_notes_handle},
    {CLDR_OCCURRENCE_TIME_REQ, srvcldr_occurrence_time_handle},
    {CLDR_NOTE_READ_AT_REQ, srvcldr_note_read_at_handle},
    {0, nullptr},
};
