#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>

class QTimer;

namespace kv7m {

class FrameSender;
class Prompter;
class ReplyDispatcher;
class ReplyWait;

// A table written to the unit in eleven frames of 128 bytes (command 59: table number, frame
// number 1..11, the frame's bytes), one at a time: each acknowledgement (reply 59) lets the next
// frame go 50 ms later. A unit that stops acknowledging ends the transfer with a message; nothing
// is retried. One transfer at a time: a new one replaces a running one.
class PacedTableTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrames = 11;
    static constexpr int kFrameBytes = 128;
    static constexpr int kTableBytes = kFrames * kFrameBytes;
    static constexpr int kGapMs = 50;
    static constexpr int kDefaultAckTimeOutMs = 5000;

    PacedTableTransfer(FrameSender& sender, ReplyDispatcher& dispatcher, Prompter& prompter, QObject* parent = nullptr);

    // Starts writing `table` (kTableBytes) as table `tableNumber` to the current unit; false, with
    // nothing started, when the table has another size or its first frame could not go.
    bool start(std::uint8_t tableNumber, const QByteArray& table);
    bool isRunning() const { return m_running; }
    // Frames the unit has acknowledged so far in this transfer.
    int acknowledged() const { return m_acknowledged; }
    void setAckTimeOutMs(int ms) { m_ackTimeOutMs = ms; }

signals:
    void started();
    // Acknowledged frames so far, 1..11.
    void progressed(int acknowledged);
    // The transfer is over: all eleven frames acknowledged (after its message), or given up.
    void ended(bool complete);

private:
    void acknowledge();
    void sendNext();
    void silent();
    bool sendFrame(int index);

    FrameSender& m_sender;
    Prompter& m_prompter;
    ReplyWait* m_wait;
    QTimer* m_gap;
    QByteArray m_table;
    std::uint8_t m_tableNumber = 0;
    std::uint8_t m_address = 0;
    int m_acknowledged = 0;
    bool m_running = false;
    int m_ackTimeOutMs = kDefaultAckTimeOutMs;
};

namespace table_transfer_text {
inline const QString Sent = QStringLiteral("Таблица отправлена в БО");
inline const QString NoAnswer =
    QStringLiteral("ТВМ не отвечает. Таблица отправлена не полностью, запишите её ещё раз.");
inline const QString Stopped =
    QStringLiteral("Запись таблицы прервана. Таблица отправлена не полностью, запишите её ещё раз.");
}  // namespace table_transfer_text

}  // namespace kv7m
