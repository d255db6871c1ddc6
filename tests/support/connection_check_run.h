#pragma once

#include "protocol/connection_check.h"

#include <QList>
#include <QSignalSpy>

namespace kv7m::test {

// A whole baud search at every rate, with room for a loaded machine.
inline constexpr int kCheckMs = 60000;

// Waits for a check to end; one that could not start has ended already.
inline bool runToEnd(ConnectionCheck& check)
{
    return !check.running() || QSignalSpy(&check, &ConnectionCheck::finished).wait(kCheckMs);
}

inline QList<ConnectionFinding::Kind> kindsOf(const QList<ConnectionFinding>& findings)
{
    QList<ConnectionFinding::Kind> kinds;
    for (const ConnectionFinding& finding : findings)
        kinds.append(finding.kind);
    return kinds;
}

}  // namespace kv7m::test
