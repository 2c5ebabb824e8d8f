#include "qt_file_dialogs.h"

#include "console_widgets/controls.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QString>
#include <QTreeView>
#include <algorithm>

namespace compass {

namespace {

// What the columns must show whole: an archived record's name, a size, a
// type and a date as Qt writes them.
const char* const kWidestName = "罗盘数据记录 恢复 2026-12-22 16.33 (12).txt";
const char* const kWidestSize = "1023.99 KiB";
const char* const kWidestType = "txt File";
const char* const kWidestDate = "2026/12/22 16:33";

// Qt's own dialog opens at a size that cuts every column short. Its detail
// view gets columns wide enough for the texts above (or for what the folder
// holds, when that is wider) and the dialog the width to show them all,
// within the screen.
void fitColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr) {
        return; // the desktop's own dialog sizes itself
    }
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    const QFontMetrics metrics(view->font());
    const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    const int icon = view->iconSize().width() > 0 ? view->iconSize().width() : metrics.height();
    const int least[] = {
        metrics.horizontalAdvance(QString::fromUtf8(kWidestName)) + icon + padding,
        metrics.horizontalAdvance(QString::fromUtf8(kWidestSize)) + padding,
        metrics.horizontalAdvance(QString::fromUtf8(kWidestType)) + padding,
        metrics.horizontalAdvance(QString::fromUtf8(kWidestDate)) + padding,
    };
    const auto fit = [view, header, least] {
        int columns = 0;
        for (int section = 0; section < header->count(); ++section) {
            view->resizeColumnToContents(section);
            header->resizeSection(
                section, std::max(section < 4 ? least[section] : 0, header->sectionSize(section)));
            columns += header->isSectionHidden(section) ? 0 : header->sectionSize(section);
        }
        return columns;
    };
    const int columns = fit();
    // The folder is read after the dialog opens: its names may be wider.
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        QObject::connect(model, &QFileSystemModel::directoryLoaded, view, fit);
    }

    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // Beside the columns: the side bar of places, the frame and the scroll bar.
    const int sideBar = metrics.horizontalAdvance(QStringLiteral("M")) * 16;
    const int width = std::min(available.width() * 9 / 10, columns + sideBar + 6 * padding);
    const int height = std::min(available.height() * 8 / 10, metrics.height() * 30);
    dialog.resize(std::max(width, dialog.sizeHint().width()),
                  std::max(height, dialog.sizeHint().height()));
}

std::optional<std::filesystem::path> run(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString file = dialog.selectedFiles().constFirst();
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
    QFileDialog dialog(parent_, toQString(title), startFolder_, toQString(qtNameFilter(filter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return run(dialog);
}

std::optional<std::filesystem::path> QtFileDialogs::chooseOpenFile(std::string_view title,
                                                                   std::string_view filter) {
    QFileDialog dialog(parent_, toQString(title), startFolder_, toQString(qtNameFilter(filter)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog);
}

} // namespace compass
