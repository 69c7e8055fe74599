// The phone view and the main frame: the window's classes, for the window's
// own sources and its tests.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QRegion>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "UISkin.h"
#include "UIWindow.h"

class QAction;
class QTimer;
class SettingsSheet;
class NavigateDialog;
class StatusWin;

// Constants of the window's own sources.
inline constexpr int kCmdResize = 32771;
inline constexpr char kModelName[] = "R740";

class PhoneView : public QWidget {
public:
    explicit PhoneView(QWidget* parent);
    ~PhoneView() override;

    double ScaleX() const { return scaleX_; }
    void SetScale(double x, double y);
    void Layout();
    void ToggleSize();
    // The close sequence: once, the simulation's shutdown.
    void Close();

    // Window services (the runtime's threads come here through the entry lock).
    void DisplayInit(int width, int height);
    void PaintLCD(const void* frame, float level);
    void Vibrate(bool on);
    void SetBacklightState(bool on);
    void SetVibrationState(bool on);
    int ShowSettings();
    void OnOpen();
    void ToggleStatusWindow();
    void ToggleDiagnostics();
    void DiagnosticsMenuCheck(bool shown);
    void StatusItemUpdate(int item, int value);
    void StatusNumberSet(int item, int number);

    // For tests and the frame.
    QImage Composed() const;
    QImage Clean() const;
    QRect KeyRect(int entry) const;
    int KeyState(int entry) const;
    QRect LcdRect() const;
    int ShakeOffset() const { return offset_; }
    SettingsSheet* Settings() { return sheet_.get(); }
    StatusWin* Status() { return status_.get(); }
    void SetMenuActions(QAction* status, QAction* diagnostics) {
        statusAction_ = status;
        diagnosticsAction_ = diagnostics;
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Key {
        QRegion region;
        QRect bounds;
        int keyId = 0;
        int state = 0;
    };
    // A phone key pressed from the PC keyboard: the PC key's native scan
    // code (0 when the platform gives none) and virtual key, and the key id.
    struct HeldKey {
        quint32 scanCode;
        int virtualKey;
        int keyId;
    };
    bool HitTest(QPoint point);
    void PaintKey(int entry, bool show);
    void PaintDisplay(bool lightChanged, bool show);
    void PcKeyPress(quint32 scanCode, int virtualKey, bool shift);
    void PcKeyRelease(quint32 scanCode, int virtualKey);
    void ShowPcKey(int keyId, bool pressed);
    // Releases every phone key the window holds pressed.
    void ReleaseHeldKeys();
    void ShowRect(const QRect& rect);
    void ShakeStep();
    void StartStatus();

    QImage skin_;
    QImage clean_;
    QImage composed_;
    QImage display_;
    UIFrameColours colours_;  // the table of the last light factor painted
    double scaleX_ = 0.5, scaleY_ = 0.5;
    std::array<Key, uiskin::kKeyCount> keys_;
    QRegion surround_;
    int current_ = -1;
    std::vector<HeldKey> held_;
    QPoint lastMouse_;
    bool layoutDone_ = false;
    bool firstLayout_ = true;
    double level_ = 0.0;
    bool backlight_ = false;
    bool vibrating_ = false;
    int offset_ = 0;
    bool statusStarted_ = false;
    QTimer* shake_ = nullptr;
    QAction* statusAction_ = nullptr;
    QAction* diagnosticsAction_ = nullptr;
    std::unique_ptr<SettingsSheet> sheet_;
    std::unique_ptr<StatusWin> status_;
};

class QScrollArea;

class MainFrame : public QMainWindow {
public:
    MainFrame();
    PhoneView* View() { return view_; }
    // The view's scroll area: the view in full, or as much of it as the
    // screen's available height lets the window show.
    QScrollArea* ViewArea() { return area_; }
    // Sizes the view's area to the view, within the screen's available
    // geometry.
    void FitView();
    // Help > Release Notes and User Guide: the document through the desktop,
    // or a message saying why it does not open.
    void ShowDocument(bool (*show)(std::string* why));
    void SetTitle(const std::string& title);
    int SetInstanceId(std::int64_t id);

protected:
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    PhoneView* view_;
    QScrollArea* area_;
    QPoint last_{-5000, -5000};
    std::string instance_;
};

// The settings store's screen size for clamping: the primary screen, or
// 640 x 480 without one.
QSize UIScreenSize();
// The part of the screen that windows may take (without panels and docks):
// the primary screen's, or 640 x 480 without one.
QRect UIScreenAvailable();
