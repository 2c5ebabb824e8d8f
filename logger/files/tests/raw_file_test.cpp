/*
 * Checks the raw file format and the output stream beneath it against real files in a temporary
 * folder. The RawFile tests write a file, either with RawWriter or as literal text, then open it
 * and drain it through readAll(), comparing the reads, the first problem and the cut-off flag. The
 * OutputFiles tests check which existing files OutputStream::create() accepts and what a failed
 * write leaves behind. They use POSIX calls for FIFOs, file size limits and a child process.
 */
#include "logger/files/raw_file.h"
#include "test_folder.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace compass::logger {
namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The reads of a file; the first skipped line ("line N: why") or failure in `problem`.
std::vector<RawRead> readAll(RawReader& reader, std::string* problem = nullptr,
                             std::vector<RawReader::Skipped>* skipped = nullptr) {
    std::vector<RawRead> reads;
    while (true) {
        auto next = reader.next();
        if (auto* read = std::get_if<RawRead>(&next)) {
            reads.push_back(std::move(*read));
            continue;
        }
        if (auto* line = std::get_if<RawReader::Skipped>(&next)) {
            // The first skipped line is kept, since later ones may merely follow from it.
            if (problem && problem->empty()) {
                *problem = "line " + std::to_string(line->line) + ": " + line->reason;
            }
            if (skipped) {
                skipped->push_back(*line);
            }
            continue;
        }
        // A failure replaces any skipped line noted before, because it is what ended the reading.
        // Both a failure and the normal end fall through to the return.
        if (auto* failure = std::get_if<std::string>(&next); failure && problem) {
            *problem = *failure;
        }
        return reads;
    }
}

// What is wrong with a file, found on opening it or reading it through.
std::string problemOf(const fs::path& file) {
    auto opened = RawReader::open(file);
    std::string problem;
    if (auto* failure = std::get_if<std::string>(&opened)) {
        problem = *failure;
    } else {
        readAll(*std::get<std::unique_ptr<RawReader>>(opened), &problem);
    }
    return problem;
}

// Reports a refused file as a test failure and returns null, so callers must assert the reader
// before they use it.
std::unique_ptr<RawReader> openReader(const fs::path& file) {
    auto opened = RawReader::open(file);
    if (auto* problem = std::get_if<std::string>(&opened)) {
        ADD_FAILURE() << *problem;
        return nullptr;
    }
    // The pointer has to be moved out of the variant because a unique_ptr cannot be copied.
    return std::move(std::get<std::unique_ptr<RawReader>>(opened));
}

TEST(RawFile, WhatIsWrittenReadsBackByteForByte) {
    testing::TestFolder folder;
    const fs::path file = folder.path() / "run.raw";
    // The fixed seed gives the same bytes and times in every run, so a failure can be repeated.
    std::mt19937 random(5);
    std::vector<RawRead> written;
    {
        // create() gives either a stream or a message; std::get throws on the message, which fails
        // the test here.
        RawWriter writer(std::move(std::get<OutputStream>(OutputStream::create(file))));
        ASSERT_TRUE(writer.writeHeader({{"protocol", "20"}, {"line", "9600,N,8,1"}}));
        microseconds offset{0};
        for (int i = 0; i < 200; ++i) {
            // Between 1 and 60 bytes, never none, because the reader skips a read without bytes.
            ByteBuffer bytes(1 + random() % 60);
            for (std::uint8_t& b : bytes) {
                b = static_cast<std::uint8_t>(random());
            }
            // Steps of 0 to 99999 microseconds never go back but may repeat a time. All 200
            // together stay below 20 seconds, far from the one-day gap limit.
            offset += microseconds(random() % 100000);
            written.push_back({offset, bytes});
            ASSERT_TRUE(writer.write(offset, bytes));
        }
        ASSERT_TRUE(writer.close());
    }
    EXPECT_TRUE(contents(file).starts_with("compass-raw 1\n# protocol: 20\n# line: 9600,N,8,1\n"));
    auto reader = openReader(file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->header().at("protocol"), "20");
    EXPECT_EQ(reader->header().at("line"), "9600,N,8,1");
    std::string problem;
    EXPECT_EQ(readAll(*reader, &problem), written);
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(reader->cutOff());
}

TEST(RawFile, AReadLongerThanALineGoesIntoLinesOfTheSameTime) {
    testing::TestFolder folder;
    const fs::path file = folder.path() / "long.raw";
    // Two full lines and a remainder of 10 bytes, hence the three reads expected below.
    const ByteBuffer flood(kRawLongestRead * 2 + 10, 0x55);
    {
        RawWriter writer(std::move(std::get<OutputStream>(OutputStream::create(file))));
        ASSERT_TRUE(writer.writeHeader({}));
        ASSERT_TRUE(writer.write(microseconds(77), flood));
    }
    auto reader = openReader(file);
    ASSERT_TRUE(reader);
    const auto reads = readAll(*reader);
    ASSERT_EQ(reads.size(), 3u);
    std::size_t total = 0;
    for (const RawRead& read : reads) {
        // The time must not advance between the pieces, or a replay would spread out what arrived
        // as one read.
        EXPECT_EQ(read.offset, microseconds(77));
        total += read.bytes.size();
    }
    EXPECT_EQ(total, flood.size());
}

TEST(RawFile, ACutOffLastLineIsNoRead) {
    testing::TestFolder folder;
    // The last line lacks both its final digit and its newline. The missing newline alone decides:
    // the line is never parsed, so it is reported through cutOff() and not as a skipped line.
    const fs::path file = folder.write("cut.raw", "compass-raw 1\n10 AA 05\n20 AA 0");
    auto reader = openReader(file);
    ASSERT_TRUE(reader);
    const auto reads = readAll(*reader);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0], (RawRead{microseconds(10), {0xAA, 0x05}}));
    EXPECT_TRUE(reader->cutOff());
}

TEST(RawFile, MalformedFilesSayWhereAndWhy) {
    const struct {
        const char* text;
        const char* says; // in the open's or the reading's problem
    } cases[] = {
        {"", "empty"},
        {"compass-raw 2\n", "not a raw file"},
        {"# protocol: 25\n", "not a raw file"},
        {"compass-raw 1\n#protocol 25\n", "line 2: a header line"},
        {"compass-raw 1\nAA 05\n", "line 2: a read line starts with its time"},
        {"compass-raw 1\n-5 AA\n", "line 2: a negative time"},
        {"compass-raw 1\n99999999999999999999 AA\n", "line 2: a time out of range"},
        {"compass-raw 1\n1000000000000001 AA\n", "line 2: a time out of range"},
        {"compass-raw 1\n10 AA\n5 AA\n", "line 3: the time goes back"},
        {"compass-raw 1\n10 A\n", "two hex digits"},
        {"compass-raw 1\n10 AAB\n", "two hex digits"},
        {"compass-raw 1\n10 GG\n", "two hex digits"},
        {"compass-raw 1\n10  AA\n", "two hex digits"},
        {"compass-raw 1\n10\n", "a read without bytes"},
    };
    for (const auto& c : cases) {
        testing::TestFolder folder;
        const std::string problem = problemOf(folder.write("bad.raw", c.text));
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.text << " gave: " << problem;
    }
}

// A line without end is passed over, never held whole: at the end of the
// file it is a cut-off last line.
TEST(RawFile, AnEndlessLineIsPassedOver) {
    testing::TestFolder folder;
    const fs::path file = folder.path() / "endless.raw";
    {
        std::ofstream out(file, std::ios::binary);
        // The closing 1 begins a line that looks like a read's time and that the spaces below
        // continue without a newline.
        out << "compass-raw 1\n1";
        const std::string chunk(1 << 16, ' ');
        // Writes at least 128 KiB more than the longest line, so the reader has to go on
        // discarding after it has first emptied its buffer.
        for (std::size_t n = 0; n < kRawLongestLine + (1 << 17); n += chunk.size()) {
            out << chunk;
        }
    }
    auto reader = openReader(file);
    ASSERT_TRUE(reader);
    std::string problem;
    EXPECT_TRUE(readAll(*reader, &problem).empty());
    // No newline ever comes, so the line ends as cut off and not as skipped for its length.
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(reader->cutOff());
}

// One bad line in the middle costs that line only: the reads before and after
// it come, and the line's number and reason are told.
TEST(RawFile, ABadLineIsSkippedAndTheReadingGoesOn) {
    // Unlike the line without end above, this one is followed by a newline, so it is reported as
    // skipped and the reading goes on behind it.
    const std::string endless(kRawLongestLine + (1 << 17), 'A');
    // The bad line stands between reads at 20 and 30, so 25 is a fitting time and leaves the rest
    // of the line as the fault. 18446744073709551616 is 2 to the power of 64, the first value too
    // large for the unsigned parse. 86400000021 is 86400000001 after the read at 20, one
    // microsecond more than a day. 1000000000000000 is still in range and fails on the gap alone.
    const struct {
        std::string line;
        const char* reason;
    } cases[] = {
        {"25 AA GG", "two hex digits"},
        {"-25 AA", "a negative time"},
        {"15 AA", "the time goes back"},
        {"18446744073709551616 AA", "a time out of range"},
        {"1000000000000000 AA", "more than a day after the read before"},
        {"86400000021 AA", "more than a day after the read before"},
        {"25 " + endless, "longer than any read line"},
        {"25", "a read without bytes"},
    };
    for (const auto& c : cases) {
        testing::TestFolder folder;
        const fs::path file = folder.write(
            "middle.raw", "compass-raw 1\n# protocol: 25\n20 AA 01\n" + c.line + "\n30 AA 02\n");
        auto reader = openReader(file);
        ASSERT_TRUE(reader);
        std::string problem;
        std::vector<RawReader::Skipped> skipped;
        const auto reads = readAll(*reader, &problem, &skipped);
        // The read at 30 also shows that a skipped time is not remembered: had 86400000021 been,
        // 30 would count as going back.
        EXPECT_EQ(reads, (std::vector<RawRead>{{microseconds(20), {0xAA, 0x01}},
                                               {microseconds(30), {0xAA, 0x02}}}))
            << c.reason;
        ASSERT_EQ(skipped.size(), 1u) << c.reason;
        // The magic line, the header line and the first read come before it. The overlong line
        // also counts once, although it is read in several chunks.
        EXPECT_EQ(skipped[0].line, 4u);
        EXPECT_NE(skipped[0].reason.find(c.reason), std::string::npos) << skipped[0].reason;
        EXPECT_FALSE(reader->cutOff());
    }
}

// The carriage return before each newline is dropped, in the first line and the header too. The
// last read's byte 0D is written as two digits, so it is data and must survive.
TEST(RawFile, CrLfLinesRead) {
    testing::TestFolder folder;
    const fs::path file =
        folder.write("crlf.raw", "compass-raw 1\r\n# protocol: 20\r\n10 AA 05\r\n20 0D\r\n");
    auto reader = openReader(file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->header().at("protocol"), "20");
    std::string problem;
    EXPECT_EQ(readAll(*reader, &problem),
              (std::vector<RawRead>{{microseconds(10), {0xAA, 0x05}}, {microseconds(20), {0x0D}}}));
    EXPECT_EQ(problem, "");
}

// The files the logger writes and the simulator reads are never reached through
// a link, never block on a FIFO, and never replace an earlier run's data.
TEST(OutputFiles, OnlyNewOrEmptyRegularFiles) {
    testing::TestFolder folder;
    const fs::path data = folder.write("data.csv", "time,seq\n");
    const fs::path empty = folder.write("empty.csv", "");
    // The link's target does not exist, so opening through the link would create elsewhere.csv;
    // its absence is checked at the end.
    fs::create_symlink(folder.path() / "elsewhere.csv", folder.path() / "link.csv");
    // Gives empty.csv a second name. It is refused for that although it is empty, while
    // single.csv, empty with one name, is accepted.
    fs::create_hard_link(empty, folder.path() / "second-name.csv");
    const fs::path single = folder.write("single.csv", "");
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.csv").c_str(), 0600), 0);
    fs::create_directory(folder.path() / "dir.csv");

    const struct {
        const char* name;
        const char* says; // empty: accepted
    } cases[] = {
        {"new.csv", ""},
        {"single.csv", ""},
        {"data.csv", "already holds data"},
        {"link.csv", "symbolic link"},
        {"empty.csv", "other names"},
        {"fifo.csv", "not a regular file"},
        {"dir.csv", "Is a directory"},
        {"missing/new.csv", "No such file"},
    };
    for (const auto& c : cases) {
        auto created = OutputStream::create(folder.path() / c.name);
        // An accepted file must also take a write and close without an error, not merely open.
        if (*c.says == '\0') {
            ASSERT_TRUE(std::holds_alternative<OutputStream>(created)) << c.name;
            EXPECT_TRUE(std::get<OutputStream>(created).write("x\n"));
            EXPECT_TRUE(std::get<OutputStream>(created).close());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::string>(created)) << c.name;
        EXPECT_NE(std::get<std::string>(created).find(c.says), std::string::npos)
            << std::get<std::string>(created);
    }
    // Refusing is not enough: a file emptied on opening and then refused would have lost its rows
    // already.
    EXPECT_EQ(contents(data), "time,seq\n") << "an earlier run's file stays as it was";
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere.csv"));
    EXPECT_EQ(contents(folder.path() / "new.csv"), "x\n");

    // The reader is as careful: no links, no FIFOs.
    for (const char* name : {"link.csv", "fifo.csv", "dir.csv"}) {
        // Any message will do here; what matters is that open() returns at all, since a plain
        // blocking open of a FIFO waits for a writer.
        EXPECT_TRUE(std::holds_alternative<std::string>(RawReader::open(folder.path() / name)))
            << name;
    }
}

// A run that recorded nothing leaves only the header it wrote; the next run
// with the same columns writes on as into an empty file. Anything more, less
// or other is an earlier run's data and stays.
TEST(OutputFiles, AFileHoldingOnlyItsOwnHeaderIsWrittenOn) {
    testing::TestFolder folder;
    const std::string header = "time,seq,heading\n";
    // The content must equal the header byte for byte. A missing newline, a carriage return before
    // it or a second copy of the header each make it another file's data.
    const struct {
        const char* name;
        std::string content;
        bool taken;
    } cases[] = {
        {"own.csv", header, true},
        {"empty.csv", "", true},
        {"with-a-row.csv", header + "2026-12-31T10:00:00.000+00:00,1,1.00\n", false},
        {"other-columns.csv", "time,seq,tilt_r\n", false},
        {"cut-header.csv", "time,seq,heading", false},
        {"crlf-header.csv", "time,seq,heading\r\n", false},
        {"header-twice.csv", header + header, false},
    };
    for (const auto& c : cases) {
        const fs::path file = folder.write(c.name, c.content);
        auto created = OutputStream::create(file, header);
        if (!c.taken) {
            ASSERT_TRUE(std::holds_alternative<std::string>(created)) << c.name;
            EXPECT_NE(std::get<std::string>(created).find("already holds data"), std::string::npos);
            EXPECT_EQ(contents(file), c.content) << c.name << " stays as it was";
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<OutputStream>(created)) << c.name;
        auto& stream = std::get<OutputStream>(created);
        // The caller writes its header as it would into a new file, and the comparison below shows
        // that the file still ends up with one header and not two.
        EXPECT_TRUE(stream.write(header));
        EXPECT_TRUE(stream.write("row\n"));
        EXPECT_TRUE(stream.close());
        EXPECT_EQ(contents(file), header + "row\n") << c.name;
    }
    // Without a header of its own (JSON lines) a file with content is refused.
    const fs::path lines = folder.write("rows.jsonl", "{}\n");
    EXPECT_TRUE(std::holds_alternative<std::string>(OutputStream::create(lines)));
}

// On a full disk (here a file size limit, in a child so that the limit stays
// there) the write cut short is taken back: the file ends with the last whole
// write, and a file made by a run that failed before writing is removed.
TEST(OutputFiles, AWriteCutShortIsTakenBack) {
    testing::TestFolder folder;
    const fs::path file = folder.path() / "rows.csv";
    const fs::path unused = folder.path() / "unused.csv";
    // Empty as well, but made before the run, which is the one difference from unused.csv when
    // both are discarded below.
    const fs::path earlier = folder.write("earlier.csv", "");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the stream can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto created = OutputStream::create(file);
        auto& stream = std::get<OutputStream>(created);
        // Results are gathered in one flag and passed on as the exit status, because a failed
        // expectation in the child would be recorded in the child's memory and never reach the
        // parent.
        bool ok =
            stream.write(std::string(30, 'a') + "\n") && stream.write(std::string(30, 'b') + "\n");
        // The first two writes take 62 bytes of the 100 allowed. This one needs 61, so 38 bytes
        // would fit before the limit stops it, and those must be taken back.
        ok = ok && !stream.write(std::string(60, 'c') + "\n");
        ok = ok && stream.error().find("File too large") != std::string::npos;
        // These two bytes would fit below the limit again, so it is the earlier failure that
        // refuses them.
        ok = ok && !stream.write("d\n"); // nothing more after a failure
        stream.close();
        std::get<OutputStream>(OutputStream::create(unused)).discardIfUnused();
        std::get<OutputStream>(OutputStream::create(earlier)).discardIfUnused();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a child that ended by itself from one killed by a signal, for which the exit status
    // below would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Exactly the 62 bytes of the two whole writes, with no part of the third and no trace of the
    // fourth.
    EXPECT_EQ(contents(file), std::string(30, 'a') + "\n" + std::string(30, 'b') + "\n");
    EXPECT_FALSE(fs::exists(unused));
    EXPECT_TRUE(fs::exists(earlier)) << "a file the run did not make stays";
}

} // namespace
} // namespace compass::logger
