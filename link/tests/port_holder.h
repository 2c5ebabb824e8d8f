#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>
#include <grp.h>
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
        process_.start(COMPASS_PORT_HOLDER,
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
    QProcess process_;
    std::string report_;
};

} // namespace compass::testing
