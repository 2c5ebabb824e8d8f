/*
 * Asks the user for a file to save or open and returns its path, or nothing if none was chosen.
 */
#pragma once

#include "compass25/compensation_upload.h"

class QWidget;

namespace compass {

// The factory procedure's file dialogs on Qt's own dialogs.
class QtFileDialogs final : public FileDialogs {
public:
    void setParent(QWidget* parent) { parent_ = parent; }

    std::optional<std::filesystem::path> chooseSaveFile(std::string_view title,
                                                        std::string_view filter) override;
    std::optional<std::filesystem::path> chooseOpenFile(std::string_view title,
                                                        std::string_view filter) override;

private:
    // Null until setParent() is called; this class does not delete it.
    QWidget* parent_ = nullptr;
};

} // namespace compass
