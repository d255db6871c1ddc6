/*
 * Turns reply bytes into message text. A polling mask becomes a list of channels, a start/stop
 * mask one of two texts or none, and a sensor-search result a table with one line per sensor.
 */
#include "protocol/service_reports.h"

namespace kv7m {

QString pollingMaskReport(std::uint8_t mask)
{
    // Bits 0..7 stand for channels 1..8; mask 0x05 appends "1 3 " with a trailing space.
    if (mask == 0)
        return service_text::PollingNone;
    if (mask == 0xFF)
        return service_text::PollingAll;
    QString text = service_text::PollingChannels;
    for (int channel = 0; channel < 8; ++channel) {
        if (mask & (1u << channel))
            text += QString::number(channel + 1) + QLatin1Char(' ');
    }
    return text;
}

std::optional<QString> startStopReport(std::uint8_t mask)
{
    if (mask == 0xFF)
        return service_text::Started;
    if (mask == 0)
        return service_text::Stopped;
    // A partial mask gives no text, and the caller then shows no message.
    return std::nullopt;
}

QString sensorSpeedText(std::uint8_t code)
{
    static constexpr int kBaudRates[] = {2400, 4800, 9600};
    // Codes 0, 1 and 2 give 2400, 4800 and 9600; any other code is shown as its number after the
    // prefix.
    if (code < std::size(kBaudRates))
        return QString::number(kBaudRates[code]);
    return QStringLiteral("код %1").arg(code);
}

QString sensorSearchReport(const Frame& frame)
{
    // Byte 1 is the sensor count. Records start at byte 2, three bytes each: address, speed code
    // and power-group bits.
    const int count = frame.byte(1);
    QString text = QStringLiteral("Количество подключенных датчиков %1 шт\n\r").arg(count);
    if (count == 0)
        return text;
    text += QStringLiteral("Адрес\tСкорость\t\tГруппа питания\n\r");
    constexpr int kRecordSize = 3;
    for (int sensor = 0; sensor < count; ++sensor) {
        const int at = 2 + sensor * kRecordSize;
        // A record whose three bytes are not all present ends the list, so a count larger than the
        // data lists fewer sensors.
        if (!frame.hasData(at + kRecordSize))
            break;
        text += QStringLiteral("%1\t%2\t\t").arg(frame.byte(at)).arg(sensorSpeedText(frame.byte(at + 1)));
        const std::uint8_t groups = frame.byte(at + 2);
        // Bits 0..3 stand for power groups 1..4.
        for (int group = 0; group < 4; ++group) {
            if (groups & (1u << group))
                text += QString::number(group + 1) + QLatin1Char(' ');
        }
        text += QStringLiteral("\n\r");
    }
    return text;
}

}  // namespace kv7m
