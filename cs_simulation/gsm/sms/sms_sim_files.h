// The SMS test files: short messages (an ASCII description of an
// SMS-DELIVER, or a binary TPDU in a file whose name ends in "raw") and cell
// broadcast pages, found by name in the current folder or in the test-file
// folder.
//
// The ASCII file. Every field starts after the next ':'; whatever stands
// before it (labels, line ends) is skipped. Inside a field, values are
// separated by white space. The fields in order:
//   1. an integer, not used;
//   2. an integer, non-zero when the service-centre address follows in hex;
//   3. the service-centre address: 12 hex octets in the octet-count form
//      (white space allowed between octets), or the rest of the line (at
//      most 20 characters) as a number such as "+447700900123";
//   4. an integer, the message kind: 0 an SMS-DELIVER; for any other value
//      the file ends here and the message has an empty TPDU;
//   5. the first octet: eight integers, bit 0 first, a value above 0 sets
//      the bit;
//   6. an integer, non-zero when the originating address follows in hex;
//   7. the originating address: 12 hex octets in the digit-count form, or
//      the rest of the line (at most 20 characters) as a number;
//   8. TP-PID and 9. TP-DCS: eight integers each, as the first octet;
//   10. an integer, non-zero when the user data follow in hex;
//   11. hex user data: an integer, the TP-UDL, then that many hex octets
//      (at most 140); text user data: the rest of the line, at most 160
//      characters once the escapes \\ \a \b \f \n \r \t \v are resolved (a
//      backslash before any other character stays), converted to the GSM
//      alphabet and packed in 7 bits, TP-UDL the character count.
// "The rest of the line" starts after the blanks that follow the ':' and
// ends before the line end. The time stamp is the current local time. A
// field missing at the end, a value that is not a number, or a hex octet
// that is not two hex digits makes the file invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sms_sim.h"

constexpr std::size_t SMS_SIM_ADDRESS_SIZE = 12;
constexpr std::size_t SMS_SIM_TEXT_MAX = 160;       // characters of text user data
constexpr std::size_t SMS_SIM_TEXT_LINE_MAX = 320;  // characters of the line: 160 escapes
constexpr std::size_t SMS_SIM_HEX_UD_MAX = 140;     // octets of hex user data
constexpr std::size_t SMS_SIM_NUMBER_MAX = 20;

// A short message read from a file: the service-centre address (octet-count
// form, at most 12 bytes) and the TPDU.
struct SmsSimFileMessage {
    std::uint8_t address[SMS_SIM_ADDRESS_SIZE];
    std::uint8_t length;
    std::uint8_t tpdu[SMS_SIM_TPDU_MAX];
};

// The folder of the test files: SMS_TEST_FILES when set, else
// "ujx_ui/cs_simulation/gsm/sms.ujx3" under the run folder.
constexpr char SMS_SIM_TEST_FOLDER[] = "ujx_ui/cs_simulation/gsm/sms.ujx3";
std::string sms_sim_test_folder();
// Opens the file by its name as given, else in the test-file folder (a '/'
// between the two unless the folder ends with one); null when neither
// opens.
std::FILE* sms_sim_file_open(const char* name, const char* mode);
// True when the name (at least three characters) ends in "raw".
bool sms_sim_file_is_binary(const char* name);

// The whole file as the TPDU, the service-centre test number as address.
// False for a file above 255 bytes.
bool sms_sim_binary_file_read(std::FILE* file, SmsSimFileMessage* out);
// The ASCII file above. False when it is invalid.
bool sms_sim_ascii_file_parse(std::FILE* file, SmsSimFileMessage* out);
// The page: 88 octets of 0x0D, then the file's first 88 octets over them.
void sms_sim_cb_file_read(std::FILE* file, std::uint8_t* page);

// Text user data as in the file: the escapes resolved into `out` (room for
// SMS_SIM_TEXT_LINE_MAX characters); returns the character count.
std::size_t sms_sim_text_unescape(const char* text, char* out);
