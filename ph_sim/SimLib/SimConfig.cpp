// The phone configuration: 40 named, typed properties with defaults, the
// languages, and the runtime's settings file.
#include "SimConfig.h"
#include "SimTonePlayer.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "SimConfigInternal.h"
#include "SimTrace.h"
#include "host/settings.h"
#include "host/winsock.h"

// ---------------------------------------------------------------------------
// Entries

class PhoneConfigEntry {
public:
    PhoneConfigEntry(const char* name, std::uint8_t readOnly) : m_name(name), m_readOnly(readOnly) {}
    virtual ~PhoneConfigEntry() = default;

    // Each returns 0 on success, -1 when the operation does not fit the kind
    // (or, for the setters, when the entry is read-only).
    virtual int GetText(std::string* out) const = 0;
    virtual int GetInt(std::int32_t*) const { return -1; }
    virtual int GetBool(std::uint8_t*) const { return -1; }
    virtual int SetText(const char* text) = 0;
    virtual int SetInt(std::int32_t) { return -1; }
    virtual int SetBool(std::uint8_t) { return -1; }
    virtual int Kind() const = 0;

    const std::string& Name() const { return m_name; }
    // Whether a value was set, beyond the built-in default.
    bool Given() const { return m_given; }
    void MarkGiven() { m_given = true; }

protected:
    std::string m_name;
    std::uint8_t m_readOnly;
    bool m_given = false;
};

namespace {

// Decimal value of the leading digits of a text (after blanks and a sign);
// 0 when there are none. Values beyond 32 bits are clamped.
std::int32_t DecimalOf(const char* text) {
    if (!text) return 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<std::int32_t>(v);
}

class IntEntry final : public PhoneConfigEntry {
public:
    IntEntry(const char* name, std::int32_t value, std::uint8_t ro) : PhoneConfigEntry(name, ro), m_value(value) {}
    int GetText(std::string* out) const override {
        *out = std::to_string(m_value);
        return 0;
    }
    int GetInt(std::int32_t* v) const override {
        *v = m_value;
        return 0;
    }
    int SetText(const char* text) override {
        if (m_readOnly) return -1;
        m_value = DecimalOf(text);
        return 0;
    }
    int SetInt(std::int32_t v) override {
        if (m_readOnly) return -1;
        m_value = v;
        return 0;
    }
    int Kind() const override { return SIM_PROP_INT; }

private:
    std::int32_t m_value;
};

class TextEntry final : public PhoneConfigEntry {
public:
    TextEntry(const char* name, const char* text, std::uint8_t ro) : PhoneConfigEntry(name, ro), m_value(text) {}
    int GetText(std::string* out) const override {
        *out = m_value;
        return 0;
    }
    int SetText(const char* text) override {
        if (m_readOnly) return -1;
        m_value = text;
        return 0;
    }
    int Kind() const override { return SIM_PROP_TEXT; }

private:
    std::string m_value;
};

class BoolEntry final : public PhoneConfigEntry {
public:
    BoolEntry(const char* name, std::uint8_t value, std::uint8_t ro) : PhoneConfigEntry(name, ro), m_value(value ? 1 : 0) {}
    int GetText(std::string* out) const override {
        *out = m_value ? "true" : "false";
        return 0;
    }
    int GetBool(std::uint8_t* v) const override {
        *v = m_value;
        return 0;
    }
    int SetText(const char* text) override {
        if (m_readOnly) return -1;
        m_value = (text[0] == '\0' || ::strcasecmp(text, "true") == 0) ? 1 : 0;
        return 0;
    }
    int SetBool(std::uint8_t v) override {
        if (m_readOnly) return -1;
        m_value = v ? 1 : 0;
        return 0;
    }
    int Kind() const override { return SIM_PROP_BOOL; }

private:
    std::uint8_t m_value;
};

struct PropertyRow {
    const char* name;
    int kind;
    const char* def;
};

const PropertyRow kProperties[] = {
    {"colorDepth", SIM_PROP_INT, "8"},
    {"commandPort", SIM_PROP_INT, "0"},
    {"provisioning", SIM_PROP_BOOL, "false"},
    {"protocol", SIM_PROP_TEXT, ""},
    {"HttpProxy", SIM_PROP_TEXT, ""},
    {"UseHTTPProxy", SIM_PROP_BOOL, ""},
    {"WapGatewayIPAddress", SIM_PROP_TEXT, ""},
    {"WapConnectionMode", SIM_PROP_TEXT, ""},
    {"WapIsCacheEnabled", SIM_PROP_BOOL, "true"},
    {"PhoneIsSoundEnabled", SIM_PROP_BOOL, "true"},
    {"tracememoryallocation", SIM_PROP_BOOL, "false"},
    {"tracegc", SIM_PROP_BOOL, "false"},
    {"tracegcverbose", SIM_PROP_BOOL, "false"},
    {"traceclassloading", SIM_PROP_BOOL, "false"},
    {"traceclassloadingverbose", SIM_PROP_BOOL, "false"},
    {"traceverifier", SIM_PROP_BOOL, "false"},
    {"tracestackmaps", SIM_PROP_BOOL, "false"},
    {"tracebytecodes", SIM_PROP_BOOL, "false"},
    {"tracemethodcalls", SIM_PROP_BOOL, "false"},
    {"tracemethodcallsverbose", SIM_PROP_BOOL, "false"},
    {"tracestackchunks", SIM_PROP_BOOL, "false"},
    {"traceframes", SIM_PROP_BOOL, "false"},
    {"traceexceptions", SIM_PROP_BOOL, "false"},
    {"traceevents", SIM_PROP_BOOL, "false"},
    {"tracemonitors", SIM_PROP_BOOL, "false"},
    {"tracethreading", SIM_PROP_BOOL, "false"},
    {"tracenetworking", SIM_PROP_BOOL, "false"},
    {"parent_port", SIM_PROP_INT, "0"},
    {"vm_port", SIM_PROP_INT, "2800"},
    {"heapsize", SIM_PROP_INT, "0"},
    {"classpath", SIM_PROP_TEXT, ""},
    {"debugger", SIM_PROP_BOOL, "false"},
    {"language", SIM_PROP_TEXT, ""},
    {"language_pack", SIM_PROP_TEXT, "mos_data.ppm"},
    {"language_id", SIM_PROP_INT, "35"},
    {"ontop", SIM_PROP_BOOL, "false"},
    {"rundir", SIM_PROP_TEXT, ""},
    {"inbox", SIM_PROP_TEXT, ""},
    {"outbox", SIM_PROP_TEXT, ""},
    {"title", SIM_PROP_TEXT, ""},
};
constexpr std::size_t kPropertyRows = sizeof kProperties / sizeof kProperties[0];
static_assert(kPropertyRows == 40);
// The Java VM's trace switches: rows 10 to 26 of the table.
constexpr std::size_t kFirstKvmTrace = 10;
constexpr std::size_t kKvmTraceCount = 17;

struct LanguageRow {
    const char* name;
    std::int32_t id;
    const char* pack;
};

const LanguageRow kLanguages[] = {
    {"american_english", 35, "mos_data.ppm"},
    {"canadian_french", 38, "mos_data.ppm"},
    {"american_spanish", 36, "mos_data.ppm"},
    {"brazilian_portuguese", 37, "mos_data.ppm"},
};

constexpr std::size_t kTitleMax = 19;

// Entries are read and written from several threads (window, host bridge,
// phone tasks); a text entry may replace its buffer, so every access to the
// entry list goes through this lock. Recursive because the special rules of
// SetProperty set further entries.
std::recursive_mutex& ConfigLock() {
    static std::recursive_mutex lock;
    return lock;
}

PhoneConfigEntry* NewEntry(const char* name, int kind, const char* text, std::uint8_t ro) {
    try {
        switch (kind) {
        case SIM_PROP_INT: return new IntEntry(name, DecimalOf(text), ro);
        case SIM_PROP_TEXT: return new TextEntry(name, text, ro);
        case SIM_PROP_BOOL: return new BoolEntry(name, std::strcmp(text, "true") == 0 ? 1 : 0, ro);
        default: return nullptr;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const LanguageRow* FindLanguage(const char* name) {
    if (!name) return nullptr;
    for (const LanguageRow& row : kLanguages)
        if (::strcasecmp(row.name, name) == 0) return &row;
    return nullptr;
}

void ApplyLanguage(PhoneConfig& config, const char* name) {
    const LanguageRow* row = FindLanguage(name);
    if (!row) return;
    config.SetProperty("language_pack", row->pack);
    config.SetInt("language_id", row->id, 0);
}

// Appends `entry` to `list`; a failed allocation drops the entry.
bool Append(std::vector<PhoneConfigEntry*>& list, PhoneConfigEntry* entry) {
    if (!entry) return false;
    try {
        list.push_back(entry);
    } catch (const std::bad_alloc&) {
        delete entry;
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// PhoneConfig

PhoneConfig::PhoneConfig() : tableRows_(kPropertyRows) {
    entries_.reserve(kPropertyRows);
    for (const PropertyRow& row : kProperties) Append(entries_, NewEntry(row.name, row.kind, row.def, 0));
}

PhoneConfig::~PhoneConfig() {
    for (PhoneConfigEntry* e : entries_) delete e;
}

PhoneConfigEntry* PhoneConfig::Find(const char* name) const {
    if (!name) return nullptr;
    for (PhoneConfigEntry* e : entries_)
        if (e->Name() == name) return e;
    return nullptr;
}

int PhoneConfig::GetBool(const char* name, std::uint8_t* value) const {
    if (!value) return -1;
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    PhoneConfigEntry* e = Find(name);
    if (!e) return -1;
    e->GetBool(value);
    return 0;
}

int PhoneConfig::GetInt(const char* name, std::int32_t* value) const {
    if (!value) return -1;
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    PhoneConfigEntry* e = Find(name);
    if (!e) return -1;
    e->GetInt(value);
    return 0;
}

int PhoneConfig::GetString(const char* name, char* buffer, std::size_t size) const {
    if (!buffer || size == 0) return -1;
    std::string text;
    {
        std::lock_guard<std::recursive_mutex> lock(ConfigLock());
        PhoneConfigEntry* e = Find(name);
        if (!e) return -1;
        e->GetText(&text);
    }
    if (text.size() >= size) {
        SimTrace("*** PhoneConfig::GetString: value of %s (%zu characters) cut to %zu characters\n", name,
                 text.size(), size - 1);
        text.resize(size - 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

std::string PhoneConfig::GetString(const char* name) const {
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    std::string text;
    if (PhoneConfigEntry* e = Find(name)) e->GetText(&text);
    return text;
}

int PhoneConfig::SetProperty(const char* name, const char* text) {
    const int result = SetPropertyText(name, text);
    if (result == 0 && name) {
        std::lock_guard<std::recursive_mutex> lock(ConfigLock());
        if (PhoneConfigEntry* e = Find(name)) e->MarkGiven();
    }
    return result;
}

bool PhoneConfig::IsGiven(const char* name) const {
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    const PhoneConfigEntry* e = name ? Find(name) : nullptr;
    return e && e->Given();
}

int PhoneConfig::SetPropertyText(const char* name, const char* text) {
    if (!name || !text) return -1;
    if (::strcasecmp(name, "traceall") == 0) {
        SetAllKvmTraces();
        return 0;
    }
    std::string value = text;
    if (::strcasecmp(name, "HttpProxy") == 0 && !value.empty() && value.find(':') == std::string::npos)
        value += ":8080";

    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    PhoneConfigEntry* e = Find(name);
    if (!e) return -1;

    if (e->Name() == "WapGatewayIPAddress") {
        const std::size_t colon = value.find(':');
        if (colon == std::string::npos) return e->SetText(value.c_str());
        e->SetText(value.substr(0, colon).c_str());
        const std::string port = value.substr(colon + 1);
        const char* mode = "unsecure_connection_less";
        if (port == "9201") mode = "unsecure_connection_oriented";
        else if (port == "9202") mode = "secure_connection_less";
        else if (port == "9203") mode = "secure_connection_oriented";
        PhoneConfigEntry* m = Find("WapConnectionMode");
        return m ? m->SetText(mode) : -1;
    }
    if (e->Name() == "title") {
        if (value.size() > kTitleMax) value.resize(kTitleMax);
        return e->SetText(value.c_str());
    }
    if (e->Name() == "language") {
        if (!FindLanguage(value.c_str())) return -1;
        const int result = e->SetText(value.c_str());
        ApplyLanguage(*this, value.c_str());
        return result;
    }
    return e->SetText(value.c_str());
}

int PhoneConfig::SetBool(const char* name, std::uint8_t value, std::uint8_t readOnly) {
    if (!name) return -1;
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    if (PhoneConfigEntry* e = Find(name)) return e->SetBool(value);
    PhoneConfigEntry* e = nullptr;
    try {
        e = new BoolEntry(name, value, readOnly);
    } catch (const std::bad_alloc&) {
    }
    return Append(entries_, e) ? 0 : -1;
}

int PhoneConfig::SetInt(const char* name, std::int32_t value, std::uint8_t readOnly) {
    if (!name) return -1;
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    if (PhoneConfigEntry* e = Find(name)) return e->SetInt(value);
    PhoneConfigEntry* e = nullptr;
    try {
        e = new IntEntry(name, value, readOnly);
    } catch (const std::bad_alloc&) {
    }
    return Append(entries_, e) ? 0 : -1;
}

int PhoneConfig::SetString(const char* name, const char* text, std::uint8_t readOnly) {
    if (!name || !text) return -1;
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    // A text entry has no typed setter apart from set-from-text.
    if (PhoneConfigEntry* e = Find(name)) return e->Kind() == SIM_PROP_TEXT ? e->SetText(text) : -1;
    return Append(entries_, NewEntry(name, SIM_PROP_TEXT, text, readOnly)) ? 0 : -1;
}

int PhoneConfig::Add(const char* name, const char* text, int kind, std::uint8_t readOnly) {
    if (!name || !text) return -1;
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    if (PhoneConfigEntry* e = Find(name)) return e->SetText(text);
    if (kind != SIM_PROP_INT && kind != SIM_PROP_TEXT && kind != SIM_PROP_BOOL) return -1;
    return Append(entries_, NewEntry(name, kind, text, readOnly)) ? 0 : -1;
}

int PhoneConfig::TypeOf(const char* name) const {
    if (!name) return SIM_PROP_TEXT;
    for (const PropertyRow& row : kProperties)
        if (::strcasecmp(row.name, name) == 0) return row.kind;
    return SIM_PROP_TEXT;
}

void PhoneConfig::SetAllKvmTraces() {
    for (std::size_t i = 0; i < kKvmTraceCount; ++i) SetBool(kProperties[kFirstKvmTrace + i].name, 1, 0);
}

std::size_t PhoneConfig::Count() const {
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    return entries_.size();
}

const char* PhoneConfig::NameAt(std::size_t index) const {
    std::lock_guard<std::recursive_mutex> lock(ConfigLock());
    return index < entries_.size() ? entries_[index]->Name().c_str() : nullptr;
}

// ---------------------------------------------------------------------------
// The process's configuration

namespace {
std::atomic<PhoneConfig*> g_config{nullptr};
std::mutex g_configCreate;
}  // namespace

PhoneConfig* SimConfigGet() {
    PhoneConfig* config = g_config.load(std::memory_order_acquire);
    if (config) return config;
    std::lock_guard<std::mutex> lock(g_configCreate);
    config = g_config.load(std::memory_order_relaxed);
    if (!config) {
        config = new (std::nothrow) PhoneConfig();
        g_config.store(config, std::memory_order_release);
    }
    return config;
}

int SimConfigSetProperty(const char* name, const char* text) {
    PhoneConfig* config = SimConfigGet();
    return config ? config->SetProperty(name, text) : -1;
}

bool SimLanguageKnown(const char* name) { return FindLanguage(name) != nullptr; }

void SimLanguageApply(const char* name) {
    if (PhoneConfig* config = SimConfigGet()) ApplyLanguage(*config, name);
}

void SimConfigResetForTest() {
    SimCommandLineDropForTest();
    {
        std::lock_guard<std::mutex> lock(g_configCreate);
        delete g_config.exchange(nullptr);
    }
    SimUiSwitchesResetForTest();
}

// ---------------------------------------------------------------------------
// Settings file

namespace {

std::atomic<bool> g_uiUseStandard{false};
std::atomic<bool> g_uiUseNative{true};
std::atomic<bool> g_simulateLight{true};
std::atomic<bool> g_simulateVibration{false};
constexpr std::uint32_t kConnectBoundMs = 20000;
constexpr std::uint32_t kLookupBoundMs = 10000;
std::atomic<std::uint32_t> g_connectBoundMs{kConnectBoundMs};
constexpr std::uint16_t kToolLinkBasePort = 10000;
std::atomic<std::uint16_t> g_toolLinkBasePort{kToolLinkBasePort};
std::atomic<bool> g_networkPeerOn{true};
std::mutex g_networkPeerLock;
std::string g_networkPeerNetworks;  // under g_networkPeerLock
constexpr const char* kPhoneNumber = "740740";
std::string g_networkPhoneNumber = kPhoneNumber;  // under g_networkPeerLock
constexpr std::uint8_t kSignalLevel = 80;
constexpr const char* kUnlockSequence = "*#274#";
std::string g_unlockSequence = kUnlockSequence;  // under g_networkPeerLock
constexpr const char* kSecurityCode = "40716";
std::string g_securityCode = kSecurityCode;  // under g_networkPeerLock
constexpr const char* kSmsReservedOriginator = "D6329BFE8E00";
std::uint8_t g_smsReservedOriginator[SIM_SMS_RESERVED_ORIGINATOR_SIZE] = {0xD6, 0x32, 0x9B, 0xFE, 0x8E, 0x00};  // under g_networkPeerLock
std::atomic<std::uint8_t> g_networkSignalLevel{kSignalLevel};

// The settings file's path: unset means simulation.ini in the configuration
// folder (formed when asked, so that it follows XDG_CONFIG_HOME).
std::mutex g_iniPathLock;
bool g_iniPathSet = false;
std::string g_iniPath;

// Values count up to 79 characters.
constexpr std::size_t kIniValueMax = 79;
constexpr std::size_t kFilterTextMax = 19;

// Reads one switch into `flag`; a value that is empty leaves it as it was.
template <typename Flag>
void ReadSwitch(const host::IniFile& ini, const char* section, const char* key, const char* def, Flag& flag) {
    std::string value = ini.get(section, key, def);
    if (value.size() > kIniValueMax) value.resize(kIniValueMax);
    if (value.empty()) return;
    flag = SimIniIsOn(value.c_str()) != 0;
}

void AddFilters(const std::string& list) {
    std::size_t pos = 0;
    while (pos <= list.size()) {
        std::size_t end = list.find(' ', pos);
        if (end == std::string::npos) end = list.size();
        const std::string piece = list.substr(pos, end - pos);
        pos = end + 1;
        if (piece.empty()) continue;  // runs of spaces give no filter
        if (piece.size() > kFilterTextMax) {
            SimTraceWrite(("*** FunctionFilterList: filter dropped, longer than 19 characters: " + piece).c_str());
            continue;
        }
        if (!SimTraceFilterAdd(piece.c_str())) {
            SimTraceWrite(("*** FunctionFilterList: filter dropped, the list holds 50: " + piece).c_str());
        }
    }
}

}  // namespace

bool SimUIUseStandard() { return g_uiUseStandard.load(std::memory_order_relaxed); }
bool SimUIUseNative() { return g_uiUseNative.load(std::memory_order_relaxed); }
bool SimSimulateLight() { return g_simulateLight.load(std::memory_order_relaxed); }
bool SimSimulateVibration() { return g_simulateVibration.load(std::memory_order_relaxed); }

int SimIniIsOn(const char* text) {
    if (!text) return 0;
    return (::strcasecmp(text, "ON") == 0 || ::strcasecmp(text, "YES") == 0) ? 1 : 0;
}

std::string SimIniFilePath() {
    std::lock_guard<std::mutex> lock(g_iniPathLock);
    if (g_iniPathSet) return g_iniPath;
    return host::config_dir() + "/simulation.ini";
}

void SimIniSetFilePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_iniPathLock);
    g_iniPathSet = true;
    g_iniPath = path;
}

void SimUiSwitchesResetForTest() {
    g_uiUseStandard = false;
    g_uiUseNative = true;
    g_simulateLight = true;
    g_simulateVibration = false;
    SimNetworkPeerOnSet(true);
    SimNetworkPeerNetworksSet("");
    SimNetworkPhoneNumberSet(kPhoneNumber);
    SimNetworkSignalLevelSet(kSignalLevel);
    SimSettingsUnlockSequenceSet(kUnlockSequence);
    SimSecurityDefaultCodeSet(kSecurityCode);
    SimSmsReservedOriginatorSet(kSmsReservedOriginator);
    std::lock_guard<std::mutex> lock(g_iniPathLock);
    g_iniPathSet = false;
    g_iniPath.clear();
}

std::string SimIniRunFolderPath() {
    std::string path;
    if (PhoneConfig* config = SimConfigGet()) path = config->GetString("rundir");
    if (path.empty()) return std::string();
    if (path.back() != '/') path += '/';
    return path + "simulation.ini";
}

void SimIniSettingsRead() {
    bool ownPath;
    {
        std::lock_guard<std::mutex> lock(g_iniPathLock);
        ownPath = !g_iniPathSet;
    }
    const std::string path = SimIniFilePath();
    host::IniFile ini(path);
    // The log is written only while a settings file can be read. The user's
    // own file writes it unless its [General] Log is OFF; without one, the
    // run folder's (shipped with every switch commented out) is read, and
    // writes the log only where its Log line is ON.
    bool logOn = false;
    if (!path.empty() && ini.load()) {
        logOn = SimIniIsOn(ini.get("General", "Log", "ON").c_str()) != 0;
    } else if (const std::string shipped = ownPath ? SimIniRunFolderPath() : std::string(); !shipped.empty()) {
        host::IniFile runFolder(shipped);
        if (runFolder.load()) {
            ini = runFolder;
            logOn = SimIniIsOn(ini.get("General", "Log", "OFF").c_str()) != 0;
        }
    }
    SimLogEnable(logOn);

    bool logTime = SimTraceLogTime();
    ReadSwitch(ini, "General", "LogTime", "OFF", logTime);
    SimTraceSetLogTime(logTime);
    bool showThreadName = SimTraceShowThreadName();
    ReadSwitch(ini, "General", "ShowThreadname", "OFF", showThreadName);
    SimTraceSetShowThreadName(showThreadName);
    ReadSwitch(ini, "UI", "UIUseStandard", "OFF", g_uiUseStandard);
    std::int32_t commandPort = 0;
    if (PhoneConfig* config = SimConfigGet()) config->GetInt("commandPort", &commandPort);
    if (commandPort != 0) g_uiUseStandard = true;
    ReadSwitch(ini, "UI", "UIUseNative", "ON", g_uiUseNative);
    ReadSwitch(ini, "UI", "SimulateLight", "ON", g_simulateLight);
    ReadSwitch(ini, "UI", "SimulateVibration", "OFF", g_simulateVibration);
    bool traceCalls = SimTraceEnabled();
    ReadSwitch(ini, "Functions", "TraceSimulationCalls", "OFF", traceCalls);
    bool debugOutput = SimDebugOutputEnabled();
    ReadSwitch(ini, "Functions", "DebugOutput", "OFF", debugOutput);
    SimDebugOutputSetEnabled(debugOutput);

    std::string filters = ini.get("Functions", "FunctionFilterList", "ALL");
    if (filters.size() > kIniValueMax) filters.resize(kIniValueMax);
    // The list is built afresh; tracing is switched on only once it exists.
    SimTraceSetCallTracing(false);
    SimTraceFiltersClear();
    if (traceCalls) {
        if (filters.size() > 1 && ::strcasecmp(filters.c_str(), "ALL") != 0) AddFilters(filters);
        if (SimTraceFilterCount() == 0) SimTraceFilterAdd("ALL");
    }
    SimTraceSetCallTracing(traceCalls);

    // How long the phone's sockets may wait on the PC: a connect and a name
    // lookup run on the UI task and hold the whole phone meanwhile.
    const auto bound = [&](const char* key, std::uint32_t def) {
        const long ms = std::strtol(ini.get("Network", key, std::to_string(def)).c_str(), nullptr, 10);
        return ms > 0 ? static_cast<std::uint32_t>(ms) : def;
    };
    SimNetworkConnectBoundSet(bound("ConnectTimeoutMs", kConnectBoundMs));
    host::resolver_bound_set(bound("LookupTimeoutMs", kLookupBoundMs));
    const long base = std::strtol(ini.get("Network", "ToolLinkBasePort", std::to_string(kToolLinkBasePort)).c_str(),
                                  nullptr, 10);
    SimToolLinkBasePortSet(base > 0 && base <= 65535 - 4 ? static_cast<std::uint16_t>(base) : kToolLinkBasePort);
    SimSoundOutputKindSet(host::sound_kind_from_text(ini.get("Sound", "Output", "auto")));
    const long testSound = std::strtol(ini.get("Sound", "TestSoundLevel", "0").c_str(), nullptr, 10);
    SimTestSoundLevelSet(testSound < 0 ? 0 : testSound > 255 ? 255 : static_cast<int>(testSound));
    ReadSwitch(ini, "Network", "Peer", "ON", g_networkPeerOn);
    SimNetworkPeerNetworksSet(ini.get("Network", "Networks", ""));
    SimNetworkPhoneNumberSet(ini.get("Network", "PhoneNumber", kPhoneNumber));
    SimSettingsUnlockSequenceSet(ini.get("Settings", "UnlockSequence", kUnlockSequence));
    SimSecurityDefaultCodeSet(ini.get("Security", "DefaultSecurityCode", kSecurityCode));
    SimSmsReservedOriginatorSet(ini.get("Messages", "ReservedOriginator", kSmsReservedOriginator));
    const std::string level = ini.get("Network", "SignalLevel", std::to_string(kSignalLevel));
    char* end = nullptr;
    const long value = std::strtol(level.c_str(), &end, 10);
    const bool good = !level.empty() && end && *end == 0 && value >= 0 && value <= 100;
    SimNetworkSignalLevelSet(good ? static_cast<std::uint8_t>(value) : kSignalLevel);
}

std::string SimNetworkPhoneNumber() {
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    return g_networkPhoneNumber;
}

void SimNetworkPhoneNumberSet(const std::string& number) {
    const bool good = number.size() == 6 &&
                      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    g_networkPhoneNumber = good ? number : kPhoneNumber;
}

std::string SimSettingsUnlockSequence() {
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    return g_unlockSequence;
}

void SimSettingsUnlockSequenceSet(const std::string& sequence) {
    const bool good = sequence.size() == 6 && sequence[0] == '*' && sequence[1] == '#' && sequence[5] == '#' &&
                      std::all_of(sequence.begin() + 2, sequence.begin() + 5, [](char c) { return c >= '0' && c <= '9'; });
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    g_unlockSequence = good ? sequence : kUnlockSequence;
}

std::string SimSecurityDefaultCode() {
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    return g_securityCode;
}

void SimSecurityDefaultCodeSet(const std::string& code) {
    const bool good = code.size() >= 5 && code.size() <= 10 &&
                      std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    g_securityCode = good ? code : kSecurityCode;
}

void SimSmsReservedOriginatorGet(std::uint8_t (&data)[SIM_SMS_RESERVED_ORIGINATOR_SIZE]) {
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    std::memcpy(data, g_smsReservedOriginator, sizeof data);
}

void SimSmsReservedOriginatorSet(const std::string& hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const std::string& text =
        hex.size() == 2 * SIM_SMS_RESERVED_ORIGINATOR_SIZE &&
                std::all_of(hex.begin(), hex.end(), [&](char c) { return nibble(c) >= 0; }) &&
                hex.compare(hex.size() - 2, 2, "00") == 0
            ? hex
            : std::string(kSmsReservedOriginator);
    std::uint8_t data[SIM_SMS_RESERVED_ORIGINATOR_SIZE];
    for (std::size_t i = 0; i < SIM_SMS_RESERVED_ORIGINATOR_SIZE; ++i)
        data[i] = static_cast<std::uint8_t>(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    std::memcpy(g_smsReservedOriginator, data, sizeof data);
}

std::uint8_t SimNetworkSignalLevel() { return g_networkSignalLevel.load(); }
void SimNetworkSignalLevelSet(std::uint8_t level) { g_networkSignalLevel.store(level > 100 ? kSignalLevel : level); }

bool SimNetworkPeerOn() { return g_networkPeerOn.load(); }
void SimNetworkPeerOnSet(bool on) { g_networkPeerOn.store(on); }

std::string SimNetworkPeerNetworks() {
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    return g_networkPeerNetworks;
}

void SimNetworkPeerNetworksSet(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_networkPeerLock);
    g_networkPeerNetworks = text;
}

std::uint16_t SimToolLinkBasePort() { return g_toolLinkBasePort.load(); }
void SimToolLinkBasePortSet(std::uint16_t port) { g_toolLinkBasePort.store(port); }

std::uint32_t SimNetworkConnectBound() { return g_connectBoundMs.load(); }
void SimNetworkConnectBoundSet(std::uint32_t ms) { g_connectBoundMs.store(ms); }
