#pragma once

#include "link/frame.h"

#include <QString>

namespace kv7m {

// What reply 81 says about the unit and its firmware, as the information window shows it.
struct UnitInformation {
    QString address;
    QString firmwareDate;
    QString version;
    QString identifier;
    QString firmwareFile;
};

// The address byte of the frame; the date (day.month.year, two digits each below 10), the version
// and the 19-character identifier (code page 1251, ended early by a zero byte) of its data; the
// firmware file named after the identifier without its separators, plus ".a90".
UnitInformation decodeUnitInformation(const Frame& frame);

}  // namespace kv7m
