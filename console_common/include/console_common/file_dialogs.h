#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace compass {

// A "description|pattern|description|pattern" filter as Qt's file dialogs
// take it: "description (pattern);;description (pattern)", a description
// that ends with "(pattern)" already as it is ("文本文件(*.txt)").
std::string qtNameFilter(std::string_view filter);

// The consoles' file dialogs, so that tests can answer them with a chosen
// path or a cancel. `filter` is in the "description|pattern" form of
// console25_text::kCaptureFileFilter.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Empty on a cancel. Asks nothing about an existing file, as designed: a
    // capture file is appended to.
    virtual std::optional<std::filesystem::path> chooseSaveFile(std::string_view title,
                                                                std::string_view filter) = 0;
    // For a file written anew (a view's picture or export): the same dialog,
    // which asks before an existing file is replaced; declined, the user
    // chooses again or cancels.
    virtual std::optional<std::filesystem::path>
    chooseSaveFileAskingToReplace(std::string_view title, std::string_view filter) = 0;
    virtual std::optional<std::filesystem::path> chooseOpenFile(std::string_view title,
                                                                std::string_view filter) = 0;
};

} // namespace compass
