#include "console_common/widgets/bound_controls.h"
#include "console_common/widgets/build_controls.h"
#include "console_common/widgets/controls.h"
#include "console_common/widgets/system_colours.h"
#include "event_wait.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace compass {
namespace {

// The designed faces, as the consoles set them, drawn flat: the face's own
// colour beside the caption, not a gradient over it.
TEST(ButtonFace, TheDesignedColourIsDrawnFlat) {
    for (std::uint32_t face : {0x000000FFu, 0x0080FF80u, 0x00C0FFFFu, 0x0080FFFFu, 0x0000C000u}) {
        QPushButton button(QString::fromUtf8("结  束"));
        button.resize(81, 33);
        setButtonFace(button, designColour(face));
        const QImage image = button.grab().toImage();
        for (const QPoint at : {QPoint(6, 16), QPoint(74, 16), QPoint(40, 4), QPoint(40, 28)}) {
            EXPECT_EQ(image.pixelColor(at), designColour(face))
                << std::hex << face << " at " << at.x() << "," << at.y();
        }
    }
}

// A console whose tooltip asks the system something, counting each ask.
struct LookingConsole {
    int device = 1;
    mutable int looks = 0;
};
enum class Handle { PortNumber, AddressBox, Count };
constexpr std::array<ControlBinding<LookingConsole, Handle>, 1> kLookingBindings{{
    {.control = Handle::PortNumber,
     .lookedUpTooltip =
         [](const LookingConsole& c) {
             ++c.looks;
             return "设备 " + std::to_string(c.device);
         }},
}};

// Collects the areas a widget is asked to paint.
class PaintedAreas : public QObject {
public:
    explicit PaintedAreas(QWidget& widget) { widget.installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// Whether the label on the screen looks as the label drawn afresh does.
bool shownAsDrawn(QWidget& window, QLabel& label) {
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
    const QImage drawn = label.grab().toImage().convertToFormat(screen.format());
    return screen.copy(label.geometry()) == drawn;
}

// A readout whose text changes is drawn again where its old and its new text
// lie, not across the whole label, and on the screen the new text alone is left.
TEST(ShowText, ANewReadoutRepaintsItsTextAlone) {
    QWidget window;
    window.resize(320, 60);
    auto* label = new QLabel(&window);
    label->setGeometry(10, 10, 280, 33);
    setBackground(*label, QColor(255, 255, 255));
    window.show();
    ASSERT_TRUE(testing::pumpEvents([&] { return window.windowHandle()->isExposed(); }));
    const QString longText = QStringLiteral("-0.0969 -0.0969");
    PaintedAreas painted(*label);
    showText(*label, longText.toStdString());
    ASSERT_TRUE(testing::pumpEvents([&] { return shownAsDrawn(window, *label); }));
    const int longWidth = label->fontMetrics().horizontalAdvance(longText);
    ASSERT_LT(longWidth, label->width() / 2) << "the label is wider than its texts";

    painted.region = QRegion();
    showText(*label, "25");
    ASSERT_TRUE(testing::pumpEvents([&] { return !painted.region.isEmpty(); }));
    const QRect area = painted.region.boundingRect();
    EXPECT_LE(area.left(), 0);
    EXPECT_GE(area.right(), longWidth) << "the old text is painted over";
    EXPECT_LT(area.right(), label->width() * 3 / 4) << "not the whole label";
    EXPECT_TRUE(testing::pumpEvents([&] { return shownAsDrawn(window, *label); }))
        << "nothing of the old text is left on the screen";
    EXPECT_EQ(label->text(), "25");

    // A centred text is left to QLabel, which repaints it whole.
    label->setAlignment(Qt::AlignCenter);
    painted.region = QRegion();
    showText(*label, "26");
    ASSERT_TRUE(testing::pumpEvents([&] { return !painted.region.isEmpty(); }));
    EXPECT_EQ(painted.region.boundingRect(), label->rect());
}

// A new reading changes a few characters of a readout: those are drawn again,
// as they were and as they are, and the screen shows the new text as a label
// drawn afresh would, whichever way it is aligned and whatever moved.
TEST(ShowText, ANewTextRepaintsTheCharactersThatChangedOrMoved) {
    struct Case {
        const char* what;
        Qt::Alignment alignment;
        const char* was;
        const char* is;
        bool part; // less than the text's width is painted
    };
    const Case cases[] = {
        {"one digit in the middle", Qt::AlignLeft | Qt::AlignVCenter, "AA 55 0C 17 3E 00 1F ",
         "AA 55 0C 18 3E 00 1F ", true},
        {"digits at both ends", Qt::AlignLeft | Qt::AlignVCenter, "17 3E 00 1F", "18 3E 00 20",
         true},
        {"a longer text", Qt::AlignLeft | Qt::AlignVCenter, "正确: 99  错误: 4",
         "正确: 100  错误: 4", true},
        {"a shorter text", Qt::AlignLeft | Qt::AlignVCenter, "正确: 100  错误: 4", "正确: 9", true},
        {"right-aligned, one digit", Qt::AlignRight | Qt::AlignVCenter,
         "记录: QM7160记录数据.txt  112 行", "记录: QM7160记录数据.txt  113 行", true},
        {"right-aligned, a longer text", Qt::AlignRight | Qt::AlignVCenter, "记录: 数据.txt  99 行",
         "记录: 数据.txt  100 行", false},
        {"to nothing", Qt::AlignLeft | Qt::AlignVCenter, "帧率: 86.9 帧/秒", "", false},
        {"from nothing", Qt::AlignRight | Qt::AlignVCenter, "", "帧率: 86.9 帧/秒", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(460, 60);
        auto* label = new QLabel(&window);
        label->setGeometry(10, 10, 440, 33);
        label->setAlignment(c.alignment);
        setBackground(*label, QColor(255, 255, 255));
        window.show();
        ASSERT_TRUE(testing::pumpEvents([&] { return window.windowHandle()->isExposed(); }));
        PaintedAreas painted(*label);
        showText(*label, c.was);
        ASSERT_TRUE(testing::pumpEvents([&] { return shownAsDrawn(window, *label); }));

        painted.region = QRegion();
        showText(*label, c.is);
        ASSERT_TRUE(testing::pumpEvents([&] { return !painted.region.isEmpty(); }));
        // Before the label is grabbed, which paints it whole.
        const QRegion area = painted.region;
        EXPECT_TRUE(testing::pumpEvents([&] { return shownAsDrawn(window, *label); }))
            << "nothing of the old text is left on the screen";
        const QFontMetrics metrics = label->fontMetrics();
        const int widest = std::max(metrics.horizontalAdvance(QString::fromUtf8(c.was)),
                                    metrics.horizontalAdvance(QString::fromUtf8(c.is)));
        int paintedWidth = 0;
        for (const QRect& r : area) {
            paintedWidth += r.width();
        }
        if (c.part) {
            EXPECT_LT(paintedWidth, widest) << "only what changed";
        }
        EXPECT_LT(paintedWidth, label->width()) << "not the whole label";
    }
}

TEST(BoundControls, ALookedUpTooltipIsMadeWhenItIsAboutToShow) {
    LookingConsole console;
    BoundControls<LookingConsole, Handle> controls(kLookingBindings, console);
    QLineEdit box;
    controls.add(Handle::PortNumber, &box);
    EXPECT_EQ(box.toolTip(), QString::fromUtf8("设备 1"));

    console.device = 2;
    const int looksBefore = console.looks;
    controls.draw();
    EXPECT_EQ(console.looks, looksBefore);

    QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), box.mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(&box, &hover);
    EXPECT_EQ(box.toolTip(), QString::fromUtf8("设备 2"));
}

// Qt writes its messages to the debugger instead of stderr when stderr has
// no console, as under Wine; the dying statement writes them to stderr
// itself, where the death test reads them.
void messagesToStderr() {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        const QByteArray line = message.toLocal8Bit() + '\n';
        std::fwrite(line.data(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr); // the end comes before any flush
    });
}

// A binding whose control the window did not make would stay silently
// undrawn: the start stops and names its handle.
TEST(BoundControlsDeathTest, ABindingWhoseControlWasNotMadeStopsTheStartWithItsHandle) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LookingConsole console;
    BoundControls<LookingConsole, Handle> controls(kLookingBindings, console);
    QLineEdit box;
    controls.add(Handle::AddressBox, &box);
    EXPECT_DEATH(
        {
            messagesToStderr();
            controls.checkEveryBindingPlaced();
        },
        "no control for the binding of handle 0");
    controls.add(Handle::PortNumber, &box);
    controls.checkEveryBindingPlaced();
}

struct Command {
    Handle control;
};
enum class Kind { CommandButton, Label };
struct Row {
    std::string_view name;
    Kind kind;
    std::optional<Handle> handle;
};

// The command table and the layout table meet by handle; a command row
// without its command, or a command on no command row, stops the start,
// naming the row or the handle.
TEST(CommandTableDeathTest, ACommandAndItsButtonMustCarryOneHandle) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::array<Command, 2> commands{{{Handle::PortNumber}, {Handle::AddressBox}}};
    const std::array<Row, 3> rows{{{"Command1", Kind::CommandButton, Handle::PortNumber},
                                   {"Command2", Kind::CommandButton, Handle::AddressBox},
                                   {"Label1", Kind::Label, std::nullopt}}};
    const auto check = [&commands](std::span<const Row> layout) {
        checkCommandsPlaced(std::span<const Command>(commands), layout, Kind::CommandButton);
    };
    check(rows);

    const std::array<Row, 3> rowWithoutHandle{
        {{"Command1", Kind::CommandButton, Handle::PortNumber},
         {"Command2", Kind::CommandButton, std::nullopt},
         {"Label1", Kind::Label, Handle::AddressBox}}};
    EXPECT_DEATH(
        {
            messagesToStderr();
            check(rowWithoutHandle);
        },
        "no command for Command2");
    const std::array<Row, 2> commandLeftOut{{{"Command1", Kind::CommandButton, Handle::PortNumber},
                                             {"Command2", Kind::Label, Handle::AddressBox}}};
    EXPECT_DEATH(
        {
            messagesToStderr();
            check(commandLeftOut);
        },
        "command of handle 1 is on no command button");
}

TEST(QtTexts, QtsOwnTextsAreChinese) {
    // The text boxes' menu and the file dialogs.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QString::fromUtf8("撤消(&U)"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

TEST(BaudList, TheCurrentEntryFollowsTheText) {
    QComboBox list;
    list.setEditable(true);
    list.addItems({"1200", "2400", "4800", "9600", "19200", "38400"});
    list.setEditText("9600");
    currentEntryFollowsText(list);
    EXPECT_EQ(list.currentIndex(), 3);

    struct Case {
        const char* typed;
        int entry;
    };
    for (const Case& c : {Case{"38400", 5}, Case{"38", 5}, Case{"1200", 0}, Case{"", 0}}) {
        list.setEditText(c.typed);
        EXPECT_EQ(list.currentIndex(), c.entry) << c.typed;
        EXPECT_EQ(list.currentText(), c.typed) << "the typed text stays";
    }
}

// Tab stops in screen order, whatever order the controls were made in.
TEST(KeyOrder, TabGoesRowByRowThenEnterPresses) {
    QWidget window;
    window.resize(400, 200);
    struct Place {
        const char* name;
        QRect rect;
    };
    // Made out of order; the second row's controls sit a few pixels apart
    // in height, as a designed row does.
    const std::vector<Place> places = {
        {"row2-right", {300, 104, 80, 33}}, {"row1-right", {200, 10, 80, 33}},
        {"row2-box", {100, 110, 80, 25}},   {"row1-left", {10, 12, 80, 33}},
        {"row2-left", {10, 100, 80, 33}},   {"row3", {10, 160, 80, 33}},
    };
    int pressed = 0;
    for (const Place& p : places) {
        QWidget* w = nullptr;
        if (std::string_view(p.name) == "row2-box") {
            w = new QLineEdit(&window);
        } else {
            auto* button = new QPushButton(p.name, &window);
            button->setFocusPolicy(Qt::TabFocus);
            QObject::connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
            w = button;
        }
        w->setObjectName(p.name);
        w->setGeometry(p.rect);
    }
    orderKeysByScreen(window);
    window.show();

    std::vector<std::string> order;
    QWidget* w = window.findChild<QWidget*>("row1-left");
    for (std::size_t k = 0; k < places.size(); ++k) {
        order.push_back(w->objectName().toStdString());
        w = w->nextInFocusChain();
        while (w->objectName().isEmpty() || w == &window) {
            w = w->nextInFocusChain();
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"row1-left", "row1-right", "row2-left", "row2-box",
                                               "row2-right", "row3"}));

    auto* button = window.findChild<QPushButton*>("row2-right");
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
    }
    EXPECT_EQ(pressed, 2);
}

} // namespace
} // namespace compass
