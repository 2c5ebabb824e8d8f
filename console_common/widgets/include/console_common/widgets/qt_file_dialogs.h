#pragma once

#include "console_common/file_dialogs.h"

#include <QString>
#include <filesystem>
#include <optional>

class QWidget;

namespace compass {

// The consoles' file dialogs on Qt's own dialogs. Both open in
// `startFolder`, the drive-C folder; without one in the home folder, never in
// whatever folder the program was started from.
class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(std::optional<std::filesystem::path> startFolder);

    void setParent(QWidget* parent) { parent_ = parent; }

    std::optional<std::filesystem::path> chooseSaveFile(std::string_view title,
                                                        std::string_view filter) override;
    std::optional<std::filesystem::path>
    chooseSaveFileAskingToReplace(std::string_view title, std::string_view filter) override;
    std::optional<std::filesystem::path> chooseOpenFile(std::string_view title,
                                                        std::string_view filter) override;

private:
    std::optional<std::filesystem::path> save(std::string_view title, std::string_view filter,
                                              bool askToReplace);

    QString startFolder_;
    QWidget* parent_ = nullptr;
};

} // namespace compass
