// Platform file (Linux): who may use a serial device and who holds it open.
#include "link/port_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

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
    if (::stat(path.constData(), &info) != 0)
        return access;
    if (const group* owner = ::getgrgid(info.st_gid))
        access.deviceGroup = QString::fromLocal8Bit(owner->gr_name);
    access.groupGrantsAccess = info.st_gid != 0 && (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
    if (const passwd* user = ::getpwuid(::geteuid())) {
        access.userName = QString::fromLocal8Bit(user->pw_name);
        std::vector<gid_t> groups(64);
        int count = int(groups.size());
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
            groups.resize(std::size_t(count));
            ::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count);
        }
        groups.resize(std::size_t(std::max(count, 0)));
        access.userInGroup = std::find(groups.cbegin(), groups.cend(), info.st_gid) != groups.cend();
    }
    std::vector<gid_t> session(std::size_t(std::max(::getgroups(0, nullptr), 0)));
    const int sessionCount = ::getgroups(int(session.size()), session.data());
    session.resize(std::size_t(std::max(sessionCount, 0)));
    access.sessionInGroup =
        ::getegid() == info.st_gid || std::find(session.cbegin(), session.cend(), info.st_gid) != session.cend();
    access.holders = holdersOf(canonical);
    return access;
}

}  // namespace kv7m
