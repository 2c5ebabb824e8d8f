// A console window run the way a technician runs it, with a line protocol on
// its standard input and output so that a test or the soak can click its
// buttons, read its labels and see every read the line handed over. Around
// the real window of either console (--console 25 or 20), the real SerialPort
// and the real files under COMPASS_ROOT; ports resolve through COMPASS_PORTS.
//
// A control is named on the line by its handle: the number of its `Control`
// in the window's layout header. Handles are joined to the window's widgets
// once, at start; a handle without its widget stops the start, naming it.
//
// Commands, one per line on stdin:
//   click <handle>       click the push button
//   text <handle> <text> type a text into the line edit
//   combo <handle> <text> type a text into the editable list
//   label <handle>       answer "label <handle>\t<text>" as the label shows it
//   caption <handle>     answer "caption <handle>\t<text>" of a push button
//   tooltip <handle>     answer "tooltip <handle>\t<text>" of the control
//   events               answer "events <n>": socket notifications and queued
//                        calls so far
//   counts               answer "counts <frames> <wrong length> <bad checksum> <bytes>
//                        <short> <long>": the reads the intake took, by kind, all
//                        the bytes they held, and the wrong lengths shorter and
//                        longer than a frame
//   title                answer "title\t<text>": the window's caption
//   block                answer "blocking", then stick the window thread in a
//                        read that never returns
//   close                close the window as its close box does
// A handle the window has not, or of another kind of control, is answered
// "no <handle>".
// Reports on stdout:
//   control <handle> <name>  at start, for every handle: its control's name,
//                        as the shown report names it
//   ready                the window is up
//   take <n> <hex>       the line handed over a read of n bytes
//   shown <fields>       after the console took that read: the texts of the
//                        labels and of the dial's Text1 as the window state
//                        holds them, tab-separated name=text
//
// Options: --date yyyy-mm-ddThh:mm fixes the console's clock; --file-size-limit
// N caps every file the process writes at N bytes (a full disk that a test can
// make without root), with SIGXFSZ ignored so the write fails instead; --quiet
// leaves out the take and shown reports (for the soak, which only counts).
#include "compass20/window/console20_bindings.h"
#include "compass20/window/console20_window.h"
#include "compass25/window/console25_bindings.h"
#include "compass25/window/console25_window.h"
#include "console_common/drive_root.h"
#include "console_common/event_loop/end_signal_notifier.h"
#include "console_common/widgets/console_style.h"
#include "console_common/widgets/program_start.h"
#include "link/forwarding_link.h"
#include "platform/end_signals.h"
#include "platform/local_time.h"
#include "platform/serial/serial_port.h"
#include "protocols/protocol_table.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QToolTip>
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using compass::ByteBuffer;

void report(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string hex(const ByteBuffer& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The real port, watched: every read it hands over is reported, and once the
// console has taken it, what the window shows.
class WatchedLink : public compass::ForwardingLink {
public:
    // The base only keeps the port's address until the port is made.
    WatchedLink(bool quiet, std::function<void()> afterTake)
        : ForwardingLink(port_), quiet_(quiet), afterTake_(std::move(afterTake)) {}

    void setReadHandler(std::function<void(compass::LineRead)> handler) override {
        if (!handler || quiet_) {
            ForwardingLink::setReadHandler(std::move(handler));
            return;
        }
        ForwardingLink::setReadHandler(
            [this, handler = std::move(handler)](compass::LineRead read) {
                report("take " + std::to_string(read.bytes.size()) + " " + hex(read.bytes));
                handler(std::move(read));
                afterTake_();
            });
    }

private:
    compass::SerialPort port_;
    bool quiet_;
    std::function<void()> afterTake_;
};

// The reads the console took, by kind, as its stream sends them out.
class ReadCounts final : public compass::ReadingSink {
public:
    struct Counts {
        long long frames = 0;
        long long wrongLength = 0;
        long long badChecksum = 0;
        long long bytes = 0;
        long long shortReads = 0; // a frame cut apart, or noise
        long long longReads = 0;  // frames run together
    };

    explicit ReadCounts(const compass::ProtocolDescription& protocol)
        : frameLength_(static_cast<std::size_t>(protocol.intake.frameLength)) {}

    void accepted(const compass::AcceptedReading& reading) override {
        ++counts_.frames;
        counts_.bytes += static_cast<long long>(reading.frame.size());
    }
    void rejected(const compass::RejectedRead& read) override {
        counts_.bytes += static_cast<long long>(read.length);
        if (read.kind == compass::Rejection::Kind::Checksum) {
            ++counts_.badChecksum;
            return;
        }
        ++counts_.wrongLength;
        ++(read.length < frameLength_ ? counts_.shortReads : counts_.longReads);
    }

    const Counts& counts() const { return counts_; }

private:
    std::size_t frameLength_;
    Counts counts_;
};

// Counts the socket notifications and queued calls the event loop delivers
// (the line reader's news comes as queued calls): a port left open on a
// vanished device shows up here as an endless stream of them.
class EventCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::SockAct || event->type() == QEvent::SockClose ||
            event->type() == QEvent::MetaCall) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
    long long count = 0;
};

using ShownTexts = std::vector<std::pair<std::string, std::string>>;

// The controls the line reaches, by handle number: each handle's widget and
// the name of its row in the layout table.
struct ReachedControls {
    std::vector<QWidget*> widgets;
    std::vector<std::string> names;

    // The widget of that handle as a `Widget`; null when there is none.
    template <typename Widget> Widget* get(const std::string& handle) const {
        std::size_t at = 0;
        const auto n = std::from_chars(handle.data(), handle.data() + handle.size(), at);
        if (n.ec != std::errc() || n.ptr != handle.data() + handle.size() || at >= widgets.size()) {
            return nullptr;
        }
        return qobject_cast<Widget*>(widgets[at]);
    }
};

// Every handle of the window joined to its widget, once; a handle of a row
// of the layout table whose widget the window did not make stops the start
// with its name. A control made beside the table (factory mode's progress
// line) may be missing.
template <typename Handle, typename Window, typename Row, typename NameOf>
ReachedControls reachedControls(const Window& window, std::span<const Row> rows, NameOf nameOf) {
    const auto count = static_cast<std::size_t>(Handle::Count);
    ReachedControls reached{std::vector<QWidget*>(count, nullptr), std::vector<std::string>(count)};
    for (std::size_t at = 0; at < count; ++at) {
        const auto handle = static_cast<Handle>(at);
        reached.widgets[at] = window.control(handle);
        reached.names[at] = std::string(nameOf(handle));
        const bool onARow = std::any_of(rows.begin(), rows.end(),
                                        [&](const Row& row) { return row.handle == handle; });
        if (!reached.widgets[at] && onARow) {
            std::fprintf(stderr, "the window made no control for handle %zu (%s)\n", at,
                         reached.names[at].c_str());
            std::exit(1);
        }
    }
    return reached;
}

// A console and its window, started; the window goes first.
struct RunningConsole {
    std::unique_ptr<compass::ConsoleCore> console;
    std::unique_ptr<QWidget> window;
    std::function<ShownTexts()> shown; // as the window state holds them
    ReachedControls controls;
};

// The window started on its console; what it shows, through its binding table.
template <typename Handle, typename Console, typename Window, typename Row, typename NameOf>
RunningConsole started(std::unique_ptr<Console> console, std::unique_ptr<Window> window,
                       std::span<const compass::ControlBinding<Console, Handle>> bindings,
                       std::span<const Row> rows, NameOf nameOf) {
    window->start();
    RunningConsole running;
    running.shown = [&console = *console, bindings, nameOf] {
        return compass::shownTexts(bindings, console, nameOf);
    };
    running.controls = reachedControls<Handle>(*window, rows, nameOf);
    running.console = std::move(console);
    running.window = std::move(window);
    return running;
}

RunningConsole startCompass25(compass::SerialLink& link, const compass::LocalTimeSource& clock) {
    using compass::compass25::Console25Window;
    auto console = std::make_unique<compass::Console25>(link, compass::driveCFolder(), clock);
    auto window = std::make_unique<Console25Window>(*console);
    QObject::connect(window.get(), &Console25Window::exitFinished, qApp, &QCoreApplication::quit);
    return started<compass::compass25::Control>(
        std::move(console), std::move(window), compass::compass25::form1Bindings(),
        compass::compass25::form1Controls(), compass::compass25::controlName);
}

RunningConsole startCompass20(compass::SerialLink& link, const compass::LocalTimeSource& clock) {
    auto console = std::make_unique<compass::Console20>(
        link, compass::Console20Folders{compass::driveCFolder(), compass::programFilesFolder()},
        clock);
    auto window = std::make_unique<compass::compass20::Console20Window>(*console);
    return started<compass::compass20::Control>(
        std::move(console), std::move(window), compass::compass20::form1Bindings(),
        compass::compass20::form1Controls(), compass::compass20::controlName);
}

std::optional<compass::LocalDateTime> parseDate(const char* text) {
    compass::LocalDateTime t;
    if (std::sscanf(text, "%d-%d-%dT%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute) != 5) {
        return std::nullopt;
    }
    return t;
}

struct DriverOptions {
    std::optional<compass::LocalDateTime> fixedDate;
    bool quiet = false;
    int program = 25;
};

DriverOptions parseDriverOptions(int argc, char** argv) {
    DriverOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--quiet") {
            options.quiet = true;
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        if (option == "--console") {
            options.program = std::atoi(argv[i + 1]);
        } else if (option == "--date") {
            options.fixedDate = parseDate(argv[i + 1]);
        } else if (option == "--file-size-limit") {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = std::strtoull(argv[i + 1], nullptr, 10);
            const rlimit cap{limit, limit};
            setrlimit(RLIMIT_FSIZE, &cap);
        }
        ++i;
    }
    return options;
}

// What the window state shows; the window draws it at most every few tens
// of milliseconds, so a frame between two repaints is shown only here.
void reportShown(const ShownTexts& shown) {
    std::string line = "shown";
    for (const auto& [name, text] : shown) {
        line += std::string("\t") + name + "=" + text;
    }
    report(line);
}

// The handle and the text after it.
std::pair<std::string, std::string> handleAndText(const std::string& rest) {
    const auto gap = rest.find(' ');
    return {rest.substr(0, gap), gap == std::string::npos ? "" : rest.substr(gap + 1)};
}

// The commands of the line, each answered on stdout.
class CommandLine {
public:
    CommandLine(QWidget& window, const ReachedControls& controls, const ReadCounts& reads,
                const EventCounter& events)
        : window_(window), controls_(controls), reads_(reads), events_(events) {}

    void run(const std::string& command) {
        const auto space = command.find(' ');
        const std::string verb = command.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : command.substr(space + 1);
        if (verb == "click") {
            click(rest);
        } else if (verb == "text") {
            type<QLineEdit>(rest, &QLineEdit::setText);
        } else if (verb == "combo") {
            type<QComboBox>(rest, &QComboBox::setEditText);
        } else if (verb == "label") {
            answer<QLabel>("label ", rest, &QLabel::text);
        } else if (verb == "caption") {
            answer<QPushButton>("caption ", rest, &QPushButton::text);
        } else if (verb == "tooltip") {
            tooltip(rest);
        } else if (verb == "title") {
            report("title\t" + window_.windowTitle().toStdString());
        } else if (verb == "block") {
            block();
        } else if (verb == "events") {
            report("events " + std::to_string(events_.count));
        } else if (verb == "counts") {
            counts();
        } else if (verb == "close") {
            window_.close();
        } else {
            report("unknown " + command);
        }
    }

private:
    void click(const std::string& handle) {
        auto* button = controls_.get<QPushButton>(handle);
        report(button ? "clicked " + handle : "no " + handle);
        if (button) {
            button->click();
        }
    }
    template <typename Widget>
    void type(const std::string& rest, void (Widget::*set)(const QString&)) {
        const auto [handle, text] = handleAndText(rest);
        auto* widget = controls_.get<Widget>(handle);
        if (widget) {
            (widget->*set)(QString::fromStdString(text));
        }
        report(widget ? "typed " + handle : "no " + handle);
    }
    template <typename Widget>
    void answer(const std::string& verb, const std::string& handle,
                QString (Widget::*get)() const) {
        auto* widget = controls_.get<Widget>(handle);
        report(widget ? verb + handle + "\t" + (widget->*get)().toStdString() : "no " + handle);
    }
    void tooltip(const std::string& handle) {
        auto* widget = controls_.get<QWidget>(handle);
        if (!widget) {
            report("no " + handle);
            return;
        }
        // As a pointer resting on it would: some tooltips are made only when
        // they are about to show.
        const QPoint inside(1, 1);
        QHelpEvent hover(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
        QCoreApplication::sendEvent(widget, &hover);
        QToolTip::hideText();
        report("tooltip " + handle + "\t" + widget->toolTip().toStdString());
    }
    // The window thread stuck in a read that never returns, as in a file or
    // device that gives nothing.
    static void block() {
        report("blocking");
        int never[2];
        if (::pipe(never) == 0) {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(never[0], &byte, 1);
        }
    }
    void counts() const {
        const auto& c = reads_.counts();
        report("counts " + std::to_string(c.frames) + " " + std::to_string(c.wrongLength) + " " +
               std::to_string(c.badChecksum) + " " + std::to_string(c.bytes) + " " +
               std::to_string(c.shortReads) + " " + std::to_string(c.longReads));
    }

    QWidget& window_;
    const ReachedControls& controls_;
    const ReadCounts& reads_;
    const EventCounter& events_;
};

// Runs every whole line of stdin as a command; its end closes the window.
void readCommands(QSocketNotifier& input, std::string& pending, QWidget& window,
                  CommandLine& commands) {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        input.setEnabled(false);
        window.close();
        return;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string command = pending.substr(0, end);
        pending.erase(0, end + 1);
        commands.run(command);
    }
}

} // namespace

int main(int argc, char** argv) {
    const DriverOptions options = parseDriverOptions(argc, argv);
    compass::preferSocketRepaints();
    QApplication app(argc, argv);
    compass::useConsoleStyle(app);
    // The folder as the program holds it, so that a second copy meets it.
    const int program = options.program;
    if (program != 25 && program != 20) {
        std::fprintf(stderr, "--console takes 25 or 20\n");
        return 2;
    }
    const compass::ProgramDescription description{program == 25 ? "compass25" : "compass20", "",
                                                  false};
    const auto folderLock = compass::lockDriveCFolder(description, compass::driveCFolder());
    if (const int* status = std::get_if<int>(&folderLock)) {
        return *status;
    }
    EventCounter events;
    app.installEventFilter(&events);

    std::function<ShownTexts()> shown;
    WatchedLink link(options.quiet, [&shown] { reportShown(shown()); });
    // Before the console, so that it outlives the console it follows.
    ReadCounts reads(*compass::protocolNamed(std::to_string(program)));

    const compass::LocalTimeSource clock = [fixedDate = options.fixedDate] {
        return fixedDate ? *fixedDate : compass::localNow();
    };
    RunningConsole running =
        program == 25 ? startCompass25(link, clock) : startCompass20(link, clock);
    shown = running.shown;
    running.console->addSink(reads);
    QWidget& window = *running.window;
    // As in the programs: the end signals close the window, a second one
    // while the first waits ends the process.
    const compass::EndSignals endSignals(compass::EndSignals::Afterwards::DefaultAction);
    const compass::EndSignalNotifier onEndSignal(endSignals, [&window](int) { window.close(); });
    window.show();

    CommandLine commands(window, running.controls, reads, events);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app,
                     [&] { readCommands(input, pending, window, commands); });
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&app] { app.quit(); });
    for (std::size_t at = 0; at < running.controls.names.size(); ++at) {
        report("control " + std::to_string(at) + " " + running.controls.names[at]);
    }
    report("ready");
    return app.exec();
}
