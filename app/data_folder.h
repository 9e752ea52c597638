#pragma once
// The data folder the launcher was told to use and did not find (a share not mounted,
// a folder renamed): the program asks before anything is made there, rather than
// starting on an empty folder as if the office had no contacts.

#include <QString>

namespace vx::app {

// Asks what to do about `missing`: make it, choose another folder, or quit. Returns the
// folder to work in (made when the user said so), or an empty string to quit.
QString askForMissingDataFolder(const QString& missing);

}  // namespace vx::app
