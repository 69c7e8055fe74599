// The save dialog's instance, states and texts, and the readings of the
// phonebook's replies it makes (msave_dlg.h has its records and create).
#pragma once

#include <cstddef>
#include <cstdint>

#include "NumberChooser.h"
#include "confq_deleg.h"
#include "contacts_frame.h"
#include "kmf_params.h"
#include "mea_deleg.h"
#include "msave_dlg.h"
#include "nbrtype.h"
#include "query_deleg.h"
#include "ucs2.h"

// ---- States ----

enum : std::uint8_t {
    MSAVE_S_ENDED = 0, MSAVE_S_CHECKING_CODE = 2, MSAVE_S_CONFIRMING = 3, MSAVE_S_ERASING_ONE = 4,
    MSAVE_S_ERASING = 5, MSAVE_S_NOTE = 6, MSAVE_S_EDITING = 7, MSAVE_S_READING = 8, MSAVE_S_TYPING = 9,
    MSAVE_S_WRITING = 10, MSAVE_S_CREATED = 11, MSAVE_S_ASKING_SIM = 12, MSAVE_S_GETTING_MEMORY = 13,
};

// Texts.
constexpr std::uint16_t MSAVE_TXT_NOTHING = 2232, MSAVE_TXT_NAME_USED = 2278, MSAVE_TXT_OTHER_MEMORY = 2464,
                        MSAVE_TXT_ADD_TO = 1459, MSAVE_TXT_REPLACE = 2487, MSAVE_TXT_PHONE_FULL = 2378,
                        MSAVE_TXT_SIM_FULL = 2530, MSAVE_TXT_FULL = 1841, MSAVE_TXT_NAME_LONG_N = 2479,
                        MSAVE_TXT_NAME_LONG = 936, MSAVE_TXT_NUMBER_LONG_N = 2486, MSAVE_TXT_NUMBER_LONG = 935,
                        MSAVE_TXT_REPLACED = 2488, MSAVE_TXT_SAVED_SIM = 2466, MSAVE_TXT_SAVED = 2465,
                        MSAVE_TXT_NAME_PROMPT = 2478, MSAVE_TXT_NUMBER_PROMPT = 2485, MSAVE_TXT_OK = 2765,
                        MSAVE_TXT_ADM_1 = 2767, MSAVE_TXT_ADM_2 = 2740;

constexpr unsigned MSAVE_NAME_UNITS = 51, MSAVE_NUMBER_UNITS = 49, MSAVE_OTHER_UNITS = 61;
// The query's buffer: twice the longest text and two more characters.
constexpr unsigned MSAVE_EDIT_UNITS = 2 * 60 + 2;

// Fields being edited.
enum : std::int32_t { MSAVE_EDIT_NAME = 0, MSAVE_EDIT_NUMBER = 1, MSAVE_EDIT_OTHER = 2, MSAVE_EDIT_NONE = 5 };
// Operations.
enum : std::int32_t { MSAVE_OP_ADD = 0, MSAVE_OP_REPLACE = 1, MSAVE_OP_CHANGE = 2, MSAVE_OP_ENTRY = 3 };

struct msave_dlgApplication {
    GenApp g;
    SM_StateStackN<7> stack;
    std::uint16_t step_var;
    void* adm_deleg;
    void* blank_deleg;
    void* confq_deleg;
    void* erase_deleg;
    void* type_deleg;
    void* query_deleg;
    ConfqDelegQuestion confq_params;
    ConfqDelegArgQuestion confq_name_params;
    ucs2_char* name;
    ucs2_char* number;
    ucs2_char* other_text;
    MeoStart erase_params;
    ucs2_char erase_name[MSAVE_NAME_UNITS];
    ucs2_char erase_number[MSAVE_NUMBER_UNITS];
    ucs2_char* edit_text;
    QueryParams query_params;
    NbrtypeStart type_params;
    MsaveResult* result;
    std::int32_t confq_purpose;
    std::int32_t result_code;
    std::uint16_t location;
    std::int32_t edit_field;
    std::int32_t operation;
    std::int32_t erase_kind;
    MsaveStart request;
    AttrWord note_attrs[5];
    std::uint16_t read_location;
    NbrtypeResult type_result;
    std::int32_t sim_query;
    kmf_sb_node* read_entry;
    kmf_sb_node* write_entry;
    ucs2_char* note_text;
    std::uint8_t blank_shown;
    std::uint8_t retries;
    std::uint8_t confq_answer;
    std::uint8_t other_memory_chosen;
    std::uint8_t status;
    std::uint8_t replace_chosen;
    std::uint8_t field_type;
    std::uint8_t memory;
    std::uint8_t field_index;
    std::uint8_t notes;
    std::uint8_t erase_result;
    std::uint8_t sub_type;
    std::uint8_t number_type;  // the number's own type (sub_type is the other text's when both come)
    std::uint8_t new_entry;
    std::uint8_t request_field_index;
    std::uint8_t exit_flag;
    std::uint8_t note_values[2];
    std::uint8_t query_end;
    std::uint8_t read_by;
    std::uint8_t sim_name_max;
    std::uint8_t sim_number_max;
    std::uint8_t memory_in_use;
    std::uint8_t note_next;        // what follows the note
    std::uint8_t finishing;        // the read-back of the finish is outstanding
};
extern const OocClass msave_dlgApplication_Class;

bool msave_dlg_exists();
// The dialog's frame kind (the fuzz target's bare instance).
const ContactsFrameKind* msave_dlg_kind();

// The status of a phonebook reply: its status sub-block's cause, 1 without
// one; 35 for a message that cannot be read.
std::uint8_t msave_reply_status(const std::uint8_t* payload);
// The entry of a read reply (a copy of its record sub-block, the caller's),
// or null.
kmf_sb_node* msave_reply_entry(const std::uint8_t* payload);
// From a write (sub-block 4) or field write (26) reply: field index,
// location and memory; false without that sub-block.
bool msave_reply_ref(const std::uint8_t* payload, std::uint8_t sb_id, std::uint8_t* field_index,
                     std::uint16_t* location, std::uint8_t* memory);
// The memory in use of a 0x22 reply; 5 (the phone memory) without its
// sub-block or for the value 21 (both memories).
std::uint8_t msave_reply_memory(const std::uint8_t* payload);
// The text of a field sub-block (`units` with its terminator), from byte
// 6 (byte 10 for a number), cut to what the node holds.
void msave_field_text(const kmf_sb_node* field, ucs2_char* out, unsigned units);
