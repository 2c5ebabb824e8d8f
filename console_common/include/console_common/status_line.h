#pragma once

#include <map>
#include <optional>
#include <string>

namespace compass {

// Who writes on a status line.
enum class StatusSource {
    Calibration,    // the calibration buttons and the module's status codes
    RecordFailure,  // a record file that cannot be written
    CaptureProblem, // a capture request that cannot be served
    Port,           // the port button and a lost device
    Solver,         // the version text of an upload
};

// A status line that several sources write. The latest text shows. A source
// whose matter is over withdraws: the line empties if it shows that source's
// text, unless another source still in force says the same words, which then
// owns the line.
class StatusLine {
public:
    // `tooltip`: the explanation; none keeps the one shown.
    void show(StatusSource source, std::string text,
              std::optional<std::string> tooltip = std::nullopt);
    // A new explanation of the text shown.
    void explain(std::string tooltip) { tooltip_ = std::move(tooltip); }
    // True when the line changed.
    bool withdraw(StatusSource source);
    // Empties the line; what is in force stays so.
    void clear();

    const std::string& text() const { return text_; }
    const std::string& tooltip() const { return tooltip_; }

private:
    std::string text_;
    std::string tooltip_;
    std::optional<StatusSource> shownBy_;
    std::map<StatusSource, std::string> inForce_;
};

} // namespace compass
