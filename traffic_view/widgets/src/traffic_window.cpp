/*
 * Shows the traffic log in a window of its own: a model mirrors the log's shown lines, a delegate
 * paints them, and the window decides when they are brought up to date. Calls to follow() compare
 * the log's revision with the drawn one and either draw or arm a single-shot timer that calls
 * follow() again. Only draw() syncs the model, so between draws the rows and the log may differ.
 * Painting and copying therefore read the model's own shared lines, while the status counts and
 * saving read the log.
 */
#include "traffic_view/widgets/traffic_window.h"

#include "calibration_view/widgets/window_placement.h"
#include "platform/utf8_path.h"
#include "traffic_view/traffic_texts.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QShortcut>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace compass {

namespace text = traffic_text;

namespace {

QString toQString(std::string_view text) {
    // The size is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What a line's kind looks like: the errors red, the suspect ones brown,
// the commands blue, so that a fault stands out in a screenful.
QColor kindColour(TrafficKind kind, const QPalette& palette) {
    switch (kind) {
    case TrafficKind::Good:
        // Leaves the switch for the palette's text colour, so good frames follow the theme.
        break;
    case TrafficKind::WrongLength:
    case TrafficKind::BadChecksum:
        return QColor(0xC0, 0x00, 0x00);
    case TrafficKind::Suspect:
        return QColor(0xA0, 0x50, 0x00);
    case TrafficKind::Sent:
        return QColor(0x00, 0x30, 0xC0);
    }
    return palette.color(QPalette::Text);
}

// The glyphs of the times and the bytes: digits, A to F, ':', '.' and the
// space, drawn from their glyph numbers and advances instead of laying each
// line's text out (shaping it) as a text item does: at 85 lines a second,
// every line a draw shows is new.
class HexGlyphs {
public:
    explicit HexGlyphs(const QFont& font) : font_(QRawFont::fromFont(font)) {
        const QString characters = QStringLiteral("0123456789ABCDEF:. ");
        const QList<quint32> glyphs = font_.glyphIndexesForString(characters);
        const QList<QPointF> advances = font_.advancesForGlyphIndexes(glyphs);
        // A font that returns fewer glyphs or advances than characters leaves the remaining
        // entries at zero.
        for (qsizetype i = 0; i < characters.size() && i < glyphs.size(); ++i) {
            const auto c = static_cast<unsigned char>(characters[i].toLatin1());
            glyph_[c] = glyphs[i];
            advance_[c] = i < advances.size() ? advances[i].x() : 0;
        }
        ascent_ = font_.ascent();
    }

    // `text` (of the characters above) with its top left at `at`.
    void draw(QPainter& painter, QPointF at, std::string_view text) {
        glyphs_.resize(static_cast<qsizetype>(text.size()));
        places_.resize(static_cast<qsizetype>(text.size()));
        double x = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            glyphs_[static_cast<qsizetype>(i)] = glyph_[c];
            // Glyph positions lie on the baseline, so the ascent moves them down from the top left
            // corner the caller gives. With advances of 8, the third glyph stands at x = 16.
            places_[static_cast<qsizetype>(i)] = QPointF(x, ascent_);
            x += advance_[c];
        }
        run_.setRawFont(font_);
        run_.setGlyphIndexes(glyphs_);
        run_.setPositions(places_);
        painter.drawGlyphRun(at, run_);
    }

private:
    QRawFont font_;
    // Indexed by the character's byte. One outside the set keeps glyph 0 and advance 0, so the
    // next character is drawn on top of it.
    std::array<quint32, 256> glyph_{};
    std::array<double, 256> advance_{};
    double ascent_ = 0;
    QList<quint32> glyphs_;
    QList<QPointF> places_;
    QGlyphRun run_;
};

// A line in three columns (time, kind, bytes) at fixed places, so that the
// bytes line up whatever width the font gives a CJK character. The five
// kinds are laid out once.
class TrafficLineDelegate final : public QStyledItemDelegate {
public:
    TrafficLineDelegate(const TrafficLog& log, const TrafficModel& model, QObject* parent)
        : QStyledItemDelegate(parent), log_(log), model_(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Taken from the model and not from log_, which may have dropped this line since the last
        // sync.
        const TrafficLine* line = model_.lineAt(index.row());
        if (line == nullptr) {
            return;
        }
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        if (selected) {
            painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        }
        // The glyph table, column widths and kind texts all depend on the font, so they are
        // rebuilt together on the first paint and whenever the view's font changes. Other paints
        // reuse them.
        if (!glyphs_ || font_ != option.font) {
            font_ = option.font;
            glyphs_.emplace(font_);
            const QFontMetrics metrics(font_);
            gap_ = metrics.horizontalAdvance(QStringLiteral("  "));
            timeWidth_ = metrics.horizontalAdvance(QStringLiteral("00:00:00.000"));
            kindWidth_ = metrics.horizontalAdvance(toQString(text::kWrongLength));
            height_ = metrics.height();
            // The array index is the enum's value, so the kinds must run from 0 to 4. A further
            // kind needs a larger kinds_, or the lookup below reads past its end.
            for (std::size_t k = 0; k < kinds_.size(); ++k) {
                kinds_[k] = QStaticText(toQString(trafficKindText(static_cast<TrafficKind>(k))));
                kinds_[k].setTextFormat(Qt::PlainText);
                kinds_[k].prepare(QTransform(), font_);
            }
        }
        painter->save();
        painter->setFont(font_);
        // Cuts a frame too long for the row at the row's edge; the restore at the end lifts the
        // clip.
        painter->setClipRect(option.rect);
        const QColor plain =
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // Half a gap from the left and centred in height: a row 20 high with a font height of 16
        // starts its text 2 below the row's top.
        QPointF at(option.rect.left() + gap_ / 2.0,
                   option.rect.top() + (option.rect.height() - height_) / 2.0);
        painter->setPen(plain);
        glyphs_->draw(*painter, at, timeOfDayText(line->time));
        at.rx() += timeWidth_ + gap_;
        // A selected row gives up its kind's colour for the one the palette pairs with the
        // highlight.
        painter->setPen(selected ? plain : kindColour(line->kind, option.palette));
        painter->drawStaticText(at, kinds_[static_cast<std::size_t>(line->kind)]);
        at.rx() += kindWidth_ + gap_;
        painter->setPen(plain);
        glyphs_->draw(*painter, at, paddedHex(line->bytes));
        if ((option.state & QStyle::State_HasFocus) != 0) {
            painter->setPen(option.palette.color(QPalette::Highlight));
            // An outline one pixel wide reaches one pixel beyond its rectangle on the right and
            // below, where the clip would cut it off; hence the smaller rectangle.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    const TrafficLog& log_;
    const TrafficModel& model_;
    // These are mutable because paint() is const and fills them as a cache.
    mutable QFont font_;
    mutable std::optional<HexGlyphs> glyphs_;
    mutable std::array<QStaticText, 5> kinds_; // by TrafficKind
    mutable int gap_ = 0;
    mutable int timeWidth_ = 0;
    mutable int kindWidth_ = 0;
    mutable int height_ = 0;
};

} // namespace

TrafficModel::TrafficModel(const TrafficLog& log, QObject* parent)
    : QAbstractListModel(parent), log_(log) {}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    // A flat list: the rows belong to the invalid root index, and a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    const TrafficLine* line = index.isValid() ? lineAt(index.row()) : nullptr;
    if (line != nullptr && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)) {
        return QString::fromStdString(trafficLineText(*line));
    }
    return {};
}

// The pointer stays good while the row holds its shared line, that is, until a sync removes the
// row or resets the model.
const TrafficLine* TrafficModel::lineAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        return nullptr;
    }
    return rows_[static_cast<std::size_t>(row)].get();
}

// Compares two ranges of line numbers: the rows hold first_ up to shownEnd, the log first up to
// end, both ends exclusive. Rows 0 to 9,999 against a log that now holds 60 to 10,059 lose 60 at
// the top and gain 60 at the bottom. When both ranges and the pause state are unchanged, nothing
// is signalled to the view.
void TrafficModel::sync() {
    const std::uint64_t first = log_.firstNumber();
    const std::size_t count = log_.size();
    const std::uint64_t end = first + count;
    const std::uint64_t shownEnd = first_ + rows_.size();
    // A pause or going on shows other lines; so does a gap wider than
    // what was shown (lines came and went between two syncs).
    if (log_.paused() != paused_ || first < first_ || first >= shownEnd || end < shownEnd) {
        // An empty model comes here too: its shownEnd equals first_, so one of the range tests
        // holds. A reset drops the view's selection, whereas the removals and insertions below
        // keep it for the rows that stay.
        beginResetModel();
        rows_.clear();
        for (std::size_t i = 0; i < count; ++i) {
            rows_.push_back(log_.sharedLine(i));
        }
        first_ = first;
        paused_ = log_.paused();
        endResetModel();
        return;
    }
    // Removal comes before insertion, because the insert position below is the row count after the
    // old rows have left.
    if (first > first_) {
        const auto gone = static_cast<int>(first - first_);
        beginRemoveRows({}, 0, gone - 1);
        rows_.erase(rows_.begin(), rows_.begin() + gone);
        first_ = first;
        endRemoveRows();
    }
    if (end > shownEnd) {
        const auto from = static_cast<int>(rows_.size());
        beginInsertRows({}, from, from + static_cast<int>(end - shownEnd) - 1);
        // Turns the number of the first line not yet shown into an index in the log: with shownEnd
        // 10,000 and first 60 it starts at 9,940, which is also the row where the insertion
        // begins.
        for (std::size_t i = static_cast<std::size_t>(shownEnd - first); i < count; ++i) {
            rows_.push_back(log_.sharedLine(i));
        }
        endInsertRows();
    }
}

// The window has no Qt parent, which makes it a top-level one. The model names it as parent
// although it is a member: members are destroyed before the QObject base deletes its children, and
// the model leaves the parent's list by then.
TrafficWindow::TrafficWindow(TrafficLog& log, QWidget& mainWindow, FileDialogs* dialogs)
    : QWidget(nullptr, Qt::Window), log_(log), main_(mainWindow), dialogs_(dialogs),
      model_(log, this) {
    setObjectName("TrafficView");
    setWindowTitle(toQString(text::kTitle));
    setAccessibleName(toQString(text::kTitle));
    // The program ends with its main window, whether this one is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    pause_ = new QPushButton(toQString(text::kPause), this);
    auto* copy = new QPushButton(toQString(text::kCopy), this);
    auto* saveButton = new QPushButton(toQString(text::kSave), this);
    for (QPushButton* b : {pause_, copy, saveButton}) {
        b->setAutoDefault(true); // Enter presses a focused button
        row->addWidget(b);
    }
    status_ = new QLabel(this);
    status_->setObjectName("TrafficStatus");
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(status_, 1);
    column->addLayout(row);

    list_ = new QListView(this);
    list_->setObjectName("TrafficList");
    list_->setAccessibleName(toQString(text::kTitle));
    list_->setModel(&model_);
    list_->setItemDelegate(new TrafficLineDelegate(log_, model_, list_));
    // Lets the list take one row's size for all of them instead of measuring thousands.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Set before the metrics below are read, as the window's size is worked out from this font.
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(list_, 1);

    // A 25-byte frame whole, some 20 lines high: every draw repaints the
    // lines shown, and a taller list would cost more than it shows.
    const QFontMetrics metrics(list_->font());
    const TrafficLine widest{0, TrafficKind::WrongLength, ByteBuffer(25, 0)};
    resize(metrics.horizontalAdvance(QString::fromStdString(trafficLineText(widest))) +
               metrics.averageCharWidth() * 8 + list_->verticalScrollBar()->sizeHint().width(),
           metrics.height() * 22);

    connect(pause_, &QPushButton::clicked, this, [this] { pauseOrGoOn(); });
    connect(copy, &QPushButton::clicked, this, [this] { copySelected(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    auto* copyKey = new QShortcut(QKeySequence::Copy, list_);
    // Acts only while the list itself has the focus, so the copy key is not taken from the status
    // text, which can be selected too.
    copyKey->setContext(Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, [this] { copySelected(); });

    // A window shortcut fires only in the active window, so each of the two needs its own F4.
    for (QWidget* window : {static_cast<QWidget*>(&main_), static_cast<QWidget*>(this)}) {
        auto* key = new QShortcut(QKeySequence(Qt::Key_F4), window);
        key->setContext(Qt::WindowShortcut);
        // With `this` as context the connection ends with this window, even though the main
        // window's shortcut object lives on.
        connect(key, &QShortcut::activated, this, [this] { toggle(); });
    }
    waiting_.setSingleShot(true);
    connect(&waiting_, &QTimer::timeout, this, [this] { follow(); });
}

// Places the window before showing it, so that it opens in its spot. It then draws without regard
// to the interval, because follow() did nothing while the window was hidden and the rows may be
// far behind the log.
void TrafficWindow::toggle() {
    if (isVisible()) {
        close();
        return;
    }
    place();
    show();
    draw();
}

// The first call inside the interval arms the timer for what is left of it: 180 ms after a draw it
// waits 320 ms. Later calls find the timer running and leave it, so a burst of lines ends in one
// draw.
void TrafficWindow::follow() {
    if (!isVisible() || log_.revision() == drawnRevision_) {
        return;
    }
    if (sinceDraw_.isValid() && sinceDraw_.elapsed() < kDrawIntervalMs) {
        if (!waiting_.isActive()) {
            waiting_.start(static_cast<int>(kDrawIntervalMs - sinceDraw_.elapsed()));
        }
        return;
    }
    draw();
}

void TrafficWindow::draw() {
    // This draw covers whatever the pending timer was waiting for.
    waiting_.stop();
    sinceDraw_.start();
    drawnRevision_ = log_.revision();
    // The bar is read before the sync, since inserted rows can raise its maximum and a list at its
    // end would then seem scrolled up. A list too short to scroll has both values at 0 and counts
    // as at its end.
    QScrollBar* bar = list_->verticalScrollBar();
    // Newest last: the list follows the new lines unless the user scrolled up.
    const bool atEnd = bar->value() == bar->maximum();
    model_.sync();
    if (atEnd && !log_.paused()) {
        list_->scrollToBottom();
    }
    showStatus();
}

void TrafficWindow::showStatus() {
    QString line;
    if (log_.paused()) {
        line = toQString(text::kPausedAt) + QString::number(log_.size()) + toQString(text::kLines) +
               toQString(text::kNewSince) + QString::number(log_.newSincePause()) +
               toQString(text::kNewSinceEnd);
    } else {
        line = QString::number(log_.size()) + toQString(text::kLines);
    }
    // The note of the last save stays in the line through later draws until another save replaces
    // it.
    if (!saveNote_.isEmpty()) {
        line += QStringLiteral("  ") + saveNote_;
    }
    if (status_->text() != line) {
        status_->setText(line);
    }
}

void TrafficWindow::pauseOrGoOn() {
    log_.setPaused(!log_.paused());
    pause_->setText(toQString(log_.paused() ? text::kGoOn : text::kPause));
    // Draws at once and not through follow(), which could put it off; the sync sees the changed
    // pause state and resets the rows.
    draw();
}

void TrafficWindow::copySelected() {
    // The lines as the rows show them, a line the log let go since included.
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    // The selection lists its indexes in no promised row order, so sorting puts the copied lines
    // in the order shown.
    std::sort(rows.begin(), rows.end());
    // Pointers into lines the model holds; no sync runs before they are used.
    std::vector<const TrafficLine*> lines;
    for (const int row : rows) {
        if (const TrafficLine* line = model_.lineAt(row)) {
            lines.push_back(line);
        }
    }
    // With nothing selected the clipboard keeps what it had.
    if (lines.empty()) {
        return;
    }
    QApplication::clipboard()->setText(QString::fromStdString(trafficText(lines)));
}

// Writes from the log and not from the selected rows.
void TrafficWindow::save() {
    if (dialogs_ == nullptr) {
        return;
    }
    const std::optional<std::filesystem::path> file =
        dialogs_->chooseSaveFileAskingToReplace(text::kSaveTitle, text::kSaveFilter);
    if (!file) {
        return; // a cancel saves nothing and says nothing
    }
    const IoStatus saved = log_.save(*file);
    saveNote_ =
        saved ? toQString(text::kSaved) + QString::fromStdString(platform::utf8Of(file->filename()))
              : toQString(text::kSaveFailed) + QString::fromStdString(saved.error());
    // Only the status changes here. Going through follow() would show nothing when no line has
    // come since the last draw.
    showStatus();
}

// Called at each opening, so a window the user moved and closed is placed beside the main window
// again.
void TrafficWindow::place() {
    moveBeside(*this, main_);
}

} // namespace compass
