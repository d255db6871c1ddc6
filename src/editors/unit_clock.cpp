/*
 * Converts the unit's clock between its wire bytes and text. A reply frame becomes a date and time
 * string, a QDateTime becomes the set-clock data, and the PC clock is written in the user's locale
 * with the long time format minus its zone.
 */
#include "editors/unit_clock.h"

#include "measurements/number_format.h"

namespace kv7m {

namespace {

// A time format without its time zone, which a clock on the screen does not need.
QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        // Quoted text in a Qt format is literal, so a 't' inside quotes is kept; the quotes
        // themselves stay as well.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    // Trimming drops the space left where the zone stood: "HH:mm:ss t" becomes "HH:mm:ss".
    return out.trimmed();
}

}  // namespace

QString unitClockText(const Frame& frame)
{
    // Bytes {7, 30, 14, 9, 3, 24} give "09.03.2024  14:30:07".
    return twoDigits(frame.byte(3)) + QLatin1Char('.') + twoDigits(frame.byte(4)) + QLatin1Char('.') +
           QString::number(frame.byte(5) + 2000) + QStringLiteral("  ") + twoDigits(frame.byte(2)) + QLatin1Char(':') +
           twoDigits(frame.byte(1)) + QLatin1Char(':') + twoDigits(frame.byte(0));
}

QByteArray setClockData(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    QByteArray data;
    data.append(char(clock.second()));
    data.append(char(clock.minute()));
    data.append(char(clock.hour()));
    data.append(char(date.day()));
    data.append(char(date.month()));
    // Only years 2000 to 2255 fit; 1999 gives -1, and the mask makes it 255.
    data.append(char((date.year() - 2000) & 0xFF));
    data.append(2, char(0));
    return data;
}

QString pcClockText(const QDateTime& time, const QLocale& locale)
{
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

}  // namespace kv7m
