#include "qt_file_dialogs.h"

#include "console_widgets/controls.h"

#include <QDir>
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

QtFileDialogs::QtFileDialogs(std::optional<std::filesystem::path> startFolder)
    : startFolder_(startFolder ? QString::fromStdString(startFolder->string()) : QDir::homePath()) {
}

// Neither dialog asks about an existing file: a capture file is appended to.
std::optional<std::filesystem::path> QtFileDialogs::chooseSaveFile(std::string_view title,
                                                                   std::string_view filter) {
    return chosen(QFileDialog::getSaveFileName(parent_, toQString(title), startFolder_,
                                               toQString(qtNameFilter(filter)), nullptr,
                                               QFileDialog::DontConfirmOverwrite));
}

std::optional<std::filesystem::path> QtFileDialogs::chooseOpenFile(std::string_view title,
                                                                   std::string_view filter) {
    return chosen(QFileDialog::getOpenFileName(parent_, toQString(title), startFolder_,
                                               toQString(qtNameFilter(filter))));
}

} // namespace compass
