#include "link/frame_codec.h"

namespace kv7m {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::uint8_t hexValue(std::uint8_t c)
{
    return c < ':' ? std::uint8_t(c - 0x30) : std::uint8_t(c - 0x37);
}

void appendHex(QByteArray& text, std::uint8_t byte)
{
    text.append(kHexDigits[byte >> 4]);
    text.append(kHexDigits[byte & 0x0F]);
}

}  // namespace

std::uint8_t hexPairValue(std::uint8_t high, std::uint8_t low)
{
    return std::uint8_t(hexValue(high) * 16 + hexValue(low));
}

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
    QByteArray bytes;
    bytes.reserve(chars.size() / 2);
    std::uint8_t sum = 0;
    qsizetype i = 1;
    for (;;) {
        // A pair and the two characters after it must have arrived.
        if (i + 3 >= chars.size())
            return {};
        const std::uint8_t byte = hexPairValue(std::uint8_t(chars[i]), std::uint8_t(chars[i + 1]));
        bytes.append(char(byte));
        sum = std::uint8_t(sum + byte);
        i += 2;
        if (chars[i] == char(kCR) && chars[i + 1] == char(kLF))
            break;
    }
    if (sum != 0)
        return {};
    if (bytes.size() < 3)
        return {FrameCheck::NoCommand, {}};
    DecodedFrame decoded{FrameCheck::Good, {}};
    decoded.frame.address = std::uint8_t(bytes[0]);
    decoded.frame.code = std::uint8_t(bytes[1]);
    decoded.frame.data = bytes.mid(2, bytes.size() - 3);
    return decoded;
}

}  // namespace kv7m
