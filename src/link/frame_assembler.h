#pragma once

#include "link/frame_codec.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv7m {

// Turns a byte stream into whole frames, ':' through CR LF. A ':' starts a frame (abandoning a
// partial one), bytes outside a frame and 0x00 bytes are dropped, and a frame that grows past
// `maxChars` without its CR LF is dropped as overflowed.
class FrameAssembler {
public:
    enum class Result { Pending, Complete, Overflow };

    explicit FrameAssembler(std::size_t maxChars = 1024);

    Result feed(std::uint8_t byte);
    // The characters of the frame completed last (valid after Complete until the next feed).
    QByteArrayView frame() const { return QByteArrayView(m_chars.data(), qsizetype(m_length)); }
    bool started() const { return m_started; }
    void reset();

private:
    // A fixed buffer: the longest frame is known, and a byte costs no allocation.
    std::vector<char> m_chars;
    std::size_t m_length = 0;
    bool m_started = false;
    bool m_complete = false;
};

// Inline: it runs for every byte of the line.
inline FrameAssembler::Result FrameAssembler::feed(std::uint8_t byte)
{
    if (m_complete)
        reset();
    if (byte == 0x00)
        return Result::Pending;
    if (byte == kFrameStart) {
        m_length = 0;
        m_started = true;
    }
    if (!m_started)
        return Result::Pending;
    if (m_length >= m_chars.size()) {
        reset();
        return Result::Overflow;
    }
    m_chars[m_length++] = char(byte);
    if (m_length >= 2 && m_chars[m_length - 2] == char(kCR) && m_chars[m_length - 1] == char(kLF)) {
        m_complete = true;
        return Result::Complete;
    }
    return Result::Pending;
}

}  // namespace kv7m
