#pragma once

#include "link/com_port_link.h"
#include "link/frame.h"
#include "link/frame_sender.h"
#include "session/unit_session.h"
#include "support/frames.h"
#include "support/memory_serial_port.h"
#include "support/scripted_prompter.h"
#include "support/temp_settings.h"

#include <QList>

#include <gtest/gtest.h>

namespace kv7m::test {

// A unit session on a port in memory, open and read, talking to unit 5, with scripted prompts.
class SessionFixture : public ::testing::Test {
protected:
    static constexpr int kUnit = 5;

    SessionFixture()
    {
        session.link().openPort(QStringLiteral("COM1"), QStringLiteral("19200"));
        session.link().setReaderRunning(true);
        session.sender().setUnitAddressText(QString::number(kUnit));
    }

    // The requests of one command code written so far.
    QList<Frame> requests(int code) const { return framesIn(port.writes, code); }
    void reply(int code, const QByteArray& data = {}, int address = kUnit)
    {
        injectReply(session, frameOf(address, code, data));
    }

    TempSettings store;
    ScriptedPrompter prompter;
    MemorySerialPort port;
    UnitSession session{port, *store.settings, prompter, QLatin1Char(',')};
};

}  // namespace kv7m::test
