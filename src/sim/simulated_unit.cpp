#include "sim/simulated_unit.h"

#include <algorithm>
#include <cstdint>

namespace kv7m::sim {

namespace {

QByteArray spoilLrc(QByteArray frame)
{
    // The last hex digit before CR LF belongs to the LRC.
    const qsizetype i = frame.size() - 3;
    if (i > 0)
        frame[i] = frame[i] == '0' ? '1' : '0';
    return frame;
}

// What a UART at another rate makes of the bytes: one junk byte for each, never a frame character
// and never printable, so nothing of it can pass for the unit's answer.
QByteArray garbled(QByteArray bytes)
{
    for (char& c : bytes)
        c = char(std::uint8_t(c) | 0x80);
    return bytes;
}

}  // namespace

SimulatedUnit::SimulatedUnit(const UnitOptions& options, const LineFaults& faults, QObject* parent)
    : QObject(parent), m_model(options), m_faults(faults), m_rng(options.seed)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SimulatedUnit::run);
    schedule();
}

qint64 SimulatedUnit::wireUs(qsizetype chars) const
{
    return m_faults.baud > 0 ? qint64(chars) * 10'000'000 / m_faults.baud : 0;
}

bool SimulatedUnit::ratesDiffer() const
{
    return m_faults.unitBaud > 0 && m_peerBaud > 0 && m_peerBaud != m_faults.unitBaud;
}

void SimulatedUnit::receiveFromLine(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // The last byte reaches the unit one wire time after the line is free.
    const qint64 due = std::max(nowUs(), m_inputLineFreeUs) + wireUs(bytes.size());
    m_inputLineFreeUs = due;
    if (m_faults.echo) {
        // The adapter hears its own bytes as they go out: they are back when they reach the unit,
        // and its answer can only follow.
        const qint64 at = std::max(due, m_outputLineFreeUs);
        m_output.push_back({at, bytes, true});
        m_outputLineFreeUs = at;
    }
    m_input.push_back({due, ratesDiffer() ? garbled(bytes) : bytes});
    schedule();
}

void SimulatedUnit::sendFrame(const QByteArray& wireFrame)
{
    enqueueOutput(wireFrame, nowUs());
    schedule();
}

void SimulatedUnit::take(std::vector<Emission> emissions, qint64 atUs)
{
    for (Emission& emission : emissions) {
        if (!emission.reply) {
            enqueueOutput(std::move(emission.bytes), atUs);
            continue;
        }
        const int ordinal = ++m_replyCount;
        if (m_faults.pullAtReply > 0 && ordinal >= m_faults.pullAtReply) {
            if (ordinal == m_faults.pullAtReply)
                emit linePulled();
            continue;
        }
        if (m_faults.dropReplies.contains(ordinal))
            continue;
        if (m_faults.corruptLrcReplies.contains(ordinal))
            emission.bytes = spoilLrc(emission.bytes);
        const qint64 dueUs = atUs + qint64(m_faults.replyDelayMs) * 1000;
        if (m_faults.duplicateReplies.contains(ordinal))
            enqueueOutput(emission.bytes, dueUs);
        enqueueOutput(std::move(emission.bytes), dueUs);
    }
}

void SimulatedUnit::enqueueOutput(QByteArray bytes, qint64 earliestUs)
{
    if (m_faults.noise) {
        static constexpr char kJunk[] = "#%&*+-.0123456789=?ABCXZabcz~\r\n";
        std::uniform_int_distribution<int> count(1, 4);
        std::uniform_int_distribution<int> pick(0, int(sizeof kJunk) - 2);
        QByteArray junk;
        for (int n = count(m_rng); n > 0; --n)
            junk.append(kJunk[pick(m_rng)]);
        bytes.prepend(junk);
    }
    qint64 at = std::max(earliestUs, m_outputLineFreeUs);
    const qsizetype piece = m_faults.splitBytes > 0 ? m_faults.splitBytes : bytes.size();
    for (qsizetype from = 0; from < bytes.size(); from += piece) {
        if (from > 0)
            at += qint64(m_faults.splitPauseMs) * 1000;
        const QByteArray part = bytes.mid(from, piece);
        at += wireUs(part.size());
        m_output.push_back({at, part});
    }
    m_outputLineFreeUs = at;
}

void SimulatedUnit::run()
{
    // The timer was started early and rounded down to whole milliseconds (see schedule()): the
    // last stretch, up to a millisecond more than kSpinUs, is waited out here on the monotonic
    // clock, so output leaves at its character time rather than at the next millisecond.
    const qint64 due = nextDueUs();
    if (due >= 0 && due - nowUs() <= kSpinUs + 1000) {
        while (nowUs() < due) {
        }
    }
    const qint64 now = nowUs();
    while (!m_input.empty() && m_input.front().dueUs <= now) {
        const Pending input = std::move(m_input.front());
        m_input.pop_front();
        take(m_model.receive(input.bytes, input.dueUs / 1000), input.dueUs);
    }
    take(m_model.advance(now / 1000), now);
    if (!m_output.empty() && m_output.front().dueUs <= now)
        emit aboutToTransmit();
    const bool garble = ratesDiffer();
    while (!m_output.empty() && m_output.front().dueUs <= now) {
        const Pending output = std::move(m_output.front());
        m_output.pop_front();
        m_lastTransmitDueUs = output.dueUs;
        emit transmit(garble && !output.local ? garbled(output.bytes) : output.bytes);
    }
    schedule();
}

qint64 SimulatedUnit::nextDueUs() const
{
    qint64 next = -1;
    const auto consider = [&next](qint64 due) {
        if (due >= 0 && (next < 0 || due < next))
            next = due;
    };
    if (!m_input.empty())
        consider(m_input.front().dueUs);
    if (!m_output.empty())
        consider(m_output.front().dueUs);
    const qint64 modelDue = m_model.nextDueMs();
    if (modelDue >= 0)
        consider(modelDue * 1000);
    return next;
}

void SimulatedUnit::schedule()
{
    const qint64 next = nextDueUs();
    if (next < 0) {
        m_timer.stop();
        return;
    }
    // A millisecond timer would put up to a millisecond (and its own lateness) on every reply: at
    // 115200 baud several percent of the wire time. It fires up to kSpinUs early instead, rounded
    // down, and run() waits for the exact moment.
    const qint64 waitUs = std::max<qint64>(0, next - nowUs() - kSpinUs);
    m_timer.start(int(waitUs / 1000));
}

}  // namespace kv7m::sim
