/*
 * Checks what the command buttons send and what they do to the two calibration watches, the
 * calibration line and the soft-iron figures. A table holds the code of each button and the state
 * expected after it from two starts, one with the soft-iron watch on and one with the hard-iron
 * watch on, and the parameterised tests press the button from both. The other tests cover the
 * program's own button table, literal frame bytes, a button that has to be enabled first, the
 * hard-iron sequence and the change of device address. Sent frames are read back from the fake
 * link's written list, and frame() plays the module's answers.
 */
#include "compass25/command_buttons.h"
#include "console25_fixture.h"

namespace compass::testing {
namespace {

using compass25::Control;

// What a button leaves behind, from a start where a watch is on, Label21
// holds a text and Label24 shows soft-iron figures.
struct After {
    // The rows below fill these fields by position, so their order matters: {true, false, "",
    // true} is soft-iron watch on, hard-iron watch off, an empty line and the figures shown.
    bool softIronWatch;
    bool hardIronWatch;
    std::string calibrationLine;
    bool label24Visible;
};

struct ButtonCase {
    const char* name; // the case's name: its button's object name
    Control control;
    // Sent as the fifth byte of the frame, after the address.
    std::uint8_t code;
    After fromSoftWatch; // after "结束软磁标定" and a status-171 frame
    After fromHardWatch; // after "结束硬磁标定" and a status-209 frame
};

// gtest finds this by the argument's type, so it has to stay in the type's namespace; without it a
// failure would print the struct's raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

// Both watches end, whichever was on.
const After kCalibrationReset{false, false, "", false};
// Equal to kCalibrationReset, because the hard-iron watch is already off at this start. The two
// kinds of reset differ only from the other start, where this one leaves the hard-iron watch on.
const After kSoftIronResetFromSoftWatch{false, false, "", false};
const After kSoftIronResetFromHardWatch{false, true, "", false};
// The line is the one the result frame wrote at the start, so a button that touched it would show.
const After kUnchangedSoft{true, false, "软磁标定完成!", true};
// The figures are hidden here before the button is pressed: the start presses Command23, which
// hides them.
const After kUnchangedHard{false, true, "硬磁标定完成!", false};

// Where the two columns of a row differ, the button leaves something as it found it. JSRC does not
// touch the figures, so they stay shown from the soft-iron start and hidden from the hard-iron
// one, while Command23 hides them from both.
const ButtonCase kButtonCases[] = {
    {"Command1", Control::Rate1, 0x01, kCalibrationReset, kCalibrationReset},
    {"Command2", Control::Rate2, 0x02, kCalibrationReset, kCalibrationReset},
    {"Command3", Control::Rate3, 0x03, kCalibrationReset, kCalibrationReset},
    {"Command4", Control::Rate4, 0x04, kCalibrationReset, kCalibrationReset},
    {"Command5", Control::Rate5, 0x05, kCalibrationReset, kCalibrationReset},
    {"Command110", Control::SingleOutput, 0xA2, kSoftIronResetFromSoftWatch,
     kSoftIronResetFromHardWatch},
    {"Command111", Control::ContinuousOutput, 0xA4, kSoftIronResetFromSoftWatch,
     kSoftIronResetFromHardWatch},
    {"Command15", Control::AngleZero1, 0xFA, kCalibrationReset, kCalibrationReset},
    {"Command16", Control::AngleZero2, 0xFB, kCalibrationReset, kCalibrationReset},
    {"Command17", Control::RecordAngleZero, 0xFC, kCalibrationReset, kCalibrationReset},
    {"Command18", Control::SetZeroHeading, 0xA5, kCalibrationReset, kCalibrationReset},
    {"Command19", Control::ClearNorthCorrection, 0xE8, kCalibrationReset, kCalibrationReset},
    {"Command20", Control::NorthCorrection, 0xE5, kCalibrationReset, kCalibrationReset},
    {"Command24",
     Control::HardIronStart,
     0xD0,
     {false, false, "硬磁数据采集.....", false},
     {false, false, "硬磁数据采集.....", false}},
    {"Command23",
     Control::HardIronEnd,
     0xD1,
     {false, true, "计算参数.....", false},
     {false, true, "计算参数.....", false}},
    {"KSZD",
     Control::SoftIronStart,
     0x13,
     {false, false, "软磁数据采集.....", false},
     {false, false, "软磁数据采集.....", false}},
    {"JSRC",
     Control::SoftIronEnd,
     0x15,
     {true, false, "计算参数.....", true},
     {true, false, "计算参数.....", false}},
    {"Command11", Control::FieldXYMax, 0xF5, kSoftIronResetFromSoftWatch,
     kSoftIronResetFromHardWatch},
    {"Command12", Control::FieldZMax, 0xF6, kCalibrationReset, kCalibrationReset},
    {"Command13", Control::FieldCompute, 0xF7, kCalibrationReset, kCalibrationReset},
    {"Command14", Control::StopRotation, 0xF8, kSoftIronResetFromSoftWatch,
     kSoftIronResetFromHardWatch},
    {"GCZC", Control::FactoryFieldCalStart, 0x11, kUnchangedSoft, kUnchangedHard},
    {"JSGC", Control::FactoryFieldCalEnd, 0x12, kUnchangedSoft, kUnchangedHard},
    {"KSSD", Control::ManualSoftIronCalStart, 0x14, kUnchangedSoft, kUnchangedHard},
    {"Command27", Control::ClearUserCalFlag, 0x16, kUnchangedSoft, kUnchangedHard},
    {"Command28", Control::RestoreUserCalFlag, 0x17, kUnchangedSoft, kUnchangedHard},
    {"Command29", Control::ClearSoftIronProjection, 0x18, kUnchangedSoft, kUnchangedHard},
    {"Command30", Control::ClearTriaxialSoftIron, 0x19, kUnchangedSoft, kUnchangedHard},
    {"Command31", Control::ClearFactorySoftIronCal, 0x1A, kUnchangedSoft, kUnchangedHard},
};

void expectAfter(const Console25& console, const After& after, const char* name,
                 const char* start) {
    // Adds the button and the start to any failure below, since the same four checks run for every
    // row.
    SCOPED_TRACE(std::string(name) + " " + start);
    EXPECT_EQ(console.softIronWatch(), after.softIronWatch);
    EXPECT_EQ(console.hardIronWatch(), after.hardIronWatch);
    EXPECT_EQ(console.calibrationLine(), after.calibrationLine);
    EXPECT_EQ(console.softIronFigures().visible, after.label24Visible);
}

// The fixed 0x04 is the number of bytes from itself to the end, and the last byte is the XOR of
// the three before it, without the 0xAA pair. Address 1 and code 0xA2 give 04 ^ 01 ^ A2 = A7. The
// XOR is computed as int, so the braces need the cast.
ByteBuffer commandFrame(std::uint8_t address, std::uint8_t code) {
    return {0xAA, 0xAA, 0x04, address, code, static_cast<std::uint8_t>(0x04 ^ address ^ code)};
}

class ButtonTable : public Console25Test, public ::testing::WithParamInterface<ButtonCase> {
protected:
    // The end button goes first, because a result frame counts only once its watch is on. Clearing
    // the link afterwards lets the tests expect exactly one frame from the button under test.
    void startWatching(Control endButton, const ByteBuffer& result) {
        press(endButton);
        frame(result);
        link.written.clear();
    }
};

TEST_P(ButtonTable, SendsItsCodeThenSetsTheWatchesAndLines) {
    const ButtonCase& c = GetParam();

    startWatching(Control::SoftIronEnd, Frame().status(171).count(300).score(87).bytes());
    press(c.control);
    ASSERT_EQ(link.written.size(), 1u) << c.name;
    EXPECT_EQ(link.written[0], commandFrame(1, c.code)) << c.name;
    expectAfter(*console, c.fromSoftWatch, c.name, "from the soft-iron watch");

    // Runs on from whatever the first press left. Command23 turns the soft-iron watch off and its
    // own on, so the second start is the same for every row.
    startWatching(Control::HardIronEnd, Frame().status(209).bytes());
    press(c.control);
    ASSERT_EQ(link.written.size(), 1u) << c.name;
    expectAfter(*console, c.fromHardWatch, c.name, "from the hard-iron watch");
}

TEST_P(ButtonTable, AFailedSendChangesNothing) {
    const ButtonCase& c = GetParam();
    startWatching(Control::HardIronEnd, Frame().status(209).bytes());
    // Closed only now: the end button in startWatching has to go out for the watch to be on. For
    // Command23 itself the line must then stay at the finished text and not go back to the
    // computing one.
    link.forceOpen(false);
    press(c.control);
    EXPECT_TRUE(link.written.empty());
    expectAfter(*console, kUnchangedHard, c.name, "with the port closed");
}

INSTANTIATE_TEST_SUITE_P(EveryCommandButton, ButtonTable, ::testing::ValuesIn(kButtonCases),
                         [](const ::testing::TestParamInfo<ButtonCase>& param) {
                             // gtest accepts only letters, digits and underscores here and wants
                             // each name once, so the name of a new row has to keep to that.
                             return std::string(param.param.name);
                         });

// Ties the rows above to the program's own table: each row must be found there with the same code,
// and the size check fails when a button is added to one side only.
TEST(CommandButtonTable, HoldsEveryCodeButtonWithItsCaption) {
    for (const ButtonCase& c : kButtonCases) {
        const CommandButton* button = findCommandButton(c.control);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(static_cast<std::uint8_t>(button->code), c.code) << c.name;
    }
    // Command9 is the one code button more, reached only through Command10.
    EXPECT_EQ(commandButtons().size(), std::size(kButtonCases) + 1);
    EXPECT_EQ(findCommandButton(Control::HardIronStart)->caption, "开始硬磁标定");
    EXPECT_EQ(findCommandButton(Control::HardIronEnd)->caption, "结束硬磁标定");
    EXPECT_EQ(findCommandButton(Control::DisableFactoryCal)->caption, "禁止工厂标定");
    EXPECT_EQ(findCommandButton(Control::StopRotation)->tooltip,
              "停止转动，XY与Z转动后都需按此按钮。");
    // A control that sends no code has no entry, and the lookup answers null.
    EXPECT_EQ(findCommandButton(Control::PortButton), nullptr);
}

// Compares with bytes written out in full, so a mistake in commandFrame cannot hide here. The last
// bytes are 05 ^ A2 = A7, 05 ^ 01 = 04 and 05 ^ D0 = D5, where 05 is 04 ^ 01.
TEST_F(Console25Test, SingleOutputFrameBytes) {
    press(Control::SingleOutput);
    press(Control::Rate1);
    press(Control::HardIronStart);
    ASSERT_EQ(link.written.size(), 3u);
    EXPECT_EQ(link.written[0], (ByteBuffer{0xAA, 0xAA, 0x04, 0x01, 0xA2, 0xA7}));
    EXPECT_EQ(link.written[1], (ByteBuffer{0xAA, 0xAA, 0x04, 0x01, 0x01, 0x04}));
    EXPECT_EQ(link.written[2], (ByteBuffer{0xAA, 0xAA, 0x04, 0x01, 0xD0, 0xD5}));
}

TEST_F(Console25Test, Command10EnablesCommand9) {
    const CommandButton& command9 = *findCommandButton(Control::DisableFactoryCal);
    EXPECT_FALSE(console->factoryCalDisableAllowed());
    // Until allowFactoryCal() is called the console itself refuses this button, and nothing goes
    // out.
    console->press(command9);
    EXPECT_TRUE(link.written.empty());

    console->allowFactoryCal();
    EXPECT_TRUE(console->factoryCalDisableAllowed());
    // Turns the hard-iron watch on and fills the line, so that the checks below can tell what
    // Command9 clears from what it keeps. It also sends the first of the two frames expected.
    press(Control::HardIronEnd);
    console->press(command9);
    ASSERT_EQ(link.written.size(), 2u);
    EXPECT_EQ(link.written[1], commandFrame(1, 0xEC));
    EXPECT_TRUE(console->hardIronWatch()); // Reset B
    EXPECT_EQ(console->calibrationLine(), "");
}

TEST_F(Console25Test, HardIronWorkflowShowsTheResultOnEvery209Frame) {
    const ByteBuffer done = Frame().status(209).bytes();
    const ByteBuffer plain = Frame().bytes();

    press(Control::HardIronStart);
    EXPECT_EQ(console->calibrationLine(), "硬磁数据采集.....");
    frame(done); // not awaited yet
    EXPECT_EQ(console->calibrationLine(), "硬磁数据采集.....");

    press(Control::HardIronEnd);
    EXPECT_EQ(console->calibrationLine(), "计算参数.....");
    frame(plain);
    EXPECT_EQ(console->calibrationLine(), "计算参数.....");
    // Repeated to show that a result does not end the watch.
    for (int i = 0; i < 3; ++i) {
        frame(done);
        EXPECT_EQ(console->calibrationLine(), "硬磁标定完成!");
        EXPECT_TRUE(console->hardIronWatch());
    }

    // Continuous output empties the line but keeps the watch.
    press(Control::ContinuousOutput);
    EXPECT_EQ(console->calibrationLine(), "");
    frame(done);
    EXPECT_EQ(console->calibrationLine(), "硬磁标定完成!");

    // A rate button ends it.
    press(Control::Rate1);
    // With the watch off, the same frame leaves the line empty.
    frame(done);
    EXPECT_EQ(console->calibrationLine(), "");
}

struct AddressCase {
    const char* text3;
    bool portOpen;
    std::optional<std::uint8_t> newAddress; // empty: nothing goes out
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.text3 << '"' << (c.portOpen ? " open" : " closed");
}

class AddressWrite : public Console25Test, public ::testing::WithParamInterface<AddressCase> {};

// The frame still carries the old address 1 in its address byte and the new one as data. The
// console changes over only when the frame has gone out, so a refused text or a closed port leaves
// it at 1.
TEST_P(AddressWrite, WritesTheFrameThenTakesTheAddress) {
    const AddressCase& c = GetParam();
    link.forceOpen(c.portOpen);
    console->addressTextChanged(c.text3);
    console->writeAddress();
    if (!c.newAddress) {
        EXPECT_TRUE(link.written.empty()) << c.text3;
        EXPECT_EQ(console->deviceAddress(), 1) << c.text3;
        return;
    }
    ASSERT_EQ(link.written.size(), 1u) << c.text3;
    const std::uint8_t a = *c.newAddress;
    EXPECT_EQ(link.written[0], (ByteBuffer{0xAA, 0xAA, 0x05, 0x01, 0xFF, a,
                                           static_cast<std::uint8_t>(0x05 ^ 0x01 ^ 0xFF ^ a)}));
    EXPECT_EQ(console->deviceAddress(), a);
    EXPECT_EQ(console->addressLine(), "当前地址"); // the next frame shows it

    press(Control::SingleOutput);
    // Byte 3 is the address, so the next command already goes to the new one.
    EXPECT_EQ(link.written.back()[3], a);
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A text is read up to where its
// number ends, an empty one counts as 0, and &H marks hexadecimal. 256 and -1 do not fit in a byte
// and send nothing; the last row has a good text but a closed port.
INSTANTIATE_TEST_SUITE_P(Texts, AddressWrite,
                         ::testing::Values(AddressCase{"2", true, 2}, AddressCase{"2.5", true, 2},
                                           AddressCase{"3.5", true, 4},
                                           AddressCase{"12abc", true, 12}, AddressCase{"", true, 0},
                                           AddressCase{"255", true, 255},
                                           AddressCase{"&HFF", true, 255},
                                           AddressCase{"256", true, std::nullopt},
                                           AddressCase{"-1", true, std::nullopt},
                                           AddressCase{"2", false, std::nullopt}));

TEST_F(Console25Test, AddressWriteFrameExample) {
    console->addressTextChanged("2");
    console->writeAddress();
    ASSERT_EQ(link.written.size(), 1u);
    // 05 ^ 01 ^ FF ^ 02 = F9.
    EXPECT_EQ(link.written[0], (ByteBuffer{0xAA, 0xAA, 0x05, 0x01, 0xFF, 0x02, 0xF9}));
}

// start() takes the address from the text by itself, without writeAddress(), and rounds in the
// same way: 3.5 gives 4.
TEST_F(Console25Test, StartTakesTheAddressFromText3AtLoad) {
    FakeLink other;
    Console25 fresh(other, root, [this] { return now; });
    fresh.addressTextChanged("3.5");
    fresh.start();
    EXPECT_EQ(fresh.deviceAddress(), 4);
    EXPECT_FALSE(fresh.softIronFigures().visible);
    EXPECT_FALSE(fresh.softIronWatch());
    EXPECT_FALSE(fresh.hardIronWatch());
    EXPECT_FALSE(fresh.recordFrames());
}

} // namespace
} // namespace compass::testing
