// The raw-file reader on any file content, and on files the writer made, with
// CR LF line ends or one damaged line put in: what was written reads back,
// the damaged line alone is skipped, and the reader never holds more than a
// line or gives a time out of its range.
#include "fuzz_input.h"
#include "logger/files/raw_file.h"
#include "test_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using compass::logger::RawRead;
using compass::logger::RawReader;

const fs::path& scratchFile() {
    static const compass::testing::TestFolder folder;
    static const fs::path file = folder.path() / "run.raw";
    return file;
}

void writeFile(const std::string& content) {
    std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

struct Outcome {
    bool opened = false;
    std::vector<RawRead> reads;
    std::vector<std::size_t> skippedLines;
};

// Reads the scratch file through, checking what holds for every file.
Outcome readThrough() {
    Outcome outcome;
    auto opened = RawReader::open(scratchFile());
    if (!std::holds_alternative<std::unique_ptr<RawReader>>(opened)) {
        return outcome;
    }
    outcome.opened = true;
    RawReader& reader = *std::get<std::unique_ptr<RawReader>>(opened);
    while (true) {
        auto next = reader.next();
        if (auto* read = std::get_if<RawRead>(&next)) {
            FUZZ_CHECK(!read->bytes.empty());
            FUZZ_CHECK(read->bytes.size() <= compass::logger::kRawLongestLine / 3);
            FUZZ_CHECK(read->offset.count() >= 0);
            FUZZ_CHECK(read->offset <= compass::logger::kRawLatestOffset);
            FUZZ_CHECK(outcome.reads.empty() || read->offset >= outcome.reads.back().offset);
            outcome.reads.push_back(std::move(*read));
        } else if (auto* skipped = std::get_if<RawReader::Skipped>(&next)) {
            FUZZ_CHECK(!skipped->reason.empty());
            FUZZ_CHECK(outcome.skippedLines.empty() || skipped->line > outcome.skippedLines.back());
            outcome.skippedLines.push_back(skipped->line);
        } else {
            return outcome;
        }
    }
}

// Lines that are no read line, whatever came before them.
const char* const kDamaged[] = {
    "x",      "-1 AA", "12 A", "12 AAA", "12", "99999999999999999999 00", "1000000000000001 00",
    "12  AA", "12 GG"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compass::fuzz::FuzzInput input(data, size);
    if (input.byte() % 2 == 0) {
        const auto bytes = input.rest();
        writeFile(std::string(bytes.begin(), bytes.end()));
        readThrough();
        return 0;
    }
    const bool crlf = input.byte() % 2 == 0;
    const int damagedAt = input.intIn(-1, 6); // -1: no damaged line
    std::vector<RawRead> written;
    std::string content = "compass-raw 1\n# protocol: 25\n";
    const std::size_t headerLines = 2;
    long long offset = 0;
    bool damaged = false;
    for (int n = input.intIn(0, 6), i = 0; i < n; ++i) {
        if (i == damagedAt) {
            const auto which = static_cast<std::size_t>(input.intIn(0, std::size(kDamaged) - 1));
            content += kDamaged[which];
            content += '\n';
            damaged = true;
        }
        offset += input.intIn(0, 1 << 20);
        RawRead read{std::chrono::microseconds(offset), input.bytes(input.intIn(1, 40))};
        if (read.bytes.empty()) {
            break;
        }
        content += compass::logger::rawReadLine(read.offset, read.bytes);
        written.push_back(std::move(read));
    }
    if (crlf) {
        std::string converted;
        for (const char c : content) {
            if (c == '\n') {
                converted += '\r';
            }
            converted += c;
        }
        content = std::move(converted);
    }
    writeFile(content);
    const Outcome outcome = readThrough();
    FUZZ_CHECK(outcome.opened);
    FUZZ_CHECK(outcome.reads == written);
    if (damaged) {
        FUZZ_CHECK(outcome.skippedLines ==
                   std::vector<std::size_t>{headerLines + static_cast<std::size_t>(damagedAt) + 1});
    } else {
        FUZZ_CHECK(outcome.skippedLines.empty());
    }
    return 0;
}
