#ifndef AUTOSTARTENTRY_H
#define AUTOSTARTENTRY_H

#include <QString>

// The entry that has the desktop start the program, quietly (-a), when the
// member's session opens. On Windows the value "Tolvi" of the per-user Run
// key; elsewhere an XDG autostart desktop entry named after the program,
// $XDG_CONFIG_HOME/autostart/<id>.desktop, which the freedesktop.org
// desktops read at log-in.
class AutostartEntry
{
public:
    static QString getLocation();

    // Enabled: the entry starts the running executable with -a. Disabled:
    // the Run key's value is left empty, the desktop entry is removed.
    // False when the entry could not be written or removed.
    static bool write(bool enabled);

    // The desktop entry that starts executable with -a, its path quoted and
    // escaped as the desktops' entry format asks of an Exec key.
    static QString getDesktopEntry(const QString &executable);
};

#endif // AUTOSTARTENTRY_H
