#pragma once

#include "sim/unit_model.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <deque>
#include <random>

namespace kv7m::sim {

// Faults of the line between the PC and the simulated unit; every one is off by default.
struct LineFaults {
    // Ordinals (1 = first) of replies that are never sent, and of replies whose LRC is spoilt.
    QSet<int> dropReplies;
    QSet<int> corruptLrcReplies;
    // Extra time before a reply starts.
    int replyDelayMs = 0;
    // Output goes out in pieces of this many bytes, with a pause between pieces.
    int splitBytes = 0;
    int splitPauseMs = 0;
    // Junk characters before every frame.
    bool noise = false;
    // Ordinals of replies that go out twice, back to back.
    QSet<int> duplicateReplies;
    // From this reply on (0: never) the line is dead: no reply leaves, and the unit says so with
    // linePulled(), for a port that loses its device.
    int pullAtReply = 0;
    // Both directions take their wire time at this rate (10 bits per character); 0: no pacing.
    int baud = 0;
    // A half-duplex adapter: the PC hears every byte it sends, ahead of the unit's answer.
    bool echo = false;
    // The rate the unit's UART runs at (0: whatever the PC's port is set to). A port set to another
    // rate garbles the line both ways; see SimulatedUnit::setPeerBaud().
    int unitBaud = 0;
};

// The unit model on a line: takes the PC's bytes as they arrive, answers with the line's timing
// and faults, and sends what the unit sends by itself. Output always leaves from the event loop,
// never from inside the call that delivered the PC's bytes.
class SimulatedUnit : public QObject {
    Q_OBJECT
public:
    explicit SimulatedUnit(const UnitOptions& options, const LineFaults& faults = {}, QObject* parent = nullptr);

    UnitModel& model() { return m_model; }
    LineFaults& faults() { return m_faults; }
    // Model time: milliseconds since the unit was created.
    qint64 nowMs() const { return m_clock.elapsed(); }
    qint64 nowUs() const { return m_clock.nsecsElapsed() / 1000; }
    int repliesProduced() const { return m_replyCount; }
    // When the piece last put on the line was due to leave, in model microseconds (-1: none yet).
    // A busy event loop may emit pieces late; this is the time the line scheduled.
    qint64 lastTransmitDueUs() const { return m_lastTransmitDueUs; }

    // Bytes the PC put on the line.
    void receiveFromLine(const QByteArray& bytes);
    // Puts a frame the PC never asks for (76, 98, 226, 181, 190) on the line.
    void sendFrame(const QByteArray& wireFrame);
    // The rate the PC's port is set to (0: not known, taken as matching). Bytes are garbled by the
    // rate in force when they cross the line: the PC's as they arrive, the unit's as they leave.
    void setPeerBaud(int baud) { m_peerBaud = baud; }
    int peerBaud() const { return m_peerBaud; }

signals:
    // Just before output leaves: a carrier that learns its port's rate only by asking (a
    // pseudo-terminal) calls setPeerBaud() here, so a port reopened at another rate never hears
    // one clean frame.
    void aboutToTransmit();
    void transmit(const QByteArray& bytes);
    // The line went dead at reply `pullAtReply`.
    void linePulled();

private:
    struct Pending {
        qint64 dueUs;
        QByteArray bytes;
        // The adapter's own echo: it never crosses the unit's UART.
        bool local = false;
    };

    // How long before an output is due the timer fires; covers the timer's own lateness.
    static constexpr qint64 kSpinUs = 1500;

    // The earliest moment something is due (input taken, output sent, model event), or -1.
    qint64 nextDueUs() const;
    qint64 wireUs(qsizetype chars) const;
    bool ratesDiffer() const;
    void take(std::vector<Emission> emissions, qint64 atUs);
    void enqueueOutput(QByteArray bytes, qint64 earliestUs);
    void run();
    void schedule();

    UnitModel m_model;
    LineFaults m_faults;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::mt19937 m_rng;
    std::deque<Pending> m_input;
    std::deque<Pending> m_output;
    qint64 m_inputLineFreeUs = 0;
    qint64 m_outputLineFreeUs = 0;
    int m_replyCount = 0;
    qint64 m_lastTransmitDueUs = -1;
    int m_peerBaud = 0;
};

}  // namespace kv7m::sim
