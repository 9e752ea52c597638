#pragma once
// The password of the office's server, asked when the server wants one and the station
// keeps none (~/.pgpass, PGPASSFILE, PGPASSWORD): a dialog with a hidden entry. The answer
// goes to the connection only; it is never written or logged. Escape (Cancel) gives none,
// and the program then ends as it does on a file that cannot be opened.

#include <string>

class QWidget;

namespace vx::app {

// Asks for the password of `server`; `attempt` above 1 says the last one was refused.
// False when the user cancelled. The dialog's own copy of the text is cleared on return.
bool askServerPassword(const std::string& server, int attempt, std::string& password,
                       QWidget* parent = nullptr);

}  // namespace vx::app
