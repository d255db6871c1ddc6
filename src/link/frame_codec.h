#pragma once

#include "link/frame.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace kv7m {

// Framing shared by requests and replies: ':' + hex pairs (address, code, data, LRC) + CR LF.
inline constexpr std::uint8_t kFrameStart = ':';
inline constexpr std::uint8_t kCR = 0x0D;
inline constexpr std::uint8_t kLF = 0x0A;

// Negated 8-bit sum: adding it to the summed bytes gives 0.
std::uint8_t computeLrc(QByteArrayView bytes);

// Wire text of a frame: ':' + upper-case hex of address, code, data and LRC + CR LF,
// 2 * data size + 9 characters.
QByteArray encodeFrame(std::uint8_t address, std::uint8_t code, QByteArrayView data);

// The byte of two received hex characters, high first. Units send upper-case digits; any other
// character counts at the value the unit tool has always given it, and the LRC catches the damage.
// Inline: it runs for every pair of the line.
inline std::uint8_t hexPairValue(std::uint8_t high, std::uint8_t low)
{
    const auto value = [](std::uint8_t c) { return c < ':' ? std::uint8_t(c - 0x30) : std::uint8_t(c - 0x37); };
    return std::uint8_t(value(high) * 16 + value(low));
}

enum class FrameCheck {
    // The bytes sum to 0 and name a command.
    Good,
    // Bad LRC, no pair at all, or no CR LF right after a pair.
    Failed,
    // One or two bytes that sum to 0: a frame that names no command.
    NoCommand,
};

struct DecodedFrame {
    FrameCheck check = FrameCheck::Failed;
    Frame frame;
};

// Decodes the characters of one received frame, ':' through CR LF. Hex pairs are read from the
// character after ':' until CR LF follows a pair; nothing past `chars` is read.
DecodedFrame decodeFrame(QByteArrayView chars);

}  // namespace kv7m
