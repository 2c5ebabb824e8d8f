#include "console_common/widgets/program_start.h"

#include "console_common/drive_root.h"
#include "platform/standard_streams.h"
#include "platform/utf8_path.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>
#include <atomic>
#include <cstdlib>
#include <string>

namespace compass {

namespace {

void print(StandardStream to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    writeText(to, std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
}

// Qt's platform plugins for a screen abort the program when they find none.
bool displayFound(const QString& platformOption, bool displayOption) {
    const QString platform =
        platformOption.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platformOption;
    if (!platform.isEmpty() && !platform.startsWith(QStringLiteral("xcb")) &&
        !platform.startsWith(QStringLiteral("wayland"))) {
        return true; // offscreen, vnc, a frame buffer: no display server needed
    }
    return displayOption || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString noDisplayAdvice(const QString& name) {
    return QStringLiteral("Start it from a desktop session, or without one under a virtual "
                          "screen: xvfb-run -a ") +
           name + QStringLiteral("\n");
}

// Qt's messages are process-wide, and so is what holds them back at the
// start: Qt's handler is a plain function.
struct StartMessages {
    std::atomic<bool> holding{true};
    QStringList held; // written only while holding, before any other thread
};
StartMessages& startMessages() {
    static StartMessages messages;
    return messages;
}

// What was held back, as it came; from then on every message is written at
// once. Qt calls this in the application's constructor once the platform is up.
void writeHeldMessages() {
    StartMessages& messages = startMessages();
    messages.holding = false;
    for (const QString& line : std::as_const(messages.held)) {
        print(StandardStream::Error, line);
    }
    messages.held.clear();
}

// Qt ends its start with an abort, and a word about reinstalling, when the
// platform plugin finds no display to open; before that it has said which
// plugins it could not load. Until the platform is up its messages are held
// back: when it cannot start, the program's own message is the only one.
// Every other message is written as Qt's own handler writes it to a
// terminal.
void endPlainlyWithoutDisplay(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    StartMessages& messages = startMessages();
    if (type == QtFatalMsg &&
        message.contains(QStringLiteral("no Qt platform plugin could be initialized"))) {
        const QString name = QCoreApplication::applicationName();
        const QString display = qEnvironmentVariable("DISPLAY");
        print(StandardStream::Error,
              name + QStringLiteral(": no display found (") +
                  (display.isEmpty() ? QStringLiteral("the display")
                                     : QStringLiteral("DISPLAY ") + display) +
                  QStringLiteral(" cannot be opened). ") + noDisplayAdvice(name));
        std::_Exit(1);
    }
    const QString line = qFormatLogMessage(type, context, message) + QStringLiteral("\n");
    if (messages.holding) {
        if (type != QtFatalMsg) {
            messages.held << line;
            return;
        }
        writeHeldMessages(); // another end: what led to it comes first
    }
    print(StandardStream::Error, line);
}

} // namespace

void preferSocketRepaints() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
}

std::variant<CommandLine, int> readCommandLine(const ProgramDescription& program, int argc,
                                               char** argv) {
    // Before any file or port is opened, the line included.
    openClosedStandardStreams();
    const QString name = QString::fromUtf8(program.name);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(COMPASS_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(program.summary) + QStringLiteral("\n\n") +
                                     QString::fromStdString(recordFolderHelp()));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption factory(
        QStringLiteral("factory"),
        QStringLiteral("Factory mode: show the factory controls (also COMPASS_FACTORY=1)."));
    if (program.factoryOption) {
        parser.addOption(factory);
    }
    // Qt's own options stay Qt's; the application reads them later.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QCommandLineOption platform(QStringLiteral("platform"), QString(), QStringLiteral("name"));
    QCommandLineOption display(QStringLiteral("display"), QString(), QStringLiteral("name"));
    for (QCommandLineOption* qtOption : {&platform, &display}) {
        qtOption->setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(*qtOption);
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // No application exists yet to name the program in the usage line.
    const auto usage = [&] {
        return parser.helpText().replace(QStringLiteral("<executable_name>"), name);
    };

    QString problem;
    if (!parser.parse(arguments)) {
        problem = parser.errorText();
    } else if (!parser.positionalArguments().isEmpty()) {
        problem = QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments()[0]);
    }
    if (!problem.isEmpty()) {
        print(StandardStream::Error,
              name + QStringLiteral(": ") + problem + QStringLiteral("\n\n") + usage());
        return 1;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        print(StandardStream::Output, usage());
        return 0;
    }
    if (parser.isSet(version)) {
        print(StandardStream::Output, name + QStringLiteral(" ") +
                                          QCoreApplication::applicationVersion() +
                                          QStringLiteral("\n"));
        return 0;
    }
    if (!displayFound(parser.value(platform), parser.isSet(display))) {
        print(StandardStream::Error,
              name + QStringLiteral(": no display found (DISPLAY is not set). ") +
                  noDisplayAdvice(name));
        return 1;
    }
    qInstallMessageHandler(endPlainlyWithoutDisplay);
    qAddPreRoutine(writeHeldMessages);
    return CommandLine{program.factoryOption && parser.isSet(factory)};
}

std::variant<std::optional<FolderLock>, int>
lockDriveCFolder(const ProgramDescription& program,
                 const std::optional<std::filesystem::path>& driveC) {
    if (!driveC) {
        return std::optional<FolderLock>{};
    }
    auto taken = FolderLock::take(*driveC, program.name);
    if (auto* lock = std::get_if<FolderLock>(&taken)) {
        return std::optional<FolderLock>(std::move(*lock));
    }
    if (const auto* failed = std::get_if<FolderLock::Failed>(&taken)) {
        writeText(StandardStream::Error, std::string(program.name) + ": " + failed->error +
                                             "; going on without the folder lock\n");
        return std::optional<FolderLock>{};
    }
    const std::string& holder = std::get<FolderLock::Held>(taken).holder;
    const std::string who = holder.empty() ? "another console" : holder;
    const std::string folder = platform::utf8Of(*driveC);
    writeText(StandardStream::Error,
              std::string(program.name) + ": " + who + " already works in " + folder +
                  ", and one folder serves one console at a time. "
                  "To run another console beside it, give it a folder of its own: "
                  "COMPASS_ROOT=/path/to/folder " +
                  program.name + "\n");
    // A window nobody can see would wait for a click forever.
    const QString platform = QGuiApplication::platformName();
    if (platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal")) {
        folderHeldMessageBox(program, QString::fromStdString(folder), QString::fromStdString(who))
            ->exec();
    }
    return 1;
}

std::unique_ptr<QMessageBox> criticalMessageBox(const QString& title, const QString& text) {
    // The 宋体 stand-in draws "_" a row below the descent its metrics give,
    // and a label cuts its last line off at that descent: "COMPASS_ROOT" on
    // the last line read "COMPASS ROOT". An empty line after the text gives
    // the last one its room.
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::Critical, title, text + QStringLiteral("\n"));
    // Plain text, so that nothing in a path or a name is read as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

std::unique_ptr<QMessageBox> folderHeldMessageBox(const ProgramDescription& program,
                                                  const QString& folder, const QString& holder) {
    return criticalMessageBox(
        QString::fromUtf8(program.name),
        QString::fromUtf8("文件夹 %1 已由 %2 使用，同一文件夹同时只能运行一个罗盘程序。\n\n"
                          "要同时运行另一个，请用环境变量 COMPASS_ROOT 为它指定另一个文件夹。")
            .arg(folder, holder));
}

} // namespace compass
