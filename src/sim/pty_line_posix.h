#pragma once

// Platform file (POSIX): a pseudo-terminal that stands in for a serial line.

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace kv7m::sim {

// The unit's end of a pseudo-terminal. The program opens the other end, `devicePath()`, as its
// serial port. Output nobody reads is dropped beyond a bound, as on a line nobody listens to.
class PtyLine : public QObject {
    Q_OBJECT
public:
    explicit PtyLine(QObject* parent = nullptr);
    ~PtyLine() override;

    bool open(QString* error);
    bool isOpen() const { return m_master >= 0; }
    QString devicePath() const { return m_devicePath; }
    // The baud rate the program set on its end, read afresh from the terminal's settings; 0 when
    // closed or not one of the usual rates 1200..115200.
    int peerBaud() const;
    // A stable name for the device: a symbolic link at `linkPath` (an existing link is replaced,
    // anything else there is left alone). Removed again when the line closes.
    bool makeLink(const QString& linkPath, QString* error);
    // Both ends go, and the link with them: the program's open port sees its device vanish.
    void close();

    void write(const QByteArray& bytes);

signals:
    void received(const QByteArray& bytes);

private:
    void readMaster();
    void flush();

    int m_master = -1;
    // Held open so the master never sees a hang-up while the program has the port closed.
    int m_slave = -1;
    QString m_devicePath;
    QString m_linkPath;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_pending;
};

}  // namespace kv7m::sim
