#include "link/frame_codec.h"

#include <algorithm>

namespace kv7m {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHex(QByteArray& text, std::uint8_t byte)
{
    text.append(kHexDigits[byte >> 4]);
    text.append(kHexDigits[byte & 0x0F]);
}

}  // namespace

std::uint8_t computeLrc(QByteArrayView bytes)
{
    std::uint8_t sum = 0;
    for (const char b : bytes)
        sum = std::uint8_t(sum + std::uint8_t(b));
    return std::uint8_t(-sum);
}

QByteArray encodeFrame(std::uint8_t address, std::uint8_t code, QByteArrayView data)
{
    QByteArray text;
    text.reserve(2 * data.size() + 9);
    text.append(char(kFrameStart));
    appendHex(text, address);
    appendHex(text, code);
    for (const char b : data)
        appendHex(text, std::uint8_t(b));
    appendHex(text, std::uint8_t(computeLrc(data) - address - code));
    text.append(char(kCR));
    text.append(char(kLF));
    return text;
}

DecodedFrame decodeFrame(QByteArrayView chars)
{
    DecodedFrame decoded{FrameCheck::Good, {}};
    Frame& frame = decoded.frame;
    // Address and code, then data; the last byte decoded is the LRC and is dropped at the end.
    frame.data.resize(std::max<qsizetype>(0, chars.size() / 2 - 2));
    char* data = frame.data.data();
    std::uint8_t sum = 0;
    qsizetype count = 0;
    qsizetype i = 1;
    for (;;) {
        // A pair and the two characters after it must have arrived.
        if (i + 3 >= chars.size())
            return {};
        const std::uint8_t byte = hexPairValue(std::uint8_t(chars[i]), std::uint8_t(chars[i + 1]));
        if (count == 0)
            frame.address = byte;
        else if (count == 1)
            frame.code = byte;
        else
            data[count - 2] = char(byte);
        ++count;
        sum = std::uint8_t(sum + byte);
        i += 2;
        if (chars[i] == char(kCR) && chars[i + 1] == char(kLF))
            break;
    }
    if (sum != 0)
        return {};
    if (count < 3)
        return {FrameCheck::NoCommand, {}};
    // Without the LRC; a frame without data keeps no buffer while it waits.
    if (count == 3)
        frame.data = QByteArray();
    else
        frame.data.truncate(count - 3);
    return decoded;
}

}  // namespace kv7m
