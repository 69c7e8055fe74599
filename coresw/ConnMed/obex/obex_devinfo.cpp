// The objects the OBEX server answers by itself: the capability object, the
// IrMC device information object and the root folder listing, with the
// device information record that the info server (resource 0x1B) fills.
#include "obex_devinfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "obex_stk.h"
#include "os_mem.h"

namespace {

// Trace items of this file (component 0xF6, the session object's).
enum : std::uint32_t {
    kTraceWanted = 0x0100,
    kTraceAnswer,
    kTraceSend,
    kTraceRootListing,
    kTraceComplete,
};
void Trace(std::uint32_t item) { obex_trace(OBEX_TRACE_KMF | item); }

// Info server messages.
constexpr std::uint8_t kSerialRequest = 0x00, kSerialAnswer = 0x01, kVersionRequest = 0x07,
                       kVersionAnswer = 0x08, kCommonMessage = 0xF0, kNotIdentified = 1;
constexpr std::uint8_t kItemSerial = 0x41, kItemSerialSecond = 0x44, kItemVersionText = 0x48,
                       kItemHardware = 0x49;
constexpr std::uint8_t kSelectVersionText = 1, kSelectHardware = 2;
// Fixed size of the hardware value: shorter data is padded with zeros, longer data is cut.
constexpr std::size_t kHardwareBytes = 5;
// Upper limits for the third and the first line of the version text when they are put into the
// objects; the stored text itself is not cut.
constexpr std::size_t kModelChars = 7, kSwVersionChars = 19;

// The copy gets a terminating zero of its own, as the source is a counted field. With n 0 the data
// may be null and the result is an empty string; null comes back only when the allocation fails.
char* TextCopy(const std::uint8_t* data, std::size_t n) {
    auto* t = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n + 1)));
    if (!t) return nullptr;
    if (n) std::memcpy(t, data, n);
    t[n] = 0;
    return t;
}

// Takes over `value`. A null value, from a failed copy, leaves the old text in place.
void Replace(char*& field, char* value) {
    if (!value) return;
    os_block_dealloc(field);
    field = value;
}

// Null data gives five zero bytes, which later read as an empty version but count as present. The
// old block is released only once the new one exists.
void HardwareSet(ObexDevInfo* info, const std::uint8_t* data, std::size_t n) {
    auto* h = static_cast<std::uint8_t*>(os_block_alloc(kHardwareBytes));
    if (!h) return;
    std::memset(h, 0, kHardwareBytes);
    if (data) std::memcpy(h, data, std::min(n, kHardwareBytes));
    os_block_dealloc(info->hardware);
    info->hardware = h;
}

// Tests presence, not content: an empty text counts, which is how failed requests still let the
// record become complete.
bool Complete(const ObexDevInfo* info) { return info->serial && info->version && info->hardware; }

// The serial number could not be read: asked the second way once, then
// sixteen zero digits.
void SerialFailed(ObexDevInfo* info) {
    // The flag stays set in the record, so a second failure ends in the zeros instead of another
    // request.
    if (!info->fallback_asked) {
        info->fallback_asked = 1;
        // No session id is at hand here, so the indication transaction is used; the answer handler
        // does not look at the transaction byte.
        CM_ComMgr_SendBytesToResource(OBEX_INFO_RESOURCE, obex_mhr(),
                                      {OBEX_IND_TRANSACTION, kSerialRequest, kItemSerialSecond});
        return;
    }
    static const std::uint8_t zeros[16] = {'0', '0', '0', '0', '0', '0', '0', '0',
                                           '0', '0', '0', '0', '0', '0', '0', '0'};
    Replace(info->serial, TextCopy(zeros, sizeof zeros));
}

// A failed version request: the values still missing become empty.
void VersionFailed(ObexDevInfo* info) {
    // Either of the two version requests may fail, and one failure fills both gaps. A value that
    // has already arrived is kept, and one that arrives later still replaces the empty one.
    if (!info->version) info->version = TextCopy(nullptr, 0);
    if (!info->hardware) HardwareSet(info, nullptr, 0);
}

// The first sub-block of an answer: item at byte 4, its length at byte 7,
// its data from byte 8, bounded by the bytes the message has.
bool FirstItem(const std::uint8_t* p, std::uint32_t length, std::uint8_t* item, const std::uint8_t** data,
               std::size_t* n) {
    // Must come before the subtraction below, which is unsigned and would wrap for a shorter
    // message.
    if (length < 8) return false;
    *item = p[4];
    *data = p + 8;
    *n = p[7];
    // With a message of 12 bytes an item length of 4 is accepted and 5 is refused.
    if (*n > length - 8) return false;
    return true;
}

// Line `index` (0-based) of the version text when it is LF-terminated.
std::string Line(const char* text, unsigned index) {
    // For "A\nB\nC\n" index 2 gives "C". Without the last LF it gives an empty string, as an
    // unfinished line counts as absent.
    if (!text) return {};
    const char* p = text;
    for (unsigned i = 0; i < index; ++i) {
        p = std::strchr(p, '\n');
        if (!p) return {};
        ++p;
    }
    const char* end = std::strchr(p, '\n');
    if (!end) return {};
    return std::string(p, end);
}

// Fills each %s with the next value, so the order of the values must match the template. Inserted
// text is not searched again: a %s inside a value stays as it is. When the values run out, a
// remaining %s is copied literally.
std::string Format(const char* format, std::initializer_list<std::string> values) {
    std::string out;
    auto v = values.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && v != values.end()) {
            out += *v++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Placeholders in order: model, serial number, software version, software date, hardware version.
const char kCapability[] =
    "<?xml version=\"1.0\" ?>\n"
    "<!DOCTYPE Capability SYSTEM \"obex-capability.dtd\">\n"
    "<Capability version=\"1.0\">\n"
    "<General>\n"
    "<Manufacturer>Velto</Manufacturer>\n"
    "<Model>%s</Model>\n"
    "<SN>%s</SN>\n"
    "<SW Version=\"%s\" Date=\"%s\"/>\n"
    "<HW Version=\"%s\"/>\n"
    "</General>\n"
    "<Inbox>\n"
    "<Object>\n"
    "<Type>text/x-vCard</Type>\n"
    "<Name-Ext>vcf</Name-Ext>\n"
    "</Object>\n"
    "<Object>\n"
    "<Type>text/x-vCalendar</Type>\n"
    "<Name-Ext>vcs</Name-Ext>\n"
    "</Object>\n"
    "</Inbox>\n"
    "<Service>\n"
    "<Name>Folder-Browsing</Name>\n"
    "<UUID>F9EC7BC4-953c-11d2-984E-525400DC9E09</UUID>\n"
    "<Object>\n"
    "<Type>x-obex/folder-listing</Type>\n"
    "</Object>\n"
    "<Access>\n"
    "<Protocol>IrDA</Protocol>\n"
    "<Target>F9EC7BC4-953c-11d2-984E-525400DC9E09</Target>\n"
    "</Access>\n"
    "</Service>\n"
    "<Service>\n"
    "<Name>Infolog</Name>\n"
    "<Object>\n"
    "<Type>x-irmc/info.log</Type>\n"
    "<Name-Ext>log</Name-Ext>\n"
    "</Object>\n"
    "</Service>\n"
    "</Capability>\n"
    "\n";

// The order differs from the capability object: model, hardware version, software version,
// software date, serial number, then the whole IAS parameter line.
const char kDevinfo[] =
    "MANU:Velto\r\n"
    "MOD:%s\r\n"
    "HW-VERSION:%s\r\n"
    "SW-VERSION:%s\r\n"
    "SW-DATE:%s\r\n"
    "SN:%s\r\n"
    "IRMC-VERSION:1.1\r\n"
    "PB-TYPE-TX:VCARD2.1\r\n"
    "PB-TYPE-RX:VCARD2.1;VCARD3.0\r\n"
    "CAL-TYPE-TX:VCALENDAR1.0\r\n"
    "CAL-TYPE-RX:VCALENDAR1.0;ICALENDAR2.0\r\n"
    "INBOX:SINGLE\r\n"
    "MSG-TYPE-TX:NONE\r\n"
    "MSG-TYPE-RX:NONE\r\n"
    "MSG-SENT-BOX:NO\r\n"
    "NOTE-TYPE-TX:NONE\r\n"
    "NOTE-TYPE-RX:NONE\r\n"
    "BKM-TYPE-TX:NONE\r\n"
    "BKM-TYPE-RX:NONE\r\n"
    "%s\r\n";

// The IAS attributes a peer finds in the phone's IAS database, as IrMC
// lists them.
constexpr std::uint8_t kIasParameters[20] = {0x00, 0x01, 0x02, 0x01, 0x01, 0x00, 0x02, 0x02, 0x01, 0x01,
                                             0x10, 0x01, 0x02, 0x11, 0x02, 0x01, 0x01, 0x12, 0x01, 0x00};

// Makes `text` the session's body (its bytes without a terminating zero).
bool BodySet(ObxSvrKMF* kmf, const char* text, std::size_t n) {
    // The size is narrowed to 16 bits below, so n must not exceed 65535. The new body is made
    // before the old one is released; if that fails, the set keeps its old body and the result is
    // false.
    ObexHeaderSet* set = kmf->headers;
    if (!set) return false;
    ObexBytes* body = obex_bytes_new(text, static_cast<std::uint16_t>(n));
    if (!body) return false;
    os_block_dealloc(set->body);
    set->body = body;
    return true;
}

}  // namespace

const char obex_root_listing[] =
    "<?xml version=\"1.0\" ?>\n"
    "<!-- Current Folder: Root -->\n"
    "<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
    "<folder-listing>\n"
    "<folder name=\"telecom\" user-perm=\"R\" />\n"
    "</folder-listing>\n"
    "\n";

// ---- The record ----

ObexDevInfo* obex_devinfo_new() {
    auto* info = static_cast<ObexDevInfo*>(os_block_alloc(sizeof(ObexDevInfo)));
    // The block comes without constructed contents; this gives the pointers and flags their
    // initial values, which the presence tests rely on.
    if (info) *info = ObexDevInfo{};
    return info;
}

void obex_devinfo_free(ObexDevInfo** info) {
    // Accepts a null argument or an already cleared pointer; clearing the caller's pointer at the
    // end makes a second call do nothing.
    if (!info || !*info) return;
    os_block_dealloc((*info)->serial);
    os_block_dealloc((*info)->version);
    os_block_dealloc((*info)->hardware);
    os_block_dealloc(*info);
    *info = nullptr;
}

// ---- The exchange with the info server ----

void obex_devinfo_wanted(std::uint8_t session_id) {
    // The record belongs to the server and is shared by the sessions. The first session that needs
    // it starts the requests, and a complete record is reused without asking again.
    Trace(kTraceWanted);
    ObexServer* server = obex_server();
    if (!server) return;
    if (!server->devinfo) server->devinfo = obex_devinfo_new();
    ObexDevInfo* info = server->devinfo;
    // A session that comes while requests are running sends none of its own; it is told together
    // with the others when the record is complete.
    if (!info || info->request_running) return;
    if (Complete(info)) {
        ObexInstance* instance = obex_instance_by_id(session_id);
        // Nothing to fetch: the session gets the same event that the last answer would otherwise
        // bring.
        if (instance && instance->kmf.active) ooc_send0(instance->kmf.active, OBEX_EV_DEVINFO_COMPLETE);
        return;
    }
    info->request_running = 1;
    // Three separate requests, one for each field of the record. Their answers may come in any
    // order, as completeness is tested after each.
    CM_ComMgr_SendBytesToResource(OBEX_INFO_RESOURCE, obex_mhr(), {session_id, kSerialRequest, kItemSerial});
    CM_ComMgr_SendBytesToResource(OBEX_INFO_RESOURCE, obex_mhr(), {session_id, kVersionRequest, 0, kSelectVersionText});
    CM_ComMgr_SendBytesToResource(OBEX_INFO_RESOURCE, obex_mhr(), {session_id, kVersionRequest, 0, kSelectHardware});
}

// Byte 1 of the payload selects the message and byte 2 is its status. Each handled answer fills
// its field or puts a substitute there, and the one that completes the record wakes the waiting
// sessions.
void obex_devinfo_answer(const std::uint8_t* payload, std::uint32_t length) {
    Trace(kTraceAnswer);
    ObexServer* server = obex_server();
    ObexDevInfo* info = server ? server->devinfo : nullptr;
    if (!info || !payload) return;
    // Bytes 1 and 2 are read below without a further check.
    if (length < 3) {
        SimTraceWriteFolded("obex_devinfo", "obex: info server answer shorter than 3 bytes: dropped");
        return;
    }
    const std::uint8_t status = payload[2];
    std::uint8_t item = 0;
    const std::uint8_t* data = nullptr;
    std::size_t n = 0;
    switch (payload[1]) {
        case kSerialAnswer:
            // The status is tested first: item, data and n hold usable values only after FirstItem
            // returned true.
            if (status == 0 && FirstItem(payload, length, &item, &data, &n) &&
                (item == kItemSerial || item == kItemSerialSecond)) {
                // The text ends at the first zero byte or at the item's length, whichever comes
                // first, so a padded serial number loses its padding.
                Replace(info->serial, TextCopy(data, strnlen(reinterpret_cast<const char*>(data), n)));
            } else {
                if (status == 0)
                    SimTraceWriteFolded("obex_devinfo", "obex: serial number answer without its item: taken as failed");
                SerialFailed(info);
            }
            break;
        case kVersionAnswer:
            // A well-formed answer with another item changes nothing and does not count as a
            // failure.
            if (status == 0 && FirstItem(payload, length, &item, &data, &n)) {
                if (item == kItemVersionText)
                    Replace(info->version, TextCopy(data, strnlen(reinterpret_cast<const char*>(data), n)));
                else if (item == kItemHardware)
                    HardwareSet(info, data, n);
            } else {
                if (status == 0)
                    SimTraceWriteFolded("obex_devinfo", "obex: version answer without its item: taken as failed");
                VersionFailed(info);
            }
            break;
        case kCommonMessage:
            // "Not identified": the request named in byte 3 is not served;
            // the objects are built with what is known rather than waiting.
            if (length >= 4 && status == kNotIdentified) {
                if (payload[3] == kSerialRequest) SerialFailed(info);
                else if (payload[3] == kVersionRequest) VersionFailed(info);
            }
            break;
        default:
            // Leaves the function, not just the switch: an unknown message must not set off the
            // completion event.
            return;
    }
    if (!Complete(info)) return;
    Trace(kTraceComplete);
    // Cleared only here, so a new round of requests cannot start while a field is still missing.
    info->request_running = 0;
    ObxSvrMHr* handler = obex_mhr();
    // Every session with an active object is told, not only the one that asked, since later ones
    // were turned away while the requests ran.
    for (ObexSession* s = handler ? handler->sessions : nullptr; s; s = s->next)
        if (s->instance && s->instance->kmf.active) ooc_send0(s->instance->kmf.active, OBEX_EV_DEVINFO_COMPLETE);
}

// ---- The objects ----

void obex_devinfo_send(ObxSvrKMF* kmf, bool capability) {
    // Needs a record and a header set, otherwise nothing is sent. Body and length are in place
    // before the response is started. Fields still missing from the record appear as empty text.
    Trace(kTraceSend);
    ObexServer* server = obex_server();
    if (!kmf || !server || !server->devinfo || !kmf->headers) return;
    const std::string text = capability ? obex_capability_text(*server->devinfo) : obex_devinfo_text(*server->devinfo);
    if (!BodySet(kmf, text.data(), text.size())) return;
    kmf->headers->length = static_cast<std::uint32_t>(text.size());
    obex_send_get_response(&kmf->instance->stk);
    kmf->final = 1;
}

// Only prepares the body and the final flag; unlike the device information objects it starts no
// response itself. The terminating zero of the listing is not part of the body.
void obex_root_listing_set(ObxSvrKMF* kmf) {
    Trace(kTraceRootListing);
    if (!kmf) return;
    BodySet(kmf, obex_root_listing, sizeof obex_root_listing - 1);
    kmf->final = 1;
}

// ---- Texts and values ----

std::string obex_devinfo_model(const ObexDevInfo& info) { return Line(info.version, 2).substr(0, kModelChars); }

// The first line of the version text; it is empty when the text has no LF at all.
std::string obex_devinfo_sw_version(const ObexDevInfo& info) {
    return Line(info.version, 0).substr(0, kSwVersionChars);
}

// Turns the second line's day, month and year around and adds a fixed century and a fixed time:
// "24-12-03" becomes "20031224T120000".
std::string obex_devinfo_sw_date(const ObexDevInfo& info) {
    if (!info.version) return {};
    const char* lf = std::strchr(info.version, '\n');
    if (!lf) return {};
    // dd-mm-yy after the first LF; characters the text does not have are
    // left out.
    const std::string after(lf + 1);
    // The test is needed because substr throws when the start lies past the end. A line cut to
    // "24" gives "2024T120000".
    auto at = [&after](std::size_t from) { return from < after.size() ? after.substr(from, 2) : std::string(); };
    return "20" + at(6) + at(3) + at(0) + "T120000";
}

std::string obex_devinfo_hw_version(const ObexDevInfo& info) {
    if (!info.hardware) return {};
    const char* h = reinterpret_cast<const char*>(info.hardware);
    // All five bytes may be in use with no zero after them, so the length has to be bounded.
    return std::string(h, strnlen(h, kHardwareBytes));
}

std::string obex_ias_parameters_text() {
    // The prefix has 15 characters and each value with its comma 5, so after eleven values the
    // size is 70 and the twelfth starts a new line. The break itself counts 3 characters, which
    // makes the size 73; 140 is not reached with twenty values.
    std::string out = "IAS-PARAMETERS:";
    for (std::size_t i = 0; i < sizeof kIasParameters; ++i) {
        // A long line is broken when the write position reaches a multiple
        // of 70.
        if (out.size() % 70 == 0) out += "\r\n ";
        char value[8];
        std::snprintf(value, sizeof value, "0x%02x", kIasParameters[i]);
        out += value;
        // No comma after the last value, as the template adds the line end.
        if (i + 1 < sizeof kIasParameters) out += ',';
    }
    return out;
}

std::string obex_capability_text(const ObexDevInfo& info) {
    // A missing serial number is replaced by an empty text, because a std::string must not be
    // built from null.
    return Format(kCapability, {obex_devinfo_model(info), info.serial ? info.serial : "", obex_devinfo_sw_version(info),
                                obex_devinfo_sw_date(info), obex_devinfo_hw_version(info)});
}

std::string obex_devinfo_text(const ObexDevInfo& info) {
    // These values follow the placeholders of kDevinfo; a change to one list needs the same change
    // in the other.
    return Format(kDevinfo, {obex_devinfo_model(info), obex_devinfo_hw_version(info), obex_devinfo_sw_version(info),
                             obex_devinfo_sw_date(info), info.serial ? info.serial : "", obex_ias_parameters_text()});
}
