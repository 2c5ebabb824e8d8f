#pragma once

#include "child_process.h"
#include "compass20/control.h"
#include "compass25/control.h"
#include "console_common/bytes.h"
#include "console_core/shared_control.h"
#include "protocol/protocol_description.h"
#include "simulator_process.h"
#include "test_folder.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace compass::faults {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using testing::ChildProcess;

// A folder of its own for one test: the drive-C stand-in, the ports folder
// and the programs' error output.
class TestFolder : public testing::TestFolder {
public:
    TestFolder() {
        fs::create_directories(driveC());
        fs::create_directories(ports());
    }

    fs::path driveC() const { return path() / "C"; }
    fs::path ports() const { return path() / "ports"; }
};

enum class Program { Compass25, Compass20 };

// What every program of a test runs with: Qt offscreen in a runtime folder of
// the test's own, the test folder's ports, sanitizer reports that end it.
std::vector<std::pair<std::string, std::string>> qtEnvironment(const TestFolder& folder);

// The installed program itself, as a desktop starts it.
inline const char* programPath(Program p) {
    return p == Program::Compass25 ? COMPASS25_PATH : COMPASS20_PATH;
}

// The number that names a program's protocol, as --console and --protocol
// take it; everything else of the protocol comes from its row of the table.
inline std::string protocolName(Program p) {
    return p == Program::Compass25 ? "25" : "20";
}

const ProtocolDescription& protocolOf(Program program);

inline int frameLength(Program p) {
    return protocolOf(p).intake.frameLength;
}

// A control of a console's window by its handle: one that both windows
// have by the handle they share, one that only one window has by that
// window's own.
using WindowControl = std::variant<SharedControl, compass25::Control, compass20::Control>;

// The controls both windows have, and compass25's address line.
inline constexpr WindowControl kPortButton{SharedControl::PortButton};
inline constexpr WindowControl kPortNumber{SharedControl::PortNumber};
inline constexpr WindowControl kBaudList{SharedControl::BaudList};
inline constexpr WindowControl kPortLine{SharedControl::PortLine};
inline constexpr WindowControl kEchoLine{SharedControl::EchoLine};
inline constexpr WindowControl kKeepRecord{SharedControl::KeepRecord};
inline constexpr WindowControl kExitButton{SharedControl::ExitButton};
inline constexpr WindowControl kAddressLine{compass25::Control::AddressLine};

// What the console's failure texts and record files are called.
struct ProgramFacts {
    std::string recordFile;                    // the file every shown frame goes to
    WindowControl failureLabel;                // where a failed record write is shown
    std::optional<WindowControl> recordButton; // switches the record on; none when always on
};
ProgramFacts facts(Program p);

// One read the intake took, and the labels the window showed after it.
struct Read {
    ByteBuffer bytes;
    std::optional<std::map<std::string, std::string>> shown;
};

// A console window in its own process (faults/console_driver.cpp).
class Console {
public:
    struct Setup {
        std::vector<std::string> arguments; // --date, --file-size-limit
        std::optional<fs::path> driveC;     // COMPASS_ROOT; the test folder's C by default
        bool asNobody = false; // as an ordinary user when the test runs as the superuser
    };
    Console(Program program, const TestFolder& folder, Setup setup);
    Console(Program program, const TestFolder& folder) : Console(program, folder, Setup{}) {}

    Program program() const { return program_; }
    ChildProcess& process() { return *process_; }

    void click(WindowControl control);
    void type(WindowControl control, const std::string& text);
    void chooseBaud(const std::string& rate); // typed into the baud list
    std::string label(WindowControl control);
    std::string caption(WindowControl control); // of a push button
    std::string tooltip(WindowControl control);
    // The control's name in the shown labels of a read.
    const std::string& shownName(WindowControl control) const;
    std::string title(); // the window's caption
    // Sticks the window thread in a read that never returns.
    void block();
    long long socketEvents();
    // The reads the intake took: whole frames, wrong lengths, bad checksums,
    // and the bytes of them all.
    std::vector<long long> counts();

    // Takes in what the console reports for a while; its output pipe must never
    // fill up, or the window would stall on it.
    void pump(std::chrono::milliseconds duration);
    // Pumps until `done` holds; false when `limit` runs out first.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Pumps until `count` more reads with a whole frame have been shown.
    bool waitForFrames(int count, std::chrono::milliseconds limit = 20s);

    const std::vector<Read>& reads() const { return reads_; }
    int shownFrames() const;

    // Closes the window (its close box) and waits for the process to end.
    std::optional<int> close();

private:
    std::string answer(const std::string& command, const std::string& prefix);
    void take(const std::string& line);
    // The control's handle in this console's window, as the driver's line
    // names it; a control the window does not have is a fault of the test.
    std::size_t handle(WindowControl control) const;

    Program program_;
    std::unique_ptr<ChildProcess> process_;
    std::vector<Read> reads_;
    std::vector<std::string> names_; // by handle, as the driver reported them at start
};

// compass-sim on the test folder's ports.
class Simulator {
public:
    // Linked as com<port> in the test folder's ports.
    Simulator(Program program, const TestFolder& folder, std::vector<std::string> options = {},
              int port = 1);

    // Ends it as Ctrl-C would: it removes its link.
    void stop() { sim_.end(SIGTERM); }
    // Ends it at once: its link stays behind, leading nowhere.
    void kill() { sim_.end(SIGKILL); }
    ChildProcess& process() { return sim_.process(); }

private:
    testing::SimulatorProcess sim_;
};

// A record file as bytes: its CR LF lines decoded from GBK, and whether it is
// made of whole lines only (every byte before a CR LF, none left over).
struct RecordFile {
    std::vector<std::string> lines;
    bool wholeLines = true;
    bool readable = false;
};
RecordFile readRecordFile(const fs::path& file);

// Whether the record line is the one the frame's reading gives, made from its
// numbers as the console makes it: compass25's frame record line up to its
// time stamp, compass20's log line after its counter.
bool recordMatchesFrame(Program program, const std::string& line, const ByteBuffer& frame);
bool wellFormedRecord(Program program, const std::string& line);

// The consoles' own rule: a read one frame long that decodes.
bool goodFrame(Program program, const ByteBuffer& bytes);

} // namespace compass::faults
