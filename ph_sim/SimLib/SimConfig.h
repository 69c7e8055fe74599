// The phone configuration (40 named, typed properties), the command line and
// the runtime's settings file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Property kinds as numbered by PhoneConfig::Add and TypeOf.
enum SimPropertyKind : int { SIM_PROP_INT = 0, SIM_PROP_TEXT = 1, SIM_PROP_BOOL = 2 };

class PhoneConfigEntry;

class PhoneConfig {
public:
    PhoneConfig();
    ~PhoneConfig();
    PhoneConfig(const PhoneConfig&) = delete;
    PhoneConfig& operator=(const PhoneConfig&) = delete;

    int GetBool(const char* name, std::uint8_t* value) const;
    int GetInt(const char* name, std::int32_t* value) const;
    // Copies the text form into `buffer` of `size` bytes; a text that does
    // not fit is cut (with a warning in the trace) and the result is still 0.
    int GetString(const char* name, char* buffer, std::size_t size) const;
    std::string GetString(const char* name) const;
    int SetProperty(const char* name, const char* text);
    // Whether the property was set through SetProperty (the settings file,
    // the command line, the host), not only its built-in default.
    bool IsGiven(const char* name) const;
    int SetBool(const char* name, std::uint8_t value, std::uint8_t readOnly);
    int SetInt(const char* name, std::int32_t value, std::uint8_t readOnly);
    int SetString(const char* name, const char* text, std::uint8_t readOnly);
    int Add(const char* name, const char* text, int kind, std::uint8_t readOnly);
    int TypeOf(const char* name) const;
    void SetAllKvmTraces();
    std::size_t Count() const;
    // Name of the entry at `index` in creation order (null past the end).
    const char* NameAt(std::size_t index) const;

private:
    int SetPropertyText(const char* name, const char* text);
    PhoneConfigEntry* Find(const char* name) const;
    std::vector<PhoneConfigEntry*> entries_;
    std::size_t tableRows_;
};

PhoneConfig* SimConfigGet();
int SimConfigSetProperty(const char* name, const char* text);
bool SimLanguageKnown(const char* name);
void SimLanguageApply(const char* name);

struct SimCommandLine {
    std::uint8_t help = 0;
    std::uint8_t stop = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    char* uiStartUrl = nullptr;
    char* startUrl = nullptr;
    char peerAddress[16] = "127.0.0.1";
};

SimCommandLine* SimCommandLineGet();
std::uint8_t SimCommandLineStopRequested();
// Writes the usage text into `buffer` of `size` bytes (cut to fit).
void SimUsageText(char* buffer, std::size_t size);

void SimIniSettingsRead();
int SimIniIsOn(const char* text);

// Runtime switches read from the settings file.
bool SimUIUseStandard();
bool SimUIUseNative();
bool SimSimulateLight();
bool SimSimulateVibration();
// The bound of a socket connect ([Network] ConnectTimeoutMs, 20000 ms); the
// bound of a name lookup ([Network] LookupTimeoutMs, 10000 ms) goes to the
// host's resolver.
std::uint32_t SimNetworkConnectBound();
void SimNetworkConnectBoundSet(std::uint32_t ms);
// The first TCP port of the test-tool link's five ([Network]
// ToolLinkBasePort, 10000); slot i listens on base + i.
std::uint16_t SimToolLinkBasePort();
void SimToolLinkBasePortSet(std::uint16_t port);

// The network peer that answers the phone's radio side ([Network] Peer, on
// by default) and its network list ([Network] Networks, as written; empty
// when the setting is absent, which gives the peer's own default list).
bool SimNetworkPeerOn();
void SimNetworkPeerOnSet(bool on);
std::string SimNetworkPeerNetworks();
void SimNetworkPeerNetworksSet(const std::string& text);
// The mobile's phone number as the network router first registers it
// ([Network] PhoneNumber, six digits, "740740"; anything else gives the
// default).
std::string SimNetworkPhoneNumber();
void SimNetworkPhoneNumberSet(const std::string& number);
// The key sequence that unlocks the browser's settings while access to them
// is limited ([Settings] UnlockSequence: a star, a hash, three digits and a
// hash, "*#274#"; anything else gives the default).
std::string SimSettingsUnlockSequence();
void SimSettingsUnlockSequenceSet(const std::string& sequence);
// The security server's default security code, kept until the user changes
// it and brought back by a factory restore ([Security] DefaultSecurityCode,
// 5 to 10 digits, "40716"; anything else gives the default).
std::string SimSecurityDefaultCode();
void SimSecurityDefaultCodeSet(const std::string& code);
// The data of the reserved alphanumeric originator, whose short messages the
// messaging applications show as a category of their own: six bytes of
// packed GSM 7-bit text, the last one 0 ([Messages] ReservedOriginator,
// twelve hexadecimal digits, "D6329BFE8E00"; anything else gives the
// default).
constexpr std::size_t SIM_SMS_RESERVED_ORIGINATOR_SIZE = 6;
void SimSmsReservedOriginatorGet(std::uint8_t (&data)[SIM_SMS_RESERVED_ORIGINATOR_SIZE]);
void SimSmsReservedOriginatorSet(const std::string& hex);
// The signal level the simulated radio side reports ([Network] SignalLevel,
// 0 to 100, 80).
std::uint8_t SimNetworkSignalLevel();
void SimNetworkSignalLevelSet(std::uint8_t level);

// Path of the runtime's settings file (simulation.ini in the configuration
// folder); tests may point it elsewhere. An empty path means no file.
std::string SimIniFilePath();
void SimIniSetFilePath(const std::string& path);
// The run folder's simulation.ini (empty without a run folder): read in
// place of the configuration folder's when that one is missing and no test
// has pointed the path elsewhere. Its [General] Log is OFF by default, so
// the shipped file, every switch commented out, changes nothing.
std::string SimIniRunFolderPath();

// Test hook: the arguments the next parse works on (argument 0 is the
// program's path), in place of the process's own. Resets the parsed object.
void SimCommandLineSetArgs(const std::vector<std::string>& args);
// Test hook: drops the configuration and the command line so that the next
// use starts from the defaults.
void SimConfigResetForTest();
