// The solver's reader of angle-calibration files on any file content, the
// reader against the capture lines the console writes, both under limits on
// either side of the file's size, line count and longest line, and the
// solver on what the reader returns.
#include "console_common/number_text.h"
#include "fuzz_input.h"
#include "solver/capture_file.h"
#include "solver/chebyshev_solver.h"
#include "test_folder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& scratchFile() {
    static const compass::testing::TestFolder folder;
    static const fs::path file = folder.path() / "capture.txt";
    return file;
}

void writeFile(const std::string& content) {
    std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::size_t lineCount(const std::string& content) {
    std::size_t lines = 0;
    for (std::size_t at = 0; at < content.size();) {
        const auto newline = content.find('\n', at);
        ++lines;
        at = newline == std::string::npos ? content.size() : newline + 1;
    }
    return lines;
}

// The longest line's length, its line end (LF or CR LF) left out.
std::size_t longestLine(const std::string& content) {
    std::size_t longest = 0;
    for (std::size_t at = 0; at < content.size();) {
        const auto newline = content.find('\n', at);
        std::size_t end = newline == std::string::npos ? content.size() : newline;
        const std::size_t next = newline == std::string::npos ? content.size() : newline + 1;
        if (end > at && content[end - 1] == '\r') {
            --end;
        }
        longest = std::max(longest, end - at);
        at = next;
    }
    return longest;
}

// A count up to `spread` either side of `n`, never below 0.
std::size_t near(std::size_t n, int spread, compass::fuzz::FuzzInput& input) {
    const long long value = static_cast<long long>(n) + input.intIn(-spread, spread);
    return static_cast<std::size_t>(std::max(0LL, value));
}

// The capture line as the console writes it: «1     X 1234 Y 5678 ».
std::string captureLine(int counter, int x, int y) {
    return compass::fixedWidth6(std::to_string(counter)) + "X " + std::to_string(x) + " Y " +
           std::to_string(y) + " ";
}

void solve(const std::vector<compass::CaptureSample>& samples, compass::fuzz::FuzzInput& input) {
    if (samples.empty() || samples.size() > 400) {
        return;
    }
    const double start = input.intIn(-360, 360);
    double step = input.intIn(1, 20) / 2.0;
    double finish = start + static_cast<double>(samples.size() - 1) * step;
    switch (input.intIn(0, 3)) {
    case 0: // a range that does not match the lines
        finish += step;
        break;
    case 1: // a step that is no step
        step = -step * input.intIn(0, 1);
        break;
    default:
        break;
    }
    compass::ChebyshevSolver solver;
    compass::SolverMatrix matrix;
    std::string version;
    const auto status = solver.solve(2, matrix, version, scratchFile(), start, finish, step);
    const bool solvable =
        step > 0 && finish == start + static_cast<double>(samples.size() - 1) * step &&
        samples.size() >=
            static_cast<std::size_t>(compass::ChebyshevSolver::kCoefficientsPerReading);
    if (!solvable) {
        FUZZ_CHECK(!status.ok());
        return;
    }
    if (status) {
        FUZZ_CHECK(matrix.rows() == 1 && matrix.columns() == 26);
        for (int column = 1; column <= 26; ++column) {
            const auto value = matrix.at(1, column);
            FUZZ_CHECK(value && std::isfinite(*value));
        }
        FUZZ_CHECK(!version.empty());
    } else {
        FUZZ_CHECK(!status.error().empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compass::fuzz::FuzzInput input(data, size);
    std::vector<compass::CaptureSample> samples;

    if (input.byte() % 2 == 0) {
        // Any content.
        const auto bytes = input.bytes(input.intIn(0, 4096));
        const std::string content(bytes.begin(), bytes.end());
        writeFile(content);
        // Limits small enough for the input to pass them.
        const compass::CaptureFileLimits limits{static_cast<std::size_t>(input.intIn(0, 5000)),
                                                static_cast<std::size_t>(input.intIn(0, 300)),
                                                static_cast<std::size_t>(input.intIn(0, 300))};
        const auto status = compass::readCaptureFile(scratchFile(), samples, limits);
        if (content.size() > limits.bytes || lineCount(content) > limits.lines ||
            longestLine(content) > limits.lineBytes) {
            FUZZ_CHECK(!status.ok() && samples.empty());
        }
        if (status) {
            FUZZ_CHECK(samples.size() == lineCount(content));
            for (const auto& s : samples) {
                FUZZ_CHECK(std::isfinite(s.x) && std::isfinite(s.y));
            }
        } else {
            FUZZ_CHECK(!status.error().empty());
            FUZZ_CHECK(samples.empty() || samples.size() < lineCount(content));
        }
    } else {
        // Capture lines as the console writes them, with either line end: they
        // always read back to the values written.
        std::string content;
        std::vector<compass::CaptureSample> written;
        const bool crlf = input.byte() % 2 == 0;
        for (int counter = 1, lines = input.intIn(0, 200); counter <= lines; ++counter) {
            const int x = input.intIn(0, 65535);
            const int y = input.intIn(0, 65535);
            content += captureLine(counter, x, y) + (crlf ? "\r\n" : "\n");
            written.push_back({static_cast<double>(x), static_cast<double>(y)});
        }
        writeFile(content);
        const compass::CaptureFileLimits limits{near(content.size(), 40, input),
                                                near(written.size(), 2, input),
                                                near(longestLine(content), 2, input)};
        const auto status = compass::readCaptureFile(scratchFile(), samples, limits);
        if (content.size() > limits.bytes || written.size() > limits.lines ||
            longestLine(content) > limits.lineBytes) {
            // Past any limit, by one byte or one line, the file fails whole.
            FUZZ_CHECK(!status.ok() && samples.empty());
            return 0;
        }
        FUZZ_CHECK(status.ok());
        FUZZ_CHECK(samples.size() == written.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            FUZZ_CHECK(samples[i].x == written[i].x && samples[i].y == written[i].y);
        }
    }
    solve(samples, input);
    return 0;
}
