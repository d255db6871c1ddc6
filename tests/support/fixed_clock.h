/*
 * A clock that reports whatever time holds, so each test sees one fixed moment.
 */
#pragma once

#include "common/clock.h"

namespace kv7m::test {

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))) : time(std::move(at)) {}
    QDateTime now() const override { return time; }
    // Public, so a test can move the clock by assigning it.
    QDateTime time;
};

}  // namespace kv7m::test
