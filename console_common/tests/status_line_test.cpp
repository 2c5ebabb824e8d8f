#include "console_common/status_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace compass {
namespace {

using S = StatusSource;

// One event on the line and what the line then shows.
struct Step {
    enum class Op { Show, Withdraw, Clear } op;
    S source;
    std::string text;    // Show: what the source says
    bool changed = true; // Withdraw: whether the line changed
    std::string shown;   // the line afterwards
};

Step show(S source, std::string text) {
    std::string shown = text;
    return {Step::Op::Show, source, std::move(text), true, std::move(shown)};
}
Step withdraw(S source, bool changed, std::string shown) {
    return {Step::Op::Withdraw, source, "", changed, std::move(shown)};
}
Step clear() {
    return {Step::Op::Clear, S::Calibration, "", true, ""};
}

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusLineSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(StatusLineSequence, ShowsTheLatestTextOfASourceInForce) {
    StatusLine line;
    int n = 0;
    for (const Step& step : GetParam().steps) {
        ++n;
        switch (step.op) {
        case Step::Op::Show:
            line.show(step.source, step.text);
            break;
        case Step::Op::Withdraw:
            EXPECT_EQ(line.withdraw(step.source), step.changed) << "step " << n;
            break;
        case Step::Op::Clear:
            line.clear();
            break;
        }
        EXPECT_EQ(line.text(), step.shown) << "step " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, StatusLineSequence,
    ::testing::Values(SequenceCase{"WithdrawnTextGoes",
                                   {show(S::RecordFailure, "记录文件写入失败"),
                                    withdraw(S::RecordFailure, true, "")}},
                      // A later text of another source is not taken away by the first one.
                      SequenceCase{"ReplacedTextStays",
                                   {show(S::RecordFailure, "记录文件写入失败"),
                                    show(S::Calibration, "硬磁数据采集....."),
                                    withdraw(S::RecordFailure, false, "硬磁数据采集.....")}},
                      // Two sources that say the same words: the line goes with the last.
                      SequenceCase{"SameWordsOfTwoSources",
                                   {show(S::CaptureProblem, "记录文件写入失败"),
                                    show(S::RecordFailure, "记录文件写入失败"),
                                    withdraw(S::RecordFailure, false, "记录文件写入失败"),
                                    withdraw(S::CaptureProblem, true, "")}},
                      SequenceCase{
                          "NeverShownSourceChangesNothing",
                          {show(S::Port, "串口不存在"), withdraw(S::Solver, false, "串口不存在")}},
                      // A cleared line is not emptied again by a source whose text it no
                      // longer shows, and the source stays in force for the same words.
                      SequenceCase{"ClearedThenShownByAnother",
                                   {show(S::RecordFailure, "记录文件写入失败"), clear(),
                                    show(S::Calibration, "正在计算....."),
                                    withdraw(S::RecordFailure, false, "正在计算.....")}}),
    [](const auto& entry) { return std::string(entry.param.name); });

TEST(StatusLineTest, TooltipFollowsTheTextThatBringsOne) {
    StatusLine line;
    line.show(S::Port, "串口无访问权限", "加入 dialout 组");
    EXPECT_EQ(line.tooltip(), "加入 dialout 组");
    line.show(S::Solver, "1.0"); // no explanation: the shown one stays
    EXPECT_EQ(line.tooltip(), "加入 dialout 组");
    line.explain("版本");
    EXPECT_EQ(line.tooltip(), "版本");
    line.show(S::Port, "串口不存在", "");
    EXPECT_EQ(line.tooltip(), "");
    line.explain("x");
    line.clear();
    EXPECT_EQ(line.text(), "");
    EXPECT_EQ(line.tooltip(), "");
}

} // namespace
} // namespace compass
