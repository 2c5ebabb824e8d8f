#include "qt_file_dialogs.h"

#include "console_widgets/controls.h"

#include <QFileDialog>
#include <QString>

namespace compass {

namespace {

std::optional<std::filesystem::path> chosen(const QString& file) {
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(file.toStdString());
}

} // namespace

// Neither dialog asks about an existing file: a capture file is appended to.
std::optional<std::filesystem::path> QtFileDialogs::chooseSaveFile(std::string_view title,
                                                                   std::string_view filter) {
    return chosen(QFileDialog::getSaveFileName(parent_, toQString(title), QString(),
                                               toQString(qtNameFilter(filter)), nullptr,
                                               QFileDialog::DontConfirmOverwrite));
}

std::optional<std::filesystem::path> QtFileDialogs::chooseOpenFile(std::string_view title,
                                                                   std::string_view filter) {
    return chosen(QFileDialog::getOpenFileName(parent_, toQString(title), QString(),
                                               toQString(qtNameFilter(filter))));
}

} // namespace compass
