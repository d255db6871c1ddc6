// Platform file: POSIX.
#include "common/replace_process.h"

#include <cerrno>

#include <unistd.h>

namespace kv7m {

int replaceProcess(const QByteArray& program)
{
    const char* name = program.constData();
    ::execlp(name, name, static_cast<char*>(nullptr));
    // execlp returns only when it fails, so errno still holds the reason.
    return errno;
}

}  // namespace kv7m
