#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>

namespace kv7m {

class FrameSender;
class Prompter;
class ReplyDispatcher;
class ReplyWait;

// A table read from the unit part by part (command 60: table number, part 1..11; the reply carries
// both, then up to 32 rows of 4 bytes). Each part is asked for once the one before has come; a
// reply for another table or part is not taken. The table is handed over only whole: a unit that
// falls silent ends the read with a message and nothing read is used.
class TableRead : public QObject {
    Q_OBJECT
public:
    static constexpr int kParts = 11;
    static constexpr int kPartBytes = 128;
    static constexpr int kTableBytes = kParts * kPartBytes;
    static constexpr int kDefaultReplyTimeOutMs = 5000;

    TableRead(FrameSender& sender, ReplyDispatcher& dispatcher, Prompter& prompter, QObject* parent = nullptr);

    // Asks the current unit for part 1 of table `tableNumber`; false when the request could not go.
    bool start(std::uint8_t tableNumber);
    bool isRunning() const { return m_running; }
    void setReplyTimeOutMs(int ms) { m_replyTimeOutMs = ms; }

signals:
    // Parts received so far, 1..11.
    void progressed(int parts);
    // The table's rows in order, from unit `address`: each part's whole rows (at most 32), so
    // kTableBytes when every part was full, fewer when a part was short.
    void completed(std::uint8_t address, std::uint8_t tableNumber, const QByteArray& table);
    // The read was given up: no reply in time, or a request that could not go.
    void failed();

private:
    bool request(int part);
    void partArrived(const QByteArray& data, std::uint8_t address);
    void silent();

    FrameSender& m_sender;
    Prompter& m_prompter;
    ReplyWait* m_wait;
    QByteArray m_table;
    std::uint8_t m_tableNumber = 0;
    std::uint8_t m_address = 0;
    int m_part = 0;
    bool m_running = false;
    int m_replyTimeOutMs = kDefaultReplyTimeOutMs;
};

namespace table_read_text {
inline const QString NoAnswer = QStringLiteral("ТВМ не отвечает. Таблица не прочитана.");
inline const QString Stopped = QStringLiteral("Чтение таблицы прервано. Таблица не прочитана.");
}  // namespace table_read_text

}  // namespace kv7m
