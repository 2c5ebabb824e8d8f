#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>
#include <variant>

namespace compass::sim {

// The simulated line: a pseudo-terminal whose slave device is linked as comN
// in the ports folder, where the consoles find it by its port number. The link
// goes when this object does.
class PtyLink {
public:
    static std::variant<std::unique_ptr<PtyLink>, std::string>
    create(const std::filesystem::path& portsFolder, int port, int baud);
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    int master() const { return master_; }
    const std::string& device() const { return device_; }
    const std::filesystem::path& link() const { return link_; }

    // Whether a console holds the slave device open now.
    bool consolePresent() const;
    // Drops what was written but not yet read on the console's side.
    void discardUnread() const;
    // The baud rate the console set on its side; empty when it is none of the standard ones.
    std::optional<int> consoleBaud() const;

    // An unplugged adapter: the link goes and the line hangs up (the console
    // reading it sees its device go away). The lock on the name stays.
    void vanish();
    // Plugged in again: a line under the same device name when it can be had
    // (a console takes another for another device), linked as before. What
    // went wrong, or nothing.
    std::optional<std::string> comeBack(int baud);
    bool vanished() const { return master_ < 0; }

private:
    PtyLink() = default;
    // What went wrong, or nothing.
    std::optional<std::string> openTerminal(int baud);
    std::optional<std::string> linkAs(const std::filesystem::path& portsFolder, int port);
    void removeOwnLink();

    int master_ = -1;
    int lock_ = -1;
    std::string device_;
    std::filesystem::path link_;
    std::filesystem::path lockPath_;
    std::filesystem::path portsFolder_;
    int port_ = 0;
};

// The termios speed constant of a standard rate.
std::optional<speed_t> speedOf(int baud);

} // namespace compass::sim
