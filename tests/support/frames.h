#pragma once

#include "link/frame.h"
#include "link/frame_codec.h"
#include "session/unit_session.h"

#include <QByteArray>
#include <QList>

#include <initializer_list>

namespace kv7m::test {

inline QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v & 0xFF));
    return out;
}

inline Frame frameOf(int address, int code, const QByteArray& data = {})
{
    return Frame{std::uint8_t(address), std::uint8_t(code), data};
}

// The wire text of a frame.
inline QByteArray wireOf(int address, int code, const QByteArray& data = {})
{
    return encodeFrame(std::uint8_t(address), std::uint8_t(code), data);
}

// A reply as if it had just come off the line and passed its check.
inline void injectReply(UnitSession& session, const Frame& frame)
{
    session.receiveFrame(frame);
}

// The checked frames among written wire texts (one frame per text), of `code` or of every code.
inline QList<Frame> framesIn(const QList<QByteArray>& writes, int code = -1)
{
    QList<Frame> frames;
    for (const QByteArray& text : writes) {
        const DecodedFrame decoded = decodeFrame(text);
        if (decoded.check == FrameCheck::Good && (code < 0 || decoded.frame.code == code))
            frames.append(decoded.frame);
    }
    return frames;
}

}  // namespace kv7m::test
