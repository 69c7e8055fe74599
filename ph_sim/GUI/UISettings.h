// The settings sheet: General (display size, language, cache, sound), HTTP
// networking (proxy) and MIDP (canvas paint delay), with its settings record.
#pragma once

#include <memory>
#include <string>

class PhoneView;
class QDialog;

struct SettingsRecord {
    int displaySize = 0;  // 0 small, 1 large
    std::string language = "American_English";
    int cacheEnabled = 1;
    int soundEnabled = 1;
    int useProxy = 0;
    std::string proxy;
    int paintDelay = 0;
};

class SettingsSheet {
public:
    explicit SettingsSheet(PhoneView* view);
    ~SettingsSheet();

    // Fills the record and the runtime's properties at window creation.
    void LoadSettings();
    // The record into the last applied copy and the pages.
    void LoadPages();
    // Applies what differs between the record and the last applied copy.
    void Apply();
    void SetDisplaySize(int size) { current_.displaySize = size; }
    const SettingsRecord& Current() const { return current_; }

    // Modal, once at a time: the sheet's result (1 OK, 0 otherwise).
    int Show();
    // The sheet's dialog, built for a show (tests show it without a loop).
    QDialog* Build();

private:
    void PagesToRecord();
    PhoneView* view_;
    SettingsRecord current_;
    SettingsRecord applied_;
    QDialog* dialog_ = nullptr;
};
