// English texts of the WIM manager: its menus, lists, questions and notes,
// the certificate details' headings and the months of their dates (ids
// with a text already keep it).
#include <string>

#include "texts_en.h"

namespace ppmgen {

// Holds the WIM manager's texts as rows of id and text and hands them one after another to the
// shared table, where an id that already has a text keeps it. No id occurs twice in the rows, so
// their order does not affect the result. Several ids share one wording, such as 1224 and 1230
// with "Module details", and each needs its own row.
void add_wim_manager_texts(std::vector<std::u16string>& texts) {
    // The months stand in calendar order, but their ids run by the alphabet of the English names:
    // April is 3027, August 3028, December 3029, and so on to September at 3038. A month's id
    // therefore cannot be had by adding its number to a base; January is 3031 and February 3030.
    // Each of these texts has two slots told apart by their digit, %0N before the month's name and
    // %1N after it.
    static const struct {
        unsigned id;
        const char* text;
    } kTexts[] = {
        {1148, "Discard"}, {1203, "PIN changed"}, {1204, "PIN request on"}, {1205, "PIN request off"},
        {1207, "Address:"}, {1208, "Module:"}, {1209, "Maker:"}, {1210, "Signing key:"},
        {1211, "Certificate not supported"}, {1212, "Certificate not usable"}, {1213, "PINs do not match"},
        {1214, "PIN too short"}, {1216, "PIN blocked"}, {1217, "PIN not accepted"},
        {1219, "Certificate not yet valid"}, {1221, "Security module error"}, {1222, "Other PINs"},
        {1223, "Change PIN"}, {1224, "Module details"}, {1226, "PINs"}, {1228, "PIN request"},
        {1229, "User certificates"}, {1230, "Module details"}, {1231, "Security module"},
        {1232, "Security module not available"}, {1233, "No key for this certificate"},
        {1234, "PIN request already on"}, {1235, "PIN request already off"}, {1236, "Certificate expired"},
        {1238, "Security module not ready"}, {1239, "Off"}, {1240, "On"}, {1241, "New PIN:"},
        {1242, "PIN:"}, {1244, "PIN of %U:"}, {1247, "Serial number:"}, {1249, "PIN request"},
        {1251, "No"}, {1252, "Yes"}, {1254, "Confirm new PIN:"}, {1255, "Reading details"},
        {1256, "Changing PIN"}, {1257, "Changing module PIN"}, {1266, "Authority certificate saved"},
        {1268, "Phone memory chosen"}, {1269, "Saved in phone memory"}, {1270, "Saved in security module"},
        {1271, "User certificate discarded"}, {1272, "User certificate saved"},
        {1273, "Security module chosen"}, {1275, "Note:"}, {1279, "Certificate list"}, {1283, "Store in"},
        {1290, "Signer not trusted"}, {1296, "Code does not match"}, {1297, "Code not valid"},
        {1300, "Signature not valid"}, {1303, "Certificate not deleted"}, {1304, "Enter all 30 digits"},
        {1305, "Discard"}, {1311, "Phone memory"}, {1315, "Security module"},
        {1316, "Verification code of %U:"}, {1325, "Save authority certificate %U?"},
        {1326, "Discard user certificate?"}, {1327, "Delete a stored certificate?"},
        {1329, "Store full. Save in phone memory?"}, {1330, "Store full. Save in security module?"},
        {1331, "Save certificate %U?"}, {1334, "Store in"}, {1780, "PIN accepted"}, {1781, "Wrong PIN"},
        {2316, "PIN request cannot be changed"}, {2768, "Options"}, {2774, "Save"}, {2776, "Select"},
        {3015, "Certificate expired"}, {3016, "Certificate not yet valid"}, {3018, "Discard certificate?"},
        {3019, "Certificate discarded"}, {3021, "Delete certificate?"}, {3022, "Certificate deleted"},
        {3023, "Certificate store full. Delete a certificate?"}, {3024, "Fingerprint:"}, {3026, "Subject:"},
        {3039, "Issuer:"}, {3043, "Certificate saved"}, {3049, "Certificate error"}, {3050, "Valid from:"},
        {3051, "Valid until:"}, {3103, "Authority certificates"}, {3112, "(empty)"}, {3123, "Delete"},
        {3133, "Save"}, {3135, "Details"},
        {3031, "%0N January %1N"}, {3030, "%0N February %1N"}, {3034, "%0N March %1N"},
        {3027, "%0N April %1N"}, {3035, "%0N May %1N"}, {3033, "%0N June %1N"}, {3032, "%0N July %1N"},
        {3028, "%0N August %1N"}, {3038, "%0N September %1N"}, {3037, "%0N October %1N"},
        {3036, "%0N November %1N"}, {3029, "%0N December %1N"},
    };
    // The loop takes its length from the array, so a row can be added or removed without a count
    // to keep in step. Ids such as 2768 and 2776 are offered by other adders too, with the same
    // words, so for those two it makes no difference which call comes first.
    for (const auto& t : kTexts) put_if_untold(texts, t.id, t.text);
}

}  // namespace ppmgen
