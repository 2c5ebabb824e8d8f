/*
 * Keeps the displayed text and the source behind it, along with the latest text of sources not yet
 * withdrawn.
 */
#include "console_common/status_line.h"

#include <utility>

namespace compass {

void StatusLine::show(StatusSource source, std::string text, std::optional<std::string> tooltip) {
    inForce_[source] = text;
    text_ = std::move(text);
    if (tooltip) {
        tooltip_ = std::move(*tooltip);
    }
    shownBy_ = source;
}

bool StatusLine::withdraw(StatusSource source) {
    if (inForce_.erase(source) == 0 || shownBy_ != source) {
        return false;
    }
    // Another source with the same text takes over the line, so it stays up; a differing text is
    // not brought back.
    for (const auto& [other, said] : inForce_) {
        if (said == text_) {
            shownBy_ = other;
            return false;
        }
    }
    clear();
    return true;
}

void StatusLine::clear() {
    text_.clear();
    tooltip_.clear();
    shownBy_.reset();
}

} // namespace compass
