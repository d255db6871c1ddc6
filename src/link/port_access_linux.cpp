// Platform file (Linux): who may use a serial device and who holds it open.
#include "link/port_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv7m {

namespace {

QList<PortHolder> holdersOf(const QString& canonicalPath)
{
    // Only the processes whose descriptors this user may see; others are not named.
    QList<PortHolder> holders;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pidText : pids) {
        bool ok = false;
        const qint64 pid = pidText.toLongLong(&ok);
        if (!ok)
            continue;
        const QDir fds(proc.filePath(pidText + QStringLiteral("/fd")));
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : entries) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() != canonicalPath)
                continue;
            QFile comm(proc.filePath(pidText + QStringLiteral("/comm")));
            QString program;
            if (comm.open(QIODevice::ReadOnly))
                program = QString::fromLocal8Bit(comm.readAll()).trimmed();
            holders.append({pid, program});
            break;
        }
    }
    return holders;
}

}  // namespace

PortAccess portAccess(const QString& devicePath)
{
    PortAccess access;
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    access.exists = !canonical.isEmpty();
    if (!access.exists)
        return access;
    const QByteArray path = QFile::encodeName(canonical);
    access.permitted = ::access(path.constData(), R_OK | W_OK) == 0;
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        if (const group* owner = ::getgrgid(info.st_gid))
            access.deviceGroup = QString::fromLocal8Bit(owner->gr_name);
    }
    if (const passwd* user = ::getpwuid(::geteuid()))
        access.userName = QString::fromLocal8Bit(user->pw_name);
    access.holders = holdersOf(canonical);
    return access;
}

}  // namespace kv7m
