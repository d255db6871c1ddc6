#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <cstdint>

namespace kv7m {

class FrameSender;
class PacedTableTransfer;
class Prompter;
class ReplyDispatcher;
class ReplyWait;
class TableRead;

// The tables' exchanges with the unit, shared by every table editor: the paced write, the
// part-wise read and the signature check. One transfer runs at a time, whoever starts it: while
// one is under way another is refused with a message, since the unit's replies could not be told
// apart and a write cut short would leave half a table in the unit. A transfer the unit stops
// answering ends by itself within the reply time-out. Each signal names the editor (the client)
// whose transfer it concerns.
class TableExchange : public QObject {
    Q_OBJECT
public:
    enum class Transfer { Write, Read };

    TableExchange(FrameSender& sender, ReplyDispatcher& dispatcher, Prompter& prompter, QObject* parent = nullptr);

    // Writes the 1408 bytes of `block` as table `tableNumber`; false when another transfer is under
    // way (reported) or its first frame could not go (nothing is under way then).
    bool write(QObject* client, std::uint8_t tableNumber, const QByteArray& block);
    // Reads table `tableNumber`; false when another transfer is under way (reported) or its first
    // request could not go.
    bool read(QObject* client, std::uint8_t tableNumber);
    // Asks the current unit for its signature of a table; its reply is compared with `expected` and
    // the outcome told to the user. Refused, like a transfer, while a transfer is under way.
    void checkSignature(std::uint8_t tableNumber, std::uint16_t expected);
    // True, after telling the user, when a transfer is under way and nothing else may start.
    bool refuseWhileBusy();

    // The editor whose transfer is under way; none when idle.
    QObject* client() const { return m_client; }
    PacedTableTransfer& writer() { return *m_writer; }
    TableRead& reader() { return *m_reader; }
    // How long the unit may stay silent before a transfer or a signature check is given up.
    void setReplyTimeOutMs(int ms);

signals:
    void started(QObject* client, kv7m::TableExchange::Transfer transfer);
    // Frames acknowledged or parts received so far, 1..11.
    void progressed(QObject* client, int steps);
    // The whole table read, from unit `address`; `ended` follows.
    void readCompleted(QObject* client, std::uint8_t address, std::uint8_t tableNumber, const QByteArray& table);
    void ended(QObject* client, bool complete);

private:
    void finish(bool complete);

    Prompter& m_prompter;
    FrameSender& m_sender;
    PacedTableTransfer* m_writer;
    TableRead* m_reader;
    ReplyWait* m_signatureWait;
    QPointer<QObject> m_client;
    bool m_busy = false;
    std::uint16_t m_expectedSignature = 0;
    int m_replyTimeOutMs;
};

namespace table_signature_text {
inline const QString NoAnswer = QStringLiteral("ТВМ не отвечает. Сигнатура таблицы не проверена.");
}  // namespace table_signature_text

namespace table_exchange_text {
inline const QString Busy = QStringLiteral("Обмен таблицей с ТВМ ещё не закончен. Дождитесь его окончания.");
}  // namespace table_exchange_text

}  // namespace kv7m
