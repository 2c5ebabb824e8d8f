#include "sim/pty_link.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <system_error>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace compass::sim {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::pair<int, speed_t>, 30> kSpeeds{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

std::optional<speed_t> speedOf(int baud) {
    for (const auto& [rate, speed] : kSpeeds) {
        if (rate == baud) {
            return speed;
        }
    }
    return std::nullopt;
}

std::variant<std::unique_ptr<PtyLink>, std::string> PtyLink::create(const fs::path& portsFolder,
                                                                    int port, int baud) {
    std::unique_ptr<PtyLink> line(new PtyLink);
    if (auto problem = line->openTerminal(baud)) {
        return std::move(*problem);
    }
    if (auto problem = line->linkAs(portsFolder, port)) {
        return std::move(*problem);
    }
    return line;
}

std::optional<std::string> PtyLink::openTerminal(int baud) {
    if (master_ >= 0) {
        ::close(master_);
    }
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        return systemError("cannot make a pseudo-terminal");
    }
    std::array<char, 128> name{};
    if (::ptsname_r(master_, name.data(), name.size()) != 0) {
        return systemError("pseudo-terminal without a name");
    }
    device_ = name.data();

    // Raw bytes both ways from the start, so nothing the module sends before a
    // console sets the line up is echoed or translated. Closing the slave again
    // leaves the line without a console until one opens it.
    const int slave = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        return systemError("cannot open " + device_);
    }
    termios settings{};
    ::tcgetattr(slave, &settings);
    ::cfmakeraw(&settings);
    const speed_t speed = speedOf(baud).value_or(B9600);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    ::tcsetattr(slave, TCSANOW, &settings);
    ::close(slave);
    return std::nullopt;
}

// The pseudo-terminal linked as comN in the ports folder.
std::optional<std::string> PtyLink::linkAs(const fs::path& portsFolder, int port) {
    std::error_code error;
    fs::create_directories(portsFolder, error);
    if (error) {
        return "cannot make the ports folder " + portsFolder.string() + ": " + error.message();
    }
    const std::string linkName = "com" + std::to_string(port);
    const fs::path link = portsFolder / linkName;
    portsFolder_ = portsFolder;
    port_ = port;

    // Each simulator holds a lock beside its link; the lock goes with the
    // process, however it ends, so a link whose lock is free was left by one
    // that was killed, even when its pseudo-terminal's number has been reused.
    const fs::path lockPath = portsFolder / ("." + linkName + ".lock");
    bool leftBySimulator = false;
    if (lock_ < 0) {
        leftBySimulator = fs::exists(lockPath, error);
        lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock_ < 0) {
            return systemError("cannot make " + lockPath.string());
        }
        if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
            return link.string() + " belongs to another compass-sim; choose another --port";
        }
        lockPath_ = lockPath;
    }

    if (fs::is_symlink(fs::symlink_status(link, error))) {
        // A link that leads to a device someone else made is that one's port.
        const fs::path target = fs::read_symlink(link, error);
        const bool stale =
            leftBySimulator || !fs::exists(link, error) || target == fs::path(device_);
        if (!stale) {
            return link.string() + " is taken (it leads to " + target.string() +
                   "); choose another --port";
        }
        // Left in place: the rename below replaces it in one step, so the
        // name never goes missing for a console that looks meanwhile.
    } else if (fs::exists(fs::symlink_status(link, error))) {
        return link.string() + " is taken; choose another --port";
    }
    // Made under another name and renamed, so a console never sees a half-made link.
    const fs::path temporary =
        portsFolder / (".com" + std::to_string(port) + "." + std::to_string(::getpid()));
    fs::remove(temporary, error);
    fs::create_symlink(device_, temporary, error);
    if (error) {
        return "cannot link " + link.string() + ": " + error.message();
    }
    fs::rename(temporary, link, error);
    if (error) {
        fs::remove(temporary, error);
        return "cannot link " + link.string() + ": " + error.message();
    }
    link_ = link;
    return std::nullopt;
}

void PtyLink::removeOwnLink() {
    if (!link_.empty()) {
        std::error_code error;
        // Only our own link: another simulator may have taken the name since.
        if (fs::read_symlink(link_, error) == fs::path(device_) && !error) {
            fs::remove(link_, error);
        }
    }
}

void PtyLink::vanish() {
    removeOwnLink();
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

std::optional<std::string> PtyLink::comeBack(int baud) {
    // The system gives the lowest free number, and the one given up at the
    // vanish is free once the console has closed it: taking the numbers below
    // it on the way (and giving them back) reaches it, unless another
    // program took it meanwhile.
    constexpr int kMostTries = 64;
    const std::string before = device_;
    std::vector<std::pair<int, std::string>> passed;
    std::optional<std::string> problem;
    for (int tries = 0; tries < kMostTries; ++tries) {
        if ((problem = openTerminal(baud))) {
            break;
        }
        if (device_ == before) {
            break;
        }
        passed.emplace_back(master_, device_);
        master_ = -1;
    }
    if (master_ < 0 && !passed.empty()) {
        std::tie(master_, device_) = passed.front();
        passed.erase(passed.begin());
        problem.reset();
    }
    for (const auto& [fd, name] : passed) {
        ::close(fd);
    }
    if (problem) {
        vanish();
        return problem;
    }
    return linkAs(portsFolder_, port_);
}

PtyLink::~PtyLink() {
    removeOwnLink();
    if (lock_ >= 0) {
        if (!lockPath_.empty()) {
            std::error_code error;
            fs::remove(lockPath_, error);
        }
        ::close(lock_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

bool PtyLink::consolePresent() const {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, 0) < 0) {
        return false;
    }
    return (fd.revents & POLLHUP) == 0;
}

void PtyLink::discardUnread() const {
    ::tcflush(master_, TCOFLUSH);
}

std::optional<int> PtyLink::consoleBaud() const {
    termios settings{};
    if (::tcgetattr(master_, &settings) != 0) {
        return std::nullopt;
    }
    const speed_t speed = ::cfgetospeed(&settings);
    for (const auto& [rate, constant] : kSpeeds) {
        if (constant == speed) {
            return rate;
        }
    }
    return std::nullopt;
}

} // namespace compass::sim
