#pragma once

#include "console_run.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace compass::faults {

inline constexpr const char* kRecordWriteFailed = "记录文件写入失败";
inline constexpr const char* kPortNotFound = "串口不存在";
inline constexpr const char* kOpenPort = "打开串口";
inline constexpr const char* kClosePort = "关闭串口";

// 38400 baud and the highest rate the settle rule follows safely: a pause of
// 5 ms after every frame (the simulator slows the asked rate to what fits).
inline std::vector<std::string> fullRate(Program) {
    return {"--baud", "38400", "--pause", "5", "--fps", "1000"};
}

// The technician's clicks: the rate, the record switch where there is one,
// then the port.
inline void startStreaming(Console& console) {
    console.chooseBaud("38400");
    if (const auto record = facts(console.program()).recordButton) {
        console.click(*record);
    }
    console.click(kPortButton);
    ASSERT_EQ(console.caption(kPortButton), kClosePort);
}

// The reads that held a good frame and were shown, in order.
inline std::vector<const Read*> goodFramesRead(const Console& c) {
    std::vector<const Read*> frames;
    for (const Read& read : c.reads()) {
        if (read.shown && goodFrame(c.program(), read.bytes)) {
            frames.push_back(&read);
        }
    }
    return frames;
}

// How often the label turned to `text` over the reads: a failure reported once
// turns it once and leaves it there.
inline int timesTurnedTo(const Console& c, WindowControl label, const std::string& text) {
    int turns = 0;
    bool showing = false;
    for (const Read& read : c.reads()) {
        if (!read.shown) {
            continue;
        }
        const auto it = read.shown->find(c.shownName(label));
        const bool now = it != read.shown->end() && it->second == text;
        turns += now && !showing ? 1 : 0;
        showing = now;
    }
    return turns;
}

// Frames shown after the first one that showed the label with `text`.
inline int framesShownAfter(const Console& c, WindowControl label, const std::string& text) {
    int after = -1;
    for (const Read& read : c.reads()) {
        if (!read.shown) {
            continue;
        }
        const auto it = read.shown->find(c.shownName(label));
        if (after < 0 && it != read.shown->end() && it->second == text) {
            after = 0;
        } else if (after >= 0 && goodFrame(c.program(), read.bytes)) {
            ++after;
        }
    }
    return std::max(after, 0);
}

// Every line of the file is whole, and line k is the record of the k-th good
// frame the window showed.
inline void expectRecordOfShownFrames(const Console& c, const RecordFile& record) {
    EXPECT_TRUE(record.wholeLines);
    const auto shown = goodFramesRead(c);
    ASSERT_LE(record.lines.size(), shown.size());
    for (std::size_t k = 0; k < record.lines.size(); ++k) {
        EXPECT_TRUE(recordMatchesFrame(c.program(), record.lines[k], shown[k]->bytes))
            << "line " << k + 1 << ": " << record.lines[k];
    }
}

inline void PrintTo(Program p, std::ostream* out) {
    *out << (p == Program::Compass25 ? "compass25" : "compass20");
}

// Every line of the file is whole and the record of a frame the window
// showed, in the order it showed them; frames may have gone unrecorded.
inline void expectRecordOfSomeShownFrames(const Console& c, const RecordFile& record) {
    EXPECT_TRUE(record.wholeLines);
    const auto shown = goodFramesRead(c);
    std::size_t next = 0;
    for (std::size_t k = 0; k < record.lines.size(); ++k) {
        while (next < shown.size() &&
               !recordMatchesFrame(c.program(), record.lines[k], shown[next]->bytes)) {
            ++next;
        }
        ASSERT_LT(next, shown.size())
            << "line " << k + 1 << " is no shown frame: " << record.lines[k];
        ++next;
    }
}

// The most a console run may hold at once, in KiB: above what a run needs
// (with the sanitizers compass20 holds 97 MB at rest and up to 104 MB while
// it streams on a loaded machine), below what a file read without a cap or
// an endless device takes (the 20 MiB caption file read whole would pass it).
inline constexpr long kMemoryBoundKib = 112 * 1024;

// Once the console has ended: it never held more than the bound.
inline void expectModestMemory(Console& c) {
    const auto peak = c.process().peakMemoryKib();
    ASSERT_TRUE(peak) << "the console has not ended";
    EXPECT_LT(*peak, kMemoryBoundKib) << "KiB at the peak";
}

class EachConsole : public ::testing::TestWithParam<Program> {};

inline std::string programName(const ::testing::TestParamInfo<Program>& info) {
    return info.param == Program::Compass25 ? "compass25" : "compass20";
}

} // namespace compass::faults
