#pragma once

#include "link/com_port_link.h"
#include "link/frame_assembler.h"
#include "link/frame_codec.h"
#include "link/frame_sender.h"
#include "sim/simulated_serial_port.h"
#include "sim/simulated_unit.h"
#include "support/frames.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

namespace kv7m::test {

// A decoded frame from the unit.
struct UnitFrame {
    std::uint8_t address = 0;
    std::uint8_t code = 0;
    QByteArray data;
    bool good = false;
    // When the unit scheduled the frame's last byte to leave, in model microseconds.
    qint64 dueUs = -1;
};

// One piece the unit put on the line.
struct Delivery {
    qsizetype size = 0;
    // When the unit scheduled it to leave, in model microseconds.
    qint64 dueUs = -1;
    // When it reached the port, in model microseconds.
    qint64 arrivedUs = -1;
};

// The program's senders wired to a simulated unit in the same process; what the unit answers is
// cut into frames and decoded.
class UnitFixture : public ::testing::Test {
protected:
    explicit UnitFixture(sim::UnitOptions options = {}, sim::LineFaults faults = {})
        : unit(withFixedStart(options), faults),
          port(unit),
          link(port, *store.settings, prompter),
          sender(link, prompter)
    {
        port.open(QStringLiteral("SIM"), QStringLiteral("19200"));
        sender.setUnitAddressText(QString::number(unit.model().address()));
        QObject::connect(&port, &SerialPort::bytesArrived, [this] { takeBytes(); });
    }

    static sim::UnitOptions withFixedStart(sim::UnitOptions options)
    {
        if (!options.startTime.isValid())
            options.startTime = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
        return options;
    }

    void takeBytes()
    {
        const QByteArray bytes = port.read();
        received += bytes;
        // The port hands each piece over as the unit emits it, so this is that piece's schedule.
        deliveries.append({bytes.size(), unit.lastTransmitDueUs(), unit.nowUs()});
        for (const char c : bytes) {
            if (c == 'Y' && !assembler.started())
                ++bootloaderCalls;
            if (assembler.feed(std::uint8_t(c)) != FrameAssembler::Result::Complete)
                continue;
            UnitFrame frame;
            frame.dueUs = unit.lastTransmitDueUs();
            // A spoilt LRC still names its code: decoded here with the check left out.
            const QByteArrayView chars = assembler.frame();
            QByteArray bytes;
            for (qsizetype i = 1; i + 1 < chars.size() - 2; i += 2)
                bytes.append(char(hexPairValue(std::uint8_t(chars[i]), std::uint8_t(chars[i + 1]))));
            frame.good = decodeFrame(chars).check == FrameCheck::Good;
            if (bytes.size() >= 3) {
                frame.address = std::uint8_t(bytes[0]);
                frame.code = std::uint8_t(bytes[1]);
                frame.data = bytes.mid(2, bytes.size() - 3);
            }
            frames.push_back(frame);
        }
    }

    // The next frame from the unit, waiting up to `timeoutMs` for it.
    UnitFrame next(int timeoutMs = 3000)
    {
        // A real event loop, so the unit's timers run on time while we wait.
        if (frames.empty()) {
            QEventLoop loop;
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
            const QMetaObject::Connection arrived = QObject::connect(
                &port, &SerialPort::bytesArrived, &loop,
                [&] {
                    if (!frames.empty())
                        loop.quit();
                },
                Qt::QueuedConnection);
            loop.exec();
            QObject::disconnect(arrived);
        }
        if (frames.empty())
            return {};
        UnitFrame frame = frames.front();
        frames.pop_front();
        return frame;
    }

    // Lets the unit's clock pass `ms`, to show that something does not happen.
    void letUnitTimePass(qint64 ms)
    {
        const qint64 until = unit.nowMs() + ms;
        ASSERT_TRUE(QTest::qWaitFor([&] { return unit.nowMs() >= until; }, int(ms) + 2000));
    }

    // Sends a request and gives the unit's reply.
    UnitFrame ask(std::uint8_t code, const QByteArray& data = {})
    {
        sender.send(std::uint8_t(code), data);
        return next();
    }

    TempSettings store;
    ScriptedPrompter prompter;
    sim::SimulatedUnit unit;
    sim::SimulatedSerialPort port;
    ComPortLink link;
    FrameSender sender;
    FrameAssembler assembler;
    std::deque<UnitFrame> frames;
    QByteArray received;
    QList<Delivery> deliveries;
    int bootloaderCalls = 0;
};

inline int wordAt(const QByteArray& data, int offset)
{
    return std::uint8_t(data[offset]) << 8 | std::uint8_t(data[offset + 1]);
}

}  // namespace kv7m::test
