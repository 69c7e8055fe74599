// The MIDP status window (a tree of live values beside the main frame) and
// the About box.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

class QAction;
class QCheckBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class PhoneView;

class StatusWin : public QDialog {
public:
    explicit StatusWin(PhoneView* view);

    // Label + value for an id of the table; other ids change nothing.
    void SetItemText(int id, const std::string& value);
    std::string ItemText(int id) const;
    // Stores a value for the refresher (ids 11, 12, 13, 15, 16, 17, 18).
    void ItemUpdate(int id, int value);
    void NumberSet(int id, int number);
    // Starts the refresher and shows the window as the settings store says.
    void Start(QAction* menuItem);
    void Toggle(QAction* menuItem);
    void ShowBeside();
    void Follow(int dx, int dy);
    void AfterLayout(const QRect& oldFrame);
    bool Linked() const;
    // One refresher pass (the timer runs it once a second): shows what
    // changed and asks the runtime for fresh device information.
    void Refresh();
    // The device-information record the runtime fills (13 words).
    const void* DeviceRecord() const { return block_; }
    std::string TreeState() const;

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SaveTreeState();
    PhoneView* view_;
    QTreeWidget* tree_;
    QCheckBox* link_;
    QAction* menuItem_ = nullptr;
    QTimer* refresher_;
    std::array<QTreeWidgetItem*, 10> items_{};
    bool shownOnce_ = false;
    bool treeReady_ = false;
    // The current block is the record that the runtime's device-information
    // request fills (words 0..4, then the ready flag, word 12); the window
    // keeps words 5..11 under blockLock_. It lives as long as the process,
    // since a request may still be pending when the window goes.
    std::int32_t* block_;
    mutable std::mutex blockLock_;
    std::array<std::int32_t, 13> shown_{};
    int unanswered_ = 0;
};

// The modal About box.
void UIAboutShow(QWidget* parent);
