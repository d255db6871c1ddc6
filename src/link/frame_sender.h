#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace kv7m {

class ComPortLink;
class Prompter;

// Every request of the program leaves through here: composed, encoded and written to the port in
// one write, always to the current unit address.
class FrameSender : public QObject {
    Q_OBJECT
public:
    // A request carries at most this many data bytes.
    static constexpr qsizetype kMaxDataBytes = 297;

    FrameSender(ComPortLink& link, Prompter& prompter, QObject* parent = nullptr);

    // The current unit address as shown and typed; every request goes there.
    QString unitAddressText() const { return m_addressText; }
    void setUnitAddressText(const QString& text);
    // The current unit address as a number (it names the unit's settings file); nothing, after
    // the conversion error was shown, when it is not one.
    std::optional<int> unitAddress();

    // True when the frame went to the port (which may be closed). False when it did not: the
    // address is no number (reported), the data are too long, the connection check has the port,
    // or the user kept the unit in its bootloader.
    bool send(std::uint8_t code, QByteArrayView data = {});
    bool send(std::uint8_t code, std::uint8_t byte);
    // As send, to a unit named by the caller: the frames of one exchange all go where it began.
    bool sendTo(std::uint8_t address, std::uint8_t code, QByteArrayView data = {});

signals:
    void unitAddressChanged(const QString& text);
    // A request is on its way (the transmit indicator).
    void transmitting();
    // A frame the port took; one it refused (closed) is not reported.
    void frameSent(const QByteArray& wireText);

private:
    ComPortLink& m_link;
    Prompter& m_prompter;
    QString m_addressText;
};

namespace sender_text {
inline const QString LeaveBootloaderQuestion =
    QStringLiteral("Блок ТВМ находится в режиме загрузчика программ.\nПерейте в рабочий режим?");
}  // namespace sender_text

}  // namespace kv7m
