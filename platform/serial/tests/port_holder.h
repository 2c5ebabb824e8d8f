#pragma once

#include "test_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace compass::testing {

// Another program on the line: the helper opens a port number in a process of
// its own and reports "opened" or "failed <kind> <group>".
class PortHolder {
public:
    enum class Mode { Hold, Probe };

    PortHolder(Mode mode, int portNumber, const std::filesystem::path& portsFolder,
               bool asNobody = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("COMPASS_PORTS", QString::fromStdString(portsFolder.string()));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setChildProcessModifier([asNobody] {
            // Ends with the test, also when the test itself crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            constexpr gid_t kNobody = 65534;
            if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                             ::setuid(kNobody) != 0)) {
                ::_exit(77);
            }
        });
        process_.start(program(asNobody),
                       {mode == Mode::Hold ? "hold" : "probe", QString::number(portNumber)});
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        report_ = process_.readLine().trimmed().toStdString();
    }
    ~PortHolder() { release(); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    // "opened", or "failed <kind> <group>"; empty when the helper said nothing.
    const std::string& report() const { return report_; }

    void release() {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

private:
    // The build folder may lie where nobody cannot reach (a home folder, a
    // private checkout), so nobody runs a copy in a folder open to all.
    QString program(bool asNobody) {
        namespace fs = std::filesystem;
        if (!asNobody) {
            return COMPASS_PORT_HOLDER;
        }
        copyFolder_.emplace();
        const fs::path copy = copyFolder_->path() / "port_holder";
        fs::copy_file(COMPASS_PORT_HOLDER, copy);
        fs::permissions(copyFolder_->path(), fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(copy, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        return QString::fromStdString(copy.string());
    }

    std::optional<TestFolder> copyFolder_;
    QProcess process_;
    std::string report_;
};

} // namespace compass::testing
