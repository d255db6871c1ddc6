#pragma once

#include <QByteArray>

namespace kv7m {

// Runs `program`, looked up along the executable search path and given no arguments but its own
// name, in place of this process: on success it never returns. On failure it returns the system's
// error number (errno) and this process goes on. One file per platform implements it.
int replaceProcess(const QByteArray& program);

}  // namespace kv7m
