#pragma once

#include <QObject>
#include <QString>

#include <array>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

namespace kv7m {

// The main window's status bar: twelve panels, the port and the unit address among them, and the
// RX, TX and checksum-error indicators that light up for a moment.
class StatusPanels : public QObject {
    Q_OBJECT
public:
    static constexpr int kPanelCount = 12;
    enum Panel { MessagePanel = 0, PortPanel = 2, AddressPanel = 4 };

    // Fills `bar`; the indicator timers are children of `timerOwner`.
    StatusPanels(QStatusBar* bar, QObject* timerOwner);

    QString text(int panel) const;
    void setText(int panel, const QString& text);

    void flashReceive();
    void flashTransmit();
    void flashChecksumError();

    // Replaces the tool tip, which otherwise repeats the panel's text.
    void setToolTip(int panel, const QString& text);

private:
    void fitToText(int panel);

    std::array<QLabel*, kPanelCount> m_labels{};
    QProgressBar* m_receive = nullptr;
    QProgressBar* m_transmit = nullptr;
    QProgressBar* m_checksum = nullptr;
    QTimer* m_receiveTimer;
    QTimer* m_transmitTimer;
    QTimer* m_checksumTimer;
};

}  // namespace kv7m
