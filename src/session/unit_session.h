#pragma once

#include <QByteArray>
#include <QChar>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kv7m {

class AppSettings;
class ComPortLink;
class FrameSender;
class Prompter;
class ReceivePipeline;
class ReplyDispatcher;
class SerialPort;
class SettingsFile;
struct Frame;

// Everything that talks to the unit, wired once: the port link, the receive pipeline, the
// dispatcher, the sender with the current unit address, and the unit's settings file. Windows take
// the session and use its parts; its signals feed the line monitor and the indicators.
class UnitSession : public QObject {
    Q_OBJECT
public:
    UnitSession(SerialPort& port, AppSettings& settings, Prompter& prompter, QChar decimalSeparator,
                QObject* parent = nullptr);
    ~UnitSession() override;

    ComPortLink& link() { return *m_link; }
    FrameSender& sender() { return *m_sender; }
    ReceivePipeline& pipeline() { return *m_pipeline; }
    ReplyDispatcher& dispatcher() { return *m_dispatcher; }
    SettingsFile& settingsFile() { return *m_settingsFile; }
    Prompter& prompter() { return m_prompter; }
    QChar decimalSeparator() const { return m_decimalSeparator; }

    // The folder of the settings files.
    QString settingsPath() const { return m_settingsPath; }
    void setSettingsPath(const QString& path) { m_settingsPath = path; }

    // The current unit address as a number; nothing, after the conversion error was shown, when
    // the address is not one.
    std::optional<int> unitAddress();

    // The current unit address as typed; remembered for the next start.
    void setUnitAddressText(const QString& text);

    // With detection on, every checked frame of a reply code (50 and up) names the current unit.
    bool addressDetection() const { return m_addressDetection; }
    void setAddressDetection(bool on) { m_addressDetection = on; }

    // A frame that passed its check, as the pipeline hands it on (and tests inject replies).
    void receiveFrame(const Frame& frame);

signals:
    // Every byte taken from the line, and every complete frame as characters before its check:
    // the line monitor and the RX indicator.
    void bytesReceived(const QByteArray& bytes);
    void frameAssembled(const QByteArray& chars);
    // A frame failed its check (the checksum-error indicator).
    void checksumFailed();
    // A request is on its way (the TX indicator), and its wire text once written.
    void transmitting();
    void frameSent(const QByteArray& wireText);
    // The external programmer is to take the port over.
    void programmerRequested();

private:
    // The current unit as a handled frame names it.
    void learnAddress(const Frame& frame);

    Prompter& m_prompter;
    AppSettings& m_settings;
    QChar m_decimalSeparator;
    QString m_settingsPath;
    bool m_addressDetection = true;
    // The address last learnt and its text, so that a frame of the same unit makes no text.
    int m_learntAddress = -1;
    QString m_learntText;
    std::unique_ptr<ComPortLink> m_link;
    std::unique_ptr<FrameSender> m_sender;
    std::unique_ptr<ReplyDispatcher> m_dispatcher;
    std::unique_ptr<ReceivePipeline> m_pipeline;
    std::unique_ptr<SettingsFile> m_settingsFile;
};

}  // namespace kv7m
