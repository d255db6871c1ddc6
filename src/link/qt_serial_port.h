#pragma once

#include "link/serial_port.h"

class QSerialPort;

namespace kv7m {

// The real serial line, through Qt Serial Port.
class QtSerialPort : public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    bool open(const QString& portName, const QString& baudText) override;
    void close() override;
    OpenFailure lastOpenFailure() const override { return m_openFailure; }
    bool isOpen() const override;
    bool setBaudRate(const QString& baudText) override;
    qint64 write(const QByteArray& bytes) override;
    QByteArray read(qint64 maxBytes) override;
    qint64 bytesAvailable() const override;
    void purge() override;

    // Whether the driver hands received bytes on at once (asked for at every opening).
    bool lowLatency() const { return m_lowLatency; }

private:
    QSerialPort* m_port;
    bool m_lowLatency = false;
    OpenFailure m_openFailure = OpenFailure::None;
};

}  // namespace kv7m
