#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;

namespace kv7m {

class ComPortLink;
struct PortAccess;

// One line of what the connection check found.
struct ConnectionFinding {
    enum class Kind {
        NoPortChosen,
        BadAddress,
        PortMissing,
        NoPermission,
        PortBusy,
        PortNotOpened,
        Echo,
        Garbled,
        NoAnswer,
        // The unit answers as set: the link is fine.
        Answers,
        AnswersAtBaud,
        NoBaudAnswers,
        AnswersAtAddress,
        ScanFoundNone,
        ScanStopped,
        // The unit is heard (it sends by itself) but never answers.
        HeardNotAnswering,
        // Garbled at every rate: rather the wiring than the rate.
        GarbledEverywhere,
        PortLost,
        Interrupted,
    };
    Kind kind;
    QString text;
    // Where the unit answered, for the kinds that say so.
    int address = 0;
    int baud = 0;
};

// Tells what is wrong with the line to the unit. It takes the program's port for itself while it
// runs (the receive side pauses) and gives it back as it was: open at its own rate, or closed.
// First the port must open; then the status request goes to the unit address; the raw bytes that
// come back show echo, garbling, silence or an answer. Garbling or silence tries the other baud
// rates; silence at every rate offers a scan of the bus addresses.
class ConnectionCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstAddress = 1;
    static constexpr int kLastAddress = 247;
    // What the unit is given to answer, beyond both frames' wire time.
    static constexpr int kTurnaroundMs = 300;

    explicit ConnectionCheck(ComPortLink& link, QObject* parent = nullptr);
    ~ConnectionCheck() override;

    // Checks the port and unit address as the program is set to use them.
    void start(const QString& portName, const QString& baudText, const QString& addressText);
    // Asks every address in turn, at the checked port's rate; only after a check found silence.
    void scanAddresses();
    // Ends what runs now and gives the port back.
    void stop();

    bool running() const { return m_stage != Stage::Idle; }
    bool scanOffered() const { return m_scanOffered; }
    const QList<ConnectionFinding>& findings() const { return m_findings; }

    // The baud rates the port dialog offers, slowest first.
    static QList<int> baudRates();
    // How long one request waits for its answer at a rate.
    static int replyWaitMs(int baud);

signals:
    void found(const ConnectionFinding& finding);
    // During the address scan: the address asked now.
    void scanProgress(int address);
    // The check or the scan ended and the port is back as it was.
    void finished();

private:
    enum class Stage { Idle, Probe, BaudSearch, Scan };
    struct Reply;

    void report(ConnectionFinding::Kind kind, const QString& text, int address = 0, int baud = 0);
    void reportOpenFailure();
    bool takePort();
    void release();
    void giveBack();
    void finish();
    void portLost();
    void loanRecalled();
    // Sets the rate of the next probes; false when the port cannot take it.
    bool setRate(int baud);
    void probe(int address);
    void bytesArrived();
    void probeDone();
    Reply analyse() const;
    void afterFirstProbe(const Reply& reply);
    void nextBaud();
    void nextAddress();

    ComPortLink& m_link;
    QTimer* m_wait;
    Stage m_stage = Stage::Idle;
    QList<ConnectionFinding> m_findings;
    bool m_scanOffered = false;

    QString m_portName;
    QString m_baudText;
    int m_baud = 0;
    int m_address = 0;
    // Whether the port was opened anew, or only its rate changed, while the check had it.
    bool m_reopened = false;
    bool m_rateChanged = false;

    QByteArray m_request;
    QByteArray m_received;
    int m_probeAddress = 0;
    QList<int> m_baudsLeft;
    int m_probeBaud = 0;
    bool m_echoReported = false;
    bool m_garbledEverywhere = false;
    int m_heardRetries = 0;
    bool m_heardOwn = false;
    QElapsedTimer m_probeClock;
};

namespace check_text {
QString exchangeRunning();
QString queryModeOn();
QString bootloaderMode();
QString noPortChosen();
QString badAddress(const QString& addressText);
// Why the port did not open, from what the system tells.
QString portMissing(const QString& portName);
QString noPermission(const QString& portName, const PortAccess& access);
QString portBusy(const QString& portName, const PortAccess& access);
QString portNotOpened(const QString& portName);
QString echo();
QString garbled(int baud);
QString noAnswer(int address, int baud);
QString answers(int address, int baud);
QString answersAtBaud(int baud, int address);
QString noBaudAnswers(int address);
QString answersAtAddress(int address, int baud);
QString scanFoundNone();
QString scanStopped(int address);
QString heardNotAnswering(int address);
QString garbledEverywhere();
QString portLost(const QString& portName);
QString interrupted();
}  // namespace check_text

}  // namespace kv7m
