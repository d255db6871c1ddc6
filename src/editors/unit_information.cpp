/*
 * Decodes a unit information reply: the address from the frame, date and version from data bytes
 * 0–3, a 19-byte identifier after them, and a firmware file name built from the identifier's
 * three-character groups.
 */
#include "editors/unit_information.h"

#include "measurements/cp1251.h"
#include "measurements/number_format.h"

namespace kv7m {

namespace {

constexpr int kIdentifierOffset = 4;
constexpr int kIdentifierLength = 19;
// The identifier is five groups of three characters with a separator between them.
constexpr int kGroupLength = 3;
constexpr int kGroupStride = 4;

}  // namespace

UnitInformation decodeUnitInformation(const Frame& frame)
{
    UnitInformation info;
    info.address = QString::number(frame.address);
    info.firmwareDate = twoDigits(frame.byte(0)) + QLatin1Char('.') + twoDigits(frame.byte(1)) + QLatin1Char('.') +
                        twoDigits(frame.byte(2));
    info.version = QString::number(frame.byte(3));

    QByteArray identifier = frame.data.mid(kIdentifierOffset, kIdentifierLength);
    // Truncating before grouping makes the file name stop at the zero byte too.
    if (const qsizetype end = identifier.indexOf('\0'); end >= 0)
        identifier.truncate(end);
    info.identifier = fromCp1251(identifier);

    QByteArray file;
    // "ABC-DEF-GHI-JKL-MNO" takes groups at 0, 4, 8, 12 and 16 and gives "ABCDEFGHIJKLMNO"; a
    // shorter identifier gives fewer groups or a partial last one.
    for (int group = 0; group * kGroupStride < identifier.size(); ++group)
        file += identifier.mid(group * kGroupStride, kGroupLength);
    info.firmwareFile = fromCp1251(file) + QStringLiteral(".a90");
    return info;
}

}  // namespace kv7m
