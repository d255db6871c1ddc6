/*
 * Translates the names a user types into device paths and collects the serial ports the system
 * reports, in the form the port dialog shows. standardPortNames supplies the fixed COM list,
 * systemSerialPorts adds each reported device under its platform name and, on Linux, under its
 * by-id link as well, and portDescription builds each entry's single-line tooltip from the
 * reported texts.
 */
#include "link/port_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace kv7m {

QStringList standardPortNames()
{
    QStringList names;
    // There are always exactly fifteen fixed names, COM1 through COM15.
    for (int i = 1; i <= 15; ++i)
        names << QStringLiteral("COM%1").arg(i);
    return names;
}

QString devicePathForPortName(const QString& portName)
{
#ifdef Q_OS_WIN
    return portName;
#else
    // Matches "COM" followed by one to three digits with no leading zero, in any case. "com10"
    // gives /dev/ttyS9, while "COM0" or "COM01" do not match and pass through unchanged.
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comName.match(portName);
    if (match.hasMatch()) {
#ifdef Q_OS_MACOS
        return portName;
#else
        // The COM number counts from one and the device number from zero, so "COM3" maps to
        // /dev/ttyS2.
        return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
#endif
    }
    return portName;
#endif
}

QString portDescription(const QString& description, const QString& manufacturer, const QString& serialNumber)
{
    QString text = description.trimmed();
    // For example, description "USB Serial", manufacturer "M" and serial "A1" give "USB Serial
    // (M), S/N A1". With an empty description the result is "M, S/N A1", and when the description
    // already contains the manufacturer's text it is not repeated.
    if (!manufacturer.trimmed().isEmpty() && !text.contains(manufacturer.trimmed()))
        text = text.isEmpty() ? manufacturer.trimmed()
                              : text + QStringLiteral(" (") + manufacturer.trimmed() + QLatin1Char(')');
    if (!serialNumber.trimmed().isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("S/N ") + serialNumber.trimmed();
    return text;
}

bool isStablePortName(const QString& portName)
{
    // by-path names belong to the USB socket, not to the adapter.
    return portName.startsWith(QLatin1String("/dev/serial/by-id/"));
}

QList<SystemPort> systemSerialPorts()
{
    QList<SystemPort> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
#ifdef Q_OS_WIN
        const QString name = info.portName();
#else
        // Outside Windows the full device path is listed, so the name can be opened directly
        // through devicePathForPortName's pass-through.
        const QString name = info.systemLocation();
#endif
        ports.append(
            {name, portDescription(info.description(), info.manufacturer(), info.serialNumber()), info.serialNumber()});
    }
#ifdef Q_OS_LINUX
    // udev's stable names are links to the device.
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    // System is needed so that entries resolving to device files are listed; sorting by name keeps
    // the order stable between polls, which the dialog's comparison of lists relies on.
    const QFileInfoList links = byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        // Each link is resolved to its device and matched against the reported locations. A link
        // to a device the system did not report is skipped, and only the first match is used.
        const QString device = link.canonicalFilePath();
        for (const QSerialPortInfo& info : infos) {
            if (info.systemLocation() == device) {
                ports.append({link.absoluteFilePath(),
                              portDescription(info.description(), info.manufacturer(), info.serialNumber()),
                              info.serialNumber()});
                break;
            }
        }
    }
#endif
    return ports;
}

}  // namespace kv7m
