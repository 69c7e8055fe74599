// A scripted WAP connection settings server for the loader delegate's
// tests (resource 0x3F, at the object number a test gives): it answers
// registration, active-set read, setting-set read and unregistration as the
// test scripts them, with failure causes the real server never gives, and
// lays its setting set out as the server does (the gateway of a GPRS
// sub-block empty).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A setting set: the bearer (1 data call, 3 packet data), the bearer's text
// (access point or dial string), login texts, the five option bytes and the
// proxies (enable byte, hosts, ports).
struct WapConnSet {
    std::uint8_t bearer = 3;
    std::string text;
    std::string user, password;
    std::uint8_t options[5] = {};
    std::uint8_t proxyEnable = 0;
    std::string proxyHost[2];
    std::uint16_t proxyPort[2] = {};
};

// The answers: a list of failure reasons for each request kind, used up one
// per request (an empty list answers OK), the active set number and the set.
struct WapConnScript {
    std::vector<std::uint8_t> registerFails, activeSetFails, settingSetFails, unregisterFails;
    std::uint8_t activeSet = 1;
    WapConnSet set;
};

// Set 2 active, a GPRS set with the access point "internet", no proxy.
inline WapConnScript wap_conn_script_packet_set() {
    WapConnScript s;
    s.activeSet = 2;
    s.set.bearer = 3;
    s.set.text = "internet";
    return s;
}

void wap_conn_script_create(std::uint16_t object);
void wap_conn_script_answers(const WapConnScript& script);
// The message ids of the requests received, in order.
std::vector<std::uint8_t>& wap_conn_script_requests();
// The payload of WAP_CONN_SETTING_SET_READ_OK_RESP for `set`, message id
// included (transaction byte 0).
std::vector<std::uint8_t> wap_conn_set_payload(const WapConnSet& set);
