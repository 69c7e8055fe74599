// English texts of the language pack.
//
// Text ids: 0 to 175 are the common table, 176 to 3431 the texts of a
// language. The texts that have no id elsewhere take their ids from the own
// ranges (TEXT_OWN_RANGES of coresw/libraries/text_ids.h, where the next free
// id is noted); ids named by the phone software are
// filled in as the code that uses them arrives. Every other id shows a
// placeholder.
#include "texts_en.h"

#include <string>

#include "text_ids.h"

namespace ppmgen {

namespace {
constexpr unsigned kTextIds = 3432;

static_assert(TEXT_OWN_RANGE_FIRST == 3227 && TEXT_OWN_RANGE_LAST == 3237 && TEXT_OWN_RANGE2_FIRST == 2523 &&
                  TEXT_OWN_RANGE2_LAST == 2529 && TEXT_OWN_RANGE4_FIRST == 1852 && TEXT_OWN_RANGE4_LAST == 1858 &&
                  TEXT_OWN_RANGE5_FIRST == 2402 && TEXT_OWN_RANGE5_LAST == 2407 && TEXT_OWN_RANGE6_FIRST == 3171 &&
                  TEXT_OWN_RANGE6_LAST == 3176,
              "the ranges are recorded here as well");

struct Entry {
    unsigned id;
    const char* text;
};

constexpr Entry kEnglish[] = {
    // The message centre number application: the number query's prompt,
    // the note of a number too long (%N the most digits without "+") and
    // the confirmation of a saved number. Its notes of a number not valid
    // (0x086D) and of a set not available (0x090D) share their texts.
    {0x0A31, "Message centre number:"},
    {0x09B6, "Number too long: at most %N digits"},
    {0x0A70, "Message centre number saved"},
    // The SMS sender: its result notes (0x0452 with %N the characters over
    // the limit), the recipient, address and gateway prompts, the recipient
    // list, the question of a long e-mail (%N the parts) and the texts of
    // the sending animation. Its sent (0x09D6), refused (0x0A5F), recipient
    // (0x0B7E), typed prompt (0x0A45), address prompt (0x0A26) and query key
    // (0x0AD0) texts are shared.
    {0x0A71, "Message not sent"},
    {0x0A74, "Sending not allowed"},
    {0x0A93, "Network busy, message not sent"},
    {0x0A2D, "Service not subscribed"},
    {0x0451, "Check the message centre number"},
    {0x07C7, "Picture message sent"},
    {0x0452, "Message too long by %N characters"},
    {0x044E, "Not a valid e-mail address"},
    {0x0A0C, "Number:"},
    {0x0467, "Fax number:"},
    {0x0468, "Pager number:"},
    {0x0846, "Recipient"},
    {0x0A47, "Send"},
    {0x0A4A, "Search"},
    {0x0A48, "Enter number"},
    {0x0A49, "Enter number of type"},
    {0x0469, "Send as %N messages?"},
    {0x0A77, "Sending e-mail"},
    {0x0A78, "Sending fax"},
    {0x0A7A, "Sending page"},
    {0x0A79, "Sending message"},
    {0x07C6, "Sending picture message"},
    {0x02BF, "(Picture) "},
    // The SMS parameter settings: the menu's title of set 1 and the name
    // of an unnamed set (%N its number), the set list's first entry, the
    // value texts of the settings menu, the titles and entries of its
    // lists, its notes and the editors' prompts.
    {0x0431, "Set 1"},
    {0x0A7D, "Set %N"},
    {0x043B, "Default set"},
    {0x0390, "(none)"},
    {0x0A44, "Text"},
    {0x0A2C, "Fax"},
    {0x0A5D, "Paging"},
    {0x0A25, "E-mail"},
    {0x0A06, "1 hour"},
    {0x0A09, "6 hours"},
    {0x0A08, "24 hours"},
    {0x0A0A, "3 days"},
    {0x0A07, "1 week"},
    {0x0A37, "Maximum"},
    {0x0A1F, "Default recipient"},
    {0x0430, "E-mail server"},
    {0x0A1C, "Delivery reports on"},
    {0x0A1B, "Delivery reports off"},
    {0x0A68, "Reply via same centre on"},
    {0x0A67, "Reply via same centre off"},
    {0x043D, "Character support full"},
    {0x043C, "Character support reduced"},
    {0x07F9, "Messages sent as"},
    {0x0857, "Message validity"},
    {0x0835, "Reply via same centre"},
    {0x084F, "Delivery reports"},
    {0x0845, "Default recipient"},
    {0x0432, "E-mail server"},
    {0x084A, "Settings sets"},
    {0x0437, "Character support"},
    {0x0A21, "Search"},
    {0x0A3A, "Message type saved"},
    {0x0A0E, "Set name saved"},
    {0x0A6A, "Reply setting saved"},
    {0x0A1D, "Report setting saved"},
    {0x042E, "Character support saved"},
    {0x0AA2, "Validity saved"},
    {0x044A, "E-mail server saved"},
    {0x0A22, "Recipient saved"},
    {0x0438, "Enter the e-mail server"},
    {0x0439, "Enter the recipient"},
    {0x0466, "E-mail server:"},
    {0x0A0D, "Set name:"},
    // The SMS editor: its title, the options of the text editor, the notes
    // (0x02AD with %N the characters over the picture limit), the questions
    // and their keys, the reply texts, the number prompt, the preview title,
    // the phonebook fetch, the sending options and the set list (0x0A7D with
    // %N the set number).
    {0x0454, "Message"},
    {0x0A5A, "Send"},
    {0x0A73, "Sending options"},
    {0x0A4C, "Clear text"},
    {0x0A59, "Save"},
    {0x0A34, "Insert contact"},
    {0x086A, "Insert number"},
    {0x0A35, "Insert message text"},
    {0x02B3, "Insert picture"},
    {0x02B2, "Replace picture"},
    {0x02B5, "Remove picture"},
    {0x0A52, "Save as template"},
    {0x07C5, "Preview"},
    {0x02AD, "Picture message too long by %N characters"},
    {0x02B0, "Picture messages cannot be sent as fax"},
    {0x02B1, "Picture messages cannot be sent as pages"},
    {0x02AF, "Picture messages cannot be sent as e-mail"},
    {0x02A8, "Picture added"},
    {0x02A7, "Picture replaced"},
    {0x02A9, "Picture removed"},
    {0x02BD, "Send without the picture?"},
    {0x02BA, "Remove the picture?"},
    {0x02BC, "Text too long for a picture message. Save without the picture?"},
    {0x0406, "Templates full. Discard the template?"},
    {0x0AAB, "Back"},
    {0x0AEB, "Yes"},
    {0x0ACB, "No"},
    {0x0834, "Reply with"},
    {0x0A6B, "Empty text"},
    {0x0A6C, "Original text"},
    {0x0A6D, "Template"},
    {0x0A7E, "Thank you"},
    {0x0A80, "Call me"},
    {0x0A81, "I am late"},
    {0x0A82, "See you soon"},
    {0x0A83, "OK"},
    {0x0A84, "Yes"},
    {0x0A85, "No"},
    {0x0A86, "Later"},
    {0x0A87, "I will call you"},
    {0x0A7F, "Where are you?"},
    {0x086B, "Number:"},
    {0x0458, "Preview"},
    {0x0AB4, "Find"},
    {0x0848, "Reply options"},
    {0x0849, "Sending options"},
    {0x0A30, "Reply to many"},
    {0x0A54, "Reply via"},
    {0x0A72, "Send to many"},
    {0x0A75, "Send via"},
    {0x0840, "Sending profile"},
    // The messages application: the delivery report note's first lines,
    // the confirmations of a changed message setting, the values of the
    // reading and overwrite settings, the inbox's title and its list's
    // option key, and the titles of the progress panel while messages are
    // deleted. Its note of a failed step (0x090D) is shared.
    {0x040D, "Delivered to"},
    {0x040E, "Not delivered to"},
    {0x042D, "Reading setting saved"},
    {0x042F, "Setting saved"},
    {0x043A, "Whole message"},
    {0x0442, "Message list first"},
    {0x0440, "On"},
    {0x043F, "Off"},
    {0x080D, "Inbox"},
    {0x0A46, "Options"},
    {0x0A2B, "Deleting message"},
    {0x042C, "Deleting messages"},
    // Its folders, the reader's title, the list of a changed folder, its
    // wait note, the delete and move questions and confirmations (0x0A3B
    // and 0x0417 with %U the folder's name), the note of a message whose
    // parts are missing, and the folder options with their prompt,
    // questions and confirmations. Its texts of the folder list (0x0AD0),
    // the soft keys (0x0ABA, 0x0AAB), the memory not ready (0x09BB), the
    // archive and templates (0x045C, 0x0A94) and the failed moves (0x0419,
    // 0x08C7) are shared.
    {0x082C, "Outbox"},
    {0x07CE, "Archive"},
    {0x0AA0, "My folders"},
    {0x0461, "Message"},
    {0x041B, "Options"},
    {0x0473, "Please wait"},
    {0x0A13, "Delete message?"},
    {0x046C, "Delete delivery report?"},
    {0x0A6E, "Message deleted"},
    {0x0A2A, "Delivery report deleted"},
    {0x0418, "Template deleted"},
    {0x0825, "Move to"},
    {0x0A3B, "Message moved to %U"},
    {0x0417, "Template moved to %U"},
    {0x044F, "Message incomplete, cannot be moved"},
    {0x07A8, "Open folder"},
    {0x07A2, "Add folder"},
    {0x07AB, "Rename folder"},
    {0x07A4, "Delete folder"},
    {0x07A9, "Folder name:"},
    {0x07A3, "Folder added"},
    {0x07AC, "Folder renamed"},
    {0x07A5, "Delete folder?"},
    {0x07AA, "Folder not empty. Delete messages?"},
    {0x07A6, "Folder deleted"},
    {0x045B, "No details"},
    {0x0450, "Message incomplete, cannot be renamed"},
    {0x0A3F, "Message name:"},
    {0x0A3D, "Message renamed"},
    {0x046B, "Delete all messages?"},
    {0x0A0B, "All messages deleted"},
    {0x0429, "Delete messages from"},
    {0x042A, "All folders"},
    {0x042B, "Delete the messages of all folders?"},
    {0x018E, "Delete the messages of %U?"},
    {0x046D, "Delete unread messages too?"},
    {0x0A40, "Messages deleted"},
    // The SMS e-mail writer: the send option, the options that change the
    // address and the subject, the note of a dropped picture, the subject
    // prompt and the confirmations of a changed subject and address.
    {0x08B4, "Send"},
    {0x045D, "Change address"},
    {0x045E, "Change subject"},
    {0x0408, "The picture cannot be sent by e-mail and was removed"},
    {0x0A27, "Subject:"},
    {0x044D, "Subject changed"},
    {0x044B, "Address changed"},
    // The SMS chat: its title, the options of the text editor, the number
    // and nickname prompts, the too-long note (%N the characters over), the
    // empty-history note and the history view's key.
    {0x0194, "Chat"},
    {0x0199, "Show history"},
    {0x0197, "Change nickname"},
    {0x019A, "Exit chat"},
    {0x019C, "Chat with number:"},
    {0x019B, "Nickname:"},
    {0x0192, "Message too long by %N characters"},
    {0x0196, "No chat messages yet"},
    {0x0193, "Chat history"},
    // The MMS save and send delegates: their wait notes, outcome notes,
    // questions and recipient prompts, and the subject prefixes of a reply
    // and a forward.
    {1141, "Saving..."},
    {894, "Sending..."},
    {1134, "Save as a new message?"},
    {1100, "Saved in %U"},
    {463, "Drafts"},
    {613, "Memory full: %U more needed"},
    {593, "%U kB"},
    {594, "%U MB"},
    {835, "Message sent"},
    {454, "Message sent again"},
    {449, "Message too large by %U kB"},
    {2598, "E-mail address:"},
    {2629, "Phone number:"},
    {1136, "Fwd: "},
    {1137, "Re: "},
    // The SMS store handler's notes, questions and name prompt.
    {2247, "Not enough memory"},
    {1049, "Picture message not saved"},
    {2622, "Message saved"},
    {1097, "Message saved partly"},
    {682, "Saved"},
    {683, "Old message deleted, new one saved"},
    {1130, "Not enough memory. Save part of the message?"},
    {699, "Templates full. Delete a template?"},
    {697, "Name:"},
    // The SMS store handler's lists and titles: the folder chooser, the
    // phonebook text's options, the memory-full options, the reader.
    {2113, "Use template"},
    {686, "Templates"},
    {2794, "Select"},
    {1110, "Save to"},
    {2612, "Use name"},
    {2723, "Use number"},
    {696, "View"},
    {694, "Delete"},
    {702, "Picture"},
    // The class-0 message application: the announcement of a flash
    // message (%U its text) and the options of a flash message read.
    {0x0A88, "Flash message:\n%U"},
    {0x0411, "Use details"},
    // Use details: the kinds, the lists of found details, the operations
    // on a number, an e-mail or a web address, and the notes about none
    // found and about details cut.
    {0x0412, "Numbers"},
    {0x0410, "E-mail addresses"},
    {0x0413, "Web addresses"},
    {0x0409, "E-mail addresses"},
    {0x040C, "Web addresses"},
    {0x083F, "Numbers"},
    {0x0913, "Write message"},
    {0x0911, "Call"},
    {0x0C2D, "Open"},
    {0x0414, "Add bookmark"},
    {0x040F, "No addresses found"},
    {0x0A43, "No numbers found"},
    {0x0459, "Some addresses were too long and were cut"},
    {0x045A, "Some numbers were too long and were cut"},
    // The energy management's notes.
    {179, "Charging"},
    {180, "Battery empty"},
    {181, "Battery full"},
    {182, "Battery low"},
    {184, "Charging not possible"},
    // The volume application's note: the volume keys with an accessory that
    // sets its own volume.
    {189, "Volume set on accessory"},
    // The in-call options menu: its title and the items' list texts.
    {193, "To car kit"},
    {212, "Auto volume off set"},
    {213, "Auto volume on set"},
    {214, "Auto volume off"},
    {215, "Auto volume on"},
    {251, "To accessory"},
    {252, "Loudspeaker off"},
    {253, "To headset"},
    {715, "Loudspeaker"},
    {717, "Main menu"},
    {1443, "Application"},
    {1484, "Answer"},
    {1836, "Switch to voice"},
    {1861, "End call"},
    {1872, "End all calls"},
    {1886, "Switch to fax"},
    {2060, "Options"},
    {2141, "Hold"},
    {2165, "Join"},
    {2242, "Messages"},
    {2276, "Mute"},
    {2283, "New call"},
    {2319, "Add to contact"},
    {2322, "Save number"},
    {2381, "Search"},
    {2383, "Contacts"},
    {2412, "Private call"},
    {2438, "Reject"},
    {2509, "Send tones"},
    {2724, "End call"},
    {2797, "Switch to data"},
    {2861, "Send"},
    {2912, "Transfer"},
    {2945, "Retrieve"},
    {2949, "Unmute"},
    // The in-call screen's right soft key: the default operation's short
    // text.
    {718, "Speaker"},
    {719, "Spkr off"},
    {720, "Accessory"},
    {721, "Headset"},
    {2737, "Voice"},
    {2742, "Tones"},
    {2744, "End all"},
    {2747, "Fax"},
    {2750, "Hold"},
    {2756, "Menu"},
    {2760, "Mute"},
    {2762, "New call"},
    {2781, "Data"},
    {2784, "Swap"},
    {2789, "Transfer"},
    {2790, "Retrieve"},
    {2793, "Unmute"},
    {TXT_CLOCK_FORMAT, "hh:mm"},
    {TXT_HOUR_FORMAT, "h"},
    {TXT_TIME_SEPARATOR, ":"},
    {TXT_TIME_AM, " am"},
    {TXT_TIME_PM, " pm"},
    {TXT_DATE_FORMAT, "MM/DD/YYYY"},
    {TXT_MENU_SOFT_KEY, "Menu"},
    // The menu server's own tree: the main menu's entries, the Java entry's
    // rows, the toolkit confirmation's choices and the number entry's notes.
    {TXT_MENU_MESSAGES, "Messages"},
    {TXT_MENU_CONTACTS, "Contacts"},
    {TXT_MENU_CALLS, "Calls"},
    {TXT_MENU_SETTINGS, "Settings"},
    {TXT_MENU_TOOLS, "Tools"},
    {TXT_MENU_BROWSER, "Browser"},
    {TXT_MENU_JAVA, "Java"},
    {TXT_MENU_JAVA_APPLICATIONS, "Applications"},
    {TXT_MENU_JAVA_EMAIL, "E-mail"},
    {TXT_MENU_JAVA_SETTINGS, "Java settings"},
    {TXT_MENU_OFF, "Off"},
    {TXT_MENU_ON, "On"},
    {TXT_MENU_NOTE_INVALID, "Invalid number"},
    {TXT_MENU_NOTE_HIDDEN, "Not available"},
    {TXT_MENU_SS_CANCEL_ALL, "Cancel all"},
    {TXT_MENU_SS_BARRING, "Call barring"},
    {TXT_MENU_SS_PASSWORD, "Change barring password"},
    {TXT_MENU_SS_ACTIVATE, "Activate"},
    {TXT_MENU_SS_CANCEL, "Cancel"},
    {TXT_MENU_SS_STATUS, "Check status"},
    {TXT_MENU_SS_NETWORK_DEFAULT, "Network default"},
    {TXT_MENU_SS_PREFERENTIAL, "Preferential"},
    {TXT_MENU_SS_TO_MAILBOX, "To mailbox"},
    {TXT_MENU_SS_RECENT, "Recent number"},
    {TXT_MENU_SS_TO_OTHER, "To other number"},
    {TXT_SCRIPT_NOTES,
     "Script function not found|Script library function not found|Script cannot be verified|"
     "Script could not be loaded|Script is not compiled"},
    {TXT_SECINFO_NONE, "No security information is available for this page."},
    // Levels 1, 2 and 5, 3, 4, 6, 7 and any other.
    {TXT_SECINFO_LEVELS,
     "Certificate expired.|Certificate not trusted.|Certificate name mismatch.|Certificate not yet valid.|"
     "Weak encryption.|Certificate not checked.|Not fully secure."},
    {TXT_SECINFO_LABELS,
     "Security information|Holder:|Issuer:|Valid from:|Valid until:|Fingerprint:|Server key:|Encryption:|"
     "End of security information."},
    // The dates of months 1 to 12 and of any other (%0N day, %1N year); the
    // key strengths up to 768 bits, up to 1024 bits and above (%0N bits); the
    // encryption of cipher suite 5 and of suites 47 and 53 (%0N key bits).
    {TXT_SECINFO_FORMATS,
     "Jan %0N, %1N|Feb %0N, %1N|Mar %0N, %1N|Apr %0N, %1N|May %0N, %1N|Jun %0N, %1N|Jul %0N, %1N|"
     "Aug %0N, %1N|Sep %0N, %1N|Oct %0N, %1N|Nov %0N, %1N|Dec %0N, %1N|%0N/%1N|"
     "%0N bits (weak)|%0N bits (medium)|%0N bits (strong)|RC4, %0N-bit key|AES, %0N-bit key"},
    // The number fetch, multipart and text viewer dialogs: notes, the time
    // format ('h' first: 12-hour clock), the am/pm list and the options key.
    {540, "No number of this kind"},
    {541, "No phone number"},
    {1603, "Invalid date"},
    {2105, "Select time of day"},
    {2182, "hh:mm"},
    {2419, "am"},
    {2424, "pm"},
    {2468, "Phonebook not available"},
    {2471, "No number"},
    {2491, "Phonebook busy"},
    {2532, "Phonebook empty"},
    {2768, "Options"},
    // The operator logo setting: the confirmation notes, the information
    // notes and the setting item's value.
    {914, "Operator logo on"},
    {915, "Operator logo off"},
    {916, "No operator logo"},
    {917, "Network shows its own name"},
    {918, "Off"},
    {919, "On"},
    // The browser's start URL application (its error note and the address
    // editor's title) and loading note.
    {1294, "Invalid address"},
    {3002, "Address:"},
    {1431, "Connecting..."},
    {3167, "Loading..."},
    // The browser settings (a provisioning document refused) and the
    // two-choice setting (its item texts, also its notes).
    {1398, "Settings not accepted"},
    {1198, "Off"},
    {1199, "On"},
    // The service inbox and its settings: the notes, the viewer's formats
    // (one string each; the count format a number), the list and its
    // options, the question; the settings' items, values and notes.
    {0x0527, "Saved in service inbox"},
    {0x0528, "Received: %U"},
    {0x0C49, "Message not saved"},
    {0x0C4A, "Message deleted"},
    {0x0C4B, "Link: %U"},
    {0x0C4C, "Created: %U"},
    {0x0C4D, "Expires: %U"},
    {0x0C4E, "%U"},
    {0x0C50, "Service inbox"},
    {0x0C51, "Details"},
    {0x0C52, "Delete"},
    {0x0C54, "Go to"},
    {0x0C55, "No messages"},
    {0x0C57, "Service message received"},
    {0x0C58, "%N service messages received"},
    {0x0C59, "Delete message?"},
    {0x0C5D, "Back"},
    {0x0C5E, "Go to"},
    {0x0C5A, "Service messages"},
    {0x0C5B, "Off"},
    {0x0C5C, "On"},
    {0x0529, "Automatic loading"},
    {0x052A, "Service messages"},
    {0x052B, "Off"},
    {0x052C, "On"},
    {0x0C47, "Service messages off"},
    {0x0C48, "Service messages on"},
    {0x0525, "Automatic loading off"},
    {0x0526, "Automatic loading on"},
    // The download descriptor application: the information screen's labels,
    // titles and accept key, the error notes and the note panel's texts (its
    // soft key and the screen's right key are the browser's "Cancel").
    {0x0322, "Description:"},
    {0x0323, "Name:"},
    {0x0324, "Price:"},
    {0x0325, "Size:"},
    {0x0326, "Vendor:"},
    {0x0327, "Download image?"},
    {0x0328, "Download sound?"},
    {0x0329, "Download application?"},
    {0x032A, "Download content?"},
    {0x032B, "Invalid download"},
    {0x032C, "Content type not supported"},
    {0x032D, "Not enough memory"},
    {0x032E, "Download failed"},
    {0x032F, "Content could not be saved"},
    {0x0332, "Sending report..."},
    {0x0333, "Downloading..."},
    {0x0334, "Cancelling..."},
    {0x0AA7, "Accept"},
    // The security code query, the code change and the security code
    // entry: the prompts of the codes, of the new code and of its
    // confirmation, their notes, the card states' indications and the label
    // of the PIN's menu item.
    {1009, "SIM card not valid"},
    {1698, "PIN blocked. Enter PUK"},
    {1780, "Code accepted"},
    {1781, "Code error"},
    {1782, "Codes do not match"},
    {2285, "Enter new PIN"},
    {2286, "Enter new PIN2"},
    {2331, "Enter old PIN"},
    {2332, "Enter old PIN2"},
    {2385, "Enter PIN"},
    {2386, "Enter PIN2"},
    {2387, "PIN2 blocked. Enter PUK2"},
    {2389, "PIN2 changed"},
    {2390, "PUK2 blocked"},
    {2391, "Enter PUK2"},
    {2392, "Change PIN"},
    {2393, "PIN changed"},
    {2395, "PIN request is off"},
    {2495, "Enter security code"},
    {2496, "Security code changed"},
    {2498, "Enter new security code"},
    {2499, "Verify new security code"},
    {2521, "SIM card changed"},
    {2522, "SIM card rejected"},
    {2533, "SIM card blocked"},
    {2534, "Insert SIM card"},
    {2943, "Enter PUK"},
    {2958, "Verify new PIN"},
    {2959, "Verify new PIN2"},
    {3224, "Enter universal PIN"},
    {3225, "Enter universal PUK"},
    // The engine settings application (its options off and on, the code
    // item without a code, the code's note and query, the memory note's
    // title, the question) and the text setting application's notes.
    {1977, "Option 1 off"},
    {1978, "Option 1 on"},
    {1973, "Option 2 off"},
    {1974, "Option 2 on"},
    {2347, "Option 3 off"},
    {2348, "Option 3 on"},
    {1980, "Enter code"},
    {1981, "Code stored"},
    {1982, "Replace the stored address?"},
    {1983, "Memory"},
    {1984, "Leave the menu?"},
    {1985, "Text stored"},
    {1986, "Text cleared"},
    // Bookmarks between phones: the sender's number editor, progress panel
    // and notes; the receiver's notification, options, questions and notes.
    {1348, "Recipient's number:"},
    {3191, "Sending bookmark"},
    {3192, "Cancel"},
    {3194, "Bookmark sent"},
    {3195, "Bookmark not sent"},
    {3196, "Address too long for a text message"},
    {3189, "Bookmark received"},
    {3007, "Edit"},
    {3188, "Save"},
    {3187, "Discard"},
    {3186, "Discard bookmark?"},
    {3185, "Bookmark discarded"},
    {3011, "Bookmark saved"},
    {3010, "Bookmark replaced"},
    {3197, "Bookmark memory full. Replace a bookmark?"},
    {3009, "Replace which?"},
    {3005, "Replace bookmark?"},
    {1343, "Address too long"},
    {2999, "Name:"},
    {3000, "Address:"},
    // The HTTP prompts: the formats of the credentials and confirmation
    // texts (one string each), the question of a confirmation with
    // options, the titles, the queries' prompts, the list's items and the
    // soft keys (the others are the browser's).
    {0x04DE, "Log in to %U"},
    {0x0535, "Continue to %U?"},
    {0x0538, "Continue?"},
    {0x0BAF, "Authentication"},
    {0x0507, "Confirm"},
    {0x0C20, "Security"},
    {0x0504, "Options"},
    {0x0C70, "User name:"},
    {0x0C44, "Password:"},
    {0x0A20, "Accept"},
    {0x0AD4, "Refuse"},
    {0x0AC7, "OK"},
    {0x0ACF, "Options"},
    // The picture viewer: the options list's title and items and the
    // panel's label; the vCard and vCalendar viewer: the card list, its
    // options, the replace question and the notes (the soft keys are the
    // common ones).
    {0x0505, "Images"},
    {0x0506, "Image"},
    {0x051C, "Next image"},
    {0x0520, "Previous image"},
    {0x03A1, "(No name)"},
    {0x0512, "Calendar entry could not be saved"},
    {0x0513, "Business card could not be read"},
    {0x05E6, "Next card"},
    {0x05E7, "Previous card"},
    {0x05E8, "Save"},
    {0x05EA, "Saved"},
    {0x07A7, "(Empty)"},
    {0x08B8, "Not saved"},
    {0x08E6, "Name already in use"},
    {0x0935, "Not saved: memory full"},
    {0x09B7, "Replace %U?"},
    {0x09B8, "Replaced"},
    // The call, mail and phonebook links: the questions before a call (%U
    // the name or the number) and before sending tones (%U the tones), and
    // the note after they were sent.
    {0x05A5, "Call %U?"},
    {0x05A6, "Call %U?"},
    {0x05AB, "Send tones %U?"},
    {0x05A1, "Tones sent"},
    // The telephony requests of pages and scripts: the questions before a
    // phonebook entry is added (%U the name, then the number), before tones
    // are sent, the panel while they are sent, and the notes when a request
    // fails or is not valid.
    {0x05A7, "Add %U to the phonebook?"},
    {0x05A9, "Save number %U?"},
    {0x05A8, "Save %U to the phonebook?"},
    {0x05AA, "Send tones?"},
    {0x074A, "Sending tones"},
    {0x05A2, "No voice call"},
    {0x08EA, "Tones not sent"},
    {0x086D, "Call failed"},
    {0x0C17, "Invalid request"},
    // The warranty display: its service texts (the common table, but the
    // purchase date's menu entry), notes and the purchase date editor.
    {0x003A, "Service request failed: no connection"},
    {0x003B, "Service request failed: no access"},
    {0x003C, "Service request failed: timed out"},
    {0x003D, "Service request failed: busy"},
    {0x00A1, "Service request refused"},
    {0x00A3, "Invalid date"},
    {0x00A7, "Purchase date (MMYYYY)"},
    {0x00A8, "Not set"},
    {0x00A9, "Purchase date stored"},
    {0x00AA, "Send the service request?"},
    {0x00AC, "Warranty information"},
    {0x00AD, "Service request done"},
    {0x00AE, "Service request failed"},
    {0x00AF, "Please wait"},
    {0x0AB7, "Enter purchase date"},
    // The provisioning settings panel: its notification, menus, questions
    // (%U a set name), notes, PIN prompt and the details' lines (%U the
    // type, the set name).
    {1430, "Settings received"},
    {3220, "View"},
    {3215, "Save"},
    {3214, "Discard"},
    {2746, "Exit"},
    {2773, "Replace"},
    {1372, "Settings saved"},
    {1421, "No free settings set. Replace a set?"},
    {1422, "Replace %U?"},
    {1370, "Settings replaced"},
    {1420, "Discard the settings?"},
    {1361, "Settings discarded"},
    {1396, "All settings sets in use"},
    {1424, "Discard the settings?"},
    {1399, "Settings not valid"},
    {1423, "Discard the settings?"},
    {1415, "Activate the settings?"},
    {1371, "Settings activated"},
    {1349, "Settings activated"},
    {1417, "Browsing settings %U will be replaced"},
    {1418, "Messaging settings %U will be replaced"},
    {1410, "Enter PIN"},
    {1385, "Wrong PIN"},
    {1384, "PIN blocked"},
    {1380, "Type: %U"},
    {3226, "Name: %U"},
    // The outgoing call screen's soft key: ending the call (2724, the data
    // call's among others, is the in-call menu's "End call").
    {2741, "End call"},
    // Phonebook requests of the call and contacts applications: the notes
    // of a failed request, the number and field types' labels and the
    // kinds' texts.
    {2231, "Memory full"},
    {2535, "Entry not found"},
    {928, "Not done"},
    {1841, "Saved"},
    {2492, "Number too long"},
    {1460, "Phonebook not ready"},
    {2157, "Failed"},
    {2325, "Fax"},
    {2326, "Home"},
    {2327, "Mobile"},
    {2328, "Work"},
    {2329, "General"},
    {2878, "E-mail"},
    {2879, "Web address"},
    {2880, "Address"},
    {909, "Note"},
    // The phonebook's kinds 1 to 5: the caller groups' default names.
    {1748, "Business"},
    {1749, "Family"},
    {1750, "Friends"},
    {1751, "Other"},
    {1752, "VIP"},
    // The dialling applications: the note of a refused dial request and the
    // failure notes of a call by its cause (the network's barring and
    // service causes, the phone's own refusals).
    {2316, "Not allowed"},
    {2310, "No number"},
    {2942, "Number not in use"},
    {2282, "Network error"},
    {1816, "Call barred"},
    {2320, "Number busy"},
    {2301, "No answer"},
    {2281, "Network busy"},
    {1810, "Outgoing calls barred"},
    {1814, "International calls barred"},
    {1815, "International calls barred except home"},
    {1812, "Incoming calls barred"},
    {1813, "Incoming calls barred abroad"},
    {1811, "Calls barred"},
    {2655, "Service not available"},
    {1817, "Not in the user group"},
    {1674, "Call not allowed"},
    {1871, "Number not allowed"},
    {2302, "No network"},
    {1672, "Emergency calls only"},
    {2312, "No network service"},
    {635, "Line not available"},
    // Automatic redial: the setting's labels and the notes of its switch.
    {1678, "Automatic redial: off"},
    {1679, "Automatic redial off"},
    {1680, "Automatic redial: on"},
    {1681, "Automatic redial on"},
    // USSD dialogues: the empty answer, the viewer's title, the refusal,
    // the reply soft key, the query's send key and prompt.
    {1860, "Done"},
    {2134, "Service reply"},
    {2729, "Answer"},
    {2777, "Send"},
    {2955, "Enter command:"},
    // The supplementary services application: the own number and closed
    // user group labels by their settings, and the services' names (the
    // titles of their results, which the menu rows share).
    {1770, "Own no.: network"},
    {1771, "Own no.: on"},
    {1772, "Own no.: off"},
    {1820, "User group: off"},
    {1823, "User group: on"},
    {1826, "User group: pref."},
    {2000, "All outgoing calls"},
    {2001, "All incoming calls"},
    {2002, "Incoming calls when roaming"},
    {2003, "International except home"},
    {2004, "Outgoing international calls"},
    {2020, "All barrings"},
    {2022, "Call divert"},
    {2028, "Call waiting"},
    {2044, "When not available"},
    {2045, "All data calls"},
    {2046, "All fax calls"},
    {2047, "All voice calls"},
    {2048, "On busy"},
    {2049, "On no reply"},
    {2050, "When out of reach"},
    // The in-call application: the call lines, the result notes of its
    // requests and the notes of refused operations.
    {1675, "Call %N"},
    {1784, "Connected"},
    {2277, "Microphone muted"},
    {1788, "Conference"},
    {1837, "Done"},
    {1862, "%U ended"},
    {1887, "Data call"},
    {2142, "%U on hold"},
    {2166, "Conference call"},
    {2413, "%U private"},
    {2443, "Not done"},
    {2798, "Fax call"},
    {2862, "Calls swapped"},
    {2913, "Call transferred"},
    {2946, "%U active"},
    {2950, "Microphone on"},
    // Speed dialling: the setting item's value, the notes of its choices
    // and the question for an empty key.
    {2334, "Speed dialling: off"},
    {2335, "Speed dialling off"},
    {2336, "Speed dialling: on"},
    {2337, "Speed dialling on"},
    {2799, "No number on this key. Assign one?"},
    // The line selection: the menu's texts, the selected line, the lock
    // and the notes of a switch or a lock.
    {1475, "Line 2"},
    {1476, "Line selection unlocked"},
    {1477, "Line selection locked"},
    {1478, "Lock line"},
    {1479, "Line selection"},
    {1480, "Unlock line"},
    {1481, "Line is locked"},
    {1482, "Line 1"},
    {1483, "Line 2 selected"},
    {2411, "Line 1 selected"},
    // The incoming call screen: the options (answer, reject and the
    // loudspeaker are the in-call menu's), the any-key answer setting, the
    // second lines of the ringing and waiting call panels, the soft keys
    // and the notes.
    {621, "Activate infrared"},
    {1486, "Any key answer off"},
    {1487, "Any key answer on"},
    {1488, "Off"},
    {1489, "On"},
    {1773, "Number not available"},
    {1834, "Data call"},
    {1835, "Fax call"},
    {1882, "Data call"},
    {1883, "Fax call"},
    {2146, "Calling"},
    {2147, "Call waiting"},
    {2149, "Fax call"},
    {2150, "Fax call"},
    {2151, "Data call"},
    {2152, "Data call"},
    {2162, "Infrared activated"},
    {2163, "Activating infrared"},
    {2408, "No data connection"},
    {2772, "Reject"},
    {2779, "Silence"},
    {2980, "Call waiting"},
    // The supplementary services application's requests and answers: the
    // wait text, the results, the result list's rows, services and detail
    // views, the network's refusals and the notifications during calls
    // (%N the closed user group's index).
    {2513, "Requesting"},
    {1843, "Divert activated"},
    {1849, "Divert cancelled"},
    {1847, "Diverts cancelled"},
    {1844, "Divert active"},
    {1851, "Divert not active"},
    {2315, "Service not provided"},
    {1502, "Barring activated"},
    {1504, "Barring cancelled"},
    {1503, "Barring active"},
    {1505, "Barring not active"},
    {1689, "Call waiting on"},
    {1690, "Call waiting cancelled"},
    {1692, "Call waiting off"},
    {1774, "Caller's number shown"},
    {1775, "Caller's number not shown"},
    {1777, "Own number hidden"},
    {1778, "Own number shown"},
    {1783, "Connected number shown"},
    {1785, "Connected number not shown"},
    {1786, "Connected number hidden"},
    {1787, "Connected number not hidden"},
    {465, "Caller's name shown"},
    {466, "Caller's name not shown"},
    {2374, "Password changed"},
    {1521, "Active"},
    {1537, "Not active"},
    {1522, "All services"},
    {1523, "All teleservices"},
    {1524, "Voice calls"},
    {1525, "Data services"},
    {1526, "Fax calls"},
    {1527, "Messages"},
    {1528, "All but messages"},
    {1529, "Asynchronous data"},
    {1530, "Synchronous data"},
    {1531, "Packet data"},
    {1532, "All synchronous"},
    {1533, "All asynchronous"},
    {1534, "PAD access"},
    {1535, "Packet access"},
    {1536, "Line 2 calls"},
    {2764, "To number"},
    {2738, "To number, delay"},
    {2816, "5 seconds"},
    {2811, "10 seconds"},
    {2812, "15 seconds"},
    {2813, "20 seconds"},
    {2814, "25 seconds"},
    {2815, "30 seconds"},
    {2817, "Delay"},
    {2818, "Number"},
    {927, "Password blocked"},
    {2317, "Not done"},
    {2447, "Network busy"},
    {2280, "Not allowed"},
    {1000, "Not available"},
    {2944, "Request cancelled"},
    {1825, "User group %N"},
    {1670, "Call is forwarded"},
    {1859, "Diverted call"},
    {2148, "Diverts on"},
    {2796, "Conditional divert on"},
    {1661, "Barring on"},
    {2442, "Call is waiting"},
    {2440, "Conference call"},
    {2441, "Call on hold"},
    {2439, "Call retrieved"},
    {2916, "Transfer: alerting"},
    {2915, "Transferred to"},
    {2914, "Call transferred"},
    // The network selection: the selection mode (item 67's label and its
    // choices), the list's title, the notes of a selection, the refusals,
    // the lost-network notification and the search's wait text.
    {1497, "Automatic"},
    {2087, "Networks"},
    {2143, "Network selected"},
    {2195, "Manual"},
    {2300, "Network not available"},
    {2309, "Not possible now"},
    {2409, "No network, search?"},
    {2494, "Searching"},
    {2864, "Automatic selection"},
    {2865, "Registered to"},
    // Call divert: the number query and its refusal, the missing mailbox
    // numbers' notices, the no-reply delay list's title.
    {2318, "Divert to:"},
    {2156, "Number too long"},
    {2314, "No voice mailbox number"},
    {2303, "No data number"},
    {2304, "No fax number"},
    {534, "Delay"},
    // The supplementary services application's entries: the barring
    // password's prompts and the mismatch of the new one; the closed user
    // group's index entry (its second soft key) and its notes; the own
    // number presentation's notes.
    {2373, "Barring password:"},
    {2330, "Old barring password:"},
    {2284, "New barring password:"},
    {2957, "Repeat new password:"},
    {926, "Passwords do not match"},
    {2765, "Clear"},
    {1821, "User group off"},
    {1822, "Not a valid group index"},
    {1824, "User group %N on"},
    {1827, "Preferential group on"},
    {2510, "Own number not sent"},
    {2511, "Own number sent"},
    {2512, "Own number by network"},
    // The security settings (the PIN code request's and the security
    // level's value texts and confirmations; the prompts and the code
    // errors are the query's) and the call timers (the current call's
    // item, the time separator, the cleared note).
    {1457, "Current call"},
    {2185, "Last call"},
    {2396, "Off"},
    {2397, "PIN code request off"},
    {2398, "On"},
    {2399, "PIN code request on"},
    {2426, ":"},
    {2501, "Always"},
    {2502, "Security level always"},
    {2503, "Off"},
    {2504, "Security level off"},
    {2505, "On SIM change"},
    {2506, "Security level on SIM change"},
    {2883, "Call timers cleared"},
    // The DTMF sending delegate: the pause and wait panels' headings, its
    // failure notes and the sending panel's heading.
    {535, "Pause"},
    {536, "Wait"},
    {1863, "No number"},
    {1864, "Invalid location"},
    {1865, "Tones not sent"},
    {1866, "Sending tones"},
    // The call costs: the charge indicator, the menus' labels and value
    // lines, the entries' prompts and the confirmations.
    {205, "Costs"},
    {1472, "All calls cost"},
    {1474, "All calls units"},
    {1663, "Limit set"},
    {1664, "Limit removed"},
    {1665, "Limit in currency:"},
    {1809, "Counters cleared"},
    {1828, "Currency"},
    {1829, "Units"},
    {1830, "Currency set"},
    {1831, "Units set"},
    {1833, "Currency:"},
    {2158, "Value not accepted"},
    {2184, "Last call cost"},
    {2186, "Last call units"},
    {2193, "Limit on"},
    {2279, "Limit in units:"},
    {2947, "Price per unit:"},
    {2948, "Limit off"},
    // The loudspeaker's notes during calls.
    {714, "Loudspeaker off"},
    {716, "Loudspeaker on"},
    // The call summary: the note's heading, the setting's values in the
    // call settings menu and the confirmations of a change.
    {1684, "Call summary"},
    {1686, "Off"},
    {1687, "On"},
    {1818, "Call summary off"},
    {1819, "Call summary on"},
    // The messaging applications' shared pieces: the number fetch's title
    // and the message details (the text of a status report, a return call
    // request and a data message, the part of a long message; the address,
    // time, subject, message centre, reply path and e-mail gateway lines).
    {2086, "Find"},
    {2582, "Report on \"%U"},
    {2583, "\""},
    {2576, "Call back request:\n%U"},
    {2614, "Part %N of %N:\n"},
    {2718, "Data message"},
    {2678, "From:\n%U"},
    {2661, "To:\n%U"},
    {2581, "Delivered to:\n%U"},
    {2585, "Pending to:\n%U"},
    {2584, "Failed to:\n%U"},
    {2716, "Time:\n%U"},
    {2590, "Report time:\n%U"},
    {1135, "Saved:\n%U"},
    {1138, "Subject:\n"},
    {2683, "Message centre:\n%U"},
    {2662, "Reply via same centre"},
    {1031, "Via e-mail gateway:\n%U"},
    // Short messages: what a read message shows for a part that has not
    // arrived.
    {2654, "[part missing]"},
    // The SMS store: the fixed folders' names, the text of a received
    // message that cannot be shown, the description of a picture message
    // of a built-in picture.
    {1120, "Inbox"},
    {1122, "Outbox"},
    {1116, "Archive"},
    {2717, "(Message cannot be shown)"},
    {1988, "Picture %N"},
    // The templates folder's name and the built-in text templates of
    // locations 1 to 10 (location 10's is 0x0A8A).
    {0x0A94, "Templates"},
    {0x0A89, "Please call me."},
    {0x0A8B, "I am running late."},
    {0x0A8C, "I am on my way."},
    {0x0A8D, "I will call you later."},
    {0x0A8E, "I am in a meeting."},
    {0x0A8F, "See you soon."},
    {0x0A90, "Thank you!"},
    {0x0A91, "Happy birthday!"},
    {0x0A92, "Where are you?"},
    {0x0A8A, "Meet me at "},
};

// The keypad's letter groups by key 0 to 9, lower and upper case: key 1
// starts with '.', key 0 with a space.
constexpr const char* kKeyLower[10] = {" 0", ".,?!1'\"-()@/:_", "abc2", "def3", "ghi4",
                                       "jkl5", "mno6", "pqrs7", "tuv8", "wxyz9"};
constexpr const char* kKeyUpper[10] = {" 0", ".,?!1'\"-()@/:_", "ABC2", "DEF3", "GHI4",
                                       "JKL5", "MNO6", "PQRS7", "TUV8", "WXYZ9"};

// The language names of the writing-language list (ids 0x69 to 0x80).
constexpr const char* kLanguageNames[] = {
    "Hebrew",     "Swedish",   "Danish",    "German",   "English",   "French",  "Spanish", "Norwegian",
    "Finnish",    "Russian",   "Italian",   "Dutch",    "Portuguese", "Greek",  "Polish",  "Czech",
    "Turkish",    "Hungarian", "Arabic",    "Thai",     "Chinese",   "Indonesian", "Malay", "Estonian",
};

// Key sequences, labels and language names of the text input.
void AddTextEntry(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    for (unsigned k = 0; k < 10; ++k) {
        put(64 + k, kKeyLower[k]);      // letters of sub-mode 29
        put(84 + k, kKeyLower[k]);      // letters of sub-mode 28
        put(129 + k, kKeyLower[k]);     // letters of sub-mode 36
        put(140 + 2 * k, kKeyUpper[k]);
        put(141 + 2 * k, kKeyLower[k]);
        put(2919 + 2 * k, kKeyUpper[k]);
        put(2920 + 2 * k, kKeyLower[k]);
    }
    // Form fields: per key the letters (lower), the digit, any character
    // (lower, upper) and the letters (upper); letters carry no digit.
    for (unsigned k = 0; k < 10; ++k) {
        std::string lower = kKeyLower[k], upper = kKeyUpper[k];
        const std::string digit(1, static_cast<char>('0' + k));
        auto without_digit = [&](std::string t) {
            t.erase(t.find(digit[0]), 1);
            return t;
        };
        put(1904 + 5 * k, without_digit(lower));
        put(1905 + 5 * k, digit);
        put(1906 + 5 * k, lower);
        put(1907 + 5 * k, upper);
        put(1908 + 5 * k, without_digit(upper));
    }
    for (unsigned i = 0; i < sizeof kLanguageNames / sizeof kLanguageNames[0]; ++i) put(0x69 + i, kLanguageNames[i]);
    put(2734, "Clear");
    put(2866, "Options");
    put(2869, "Dictionary");
    put(2871, "Spell");
    put(2873, "Dictionary off");
    put(2129, "Writing language");
    put(2776, "Select");
    put(2731, "Back");
    // Predictive input: the match list, the spelling dialog, the soft keys
    // and the no-match mark.
    put(706, "Matches");
    put(2774, "OK");
    put(2785, "Spell");
    put(2786, "Symbols");
    put(2787, "Previous");
    put(2788, "Select");
    put(2868, "Edit word:");
    put(2872, "?");
    put(2877, "Spell word:");
    // Standard numbers: the phone rows of the language and the separator.
    put(1191, "#");
    put(1192, "*");
    put(1193, "*+pw");
    put(1546, ".");
    // Special characters: one table cell per character; U+F700 is a space
    // and U+F706 a line feed.
    const std::u16string punctuation = u".,?!'\"-()@/:_;+&%*=<>$[]{}\\~^#|\u00a3\u00a5\u00a7\u00bf\u00a1\uf700\uf706";
    texts[2940] = punctuation + u"\u00e0\u00e8\u00e9\u00ec\u00f2\u00f9\u00e7\u00f1";
    texts[2941] = punctuation + u"\u00c0\u00c8\u00c9\u00cc\u00d2\u00d9\u00c7\u00d1";
    texts[2917] = u".,?!'\"-()@/:_;+&%*=<>$#\uf700\uf706";
    texts[2918] = texts[2917];
    texts[74] = u"\u060c\u061b\u061f.!()-\"\uf700\uf706";
    texts[94] = u".,?!()-\"\u05be\u05f3\u05f4\uf700\uf706";
    texts[51] = u"\u0e31\u0e34\u0e35\u0e36\u0e37";
    texts[53] = u"\u0e40\u0e41\u0e42\u0e43\u0e44";
    texts[54] = u"\u0e30\u0e32\u0e33\u0e45";
    texts[55] = u"\u0e3f\u0e46\u0e2f\uf700";
    texts[56] = u"\u0e48\u0e49\u0e4a\u0e4b";
    put(2752, "Select");
}

// The options list dialog: the help viewer's soft key.
void AddOptionsListTexts(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    put(102, "Back");
}

// The browser's dialogs: the editor's soft keys, the select list's soft
// keys, the page options list and its leave query and cookies note.
void AddBrowserListTexts(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    put(2765, "OK");
    put(1282, "Enter text");
    put(2754, "Open");
    put(2757, "Mark");
    put(2792, "Unmark");
    put(2005, "Options");
    put(3127, "Home page");
    put(3118, "Bookmarks");
    put(3008, "Add bookmark");
    put(3125, "Go to address");
    put(3155, "Service inbox");
    put(3221, "Settings");
    put(1405, "Connection settings");
    put(1034, "Send as message");
    put(3131, "Reload");
    put(3122, "Clear cookies");
    put(3110, "Security information");
    put(3124, "Exit browser");
    put(3013, "Cookies cleared");
    put(2795, "Yes");
    put(2763, "No");
    put(3101, "Exit the browser?");
    // The second button of a page's confirmation query.
    put(2733, "Cancel");
    put(1496, "Call");
}

// The browser application: the page options list's fixed item, the
// focused box's action at the head of the page's entries (by the kind of
// box, and the call link's second entry), and the error notes of the WAE
// context's text ids.
void AddBrowserAppTexts(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    put(1313, "Browser options");
    put(3129, "Open link");
    put(1660, "Call");
    put(1444, "Save number");
    put(3121, "Edit");
    put(1309, "Choose");
    put(620, "Press");
    put(3001, "Page cannot be shown");
    put(3003, "Not enough memory");
    put(3004, "Page not found");
}
// The WML user agent: the options list's labels of the do types, a link's
// text that falls back to its prev task, and the notes of the WAE
// context's error text ids and of its telling WAP stack error rows.
void AddWmlTexts(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    put(3128, "OK");
    put(3115, "Back");
    put(3126, "Help");
    put(3132, "Reset");
    put(3130, "Options");
    put(3123, "Delete");
    put(3136, "Select");
    put(2731, "Back");
    put(3083, "Not enough memory");
    put(3084, "Page not found");
    put(3075, "Address too long");
    put(3090, "Too many redirections");
    put(3088, "Access denied");
    put(3201, "Invalid input");
    put(3096, "An error occurred");
    put(3080, "Bad request");
    put(3081, "Page not found");
}
// The WIM's sign-text flow and PIN unblocking: the text and certificate
// screens, the PIN, PUK and new-PIN prompts, their waits and notes.
void AddWimSignTexts(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    put(1227, "Sign text");
    put(1250, "Sign");
    put(1225, "Certificates");
    put(1244, "%U PIN:");
    put(1258, "Signing");
    put(1202, "Text signed");
    put(1216, "PIN blocked");
    put(1243, "%U PUK:");
    put(1241, "New PIN:");
    put(1254, "Confirm new PIN:");
    put(1214, "PIN too short");
    put(1213, "PINs do not match");
    put(1256, "Unblocking");
    put(1257, "Unblocking");
    put(1206, "PIN unblocked");
    put(1217, "Wrong PUK");
    put(1221, "Unblocking failed");
}
// Provisioned settings: the default names of a received browsing set and
// MMS set.
void AddProvisioningTexts(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    put(0x561, "Operator settings");
    put(0x562, "Operator MMS");
}
// The browser settings' dialogs: the settings menus and the per-kind
// texts, the set editor's rows, options and notes, the connection,
// download, appearance and security pages, the activation, the check of a
// set and the reset of all sets.
void AddSettingsDialogTexts(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    // Menus.
    put(845, "Connection settings");
    put(3207, "Appearance settings");
    put(2507, "Security settings");
    put(3151, "Service inbox settings");
    // The security page's rows open the user certificates, the authority
    // certificates and the security module's settings.
    put(1253, "User certificates");
    put(3120, "CA certificates");
    put(1248, "Security module");
    put(3223, "Downloads");
    // The per-kind texts: browsing, then messaging.
    put(3177, "Connection");
    put(3204, "Browser");
    put(3059, "Settings set");
    put(1373, "Settings activated");
    put(1414, "Browser settings");
    put(1388, "Choose settings");
    put(2006, "Settings");
    put(3179, "Connection settings");
    put(3106, "Edit");
    put(1409, "Edit active settings");
    put(1408, "Active settings");
    put(842, "MMS connection");
    put(839, "MMS");
    put(882, "MMS settings set");
    put(838, "MMS settings activated");
    put(881, "MMS settings");
    put(848, "Choose MMS settings");
    put(849, "MMS settings");
    put(871, "MMS connection settings");
    put(883, "Edit");
    put(847, "Edit active MMS settings");
    put(846, "Active MMS settings");
    put(1406, "(no name)");
    put(1407, "Inactive");
    // The set editor's rows and options.
    put(1413, "Settings name");
    put(3105, "Home page");
    put(1392, "Use proxy");
    put(1404, "Yes");
    put(1403, "No");
    put(1411, "Proxy address");
    put(1412, "Proxy port");
    put(2995, "Data bearer");
    put(2996, "Data call");
    put(2998, "GPRS");
    put(1386, "Bearer settings");
    put(3069, "Dial-up number");
    put(2991, "Authentication");
    put(2993, "Normal");
    put(2992, "Secure");
    put(3068, "Data call type");
    put(3060, "Analogue");
    put(3061, "ISDN");
    put(3063, "Data call speed");
    put(3066, "Automatic");
    put(3065, "9600");
    put(3064, "14400");
    put(1391, "Login");
    put(1382, "Manual");
    put(1383, "Automatic");
    put(3184, "User name");
    put(3140, "Password");
    put(663, "Access point name");
    put(3139, "Password:");
    put(3142, "Confirm password:");
    // The rows' help notes.
    put(1426, "Name of these settings");
    put(1428, "Connect through a proxy");
    put(1427, "Address and port of the proxy");
    put(1429, "Address and port of the second proxy");
    put(2997, "How the connection is made");
    put(3070, "Number the data call dials");
    put(2994, "Authentication of the login");
    put(3062, "Analogue or ISDN call");
    put(3067, "Speed of the data call");
    put(1381, "Login by hand or automatically");
    put(3185, "User name of the login");
    put(3141, "Password of the login");
    put(669, "Access point of the GPRS network");
    // Notes after a change.
    put(1375, "Name saved");
    put(1362, "Home page saved");
    put(1368, "Proxy not used");
    put(1369, "Proxy used");
    put(1350, "Proxy address saved");
    put(1367, "Proxy port saved");
    put(1352, "Data bearer saved");
    put(1360, "Dial-up number saved");
    put(1351, "Setting saved");
    put(1359, "Data call speed saved");
    put(1358, "Setting saved");
    put(1364, "User name saved");
    put(1376, "Password saved");
    put(3137, "Access point saved");
    put(1348, "Authentication saved");
    put(3138, "Passwords do not match");
    // The connection page and the activation.
    put(1147, "Activate");
    put(684, "Settings are read-only");
    // Download, appearance and security.
    put(1390, "Downloads");
    put(3213, "On");
    put(3212, "Off");
    put(1356, "Downloads allowed");
    put(1357, "Downloads not allowed");
    put(1395, "Show images");
    put(3219, "Images shown");
    put(3218, "Images not shown");
    put(3206, "Images will be shown");
    put(3205, "Images will not be shown");
    put(1393, "Text wrapping");
    put(3217, "Text wrapping on");
    put(3216, "Text wrapping off");
    put(3203, "Text will be wrapped");
    put(3202, "Text will not be wrapped");
    put(2110, "Security settings");
    // The check of a set and the reset.
    put(1294, "Settings name missing");
    put(1277, "Invalid gateway address");
    put(1276, "Dial-up number missing");
    put(3180, "Check the settings");
    put(1397, "Settings cannot be reset");
    put(1416, "Reset all settings?");
    put(1374, "Settings reset");
}
// The Java UI's phone texts (the library's TextDatabase): soft key and
// command labels, the notes and questions of a running suite.
void AddJavaUiTexts(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    put(772, "Application error");
    put(2767, "Options");
    put(2759, "View");
    put(2770, "Details");
    put(2881, "Menu");
    put(1145, "Help");
    put(766, "Resume");
    put(769, "Exit application?");
    put(767, "Close");
    put(2106, "Date");
    put(2010, "Time");
    put(2743, "Add");
    put(2735, "Delete");
    put(2749, "Send");
    put(2783, "Stop");
    put(1959, "Empty");
    put(768, "Application paused");
    put(2748, "Edit");
    put(752, "Please wait");
}
}  // namespace

std::u16string placeholder_text(unsigned id) {
    const std::string text = "[text " + std::to_string(id) + "]";
    return std::u16string(text.begin(), text.end());
}

void put_if_untold(std::vector<std::u16string>& texts, unsigned id, const char* t) {
    if (id >= texts.size() || texts[id] != placeholder_text(id)) return;
    const std::string s = t;
    texts[id] = std::u16string(s.begin(), s.end());
}

// The SIM toolkit application: the card menu's default title, its
// confirmation setting entry and notes, the soft keys and default prompts
// of its dialogs, the length notes of text entry (%0N minimum, %1N maximum)
// and the confirmations and default alpha texts of the card's actions.
void AddSimToolkitTexts(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    put(2542, "SIM services");
    put(2547, "Confirmations on");
    put(2545, "Confirmations off");
    put(2548, "Confirmations turned on");
    put(2546, "Confirmations turned off");
    put(1001, "Setting not available");
    put(2551, "Send");
    put(2536, "Call");
    put(2550, "Cancel");
    put(2538, "Enter a character");
    put(2540, "Enter a digit");
    put(2539, "Enter text");
    put(2541, "Enter number");
    put(2552, "Enter %0N to %1N characters");
    put(2553, "Enter %0N characters");
    put(2554, "Enter 1 character");
    put(2560, "Select item");
    put(2559, "SIM card asks for input. Allow?");
    put(2555, "Send message?");
    put(2556, "Sending message");
    put(2518, "Message sent");
    put(2557, "Send service request?");
    put(2558, "Sending request");
    put(2537, "Make call?");
    put(1992, "Calling");
    put(2462, "Invalid number");
    // The soft keys shared with other dialogs.
    put(2765, "OK");
    put(2795, "Yes");
    put(2763, "No");
    put(2731, "Back");
    put(2776, "Select");
}

// The SSL server's certificate and PIN questions: the reasons a server
// certificate does not verify, the lines of its details (the key-exchange
// key by its strength, %N its bits; the encryption, %N the key's bits) and
// the details' closing question.
void AddSslUiTexts(std::vector<std::u16string>& texts) {
    auto put = [&](unsigned id, const std::string& t) { texts[id] = std::u16string(t.begin(), t.end()); };
    put(1264, "The certificate is damaged.");
    put(1265, "The certificate is not valid.");
    put(1335, "The certificate's format is not supported.");
    put(3182, "The certificate has expired.");
    put(3170, "The certificate's issuer is not trusted.");
    put(3183, "The certificate is not valid yet.");
    put(1274, "The certificate could not be verified.");
    put(3047, "Server certificate");
    put(3042, "Key exchange:");
    put(3099, "RSA %N bits, weak");
    put(3100, "RSA %N bits");
    put(3098, "RSA %N bits, strong");
    put(3040, "Encryption:");
    put(1332, "RC4 %N bits");
    put(1262, "AES %N bits");
    put(3025, "Accept the certificate?");
}

std::vector<std::u16string> english_texts() {
    std::vector<std::u16string> texts(kTextIds);
    for (unsigned id = 0; id < kTextIds; ++id) texts[id] = placeholder_text(id);
    for (const Entry& e : kEnglish) {
        const std::string t = e.text;
        texts[e.id] = std::u16string(t.begin(), t.end());
    }
    AddTextEntry(texts);
    AddOptionsListTexts(texts);
    AddBrowserListTexts(texts);
    AddBrowserAppTexts(texts);
    AddWmlTexts(texts);
    add_help_texts(texts);
    AddProvisioningTexts(texts);
    AddSettingsDialogTexts(texts);
    AddJavaUiTexts(texts);
    add_java_apps_texts(texts);
    AddSimToolkitTexts(texts);
    add_vmbx_mailbox_texts(texts);
    add_vmbx_texts(texts);
    add_gms_texts(texts);
    add_cell_info_texts(texts);
    add_msg_sett_texts(texts);
    add_confq_texts(texts);
    add_mms_pres_texts(texts);
    add_mms_compose_texts(texts);
    add_mms_view_texts(texts);
    add_mms_deldet_texts(texts);
    add_mms_app_texts(texts);
    add_mms_folder_texts(texts);
    add_smsread_texts(texts);
    add_sms_fcd_texts(texts);
    add_smssn_texts(texts);
    add_mslist_texts(texts);
    add_mbr_texts(texts);
    add_cldr_month_texts(texts);
    add_cldr_copyto_texts(texts);
    add_cldr_viewnote_texts(texts);
    add_cldr_msg_texts(texts);
    add_cldr_fields_texts(texts);
    add_cldr_notelist_texts(texts);
    add_cldr_send_texts(texts);
    add_cldr_vcalrx_texts(texts);
    add_cldr_sably_texts(texts);
    add_cldr_launch_texts(texts);
    add_todo_sably_texts(texts);
    add_ack_texts(texts);
    add_stw_texts(texts);
    add_mmp_texts(texts);
    add_irctrl_texts(texts);
    add_keyguard_texts(texts);
    add_scrsaver_texts(texts);
    add_startup_texts(texts);
    add_upf_texts(texts);
    add_cdtimer_texts(texts);
    add_smshist_texts(texts);
    add_contacts_erase_texts(texts);
    add_merase_texts(texts);
    add_nbrtype_texts(texts);
    add_msave_texts(texts);
    add_clig_texts(texts);
    add_mcopy_texts(texts);
    add_spdmem_texts(texts);
    add_ownnum_texts(texts);
    add_bcard_texts(texts);
    add_bcardrec_texts(texts);
    add_fdn_texts(texts);
    add_infonum_texts(texts);
    add_sdn_texts(texts);
    add_cb_app_texts(texts);
    add_cb_read_texts(texts);
    add_cb_dlg_texts(texts);
    AddWimSignTexts(texts);
    add_wim_manager_texts(texts);
    AddSslUiTexts(texts);
    add_mselect_texts(texts);
    add_mfind_texts(texts);
    add_rtc_deleg_texts(texts);
    add_nitz_texts(texts);
    add_rtc_app_texts(texts);
    add_media_list_texts(texts);
    add_ota_rt_texts(texts);
    return texts;
}

}  // namespace ppmgen
