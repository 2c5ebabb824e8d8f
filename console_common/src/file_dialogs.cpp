#include "console_common/file_dialogs.h"

namespace compass {

std::string qtNameFilter(std::string_view filter) {
    std::string result;
    while (!filter.empty()) {
        const std::size_t bar = filter.find('|');
        const std::string_view description = filter.substr(0, bar);
        std::string_view pattern;
        if (bar == std::string_view::npos) {
            filter = {};
        } else {
            filter.remove_prefix(bar + 1);
            const std::size_t next = filter.find('|');
            pattern = filter.substr(0, next);
            filter.remove_prefix(next == std::string_view::npos ? filter.size() : next + 1);
        }
        if (!result.empty()) {
            result += ";;";
        }
        // Qt takes the pattern from the parentheses that end a filter and
        // shows the filter as it is written: a description that already ends
        // with its pattern is handed on alone, not with it a second time.
        std::string named(1, '(');
        named += pattern;
        named += ')';
        result += description;
        if (!description.ends_with(named)) {
            result += ' ';
            result += named;
        }
    }
    return result;
}

} // namespace compass
