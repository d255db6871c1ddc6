#pragma once

#include <cstdint>

// How an input of the receive-stream target reads, shared with the seed generator: a mode byte, an
// action byte, then the bytes arriving from the port.
namespace kv7m::fuzz::receive_stream {

inline constexpr int kHeaderBytes = 2;

// Mode byte.
namespace mode {
// Bits 0-1: how the stream is cut into deliveries.
inline constexpr std::uint8_t SplitMask = 0x03;
inline constexpr std::uint8_t Whole = 0x00;
inline constexpr std::uint8_t Halves = 0x01;
inline constexpr std::uint8_t Bytes = 0x02;
inline constexpr std::uint8_t Sevens = 0x03;
inline constexpr std::uint8_t AddressDetection = 0x04;
// The next delivery comes while a message box is open, as the real port's does.
inline constexpr std::uint8_t DuringBox = 0x08;
// Pacing timers fire between deliveries, as if their time had passed.
inline constexpr std::uint8_t TimePasses = 0x10;
inline constexpr std::uint8_t Bootloader = 0x20;
// The line monitor shows the line, recording.
inline constexpr std::uint8_t Monitor = 0x40;
}  // namespace mode

// Action byte: bits 0-4 the operation started before the stream (modulo the count), bits 5-7 the
// channel the windows show.
enum class Action : std::uint8_t {
    None,
    CommonConstants,
    ChannelConstants,
    RelayOutputs,
    GraduationTables,
    UnitClock,
    UnitInformation,
    ReadAll,
    WriteAll,
    VerifyAll,
    ReadExtendedTable,
    WriteExtendedTable,
    ExtendedTableSignature,
    ReadGraduationTable,
    WriteGraduationTable,
    ReadConstants,
    WriteConstants,
    ConstantsSignature,
    ReadErrorTable,
    WriteErrorTable,
    ReadCommon,
    ReadRelays,
    SensorSearch,
    QueryMode,
    Status,
    Bootloader,
    Count,
};

constexpr std::uint8_t actionByte(Action action, int channel = 0)
{
    return std::uint8_t(std::uint8_t(action) | channel << 5);
}

}  // namespace kv7m::fuzz::receive_stream
