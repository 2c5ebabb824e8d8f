#pragma once

#include <string>
#include <utility>

namespace compass {

// The outcome of a file operation: success, or an error text the caller can show.
class [[nodiscard]] IoStatus {
public:
    static IoStatus success() { return IoStatus{}; }
    static IoStatus failure(std::string message) { return IoStatus{std::move(message)}; }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return message_; }

private:
    IoStatus() = default;
    explicit IoStatus(std::string message) : failed_(true), message_(std::move(message)) {}
    bool failed_ = false;
    std::string message_;
};

} // namespace compass
