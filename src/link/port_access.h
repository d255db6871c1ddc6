#pragma once

#include <QList>
#include <QString>

namespace kv7m {

// A program that has a device open.
struct PortHolder {
    qint64 pid = 0;
    QString program;

    bool operator==(const PortHolder&) const = default;
};

// What the system can tell about why a device may not open for this user.
struct PortAccess {
    // The device exists as a file (false where the system names ports otherwise).
    bool exists = false;
    // Whether this user may read and write it.
    bool permitted = true;
    // The group that owns the device and the user's own name, where the system has them.
    QString deviceGroup;
    QString userName;
    // Whether the device's group may read and write it (and is not the system's own group), so
    // that joining it is the remedy.
    bool groupGrantsAccess = false;
    // Whether the user is in that group by the group database, which a running session only
    // takes up at its next login.
    bool userInGroup = false;
    // Whether this program already runs with that group: then the group is not what is missing.
    bool sessionInGroup = false;
    // Programs that have the device open, where the system tells.
    QList<PortHolder> holders;
};

// Platform matter: on Linux read from the file system and /proc; elsewhere nothing is known.
PortAccess portAccess(const QString& devicePath);

}  // namespace kv7m
