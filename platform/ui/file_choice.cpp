/*
 * Opens a non-native Qt file dialog without blocking the caller and reports the outcome through
 * callbacks. The dialog's signals drive the rest: an accepted path may first go through a replace
 * question, then reaches one callback, while cancelling or refusing reaches the other. The error
 * manager is captured by reference, so it must outlive the dialog. An object name shared by both
 * functions lets an open dialog be found again among the top-level widgets.
 */
#include "platform/ui/file_choice.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

namespace vx::ui {

namespace {
constexpr const char* kDialogName = "?FILEDIALOG";

// "CSV files (*.csv)" -> "csv"; empty for "All files (*)".
QString suffixOf(const QString& filter) {
    // Only the first pattern counts: "Text (*.txt *.csv)" gives "txt".
    const QRegularExpressionMatch m = QRegularExpression(R"(\*\.(\w+))").match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}
}  // namespace

void chooseFile(QWidget* over, runtime::ErrorManager& errors, FileChoice choice,
                const QString& caption, const QStringList& filters,
                std::function<void(const QString& path, const QString& filter)> chosen,
                const QString& proposed, std::function<void()> givenUp) {
    auto* dialog = new QFileDialog(over ? over->window() : nullptr, caption);
    dialog->setObjectName(kDialogName);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilters(filters);
    if (choice == FileChoice::Save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Asked through the error manager, as every question is, not by a box of the
        // dialog's own.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        // A name typed without an extension gets the one of the filter chosen.
        dialog->setDefaultSuffix(suffixOf(filters.value(0)));
        // Keeps the suffix in step with the filter: switching from "CSV files (*.csv)" to "All
        // files (*)" clears it, so a name stays as typed.
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                         [dialog](const QString& f) { dialog->setDefaultSuffix(suffixOf(f)); });
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    if (!proposed.isEmpty()) {
        const QFileInfo at(proposed);
        // "/tmp/out.csv" opens /tmp with out.csv selected; a relative name leaves the directory
        // alone.
        if (at.isAbsolute()) dialog->setDirectory(at.absolutePath());
        dialog->selectFile(at.isAbsolute() ? at.fileName() : proposed);
    }
    QPointer<QFileDialog> guard(dialog);
    QObject::connect(
        dialog, &QFileDialog::fileSelected, dialog,
        [guard, &errors, choice, chosen = std::move(chosen), givenUp](const QString& path) {
            const QString filter = guard ? guard->selectedNameFilter() : QString();
            // The path already carries the default suffix, so typing "out" under a csv filter
            // tests for "out.csv".
            if (choice == FileChoice::Save && QFileInfo::exists(path) &&
                errors.show("Replace File", "%File is there already. Replace it?",
                            runtime::MessageKind::Question,
                            {path.toStdString(), {}, {}}) != runtime::Answer::Yes) {
                if (givenUp) givenUp();
                return;
            }
            if (chosen) chosen(path, filter);
        });
    // Accepting does not emit rejected, so this and the refusal above never both run for one
    // dialog.
    if (givenUp) QObject::connect(dialog, &QDialog::rejected, dialog, givenUp);
    dialog->open();  // window-modal over the asking window, without a loop of its own
}

QFileDialog* findOpenFileDialog() {
    // The visibility test skips a closed dialog still awaiting its deferred deletion.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(top))
            if (d->objectName() == kDialogName && d->isVisible()) return d;
    return nullptr;
}

}  // namespace vx::ui
