#include "console_common/widgets/qt_file_dialogs.h"

#include "console_common/widgets/controls.h"
#include "platform/utf8_path.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <array>

namespace compass {

namespace {

// What the columns must show whole: an archived record's name, a size, a
// type and a date as Qt writes them.
const char* const kWidestName = "罗盘数据记录 恢复 2026-12-22 16.33 (12).txt";
const char* const kWidestSize = "1023.99 KiB";
const char* const kWidestType = "纯文本文档";
const char* const kWidestDate = "2026/12/22 16:33";

// Qt's file list writes a date in the system's locale, whatever the language
// the program speaks ("31 Dec 2026 17:43:14" under LANG=C), and a size below
// a KiB and a folder's type in English ("16 bytes", "Folder", which its
// Chinese translation lacks); here they are written in the program's own
// Chinese, as the files' type names are.
class ChineseFileList final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int kSizeColumn = 1;
        constexpr int kTypeColumn = 2;
        constexpr int kDateColumn = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr || role != Qt::DisplayRole) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex file = mapToSource(index);
        if (index.column() == kDateColumn) {
            return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        }
        if (index.column() == kTypeColumn && files->isDir(file)) {
            return QStringLiteral("文件夹");
        }
        if (index.column() == kSizeColumn && !files->isDir(file) && files->size(file) < 1024) {
            return QLocale().toString(files->size(file)) + QStringLiteral(" 字节");
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt's own dialog opens at a size that cuts every column short. Its detail
// view gets columns wide enough for the texts above (or for what the folder
// holds, when that is wider), and once it shows, the dialog grows by what
// its view lacks to show them all, within the screen.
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
    const std::array<int, 4> least = {
        metrics.horizontalAdvance(QString::fromUtf8(kWidestName)) + icon + padding,
        metrics.horizontalAdvance(QString::fromUtf8(kWidestSize)) + padding,
        metrics.horizontalAdvance(QString::fromUtf8(kWidestType)) + padding,
        metrics.horizontalAdvance(QString::fromUtf8(kWidestDate)) + padding,
    };
    const auto fit = [&dialog, view, header, least] {
        int columns = 0;
        for (int section = 0; section < header->count(); ++section) {
            view->resizeColumnToContents(section);
            const int wanted = section < 4 ? least[static_cast<std::size_t>(section)] : 0;
            header->resizeSection(section, std::max(wanted, header->sectionSize(section)));
            columns += header->isSectionHidden(section) ? 0 : header->sectionSize(section);
        }
        if (!dialog.isVisible()) {
            return;
        }
        const int lacking = columns - view->viewport()->width();
        const QScreen* screen = dialog.screen();
        const QRect available = screen ? screen->availableGeometry() : QRect();
        if (lacking > 0) {
            const int width = dialog.width() + lacking;
            dialog.resize(available.isEmpty() ? width : std::min(width, available.width()),
                          dialog.height());
        }
    };
    // A height for some 20 names; the width follows once the dialog shows.
    dialog.resize(dialog.sizeHint().width(),
                  std::max(dialog.sizeHint().height(), metrics.height() * 30));
    QTimer::singleShot(0, &dialog, fit);
    // The folder is read after the dialog opens: its names may be wider.
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        QObject::connect(model, &QFileSystemModel::directoryLoaded, view, fit);
    }
}

std::optional<std::filesystem::path> run(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    // Only Qt's own dialog uses it; a desktop's dialog writes its own dates.
    dialog.setProxyModel(new ChineseFileList(&dialog));
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString file = dialog.selectedFiles().constFirst();
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return platform::pathFromUtf8(file.toStdString());
}

} // namespace

QtFileDialogs::QtFileDialogs(std::optional<std::filesystem::path> startFolder)
    : startFolder_(startFolder ? QString::fromStdString(platform::utf8Of(*startFolder))
                               : QDir::homePath()) {}

std::optional<std::filesystem::path>
QtFileDialogs::save(std::string_view title, std::string_view filter, bool askToReplace) {
    QFileDialog dialog(parent_, toQString(title), startFolder_, toQString(qtNameFilter(filter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own question, in its Chinese translation ("%1 已存在。
    // 您想要替换它吗？", "是(&Y)" and "否(&N)"); a "否" leaves the dialog open.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !askToReplace);
    return run(dialog);
}

// Asks nothing about an existing file, as designed: a capture file is
// appended to.
std::optional<std::filesystem::path> QtFileDialogs::chooseSaveFile(std::string_view title,
                                                                   std::string_view filter) {
    return save(title, filter, false);
}

std::optional<std::filesystem::path>
QtFileDialogs::chooseSaveFileAskingToReplace(std::string_view title, std::string_view filter) {
    return save(title, filter, true);
}

std::optional<std::filesystem::path> QtFileDialogs::chooseOpenFile(std::string_view title,
                                                                   std::string_view filter) {
    QFileDialog dialog(parent_, toQString(title), startFolder_, toQString(qtNameFilter(filter)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog);
}

} // namespace compass
