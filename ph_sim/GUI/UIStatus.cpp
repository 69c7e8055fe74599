#include "UIStatus.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "SimDevice.h"
#include "SimStatusCounters.h"
#include "UIApp.h"
#include "UIView.h"
#include "host/fatal.h"

namespace {

struct StatusRow {
    int id;
    int parent;  // -1: root
    const char* label;
};
constexpr StatusRow kRows[10] = {
    {3, -1, "UI status"},   {1, 3, "Backlight: "},           {2, 3, "Vibration: "}, {7, -1, "JAM storage"},
    {8, 7, "Used by Applications: "}, {9, 7, "Used by Games: "}, {10, -1, "KVM heap"}, {11, 10, "Size: "},
    {13, 10, "Used: "},     {12, 10, "Free: "},
};
// Block word -> status item id, in the order the refresher shows them.
constexpr int kShowOrder[] = {0, 1, 3, 4, 5, 7, 6, 9, 8, 10, 11};
constexpr int kWordId[12] = {4, 5, -1, 8, 9, 11, 12, 13, 17, 18, 15, 16};
constexpr int kReady = 12;
// Passes without an answer after which the refresher stops waiting for the
// runtime: it shows the window's own words and asks again.
constexpr int kPatiencePasses = 5;

// The device-information record; see StatusWin::block_.
alignas(8) std::int32_t g_deviceRecord[SIM_DEVICE_INFO_WORDS];

std::int32_t ReadyFlag(std::int32_t* block) {
    return std::atomic_ref<std::int32_t>(block[kReady]).load(std::memory_order_acquire);
}
void SetReadyFlag(std::int32_t* block, std::int32_t value) {
    std::atomic_ref<std::int32_t>(block[kReady]).store(value, std::memory_order_release);
}

int RowOf(int id) {
    for (int i = 0; i < 10; ++i)
        if (kRows[i].id == id) return i;
    return -1;
}

int WordOf(int id) {
    for (int w = 5; w < 12; ++w)
        if (kWordId[w] == id) return w;
    return -1;
}

}  // namespace

StatusWin::StatusWin(PhoneView* view) : QDialog(view, Qt::Tool), view_(view), block_(g_deviceRecord) {
    setWindowTitle("MIDP Status");
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    layout->addWidget(tree_);
    link_ = new QCheckBox("&Link status window to the main window", this);
    link_->setChecked(CUIApp_RegistryRead("StatusWindowLinked", "On") == "On");
    connect(link_, &QCheckBox::clicked, this,
            [](bool on) { CUIApp_RegistryWrite("StatusWindowLinked", on ? "On" : "Off"); });
    layout->addWidget(link_);
    resize(260, 240);

    // Expanded flags from the stored tree state: "row|flag|row|flag...".
    std::array<bool, 10> expanded;
    expanded.fill(true);
    const std::string state = CUIApp_RegistryRead("StatusTree_States", "");
    for (std::size_t i = 0; i < state.size();) {
        std::size_t bar = state.find('|', i);
        if (bar == std::string::npos || bar + 1 >= state.size()) break;
        const int row = std::atoi(state.substr(i, bar - i).c_str());
        if (row >= 0 && row < 10) expanded[static_cast<std::size_t>(row)] = state[bar + 1] == '1';
        i = bar + 3;
    }
    for (int r = 0; r < 10; ++r) {
        if (kRows[r].parent != -1) continue;
        auto* root = new QTreeWidgetItem(tree_, QStringList(kRows[r].label));
        items_[static_cast<std::size_t>(r)] = root;
        for (int c = 0; c < 10; ++c)
            if (kRows[c].parent == kRows[r].id)
                items_[static_cast<std::size_t>(c)] = new QTreeWidgetItem(root, QStringList(kRows[c].label));
        root->setExpanded(expanded[static_cast<std::size_t>(r)]);
    }
    treeReady_ = true;
    connect(tree_, &QTreeWidget::itemExpanded, this, [this] { SaveTreeState(); });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this] { SaveTreeState(); });
    for (int id : {4, 5, 8, 9, 11, 12, 13, 15, 16, 17, 18, 20, 21, 22, 23}) SetItemText(id, "0");
    {
        std::lock_guard<std::mutex> lock(blockLock_);
        for (int w = 0; w < kReady; ++w) block_[w] = -1;
    }
    shown_.fill(-1);
    SetReadyFlag(block_, 1);

    refresher_ = new QTimer(this);
    refresher_->setInterval(1000);
    connect(refresher_, &QTimer::timeout, this, [this] { Refresh(); });
}

std::string StatusWin::TreeState() const {
    std::string text;
    for (int r = 0; r < 10; ++r) {
        QTreeWidgetItem* item = items_[static_cast<std::size_t>(r)];
        if (!item || item->childCount() == 0) continue;
        if (!text.empty()) text += '|';
        text += std::to_string(r) + "|" + (item->isExpanded() ? "1" : "0");
    }
    return text;
}

void StatusWin::SaveTreeState() {
    if (treeReady_) CUIApp_RegistryWrite("StatusTree_States", TreeState().c_str());
}

void StatusWin::SetItemText(int id, const std::string& value) {
    const int row = RowOf(id);
    if (row < 0) return;
    const auto apply = [this, row, value] {
        items_[static_cast<std::size_t>(row)]->setText(0, QString(kRows[row].label) + QString::fromStdString(value));
    };
    if (QThread::currentThread() == thread()) apply();
    else QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
}

std::string StatusWin::ItemText(int id) const {
    const int row = RowOf(id);
    return row < 0 ? std::string() : items_[static_cast<std::size_t>(row)]->text(0).toStdString();
}

void StatusWin::ItemUpdate(int id, int value) {
    const int word = WordOf(id);
    if (!HOST_CHECK(word >= 0 && "UpdateStatusItem bad item")) return;
    std::lock_guard<std::mutex> lock(blockLock_);
    block_[word] = value;
}

void StatusWin::NumberSet(int id, int number) {
    if (!DeviceIsShutDown()) SetItemText(id, std::to_string(number));
}

void StatusWin::Refresh() {
    if (DeviceStateGet() != SIM_DEVICE_RUNNING) return;
    // Words 0..4 count once the runtime has set the ready flag. A request
    // that stays unanswered (no phone to fill it) does not stop the window's
    // own words from showing.
    const bool ready = ReadyFlag(block_) != 0;
    if (!ready && ++unanswered_ < kPatiencePasses) return;
    unanswered_ = 0;
    std::array<std::int32_t, 13> values = shown_;
    if (ready) std::copy(block_, block_ + 5, values.begin());
    {
        std::lock_guard<std::mutex> lock(blockLock_);
        std::copy(block_ + 5, block_ + kReady, values.begin() + 5);
    }
    for (int word : kShowOrder) {
        const auto w = static_cast<std::size_t>(word);
        if (values[w] == shown_[w]) continue;
        SetItemText(kWordId[w], std::to_string(values[w]));
        shown_[w] = values[w];
    }
    tree_->viewport()->update();
    SetReadyFlag(block_, 0);
    SimDeviceInfoRequest(block_);
}

void StatusWin::Start(QAction* menuItem) {
    menuItem_ = menuItem;
    QTimer::singleShot(4000, this, [this] { refresher_->start(); });
    if (CUIApp_RegistryRead("StatusWindow", "Off") == "On") ShowBeside();
}

void StatusWin::ShowBeside() {
    if (menuItem_) menuItem_->setChecked(true);
    QWidget* frame = view_->window();
    const QRect main = frame->frameGeometry();
    QPoint place(main.right() + 1, main.top());
    const int left = CUIApp_GetProfileInt("StatusWindowLeft", 0), top = CUIApp_GetProfileInt("StatusWindowTop", 0);
    if (!Linked() && (left != 0 || top != 0)) {
        const QSize screen = UIScreenSize();
        const QRect saved(QPoint(left, top), frameGeometry().size());
        if (saved.right() >= 0 && saved.bottom() >= 0 && saved.left() <= screen.width() && saved.top() <= screen.height())
            place = saved.topLeft();
    }
    move(place);
    show();
    shownOnce_ = true;
    view_->setFocus();
}

void StatusWin::Toggle(QAction* menuItem) {
    menuItem_ = menuItem;
    if (isVisible()) {
        if (menuItem_) menuItem_->setChecked(false);
        hide();
        CUIApp_RegistryWrite("StatusWindow", "Off");
    } else {
        ShowBeside();
        CUIApp_RegistryWrite("StatusWindow", "On");
    }
}

bool StatusWin::Linked() const { return link_->isChecked(); }

void StatusWin::Follow(int dx, int dy) {
    if (Linked() && isVisible()) move(pos() + QPoint(dx, dy));
}

void StatusWin::AfterLayout(const QRect& oldFrame) {
    if (!Linked()) return;
    if (menuItem_ && !menuItem_->isChecked()) {
        hide();
        CUIApp_RegistryWrite("StatusWindow", "Off");
    } else if (frameGeometry().top() == oldFrame.top() && frameGeometry().left() == oldFrame.right() + 1) {
        ShowBeside();
        CUIApp_RegistryWrite("StatusWindow", "On");
    }
}

void StatusWin::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (!shownOnce_) return;
    CUIApp_WriteProfileInt("StatusWindowLeft", frameGeometry().left());
    CUIApp_WriteProfileInt("StatusWindowTop", frameGeometry().top());
}

void StatusWin::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    if (menuItem_) menuItem_->setChecked(false);
    CUIApp_RegistryWrite("StatusWindow", "Off");
}

// ---- About box ----

namespace {

// The brand panels, painted.
class BrandImage : public QWidget {
public:
    explicit BrandImage(QWidget* parent) : QWidget(parent) { setFixedSize(120, 292); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient back(0, 0, 0, height());
        back.setColorAt(0, QColor(40, 70, 110));
        back.setColorAt(1, QColor(12, 24, 44));
        p.fillRect(rect(), back);
        p.setPen(QPen(QColor(210, 220, 235), 3));
        p.setBrush(QColor(70, 80, 96));
        p.drawRoundedRect(QRectF(30, 40, 60, 200), 16, 16);
        p.setBrush(QColor(150, 180, 160));
        p.drawRect(QRectF(40, 62, 40, 40));
    }
};

class BrandName : public QWidget {
public:
    explicit BrandName(QWidget* parent) : QWidget(parent) { setFixedSize(406, 105); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 70, 110));
        p.drawEllipse(QRectF(20, 18, 70, 70));
        p.setPen(QPen(Qt::white, 6));
        p.drawLine(QPointF(38, 36), QPointF(55, 72));
        p.drawLine(QPointF(55, 72), QPointF(72, 36));
        QFont font("DejaVu Sans");
        font.setPixelSize(21);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(150, 31 + 16), "Velto R740 SDK v1.0");
        p.drawText(QPoint(155, 48 + 30), "(Developer Edition)");
    }
};

const char kNotice[] =
    "<h3>Velto R740 SDK</h3>"
    "<p>This software development kit is provided for developing and testing content for the "
    "Velto R740. It is provided \"as is\", without warranty of any kind, express or implied.</p>"
    "<p>The emulator approximates the behaviour of the device; results on the device may differ.</p>"
    "<p>All trademarks are the property of their respective owners.</p>";

}  // namespace

void UIAboutShow(QWidget* parent) {
    QDialog about(parent);
    about.setWindowTitle(QString::fromStdString("About " + CUIApp_WindowTitle()));
    auto* layout = new QHBoxLayout(&about);
    layout->addWidget(new BrandImage(&about));
    auto* right = new QVBoxLayout;
    right->addWidget(new BrandName(&about));
    auto* notice = new QTextBrowser(&about);
    notice->setObjectName("notice");
    notice->setHtml(kNotice);
    notice->setFrameShape(QFrame::NoFrame);
    QPalette palette = notice->palette();
    palette.setColor(QPalette::Base, about.palette().color(QPalette::Window));
    notice->setPalette(palette);
    right->addWidget(notice);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    right->addWidget(buttons);
    layout->addLayout(right);
    about.exec();
}
