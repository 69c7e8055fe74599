// The reading of the WIM application's PKCS#15 token into the card tables:
// the steps of the initialisation that follow each file selection and read.
#include <cstring>

#include "SimTrace.h"
#include "wim_pemba.h"
#include "wimi_der.h"
#include "wimi_wm_disp.h"

namespace {

// Steps: a selection (even) is followed by the read of the same file (odd).
constexpr std::uint8_t kTokenInfoSelected = 192;
constexpr std::uint8_t kTokenInfoRead = 193;
constexpr std::uint8_t kOdfSelected = 194;
constexpr std::uint8_t kOdfRead = 195;
constexpr std::uint8_t kAodfSelected = 196;
constexpr std::uint8_t kAodfRead = 197;
constexpr std::uint8_t kPrkdfSelected = 198;
constexpr std::uint8_t kPrkdfRead = 199;
constexpr std::uint8_t kCdfSelected = 200;
constexpr std::uint8_t kCdfRead = 201;
constexpr std::uint8_t kDodfSelected = 202;
constexpr std::uint8_t kDodfRead = 203;
constexpr std::uint8_t kRecordsSelected1 = 208;
constexpr std::uint8_t kRecordsSelected2 = 209;

// Object directory entry types.
constexpr std::uint8_t kTypePrivateKeys = 0;
constexpr std::uint8_t kTypeCertificates = 4;
constexpr std::uint8_t kTypeTrusted = 5;
constexpr std::uint8_t kTypeUseful = 6;
constexpr std::uint8_t kTypeDataObjects = 7;
constexpr std::uint8_t kTypeAuthObjects = 8;

constexpr std::uint8_t kSent = 0;
constexpr std::uint8_t kFailed = WIMI_SL_FAILED;
constexpr std::uint8_t kDone = WIMI_SL_NOTHING_LEFT;

constexpr std::size_t kLabelMax = 32;
constexpr std::size_t kIdMax = 20;
constexpr std::size_t kPathMax = 12;
constexpr std::size_t kSerialMax = 10;
constexpr std::uint16_t kRecordSize = 22;
constexpr std::uint16_t kRecordSize4 = 4;

const std::uint8_t kObjectDirectory[] = {0x50, 0x31};
const std::uint8_t kRecordOidPrefix[] = {0x67, 0x2B, 0x01, 0x02};

std::uint8_t Fail(WimiSlContext* c, std::uint8_t result) {
    c->result = result;
    return kFailed;
}

// Copies a view into a field of `max` bytes; false (nothing copied) when it
// does not fit.
bool Fits(const WimiBuf& v, std::size_t max) { return v.length <= max && (v.length == 0 || v.data); }
void Copy(std::uint8_t* field, std::uint8_t* length, const WimiBuf& v) {
    if (v.length) std::memcpy(field, v.data, v.length);
    *length = static_cast<std::uint8_t>(v.length);
}

// Selects `path` with its size wanted (into the directory file size) and
// moves to `step`.
std::uint8_t Select(WimiSlContext* c, const std::uint8_t* path, std::uint16_t length, std::uint8_t step) {
    c->currentPath.data = const_cast<std::uint8_t*>(path);
    c->currentPath.length = length;
    c->step = step;
    c->dirFileSize = 0;
    WimiSlBuffer b{const_cast<std::uint8_t*>(path), length};
    if (wimi_sl_select_path(c, &b, &c->dirFileSize) != 0) return Fail(c, WIMI_SL_RES_BAD_DIRECTORY);
    return kSent;
}

// Reads the whole file just selected into the data buffer (grown to fit).
std::uint8_t ReadWhole(WimiSlContext* c, std::uint8_t step) {
    const std::uint16_t size = c->dirFileSize;
    if (size == 0) return Fail(c, WIMI_SL_RES_BAD_DIRECTORY);
    if (!c->data.data || c->dataCapacity < size) {
        wim_pemba_free_clear(&c->data.data);
        c->dataCapacity = 0;
        c->data.data = static_cast<std::uint8_t*>(wim_pemba_malloc(size));
        if (!c->data.data) return Fail(c, WIMI_SL_RES_NO_ROOM);
        c->dataCapacity = size;
    }
    c->data.size = size;
    c->step = step;
    if (wimi_sl_read_binary(c, 0, &c->data) != 0) return Fail(c, WIMI_SL_RES_UNEXPECTED);
    return kSent;
}

WimiDerCursor Opened(const WimiSlContext* c) {
    WimiDerCursor cursor{};
    wimi_der_open(&cursor, WimiBuf{c->data.data, c->data.size});
    return cursor;
}

// The first object directory entry of `type` from `from` on; its index or
// -1.
int DirFind(const WimiSlApp* app, std::uint8_t type, int from = 0) {
    if (!app->dirTypes || !app->dirPaths) return -1;
    for (int i = from; i < app->dirCount; ++i)
        if (app->dirTypes[i] == type) return i;
    return -1;
}

std::uint8_t SelectDir(WimiSlContext* c, std::uint8_t type, std::uint8_t step) {
    const WimiSlApp* app = c->apps;
    const int i = DirFind(app, type);
    if (i < 0) return Fail(c, WIMI_SL_RES_BAD_DIRECTORY);
    return Select(c, app->dirPaths[i].data, app->dirPaths[i].length, step);
}

// ---- Token information ----

std::uint8_t TokenInfo(WimiSlContext* c) {
    WimiSlApp* app = c->apps;
    WimiP15TokenInfo info;
    const int status = wimi_p15_tokeninfo_decode(WimiBuf{c->data.data, c->data.size}, &info);
    // Fields longer than the record's are not copied: such a token is not
    // taken.
    const bool decoded = status == WIMI_DER_OK && Fits(info.serialNumber, kSerialMax) &&
                         Fits(info.manufacturer, kLabelMax) && Fits(info.label, kLabelMax);
    bool accepted = false;
    if (decoded) {
        Copy(app->serial, &app->serialLength, info.serialNumber);
        Copy(app->manufacturer, &app->manufacturerLength, info.manufacturer);
        Copy(app->label, &app->labelLength, info.label);
        app->tokenVersion = info.version;
        // Indexes 0 to 4 from the owner arcs 1, 3, 2, 4, 5.
        const std::uint8_t* se = info.securityEnvironment;
        app->se[0] = se[0];
        app->se[1] = se[2];
        app->se[2] = se[1];
        app->se[3] = se[3];
        app->se[4] = se[4];
        accepted = info.label.length >= 3 && std::memcmp(info.label.data, "WIM", 3) == 0 &&
                   (se[4] != 0 || se[0] != 0 || se[2] != 0);
    }
    if (accepted) return Select(c, kObjectDirectory, sizeof kObjectDirectory, kOdfSelected);
    if (c->wapWimTried) return Fail(c, WIMI_SL_RES_NO_APP);
    // Perhaps the WIM is the "WAP-WIM" application.
    c->wapWimTried = 1;
    wimi_sl_wapwim_select(c);
    return kSent;
}

// ---- Object directory ----

std::uint8_t ObjectDirectory(WimiSlContext* c) {
    WimiSlApp* app = c->apps;
    wimi_sl_dir_arrays_free(app);
    WimiDerCursor cursor = Opened(c);
    std::uint16_t capacity = 0;
    std::uint16_t count = 0;
    WimiSlPath* paths = nullptr;
    std::uint8_t* types = nullptr;
    std::uint8_t result = WIMI_SL_RES_OK;
    for (;;) {
        std::uint8_t type = 0;
        WimiP15Path path;
        const int status = wimi_p15_odf_entry_decode(&cursor, &type, &path);
        if (status == WIMI_P15_END) break;
        if (status == WIMI_P15_SKIP) continue;
        if (status != WIMI_DER_OK || count == 255) {
            result = WIMI_SL_RES_BAD_DIRECTORY;
            break;
        }
        if (count == capacity) {
            const std::uint16_t grown = static_cast<std::uint16_t>(capacity ? capacity + 5 : 10);
            auto* p = static_cast<WimiSlPath*>(wim_pemba_calloc(grown * sizeof(WimiSlPath)));
            auto* t = static_cast<std::uint8_t*>(wim_pemba_calloc(grown));
            if (!p || !t) {
                wim_pemba_free(p);
                wim_pemba_free(t);
                result = WIMI_SL_RES_NO_ROOM;
                break;
            }
            if (count) {
                std::memcpy(p, paths, count * sizeof(WimiSlPath));
                std::memcpy(t, types, count);
            }
            wim_pemba_free(paths);
            wim_pemba_free(types);
            paths = p;
            types = t;
            capacity = grown;
        }
        auto* bytes = static_cast<std::uint8_t*>(wim_pemba_malloc(path.path.length ? path.path.length : 1));
        if (!bytes) {
            result = WIMI_SL_RES_NO_ROOM;
            break;
        }
        if (path.path.length) std::memcpy(bytes, path.path.data, path.path.length);
        paths[count] = WimiSlPath{bytes, path.path.length};
        types[count] = type;
        ++count;
    }
    if (result == WIMI_SL_RES_OK && count < 3) result = WIMI_SL_RES_BAD_DIRECTORY;
    app->dirPaths = paths;
    app->dirTypes = types;
    app->dirCount = static_cast<std::uint8_t>(count);
    if (result != WIMI_SL_RES_OK) {
        wimi_sl_dir_arrays_free(app);
        return Fail(c, result);
    }
    app->pinCount = 0;
    return SelectDir(c, kTypeDataObjects, kDodfSelected);
}

// ---- Data objects ----

// The record files still to be measured, then the authentication objects.
std::uint8_t AfterDataObjects(WimiSlContext* c) {
    WimiSlApp* app = c->apps;
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t step = k == 0 ? kRecordsSelected1 : kRecordsSelected2;
        if (c->step < step && app->dataPathLengths[k] && app->dataCounts[k] == 0)
            return Select(c, app->dataPaths[k], app->dataPathLengths[k], step);
    }
    app->pinCount = 0;
    return SelectDir(c, kTypeAuthObjects, kAodfSelected);
}

std::uint8_t DataObjects(WimiSlContext* c) {
    WimiSlApp* app = c->apps;
    for (int k = 0; k < 3; ++k) {
        app->dataOffsets[k] = 0;
        app->dataCounts[k] = 0;
        app->dataPathLengths[k] = 0;
    }
    WimiDerCursor cursor = Opened(c);
    for (;;) {
        WimiP15Data object;
        const int status = wimi_p15_dodf_entry_decode(&cursor, &object);
        if (status == WIMI_P15_END) break;
        if (status == WIMI_P15_SKIP) continue;
        if (status != WIMI_DER_OK) return Fail(c, WIMI_SL_RES_BAD_DIRECTORY);
        if (object.type != 1 || object.oid.length != 5 ||
            std::memcmp(object.oid.data, kRecordOidPrefix, sizeof kRecordOidPrefix) != 0)
            continue;
        const std::uint8_t last = object.oid.data[4];
        const int k = last == 1 ? 0 : last == 2 ? 1 : last == 4 ? 2 : -1;
        if (k < 0 || !Fits(object.path.path, kPathMax)) continue;
        Copy(app->dataPaths[k], &app->dataPathLengths[k], object.path.path);
        if (object.path.length) {
            const unsigned records = object.path.length / (k == 2 ? kRecordSize4 : kRecordSize);
            app->dataOffsets[k] = object.path.index;
            app->dataCounts[k] = static_cast<std::uint8_t>(records > 255 ? 255 : records);
        } else {
            app->dataOffsets[k] = 0;
            app->dataCounts[k] = 0;
        }
    }
    c->step = kDodfRead;
    return AfterDataObjects(c);
}

std::uint8_t RecordsMeasured(WimiSlContext* c, int k) {
    const unsigned records = c->dirFileSize / kRecordSize;
    c->apps->dataCounts[k] = static_cast<std::uint8_t>(records > 255 ? 255 : records);
    return AfterDataObjects(c);
}

// ---- PINs ----

std::uint8_t PinFlags(std::uint16_t pinFlags) {
    std::uint8_t flags = 0;
    if (pinFlags & 0x2000) flags |= 0x40;  // change-disabled
    if (pinFlags & 0x1000) flags |= 0x20;  // unblock-disabled
    if (pinFlags & 0x0080) flags |= 0x10;  // disable-allowed
    return flags ? flags : 0x80;
}

std::uint8_t AuthObjects(WimiSlContext* c) {
    WimiSlApp* app = c->apps;
    WimiDerCursor cursor = Opened(c);
    std::uint8_t n = 0;
    for (;;) {
        WimiP15Pin pin;
        const int status = wimi_p15_aodf_entry_decode(&cursor, &pin);
        if (status == WIMI_P15_END) break;
        if (status == WIMI_P15_SKIP) continue;
        if (status != WIMI_DER_OK) return Fail(c, WIMI_SL_RES_BAD_DIRECTORY);
        if (n >= WIMI_SL_PINS || !Fits(pin.label, kLabelMax) || !Fits(pin.path.path, kPathMax)) continue;
        WimiSlPin& e = c->pins[n++];
        std::memset(&e, 0, sizeof e);
        Copy(e.label, &e.labelLength, pin.label);
        Copy(e.path, &e.pathLength, pin.path.path);
        e.reference = pin.pinReference;
        e.minLength = pin.minLength;
        e.storedLength = pin.storedLength;
        e.padChar = pin.padChar;
        e.authId = pin.authId;
        e.flags = PinFlags(pin.pinFlags);
    }
    app->pinCount = n;
    app->keyCount = 0;
    return SelectDir(c, kTypePrivateKeys, kPrkdfSelected);
}

// ---- Keys ----

std::uint8_t CertDirNext(WimiSlContext* c);
std::uint8_t TablesRead(WimiSlContext* c);

std::uint8_t PrivateKeys(WimiSlContext* c) {
    WimiSlApp* app = c->apps;
    WimiDerCursor cursor = Opened(c);
    std::uint8_t n = 0;
    for (;;) {
        WimiP15Key key;
        const int status = wimi_p15_prkdf_entry_decode(&cursor, &key);
        if (status == WIMI_P15_END) break;
        if (status == WIMI_P15_SKIP) continue;
        if (status != WIMI_DER_OK) return Fail(c, WIMI_SL_RES_BAD_DIRECTORY);
        if (n >= WIMI_SL_KEYS || !Fits(key.id, kIdMax) || !Fits(key.label, kLabelMax) ||
            !Fits(key.path.path, kPathMax))
            continue;
        WimiSlKey& e = c->keys[n++];
        std::memset(&e, 0, sizeof e);
        e.usage = key.usage;
        e.modulusBits = key.modulusLength;
        Copy(e.id, &e.idLength, key.id);
        Copy(e.label, &e.labelLength, key.label);
        Copy(e.path, &e.pathLength, key.path.path);
        e.keyType = key.type;
        e.keyReference = key.keyReference;
        for (std::uint8_t p = 0; p < app->pinCount; ++p) {
            if (c->pins[p].authId == key.authId) {
                e.pinIndex = p;
                break;
            }
        }
    }
    app->keyCount = n;
    app->certCount = 0;
    // The reading may have started over (a class-byte fallback restarts it
    // at the token information): the certificate directories' statistics
    // and the application are counted once.
    for (int t = 0; t < 2; ++t) {
        app->freeOffset[t] = app->freeSize[t] = app->freeCount[t] = app->freeBytes[t] = 0;
        app->freeDirIndex[t] = 0;
        app->freeDirPathLength[t] = 0;
    }
    c->dirCounter = 0;
    if (c->appCount && *c->appCount <= c->appIndex) *c->appCount = static_cast<std::uint8_t>(c->appIndex + 1);
    c->dirPosition = 0;
    return CertDirNext(c);
}

// ---- Certificates ----

std::uint8_t CertDirNext(WimiSlContext* c) {
    const WimiSlApp* app = c->apps;
    for (int i = c->dirPosition; i < app->dirCount; ++i) {
        const std::uint8_t type = app->dirTypes[i];
        if (type != kTypeCertificates && type != kTypeTrusted && type != kTypeUseful) continue;
        c->dirPosition = static_cast<std::uint8_t>(i);
        c->dirType = type;
        ++c->dirCounter;
        return Select(c, app->dirPaths[i].data, app->dirPaths[i].length, kCdfSelected);
    }
    return TablesRead(c);
}

std::uint8_t CertDirectory(WimiSlContext* c) {
    WimiSlApp* app = c->apps;
    WimiDerCursor cursor = Opened(c);
    const int statsIndex = c->dirType == kTypeCertificates ? 0 : c->dirType == kTypeUseful ? 1 : -1;
    const std::uint8_t base = app->certCount;
    std::uint8_t n = 0;
    // Whether the item just before was an entry with only the modifiable flag.
    bool afterModifiable = false;
    for (;;) {
        const std::uint16_t offset = static_cast<std::uint16_t>(cursor.position - cursor.start);
        WimiP15Cert cert;
        const int status = wimi_p15_cdf_entry_decode(&cursor, &cert);
        if (status == WIMI_P15_END) break;
        if (status == WIMI_P15_SKIP) {
            if (statsIndex >= 0) {
                const int t = statsIndex;
                ++app->freeCount[t];
                app->freeBytes[t] = static_cast<std::uint16_t>(app->freeBytes[t] + cert.freeSize);
                if (afterModifiable && cert.freeSize > app->freeSize[t] &&
                    c->currentPath.length <= kPathMax) {
                    app->freeSize[t] = cert.freeSize;
                    app->freeOffset[t] = offset;
                    app->freeDirIndex[t] = c->dirCounter;
                    std::memcpy(app->freeDirPath[t], c->currentPath.data, c->currentPath.length);
                    app->freeDirPathLength[t] = static_cast<std::uint8_t>(c->currentPath.length);
                }
            }
            afterModifiable = false;
            continue;
        }
        if (status != WIMI_DER_OK) return Fail(c, WIMI_SL_RES_BAD_DIRECTORY);
        afterModifiable = cert.flags == 0x4000;
        const std::uint8_t type = cert.type == 1 ? 1 : cert.type == 5 ? 2 : 0;
        const bool inDirectory = cert.url.data != nullptr;
        if (base + n >= WIMI_SL_CERTS || type == 0 || !Fits(cert.label, kLabelMax) || !Fits(cert.id, kIdMax) ||
            !Fits(cert.issuerKeyHash, kIdMax) || !Fits(cert.issuerNameHash, kIdMax) ||
            !Fits(cert.subjectNameHash, kIdMax) || (!inDirectory && !Fits(cert.path.path, kPathMax)) ||
            (inDirectory && c->currentPath.length > kPathMax))
            continue;
        WimiSlCert& e = c->certs[base + n++];
        std::memset(&e, 0, sizeof e);
        e.entryOffset = offset;
        Copy(e.label, &e.labelLength, cert.label);
        Copy(e.keyId, &e.keyIdLength, cert.id);
        Copy(e.issuerKeyHash, &e.issuerKeyHashLength, cert.issuerKeyHash);
        Copy(e.issuerHash, &e.issuerHashLength, cert.issuerNameHash);
        Copy(e.subjectHash, &e.subjectHashLength, cert.subjectNameHash);
        e.modifiable = (cert.flags & 0x4000) ? 1 : 0;
        e.authority = cert.authority ? 1 : 0;
        e.certType = type;
        if (inDirectory) {
            std::memcpy(e.path, c->currentPath.data, c->currentPath.length);
            e.pathLength = static_cast<std::uint8_t>(c->currentPath.length);
            e.valueOffset = static_cast<std::uint16_t>(cert.url.data - cursor.start);
            e.valueLength = cert.url.length;
            e.valueInDirectory = 1;
        } else {
            Copy(e.path, &e.pathLength, cert.path.path);
            e.valueOffset = cert.path.index;
            e.valueLength = cert.path.length;
        }
        if (!e.authority) {
            for (std::uint8_t k = 0; k < app->keyCount; ++k) {
                if (std::memcmp(c->keys[k].id, e.keyId, e.keyIdLength) == 0) {
                    e.keyIndex = k;
                    e.keyPinIndex = c->keys[k].pinIndex;
                    break;
                }
            }
        }
        wimi_sl_cert_id_build(c, &e, offset, c->dirCounter);
    }
    app->certCount = static_cast<std::uint8_t>(base + n);
    ++c->dirPosition;
    return CertDirNext(c);
}

// ---- End ----

std::uint8_t TablesRead(WimiSlContext* c) {
    WimiSlApp* app = c->apps;
    wimi_sl_dir_arrays_free(app);
    // A first PIN that may be disabled: its state is asked of the card.
    if (app->pinCount > 0 && (c->pins[0].flags & 0x10)) {
        if (wimi_sl_init_probe(c) == 0) return kSent;
    }
    return kDone;
}

}  // namespace

void wimi_sl_dir_arrays_free(WimiSlApp* app) {
    if (!app) return;
    if (app->dirPaths) {
        for (std::uint8_t i = 0; i < app->dirCount; ++i) wim_pemba_free(app->dirPaths[i].data);
        wim_pemba_free_clear(&app->dirPaths);
    }
    wim_pemba_free_clear(&app->dirTypes);
    app->dirCount = 0;
}

void wimi_sl_cert_id_build(const WimiSlContext* context, WimiSlCert* entry, std::uint16_t entryOffset,
                           std::uint8_t dirIndex) {
    if (!context || !context->apps || !entry) return;
    const WimiSlApp* app = context->apps;
    std::uint8_t* id = entry->id;
    std::memset(id, 0, sizeof entry->id);
    const std::uint8_t n = app->serialLength <= kSerialMax ? app->serialLength : kSerialMax;
    id[0] = n;
    std::memcpy(id + 1, app->serial, n);
    id[11] = dirIndex;
    id[12] = static_cast<std::uint8_t>(entryOffset >> 8);
    id[13] = static_cast<std::uint8_t>(entryOffset);
    std::memcpy(id + 14, entry->issuerKeyHash, 6);
    entry->idLength = 20;
}

std::uint8_t wimi_sl_init_step(WimiSlContext* c) {
    if (!c || !c->apps || !c->pins || !c->keys || !c->certs) return kFailed;
    switch (c->step) {
        case kTokenInfoSelected: return ReadWhole(c, kTokenInfoRead);
        case kTokenInfoRead: return TokenInfo(c);
        case kOdfSelected: return ReadWhole(c, kOdfRead);
        case kOdfRead: return ObjectDirectory(c);
        case kDodfSelected: return ReadWhole(c, kDodfRead);
        case kDodfRead: return DataObjects(c);
        case kRecordsSelected1: return RecordsMeasured(c, 0);
        case kRecordsSelected2: return RecordsMeasured(c, 1);
        case kAodfSelected: return ReadWhole(c, kAodfRead);
        case kAodfRead: return AuthObjects(c);
        case kPrkdfSelected: return ReadWhole(c, kPrkdfRead);
        case kPrkdfRead: return PrivateKeys(c);
        case kCdfSelected: return ReadWhole(c, kCdfRead);
        case kCdfRead: return CertDirectory(c);
        default:
            SimDebugPrintf("WIMI card: initialisation step %u unknown", static_cast<unsigned>(c->step));
            return Fail(c, WIMI_SL_RES_UNEXPECTED);
    }
}
