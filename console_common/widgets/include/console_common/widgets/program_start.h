#pragma once

#include "platform/folder_lock.h"

#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

class QMessageBox;

namespace compass {

// What a console program is, for its command line and its messages.
struct ProgramDescription {
    const char* name;    // "compass25"
    const char* summary; // one line for --help
    bool factoryOption;  // whether it offers --factory
};

struct CommandLine {
    bool factory = false;
};

// Reads the command line before Qt starts, so that --help and --version need
// no display. An exit status instead of the options means: end now (0 after
// --help or --version; 1 after a wrong argument or when no display is found,
// with the reason and the usage on stderr). When the options are given back,
// a display that is named but cannot be opened ends Qt's start the same
// way, with status 1, instead of Qt's abort.
std::variant<CommandLine, int> readCommandLine(const ProgramDescription& program, int argc,
                                               char** argv);

// Before the application exists: the window's repaints go to an X server
// over its socket instead of through shared memory, unless
// QT_XCB_NO_MITSHM is set already. Each shared-memory repaint is answered by
// an event that wakes two threads of the program; the banner alone repaints
// ten times a second, all day, and the repaints are small.
void preferSocketRepaints();

// The folder lock of the drive-C folder, once the application exists. When
// another console holds the folder, says so on stderr and in a message box
// and gives the exit status 1; no file is touched then. A folder that cannot
// be locked at all is said on stderr and the program goes on without the lock.
std::variant<std::optional<FolderLock>, int>
lockDriveCFolder(const ProgramDescription& program,
                 const std::optional<std::filesystem::path>& driveC);

// A message box of the programs' start: `text` as plain text, every
// character of it shown.
std::unique_ptr<QMessageBox> criticalMessageBox(const QString& title, const QString& text);

// The message box of a second console on a held folder: the folder, its
// holder and the way out (COMPASS_ROOT).
std::unique_ptr<QMessageBox> folderHeldMessageBox(const ProgramDescription& program,
                                                  const QString& folder, const QString& holder);

} // namespace compass
