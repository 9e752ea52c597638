#pragma once
// The file dialogs of the import, the exports and a print to a file: the dialog opens over
// the window that asks and answers through `chosen` once a file is chosen (never when given
// up; `givenUp` is told that instead), so no
// event loop runs inside the caller and nothing waits while it is up. The dialog is
// Qt's own rather than the desktop's: it looks the same on every desktop and a test
// can fill it in as a user would (findOpenFileDialog()).

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/runtime/error_manager.h"

class QFileDialog;
class QWidget;

namespace vx::ui {

enum class FileChoice { Open, Save };

// Opens the dialog over `over`'s window; `filters` as QFileDialog takes them
// ("CSV files (*.csv)"). A saved file gets the chosen filter's extension when typed
// without one; a file that is there already is replaced only when the user says so,
// asked through `errors` once the dialog has closed. `chosen` gets the file and the
// filter it was chosen under. `proposed` (a name, or a path) is selected when the dialog
// opens; `givenUp` runs when the dialog is cancelled or a replacement is refused.
void chooseFile(QWidget* over, runtime::ErrorManager& errors, FileChoice choice,
                const QString& caption, const QStringList& filters,
                std::function<void(const QString& path, const QString& filter)> chosen,
                const QString& proposed = {}, std::function<void()> givenUp = {});

// The file dialog chooseFile() has open, or nullptr.
QFileDialog* findOpenFileDialog();

}  // namespace vx::ui
