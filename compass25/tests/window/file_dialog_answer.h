#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace compass::testing {

// Answers the next modal file dialog as a user would, and notes how it asked.
struct DialogAnswer {
    QString title;
    QString folder;
    QStringList filters;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    bool confirmsOverwrite = true;
    bool seen = false;
    // When set, the answer waits until it holds, and `look` sees the dialog
    // then, before the answer.
    std::function<bool(QFileDialog&)> ready;
    std::function<void(QFileDialog&)> look;

    // Tries again while no dialog is up or the dialog has not taken the
    // answer yet.
    void answerWith(const QString& file, int triesLeft = 200) {
        QTimer::singleShot(20, [this, file, triesLeft] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                if (!seen && triesLeft > 0) {
                    answerWith(file, triesLeft - 1);
                }
                return;
            }
            if (ready && !ready(*dialog) && triesLeft > 0) {
                answerWith(file, triesLeft - 1);
                return;
            }
            seen = true;
            if (look) {
                look(*dialog);
            }
            title = dialog->windowTitle();
            folder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            mode = dialog->acceptMode();
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            if (file.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed as a user types it: selectFile() races with the dialog's
            // reading of its folder and can leave the choice empty.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) {
                name->setText(file);
            } else {
                dialog->selectFile(file);
            }
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog checks the choice
            if (dialog->isVisible() && triesLeft > 0) {
                answerWith(file, triesLeft - 1);
            }
        });
    }
};

} // namespace compass::testing
