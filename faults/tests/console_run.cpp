/*
 * Starts a console window in a child process and drives it over its text pipes: a command goes out
 * as one line, and its answer comes back among the reports the window sends by itself. Whatever
 * waits for output hands those reports to one parser, so the list of reads grows during commands
 * as well as during pumping. The constructor must first see the driver's control names and its
 * ready line, since every later command finds its control by position in that list. The rest
 * starts the simulator and checks record files against the frames that were read.
 */
#include "console_run.h"

#include "compass20/console20.h"
#include "compass25/console25.h"
#include "console_common/text_file.h"
#include "protocols/protocol_table.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <variant>

namespace compass::faults {

namespace {} // namespace

std::vector<std::pair<std::string, std::string>> qtEnvironment(const TestFolder& folder) {
    const fs::path runtime = folder.path() / "runtime";
    fs::create_directories(runtime);
    // Replaces the mode instead of adding to it, so the folder ends up as 0700 whatever the umask
    // was; a runtime folder has to be its owner's alone.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    return {{"QT_QPA_PLATFORM", "offscreen"},
            {"XDG_RUNTIME_DIR", runtime.string()},
            {"COMPASS_PORTS", folder.ports().string()},
            // The console's own diagnostics go to its error file; a sanitizer
            // report ends it at once.
            {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}};
}

namespace {

// Two digits make one byte: "0aff" gives 0x0a, 0xff. Empty text gives no bytes, and a single digit
// left at the end is dropped.
ByteBuffer fromHex(const std::string& hex) {
    ByteBuffer bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Compares the range by hand because record lines hold UTF-8 text: std::isdigit is undefined for a
// negative char.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "YY-MM-DD HH:MM:SS"
bool isStamp(std::string_view text) {
    // A '0' stands for any digit and every other character for itself. Only the shape is tested,
    // so "99-99-99 99:99:99" passes too.
    constexpr std::string_view shape = "00-00-00 00:00:00";
    if (text.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '0' ? !isDigit(text[i]) : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

// Reads a record line piece by piece.
class LineReader {
public:
    // Keeps a view, not a copy: the line must outlive the reader.
    explicit LineReader(std::string_view line) : rest_(line) {}

    // Takes nothing when the text does not match, so a caller may try an optional piece and ignore
    // the result.
    bool literal(std::string_view text) {
        if (!rest_.starts_with(text)) {
            return false;
        }
        rest_.remove_prefix(text.size());
        return true;
    }
    // Skips to just after the next `text`.
    bool through(std::string_view text) {
        const auto at = rest_.find(text);
        if (at == std::string_view::npos) {
            return false;
        }
        rest_.remove_prefix(at + text.size());
        return true;
    }
    // -?digits, then a point and exactly `decimals` digits when decimals > 0.
    bool number(int decimals) {
        // The result is ignored because the minus is optional. With three decimals "-12.345"
        // passes, while "12.34" and "12.3456" fail, since digits() takes the whole run before its
        // length is compared.
        literal("-");
        if (digits() == 0) {
            return false;
        }
        return decimals == 0 || (literal(".") && digits() == static_cast<std::size_t>(decimals));
    }
    // Hands over what is left without taking it.
    bool rest(const std::function<bool(std::string_view)>& test) { return test(rest_); }
    bool done() const { return rest_.empty(); }

private:
    std::size_t digits() {
        std::size_t n = 0;
        while (n < rest_.size() && isDigit(rest_[n])) {
            ++n;
        }
        rest_.remove_prefix(n);
        return n;
    }
    std::string_view rest_;
};

} // namespace

ProgramFacts facts(Program p) {
    if (p == Program::Compass25) {
        return {"QM7160记录数据.txt", WindowControl{compass25::Control::CalibrationLine},
                WindowControl{compass25::Control::StartRecording}};
    }
    // With no record button, startStreaming goes straight from the rate to the port.
    return {"罗盘数据记录.txt", kPortLine, std::nullopt};
}

Console::Console(Program program, const TestFolder& folder, Setup setup) : program_(program) {
    auto environment = qtEnvironment(folder);
    environment.emplace_back("COMPASS_ROOT",
                             (setup.driveC ? *setup.driveC : folder.driveC()).string());
    // Only the superuser may give files away with chown, so a test run by an ordinary user skips
    // this and keeps its own folders.
    if (setup.asNobody && ::geteuid() == 0) {
        // The user must reach the test folder, own its runtime folder and
        // have a home folder of its own inside the test folder.
        fs::permissions(folder.path(),
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        const fs::path home = folder.path() / "home";
        fs::create_directories(home);
        for (const fs::path& own : {folder.path() / "runtime", home}) {
            if (::chown(own.c_str(), testing::kNobodyUser, testing::kNobodyGroup) != 0) {
                throw std::runtime_error("cannot hand " + own.string() + " to nobody");
            }
        }
        environment.emplace_back("HOME", home.string());
    }
    std::vector<std::string> arguments{"--console", protocolName(program)};
    arguments.insert(arguments.end(), setup.arguments.begin(), setup.arguments.end());
    process_ = std::make_unique<ChildProcess>(COMPASS_DRIVER_PATH, arguments, environment,
                                              (folder.path() / "console.err").string(), false,
                                              setup.asNobody);
    bool ready = false;
    while (!ready) {
        // No line within 30 s leaves the loop with `ready` still false, which becomes the
        // exception below with the console's error output in it.
        const auto line = process_->readLine(30s);
        if (!line) {
            break;
        }
        ready = *line == "ready";
        if (line->starts_with("control ")) {
            // "control <handle> <name>", the handles in order
            names_.push_back(line->substr(line->find(' ', 8) + 1));
        }
    }
    if (!ready) {
        throw std::runtime_error("the console did not come up: " + process_->errorOutput());
    }
}

// Turns a report into state: "take" opens a new read, "shown" completes it with the labels. Other
// lines are ignored.
void Console::take(const std::string& line) {
    if (line.starts_with("take ")) {
        // The field right after "take " is skipped and the hex follows it: "take 2 0aff" gives two
        // bytes. With no second field the read is kept with no bytes.
        const auto space = line.find(' ', 5);
        reads_.push_back(
            Read{fromHex(space == std::string::npos ? "" : line.substr(space + 1)), {}});
    } else if (line.starts_with("shown\t")) {
        std::map<std::string, std::string> labels;
        std::size_t from = 6;
        while (from <= line.size()) {
            auto end = line.find('\t', from);
            if (end == std::string::npos) {
                end = line.size();
            }
            const std::string field = line.substr(from, end - from);
            const auto eq = field.find('=');
            // Splits at the first '=', so a label's text may itself hold one; a field without any
            // is passed over.
            if (eq != std::string::npos) {
                labels[field.substr(0, eq)] = field.substr(eq + 1);
            }
            from = end + 1;
        }
        // Only the first report after a read counts. Labels that come before any read, or again
        // for the same one, are dropped, so each read keeps the state that directly followed it.
        if (!reads_.empty() && !reads_.back().shown) {
            reads_.back().shown = std::move(labels);
        }
    }
}

// Sends the command and reads until a line starts with `prefix`, returning what follows it. Throws
// when the control is refused, the process ends or about 20 s pass.
std::string Console::answer(const std::string& command, const std::string& prefix) {
    process_->sendLine(command);
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        const auto line = process_->readLine(1s);
        if (!line) {
            // A second without a line is no failure while the process still runs.
            if (!process_->running()) {
                break;
            }
            continue;
        }
        if (line->starts_with(prefix)) {
            return line->substr(prefix.size());
        }
        if (line->starts_with("no ")) {
            throw std::runtime_error("the window has no such control: handle " + line->substr(3));
        }
        // A report that arrived ahead of the answer; dropping it would lose a read from the later
        // counts and record checks.
        take(*line);
    }
    throw std::runtime_error("no answer to \"" + command + "\": " + process_->errorOutput());
}

std::size_t Console::handle(WindowControl control) const {
    const bool in25 = program_ == Program::Compass25;
    const std::optional<std::size_t> handle = std::visit(
        [in25]<typename Handle>(Handle h) -> std::optional<std::size_t> {
            // A shared handle fits both windows. Otherwise the two truths must agree: a compass20
            // handle gives false == false in compass20's window and is accepted, but false == true
            // in compass25's and is refused.
            const bool here = std::is_same_v<Handle, SharedControl> ||
                              std::is_same_v<Handle, compass25::Control> == in25;
            return here ? std::optional(static_cast<std::size_t>(h)) : std::nullopt;
        },
        control);
    if (!handle || *handle >= names_.size()) {
        throw std::logic_error("this console's window has no such control");
    }
    return *handle;
}

const std::string& Console::shownName(WindowControl control) const {
    return names_[handle(control)];
}

void Console::click(WindowControl control) {
    const std::string h = std::to_string(handle(control));
    answer("click " + h, "clicked " + h);
}

void Console::type(WindowControl control, const std::string& text) {
    const std::string h = std::to_string(handle(control));
    answer("text " + h + " " + text, "typed " + h);
}

void Console::chooseBaud(const std::string& rate) {
    const std::string h = std::to_string(handle(kBaudList));
    answer("combo " + h + " " + rate, "typed " + h);
}

std::string Console::label(WindowControl control) {
    const std::string h = std::to_string(handle(control));
    // The tab closes the prefix, so the answer for handle 1 cannot be taken from a line for handle
    // 12.
    return answer("label " + h, "label " + h + "\t");
}

std::string Console::caption(WindowControl control) {
    const std::string h = std::to_string(handle(control));
    return answer("caption " + h, "caption " + h + "\t");
}

std::string Console::tooltip(WindowControl control) {
    const std::string h = std::to_string(handle(control));
    return answer("tooltip " + h, "tooltip " + h + "\t");
}

std::string Console::title() {
    return answer("title", "title\t");
}

void Console::block() {
    answer("block", "blocking");
}

std::vector<long long> Console::counts() {
    std::vector<long long> numbers;
    std::istringstream in(answer("counts", "counts "));
    for (long long n = 0; in >> n;) {
        numbers.push_back(n);
    }
    return numbers;
}

long long Console::socketEvents() {
    return std::stoll(answer("events", "events "));
}

void Console::pump(std::chrono::milliseconds duration) {
    // The condition never holds, so this lasts the full time unless the process ends first.
    pumpUntil([] { return false; }, duration);
}

// `done` is tested before the clock, so a condition that already holds succeeds even with a limit
// of zero.
bool Console::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // Waits at most 50 ms at a time, because `done` may depend on something no output line
        // announces, such as the process having ended.
        if (const auto line = process_->readLine(std::min<std::chrono::milliseconds>(left, 50ms))) {
            take(*line);
        } else if (!process_->running()) {
            // Asks once more, as the end of the process may be the very thing waited for.
            return done();
        }
    }
    return true;
}

int Console::shownFrames() const {
    int n = 0;
    for (const Read& r : reads_) {
        // Goes by length alone: a shown read of the right length counts even if its checksum is
        // bad. goodFrame is the stricter test.
        n += r.shown && static_cast<int>(r.bytes.size()) == frameLength(program_) ? 1 : 0;
    }
    return n;
}

bool Console::waitForFrames(int count, std::chrono::milliseconds limit) {
    // Counts from the frames taken in so far: with 12 shown, a count of 40 waits for 52.
    const int target = shownFrames() + count;
    return pumpUntil([&] { return shownFrames() >= target; }, limit);
}

std::optional<int> Console::close() {
    // Sent without waiting for an answer, since the process may end before giving one.
    process_->sendLine("close");
    pumpUntil([] { return false; }, 0ms);
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until && process_->running()) {
        // Keeps emptying the pipe while the window closes, so that it cannot stall on its last
        // reports.
        pump(50ms);
    }
    return process_->waitExit(0ms);
}

namespace {

std::vector<std::string> simulatorOptions(Program program, std::vector<std::string> options) {
    options.insert(options.begin(), {"--protocol", protocolName(program)});
    return options;
}

} // namespace

Simulator::Simulator(Program program, const TestFolder& folder, std::vector<std::string> options,
                     int port)
    : sim_(COMPASS_SIM_PATH, folder.ports(), simulatorOptions(program, std::move(options)), port,
           qtEnvironment(folder)) {
    // Fails here instead of letting a test open a port that leads nowhere.
    if (!sim_.ready()) {
        throw std::runtime_error("compass-sim is not on " + sim_.link().string() + ": " +
                                 sim_.errors());
    }
}

RecordFile readRecordFile(const fs::path& file) {
    RecordFile record;
    if (!std::ifstream(file, std::ios::binary)) {
        // `wholeLines` is still true for a file that cannot be opened, so `readable` has to be
        // checked first. An empty file is readable, whole and without lines.
        return record;
    }
    record.readable = true;
    const std::string bytes = testing::readBytes(file);
    std::size_t from = 0;
    while (from < bytes.size()) {
        const auto end = bytes.find("\r\n", from);
        if (end == std::string::npos) {
            record.wholeLines = false; // a piece of a line after the last line end
            break;
        }
        const std::string raw = bytes.substr(from, end - from);
        // A lone CR or LF inside a line marks the file as not whole, but the line is kept:
        // "a\nb\r\n" gives one line.
        if (raw.find_first_of("\r\n") != std::string::npos) {
            record.wholeLines = false;
        }
        // Undecodable bytes still take up a line, so the lines after them keep their place when
        // compared with frames by index.
        record.lines.push_back(decodeGbk(raw).value_or("<not GBK>"));
        from = end + 2;
    }
    return record;
}

bool recordMatchesFrame(Program program, const std::string& line, const ByteBuffer& frame) {
    const CheckedRead read = acceptRead(protocolOf(program), frame);
    const auto* decoded = std::get_if<DecodedFrame>(&read);
    // A frame that does not decode matches no line.
    if (decoded == nullptr) {
        return false;
    }
    if (program == Program::Compass25) {
        const std::string prefix = frameRecordLine(decoded->common, "");
        return line.starts_with(prefix) && isStamp(std::string_view(line).substr(prefix.size()));
    }
    const std::string expected = legacyLogLine(1, decoded->common);
    // The counter given above is arbitrary, as the first six characters are cut from both sides.
    // The size test comes first because substr(6) throws on a shorter line.
    return line.size() >= 6 && line.substr(6) == expected.substr(6);
}

bool wellFormedRecord(Program program, const std::string& line) {
    LineReader r(line);
    if (program == Program::Compass25) {
        // 指向<sector> <heading>  X轴角度:<0.000>  Y轴角度:<0.000>  温度:<n>  时间:<stamp>
        return r.literal("指向") && r.through("  X轴角度:") && r.number(3) &&
               r.literal("  Y轴角度:") && r.number(3) && r.literal("  温度:") && r.number(0) &&
               r.literal("  时间:") && r.rest(isStamp);
    }
    // <counter, 6 wide>  罗盘指向：  <sector>  <0.0>俯仰： <0.000>横滚： <0.000>温度：  <n>
    const bool counter = line.size() >= 6 && isDigit(line[0]) &&
                         line.substr(0, 6).find_first_not_of("0123456789 ") == std::string::npos;
    // The first literal matches by itself and only moves the reader past the counter; done() then
    // refuses anything after the temperature.
    return counter && r.literal(line.substr(0, 6)) && r.literal("  罗盘指向：  ") &&
           r.through("俯仰： ") && r.number(3) && r.literal("横滚： ") && r.number(3) &&
           r.literal("温度：  ") && r.number(0) && r.done();
}

const ProtocolDescription& protocolOf(Program program) {
    // Dereferenced unchecked: the protocol table must have a row for both names.
    return *protocolNamed(protocolName(program));
}

bool goodFrame(Program program, const ByteBuffer& bytes) {
    return std::holds_alternative<DecodedFrame>(acceptRead(protocolOf(program), bytes));
}

} // namespace compass::faults
