// A console window run the way a technician runs it, with a line protocol on
// its standard input and output so that a test or the soak can click its
// buttons, read its labels and see every read the line handed over. Around
// the real Form1 of either console (--console 25 or 20), the real SerialPort
// and the real files under COMPASS_ROOT; ports resolve through COMPASS_PORTS.
//
// Commands, one per line on stdin:
//   click <name>         click the push button of that object name
//   text <name> <text>   type a text into the line edit of that name
//   combo <name> <text>  type a text into the editable list of that name
//   label <name>         answer "label <name>\t<text>" as the widget shows it
//   caption <name>       answer "caption <name>\t<text>" of a push button
//   events               answer "events <n>": socket notifications and queued
//                        calls so far
//   counts               answer "counts <frames> <wrong length> <bad checksum> <bytes>
//                        <short> <long>": the reads the intake took, by kind, all
//                        the bytes they held, and the wrong lengths shorter and
//                        longer than a frame
//   tooltip <name>       answer "tooltip <name>\t<text>" of any widget
//   title                answer "title\t<text>": the window's caption
//   block                answer "blocking", then stick the window thread in a
//                        read that never returns
//   close                close the window as its close box does
// Reports on stdout:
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
#include "compass20/window/form1.h"
#include "compass20/window/form1_bindings.h"
#include "compass25/window/form1.h"
#include "compass25/window/form1_bindings.h"
#include "console_common/drive_root.h"
#include "console_common/end_signals.h"
#include "console_common/local_time.h"
#include "console_event_loop/end_signal_notifier.h"
#include "console_widgets/console_style.h"
#include "console_widgets/program_start.h"
#include "link/forwarding_link.h"
#include "link/serial_port.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QToolTip>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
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
    struct Counts {
        long long frames = 0;
        long long wrongLength = 0;
        long long badChecksum = 0;
        long long bytes = 0;
        long long shortReads = 0; // a frame cut apart, or noise
        long long longReads = 0;  // frames run together
    };

    // The base only keeps the port's address until the port is made.
    WatchedLink(const compass::ProtocolDescription& protocol, bool quiet,
                std::function<void()> afterTake)
        : ForwardingLink(port_), protocol_(protocol), quiet_(quiet),
          afterTake_(std::move(afterTake)) {}

    void setReadHandler(std::function<void(compass::LineRead)> handler) override {
        if (!handler) {
            ForwardingLink::setReadHandler(nullptr);
            return;
        }
        ForwardingLink::setReadHandler(
            [this, handler = std::move(handler)](compass::LineRead read) {
                count(read.bytes);
                if (!quiet_) {
                    report("take " + std::to_string(read.bytes.size()) + " " + hex(read.bytes));
                }
                handler(std::move(read));
                if (!quiet_) {
                    afterTake_();
                }
            });
    }

    const Counts& counts() const { return counts_; }

private:
    void count(const ByteBuffer& bytes) {
        counts_.bytes += static_cast<long long>(bytes.size());
        const compass::AcceptedRead read = compass::acceptRead(protocol_, bytes);
        const auto* rejected = std::get_if<compass::Rejection>(&read);
        if (rejected == nullptr) {
            ++counts_.frames;
        } else if (rejected->kind == compass::Rejection::Kind::Checksum) {
            ++counts_.badChecksum;
        } else {
            ++counts_.wrongLength;
            const auto frameLength = static_cast<std::size_t>(protocol_.intake.frameLength);
            ++(bytes.size() < frameLength ? counts_.shortReads : counts_.longReads);
        }
    }

    compass::SerialPort port_;
    const compass::ProtocolDescription& protocol_;
    bool quiet_;
    std::function<void()> afterTake_;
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

// A console and its window, started; the window goes first.
struct RunningConsole {
    std::unique_ptr<compass::ConsoleCore> console;
    std::unique_ptr<QWidget> window;
    std::function<ShownTexts()> shown; // as the window state holds them
};

// The window started on its console; what it shows, through its binding table.
template <typename Console, typename Window>
RunningConsole started(std::unique_ptr<Console> console, std::unique_ptr<Window> window,
                       std::span<const compass::ControlBinding<Console>> bindings) {
    window->start();
    RunningConsole running;
    running.shown = [&console = *console, bindings] {
        return compass::shownTexts(bindings, console);
    };
    running.console = std::move(console);
    running.window = std::move(window);
    return running;
}

RunningConsole startCompass25(compass::SerialLink& link, const compass::LocalTimeSource& clock) {
    auto console = std::make_unique<compass::Console25>(link, compass::driveCFolder(), clock);
    auto window = std::make_unique<compass::compass25::Form1>(*console);
    QObject::connect(window.get(), &compass::compass25::Form1::exitFinished, qApp,
                     &QCoreApplication::quit);
    return started(std::move(console), std::move(window), compass::compass25::form1Bindings());
}

RunningConsole startCompass20(compass::SerialLink& link, const compass::LocalTimeSource& clock) {
    auto console = std::make_unique<compass::Console20>(
        link, compass::Console20Folders{compass::driveCFolder(), compass::programFilesFolder()},
        clock);
    auto window = std::make_unique<compass::compass20::Form1>(*console);
    return started(std::move(console), std::move(window), compass::compass20::form1Bindings());
}

std::optional<compass::LocalDateTime> parseDate(const char* text) {
    compass::LocalDateTime t;
    if (std::sscanf(text, "%d-%d-%dT%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute) != 5) {
        return std::nullopt;
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<compass::LocalDateTime> fixedDate;
    bool quiet = false;
    int program = 25;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--quiet") {
            quiet = true;
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        if (option == "--console") {
            program = std::atoi(argv[i + 1]);
        } else if (option == "--date") {
            fixedDate = parseDate(argv[i + 1]);
        } else if (option == "--file-size-limit") {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = std::strtoull(argv[i + 1], nullptr, 10);
            const rlimit cap{limit, limit};
            setrlimit(RLIMIT_FSIZE, &cap);
        }
        ++i;
    }
    compass::preferSocketRepaints();
    QApplication app(argc, argv);
    compass::useConsoleStyle(app);
    // The folder as the program holds it, so that a second copy meets it.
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

    // What the window state shows; the window draws it at most every few
    // tens of milliseconds, so a frame between two repaints is shown only here.
    std::function<ShownTexts()> shown;
    const std::function<void()> reportShown = [&shown] {
        std::string line = "shown";
        for (const auto& [name, text] : shown()) {
            line += std::string("\t") + name + "=" + text;
        }
        report(line);
    };
    WatchedLink link(program == 25 ? compass::addressedProtocol() : compass::legacyProtocol(),
                     quiet, reportShown);

    const compass::LocalTimeSource clock = [fixedDate] {
        return fixedDate ? *fixedDate : compass::localNow();
    };
    RunningConsole running =
        program == 25 ? startCompass25(link, clock) : startCompass20(link, clock);
    shown = running.shown;
    QWidget& window = *running.window;
    // As in the programs: the end signals close the window, a second one
    // while the first waits ends the process.
    const compass::EndSignals endSignals(compass::EndSignals::Afterwards::DefaultAction);
    const compass::EndSignalNotifier onEndSignal(endSignals, [&window](int) { window.close(); });
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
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
            const auto space = command.find(' ');
            const std::string verb = command.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : command.substr(space + 1);
            if (verb == "click") {
                auto* button = window.findChild<QPushButton*>(QString::fromStdString(rest));
                report(button ? "clicked " + rest : "no " + rest);
                if (button) {
                    button->click();
                }
            } else if (verb == "text") {
                const auto gap = rest.find(' ');
                const std::string name = rest.substr(0, gap);
                auto* edit = window.findChild<QLineEdit*>(QString::fromStdString(name));
                if (edit) {
                    edit->setText(QString::fromStdString(
                        gap == std::string::npos ? "" : rest.substr(gap + 1)));
                }
                report(edit ? "typed " + name : "no " + name);
            } else if (verb == "combo") {
                const auto gap = rest.find(' ');
                const std::string name = rest.substr(0, gap);
                auto* combo = window.findChild<QComboBox*>(QString::fromStdString(name));
                if (combo) {
                    combo->setEditText(QString::fromStdString(
                        gap == std::string::npos ? "" : rest.substr(gap + 1)));
                }
                report(combo ? "typed " + name : "no " + name);
            } else if (verb == "label") {
                auto* label = window.findChild<QLabel*>(QString::fromStdString(rest));
                report("label " + rest + "\t" + (label ? label->text().toStdString() : "?"));
            } else if (verb == "tooltip") {
                auto* widget = window.findChild<QWidget*>(QString::fromStdString(rest));
                if (widget) {
                    // As a pointer resting on it would: some tooltips are made
                    // only when they are about to show.
                    const QPoint inside(1, 1);
                    QHelpEvent hover(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
                    QCoreApplication::sendEvent(widget, &hover);
                    QToolTip::hideText();
                }
                report("tooltip " + rest + "\t" + (widget ? widget->toolTip().toStdString() : "?"));
            } else if (verb == "title") {
                report("title\t" + window.windowTitle().toStdString());
            } else if (verb == "block") {
                // The window thread stuck in a read that never returns, as
                // in a file or device that gives nothing.
                report("blocking");
                int never[2];
                if (::pipe(never) == 0) {
                    char byte = 0;
                    [[maybe_unused]] const ssize_t got = ::read(never[0], &byte, 1);
                }
            } else if (verb == "caption") {
                auto* button = window.findChild<QPushButton*>(QString::fromStdString(rest));
                report("caption " + rest + "\t" + (button ? button->text().toStdString() : "?"));
            } else if (verb == "events") {
                report("events " + std::to_string(events.count));
            } else if (verb == "counts") {
                const auto& c = link.counts();
                report("counts " + std::to_string(c.frames) + " " + std::to_string(c.wrongLength) +
                       " " + std::to_string(c.badChecksum) + " " + std::to_string(c.bytes) + " " +
                       std::to_string(c.shortReads) + " " + std::to_string(c.longReads));
            } else if (verb == "close") {
                window.close();
            } else {
                report("unknown " + command);
            }
        }
    });
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&app] { app.quit(); });
    report("ready");
    return app.exec();
}
