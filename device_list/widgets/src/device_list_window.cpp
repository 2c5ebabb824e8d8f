/*
 * Keeps a table of serial devices in step with the list it is given. Opening the window reads the
 * list, fills the table, places the window and only then starts the timer; each timeout reads
 * again and rebuilds the rows only when the list reports a change. An activated row is turned into
 * a number by the list and passed to the callback. The list and the main window are held by
 * reference, so both must outlive this window.
 */
#include "device_list/widgets/device_list_window.h"

#include "calibration_view/widgets/window_placement.h"
#include "device_list/device_list_texts.h"

#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace compass {

namespace text = device_list_text;

namespace {

// The length is passed along because a string_view need not end in a null character.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Made without a parent widget, so its owner must delete it. The timer is only set up here;
// toggle() starts it.
DeviceListWindow::DeviceListWindow(DeviceList& list, QWidget& mainWindow,
                                   std::function<std::optional<std::int16_t>()> openNumber,
                                   std::function<void(const std::string&)> pick)
    : QWidget(nullptr, Qt::Window), list_(list), main_(mainWindow),
      openNumber_(std::move(openNumber)), pick_(std::move(pick)) {
    setObjectName("DeviceList");
    setWindowTitle(toQString(text::kTitle));
    setAccessibleName(toQString(text::kTitle));
    // The program ends with its main window, whether this one is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* column = new QVBoxLayout(this);
    // The order must match the cells in fill(), which also finds a device again by its text in
    // column 1.
    const std::array<std::string_view, 6> headers{text::kNumber, text::kDevice, text::kById,
                                                  text::kUsb,    text::kSerial, text::kState};
    table_ = new QTableWidget(0, static_cast<int>(headers.size()), this);
    table_->setObjectName("DeviceTable");
    table_->setAccessibleName(toQString(text::kTitle));
    QStringList labels;
    for (std::string_view h : headers) {
        labels << toQString(h);
    }
    table_->setHorizontalHeaderLabels(labels);
    table_->verticalHeader()->hide();
    // Though hidden, the vertical header still sets the height of the rows.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    column->addWidget(table_, 1);
    hint_ = new QLabel(toQString(text::kHint), this);
    hint_->setObjectName("DeviceListHint");
    column->addWidget(hint_);

    // Enter on a row, and a double-click, as the style activates items.
    connect(table_, &QTableWidget::activated, this,
            [this](const QModelIndex& index) { pickRow(index.row()); });
    // Some ten devices at once, before a scroll bar.
    const QFontMetrics metrics(font());
    resize(metrics.averageCharWidth() * 100,
           table_->horizontalHeader()->sizeHint().height() +
               table_->verticalHeader()->defaultSectionSize() * 10 + metrics.height() * 3);

    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
}

void DeviceListWindow::toggle() {
    if (isVisible()) {
        // Closing by the window's own close box does not pass here; refresh() then stops the timer
        // at its next timeout.
        timer_.stop();
        close();
        return;
    }
    // The result is not looked at, since the table is filled on every opening. fill() may widen
    // the window, so it runs before the placing.
    list_.refresh(openNumber_());
    fill();
    moveBeside(*this, main_);
    show();
    timer_.start();
}

void DeviceListWindow::refresh() {
    if (!isVisible()) {
        timer_.stop();
        return;
    }
    if (list_.refresh(openNumber_())) {
        fill();
    }
}

void DeviceListWindow::pickRow(int row) {
    // An invalid index has row -1, which the cast below would turn into a huge row number.
    if (row < 0) {
        return;
    }
    // A row without a number gives nothing, and the callback is not called. After a pick the list
    // is read at once instead of at the next timeout.
    if (const std::optional<std::string> number = list_.pick(static_cast<std::size_t>(row))) {
        pick_(*number);
        refresh();
    }
}

void DeviceListWindow::fill() {
    // The selection stays on the same device while rows come and go.
    const int selected = table_->currentRow();
    // Kept by text because row numbers shift: a device selected in row 3 is found again in row 2
    // once a row above it goes. Empty when nothing was selected.
    const QString selectedDevice =
        selected >= 0 && table_->item(selected, 1) ? table_->item(selected, 1)->text() : QString();
    const std::vector<DeviceRow>& rows = list_.rows();
    table_->setRowCount(static_cast<int>(rows.size()));
    // Falls back to the first row when the selected device is gone, or to no row when the list is
    // empty.
    int reselect = rows.empty() ? -1 : 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const DeviceRowTexts t = deviceRowTexts(rows[r]);
        const std::array<const std::string*, 6> cells{&t.numbers, &t.device, &t.byId,
                                                      &t.usb,     &t.serial, &t.state};
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // The table owns the item and deletes the one it replaces.
            auto* item = new QTableWidgetItem(QString::fromStdString(*cells[c]));
            QFont font = item->font();
            font.setBold(rows[r].open);
            item->setFont(font);
            table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
        if (!selectedDevice.isEmpty() &&
            table_->item(static_cast<int>(r), 1)->text() == selectedDevice) {
            reselect = static_cast<int>(r);
        }
    }
    table_->resizeColumnsToContents();
    // Wide enough for every text whole, within the screen.
    const QMargins margins = layout()->contentsMargins();
    const int wanted = table_->horizontalHeader()->length() + 2 * table_->frameWidth() +
                       table_->verticalScrollBar()->sizeHint().width() + margins.left() +
                       margins.right();
    // A window already wide enough keeps its width, so it does not shrink when long texts go.
    if (wanted > width()) {
        const QScreen* screen = main_.screen();
        resize(screen ? std::min(wanted, screen->availableGeometry().width()) : wanted, height());
    }
    if (reselect >= 0) {
        table_->setCurrentCell(reselect, 0);
    }
    hint_->setText(toQString(rows.empty() ? text::kNone : text::kHint));
}

} // namespace compass
