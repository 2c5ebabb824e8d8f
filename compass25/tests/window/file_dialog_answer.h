#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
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
    // When the dialog asks whether to replace the file: the answer, and
    // `lookAtQuestion` sees the question before it. Declined, the user then
    // cancels the dialog.
    bool replace = true;
    std::function<void(QMessageBox&)> lookAtQuestion;
    QString question; // as asked; empty when nothing was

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
            answerQuestionOf(dialog);
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog checks the choice
            if (!question.isEmpty() && !replace) {
                dialog->reject();
            } else if (dialog->isVisible() && triesLeft > 0) {
                answerWith(file, triesLeft - 1);
            }
        });
    }

private:
    // The question comes up inside the dialog's accept(), modal over it;
    // nothing is answered once the dialog closed without asking.
    void answerQuestionOf(QPointer<QFileDialog> dialog, int triesLeft = 200) {
        QTimer::singleShot(20, [this, dialog, triesLeft] {
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->parent() != dialog) {
                if (triesLeft > 0) {
                    answerQuestionOf(dialog, triesLeft - 1);
                }
                return;
            }
            question = box->text();
            if (lookAtQuestion) {
                lookAtQuestion(*box);
            }
            QAbstractButton* answer = box->button(replace ? QMessageBox::Yes : QMessageBox::No);
            if (answer != nullptr) {
                answer->click();
            } else {
                box->reject();
            }
        });
    }
};

} // namespace compass::testing
