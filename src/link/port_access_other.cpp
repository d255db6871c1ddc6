// Platform file: systems where the program cannot tell more than that a port did not open.
#include "link/port_access.h"

#include <QFileInfo>

namespace kv7m {

PortAccess portAccess(const QString& devicePath)
{
    PortAccess access;
    access.exists = QFileInfo::exists(devicePath);
    return access;
}

}  // namespace kv7m
