#pragma once

#include "link/frame_assembler.h"
#include "link/frame_codec.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace kv7m::test {

// A measurement record as the unit sent it, decoded here independently of the program.
struct SentRecord {
    int channel;
    QByteArray data;
};

// Watches what the unit puts on the line and keeps its measurement records (60 data bytes), in
// order.
class SentRecords {
public:
    void take(const QByteArray& bytes)
    {
        for (const char c : bytes) {
            if (m_assembler.feed(std::uint8_t(c)) != FrameAssembler::Result::Complete)
                continue;
            const DecodedFrame decoded = decodeFrame(m_assembler.frame());
            if (decoded.check == FrameCheck::Good && decoded.frame.code == 52 && decoded.frame.dataSize() == 60)
                records.append({decoded.frame.byte(2), decoded.frame.data});
        }
    }

    QList<SentRecord> records;

private:
    FrameAssembler m_assembler;
};

}  // namespace kv7m::test
