/*
 * Checks the text made from a read: CSV header and rows, JSON lines, and the time stamp in front
 * of them. Frames are built byte by byte, put through acceptRead by rowOf, and formatted; the CSV
 * is split back into cells and the JSON parsed. Expected values are worked out by hand from raw
 * counts, and one test does the same for 2000 random frames. The two outputs are also held against
 * each other, since they must carry the same columns and numbers. The last tests cover time
 * offsets and the clock that dates arrivals.
 */
#include "console_common/bytes.h"
#include "logger/row_format.h"
#include "protocol20/legacy_description.h"
#include "protocol25/description.h"

#include <array>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace compass::logger {
namespace {

using namespace std::chrono;

// Takes pairs of position and value; bytes not named stay zero. The checksum is computed after the
// pairs are in, so a value given for byte 24 would be overwritten. Positions are not checked and
// must lie within the 25 bytes.
ByteBuffer telemetryFrame(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    ByteBuffer frame(25, 0);
    for (const auto& [at, value] : bytes) {
        frame[at] = value;
    }
    frame[24] = xor8(std::span(frame).first(24));
    return frame;
}

// The cells of a CSV row, its line end left off.
std::vector<std::string> split(std::string line) {
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) {
        cells.push_back(cell);
    }
    // getline reports no cell after a final comma, so the last empty one is added here. Without
    // this "a,," would give two cells instead of three, and rows with empty last columns would
    // seem shorter than the header.
    if (!line.empty() && line.back() == ',') {
        cells.emplace_back();
    }
    return cells;
}

// from_chars ignores the locale and accepts only a full stop as decimal point. The end check
// catches text that merely begins with a number.
double number(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(error, std::errc()) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    return value;
}

// acceptRead decides whether the row is a frame or an error, so a wrong length or checksum in
// bytes is enough to get an error row. The time is always 10:03:21.045 with offset zero, and the
// row keeps a pointer to the protocol.
LogRow rowOf(const ProtocolDescription* protocol, const ByteBuffer& bytes,
             std::uint64_t sequence = 7) {
    return LogRow{RowTime{WallClock::time_point(seconds(1766397801)) + milliseconds(45), 0},
                  sequence, acceptRead(*protocol, bytes), protocol};
}

// Spells the headers out in full because column names and their order are what readers of the
// files depend on. The error layout only appends its two columns, so earlier positions stay the
// same.
TEST(RowFormat, HeadersNameEveryColumnOfTheLayout) {
    const struct {
        RowLayout layout;
        const char* header;
    } cases[] = {
        {{&addressedProtocol(), false},
         "time,seq,status,address,heading,tilt_x,tilt_y,temperature,field_x,field_y,field_z,"
         "cal_frame_count,cal_score\n"},
        {{&addressedProtocol(), true},
         "time,seq,status,address,heading,tilt_x,tilt_y,temperature,field_x,field_y,field_z,"
         "cal_frame_count,cal_score,error,length\n"},
        {{&legacyProtocol(), false},
         "time,seq,heading,tilt_r,tilt_p,temperature,field_x,field_y,field_z\n"},
        {{&legacyProtocol(), true},
         "time,seq,heading,tilt_r,tilt_p,temperature,field_x,field_y,field_z,error,length\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csvHeader(c.layout), c.header);
        // Every row has as many cells as the header.
        const ByteBuffer frame =
            c.layout.protocol == &addressedProtocol() ? telemetryFrame({}) : ByteBuffer(20, 0);
        const std::string row = csvRow(c.layout, rowOf(c.layout.protocol, frame));
        EXPECT_EQ(split(row).size(), split(c.header).size()) << row;
        EXPECT_EQ(row.back(), '\n');
    }
}

// The values sit at the ends of their ranges to catch sign and rounding mistakes. Tilts have
// 3141.59 counts for 180 degrees, so 32767 becomes 1877.412: the formatter writes what the frame
// says and does not limit it to possible angles. Fields have 65536 counts for 5 units, so 0x0800,
// or 2048, becomes 0.15625.
TEST(RowFormat, Protocol25FieldsInTheirUnits) {
    // Tilt X raw -1, tilt Y raw 32767, field X 0x0800, field Y -32768,
    // field Z 1, heading 359.95 (a tie in tenths), temperature -1, address
    // 0x2C, status 5.
    const ByteBuffer frame = telemetryFrame({{1, 5},
                                             {3, 0x2C},
                                             {9, 0xFF},
                                             {10, 0xFF},
                                             {11, 0x7F},
                                             {12, 0xFF},
                                             {13, 0x08},
                                             {15, 0x80},
                                             {17, 0x00},
                                             {18, 0x01},
                                             {21, 0x8C},
                                             {22, 0x9B},
                                             {23, 0xFF}});
    const RowLayout layout{&addressedProtocol(), false};
    const auto cells = split(csvRow(layout, rowOf(&addressedProtocol(), frame)));
    // The size is asserted first because the lines below index the cells directly.
    ASSERT_EQ(cells.size(), 13u);
    EXPECT_EQ(cells[0], "2025-12-22T10:03:21.045+00:00");
    EXPECT_EQ(cells[1], "7");
    EXPECT_EQ(cells[2], "5");
    EXPECT_EQ(cells[3], "44");
    EXPECT_EQ(cells[4], "359.95") << "the module's hundredths, not the windows' tenths";
    EXPECT_EQ(cells[5], "-0.057");
    EXPECT_EQ(cells[6], "1877.412");
    EXPECT_EQ(cells[7], "-1");
    EXPECT_EQ(cells[8], "0.15625");
    EXPECT_EQ(cells[9], "-2.50000");
    EXPECT_EQ(cells[10], "0.00008");
    EXPECT_EQ(cells[11], "") << "no sample count without a soft-iron result";
    EXPECT_EQ(cells[12], "");
}

// Status 171 changes the meaning of the bytes after it: 01 2C is the count, 300, and 02 03 the
// score, 515. A value that does not apply is an empty cell in CSV, where columns must line up, but
// a missing key in JSON.
TEST(RowFormat, SoftIronResultCarriesCountAndScoreInsteadOfTheAddress) {
    const ByteBuffer frame = telemetryFrame({{1, 171}, {2, 0x01}, {3, 0x2C}, {4, 0x02}, {5, 0x03}});
    const LogRow row = rowOf(&addressedProtocol(), frame);
    const auto cells = split(csvRow({&addressedProtocol(), false}, row));
    EXPECT_EQ(cells[2], "171");
    EXPECT_EQ(cells[3], "") << "byte 3 is the low byte of the count here";
    EXPECT_EQ(cells[11], "300");
    EXPECT_EQ(cells[12], "515");

    const auto json = nlohmann::json::parse(jsonText(row));
    EXPECT_FALSE(json.contains("address"));
    EXPECT_EQ(json["cal_frame_count"], 300);
    EXPECT_EQ(json["cal_score"], 515);
    EXPECT_FALSE(nlohmann::json::parse(jsonText(rowOf(&addressedProtocol(), telemetryFrame({}))))
                     .contains("cal_score"));
}

// The older frame has other positions and names but the same scales: raw -32768 in tilt R gives
// -1877.470, and 0x232D, or 9005, gives a heading of 90.05.
TEST(RowFormat, Protocol20FieldsInTheirUnits) {
    ByteBuffer frame(20, 0);
    frame[6] = 0x80;  // tilt R raw -32768
    frame[9] = 0x01;  // tilt P raw 1
    frame[10] = 0x08; // field X 0.15625
    frame[16] = 0x23; // heading 9005 hundredths
    frame[17] = 0x2D;
    frame[18] = 0x80; // temperature -128
    const auto cells = split(csvRow({&legacyProtocol(), false}, rowOf(&legacyProtocol(), frame)));
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[2], "90.05");
    EXPECT_EQ(cells[3], "-1877.470");
    EXPECT_EQ(cells[4], "0.057");
    EXPECT_EQ(cells[5], "-128");
    EXPECT_EQ(cells[6], "0.15625");
    EXPECT_EQ(cells[7], "0.00000");
    // A heading in whole degrees still carries its decimals.
    frame[16] = 0x00;
    frame[17] = 0x00;
    EXPECT_EQ(split(csvRow({&legacyProtocol(), false}, rowOf(&legacyProtocol(), frame)))[2],
              "0.00");
}

// A read of 50 bytes, twice the frame length, is still one wrong-length read. For the older
// protocol 25 bytes is wrong too, although it is the length of the other protocol's frame.
TEST(RowFormat, ErrorRowsTellKindAndLength) {
    ByteBuffer badSum = telemetryFrame({});
    badSum[24] ^= 1;
    const struct {
        const ProtocolDescription* protocol;
        ByteBuffer bytes;
        const char* kind;
        const char* length;
    } cases[] = {
        {&addressedProtocol(), ByteBuffer(24, 0), "length", "24"},
        {&addressedProtocol(), ByteBuffer(50, 0), "length", "50"},
        {&addressedProtocol(), badSum, "checksum", "25"},
        {&legacyProtocol(), ByteBuffer(25, 0), "length", "25"},
        {&legacyProtocol(), ByteBuffer(1, 0), "length", "1"},
    };
    for (const auto& c : cases) {
        const LogRow row = rowOf(c.protocol, c.bytes, 3);
        const auto cells = split(csvRow({c.protocol, true}, row));
        const std::size_t n = cells.size();
        EXPECT_EQ(cells[1], "3");
        // Counted from the end, because the two protocols have different numbers of columns before
        // the error pair.
        EXPECT_EQ(cells[n - 2], c.kind);
        EXPECT_EQ(cells[n - 1], c.length);
        for (std::size_t i = 2; i < n - 2; ++i) {
            EXPECT_EQ(cells[i], "") << "column " << i;
        }
        const auto json = nlohmann::ordered_json::parse(jsonText(row));
        // Time, seq, error and length, and nothing else.
        EXPECT_EQ(json.size(), 4u);
        EXPECT_EQ(json["error"], c.kind);
        // dump would put quotes around a string, so this also proves that the length is written as
        // a JSON number.
        EXPECT_EQ(json["length"].dump(), c.length);
        EXPECT_FALSE(json.contains("heading"));
    }
    // A frame row of the error layout leaves the error columns empty.
    const auto cells = split(
        csvRow({&addressedProtocol(), true}, rowOf(&addressedProtocol(), telemetryFrame({}))));
    EXPECT_EQ(cells[2], "0");
    EXPECT_EQ(cells[13], "");
    EXPECT_EQ(cells[14], "");
}

// Every raw count of a frame reads back from both outputs, with its column's
// fixed decimals: the module's resolution is kept and no more is made up.
// (The program's own test runs it under a locale whose decimal point is a comma.)
TEST(RowFormat, EveryCountReadsBackAtItsResolution) {
    // A fixed seed makes a failure come back on the next run.
    std::mt19937 random(3);
    // The standard does not allow uniform_int_distribution over a one-byte type, hence int and the
    // cast below.
    std::uniform_int_distribution<int> byte(0, 255);
    // High byte first, two's complement: FF FF is 65535, and less 65536 gives -1.
    const auto signedWord = [](const ByteBuffer& f, int at) {
        const int value = f[at] * 256 + f[at + 1];
        return value >= 32768 ? value - 65536 : value;
    };
    // Digits after the full stop, or -1 when there is none, which matches no column's expected
    // count.
    const auto decimals = [](const std::string& text) {
        const auto point = text.find('.');
        return point == std::string::npos ? -1 : static_cast<int>(text.size() - point - 1);
    };
    for (int i = 0; i < 2000; ++i) {
        ByteBuffer frame(25);
        for (std::uint8_t& b : frame) {
            b = static_cast<std::uint8_t>(byte(random));
        }
        // A random 171 here would turn the frame into a soft-iron result. It is set before the
        // checksum, which covers this byte.
        frame[1] = 0;
        frame[24] = xor8(std::span(frame).first(24));
        const LogRow row = rowOf(&addressedProtocol(), frame);
        const auto cells = split(csvRow({&addressedProtocol(), false}, row));
        const auto json = nlohmann::json::parse(jsonLine(row));
        // The heading is unsigned and may pass 36000 here, as nothing filters these frames.
        // Reading back works while the rounding error stays under half a count. A field has
        // 13107.2 counts per unit: five decimals are off by at most 0.000005, or 0.07 of a count,
        // while four could be off by 0.66 and lose counts.
        const struct {
            const char* key;
            int column;
            int raw;
            double countsPerUnit;
            int decimals;
        } columns[] = {
            {"heading", 4, frame[21] * 256 + frame[22], 100.0, kHeadingDecimals},
            {"tilt_x", 5, signedWord(frame, 9), 3141.59 / 180, kTiltDecimals},
            {"tilt_y", 6, signedWord(frame, 11), 3141.59 / 180, kTiltDecimals},
            {"field_x", 8, signedWord(frame, 13), 65536 / 5.0, kFieldDecimals},
            {"field_y", 9, signedWord(frame, 15), 65536 / 5.0, kFieldDecimals},
            {"field_z", 10, signedWord(frame, 17), 65536 / 5.0, kFieldDecimals},
        };
        for (const auto& c : columns) {
            const std::string& cell = cells[static_cast<std::size_t>(c.column)];
            ASSERT_EQ(decimals(cell), c.decimals) << cell;
            ASSERT_EQ(std::lround(number(cell) * c.countsPerUnit), c.raw) << cell;
            // Exact comparison of doubles is right here: equal decimal numbers parse to the same
            // double.
            ASSERT_EQ(json[c.key].get<double>(), number(cell)) << c.key;
        }
    }
}

// Bytes of 0x41 give a heading of 0x4141, or 16705 hundredths, which is written as 167.05.
TEST(RowFormat, JsonKeysComeInTheColumnOrder) {
    const std::string line = jsonLine(rowOf(&legacyProtocol(), ByteBuffer(20, 0x41)));
    // The first line end is also the last character, so a row takes exactly one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    // ordered_json keeps the keys as they stand in the text; plain json would sort them and hide a
    // wrong order.
    const auto object = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(object["time"], "2025-12-22T10:03:21.045+00:00");
    EXPECT_EQ(object["seq"], 7);
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    auto header = split(csvHeader({&legacyProtocol(), false}));
    EXPECT_EQ(keys, header);
    // The JSON numbers carry the same text as the CSV cells.
    const auto cells =
        split(csvRow({&legacyProtocol(), false}, rowOf(&legacyProtocol(), ByteBuffer(20, 0x41))));
    // Searched in the text itself, because parsing would lose how the number was written.
    EXPECT_NE(line.find("\"heading\":" + cells[2] + ","), std::string::npos) << line;
}

// The offset is in seconds east of UTC and moves the printed local time as well as the suffix:
// 19800 is +05:30, so 10:03 becomes 15:33. Fractions below a millisecond are cut off, not rounded,
// or .999999 would run into the next second. An offset of -1800 must keep its minus sign although
// its hour is zero.
TEST(IsoTime, OffsetsAndMilliseconds) {
    const auto at = [](long long epochSeconds, int ms) {
        return WallClock::time_point(seconds(epochSeconds)) + milliseconds(ms);
    };
    const struct {
        RowTime time;
        const char* text;
    } cases[] = {
        {{at(0, 0), 0}, "1970-01-01T00:00:00.000+00:00"},
        {{at(1766397801, 999) + microseconds(999), 0}, "2025-12-22T10:03:21.999+00:00"},
        {{at(1766397801, 5), 3600}, "2025-12-22T11:03:21.005+01:00"},
        {{at(1766397801, 5), 19800}, "2025-12-22T15:33:21.005+05:30"},
        {{at(1766397801, 5), -3 * 3600}, "2025-12-22T07:03:21.005-03:00"},
        // The local date follows the offset across midnight and the year's end.
        {{at(1767225599, 250), 8 * 3600}, "2026-01-01T07:59:59.250+08:00"},
        {{at(1767225600, 0), -1800}, "2025-12-31T23:30:00.000-00:30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isoTime(c.time), c.text);
    }
}

TEST(ArrivalClock, KeepsTheSpacingOfTheReads) {
    const WallClock::time_point wall(seconds(1766397801));
    const LineClock::time_point steady(seconds(5000));
    const ArrivalClock clock(wall, steady);
    EXPECT_EQ(clock.at(steady + milliseconds(1250)).wall, wall + milliseconds(1250));
    EXPECT_EQ(clock.at(steady).wall, wall);
}

} // namespace
} // namespace compass::logger
