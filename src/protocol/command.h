#pragma once

#include <cstdint>

namespace kv7m {

// The command codes of the unit protocol. A reply carries its request's code, or the code + 128
// when the unit reports an error.
namespace command {
enum Code : std::uint8_t {
    Status = 50,
    StartStop = 51,
    Measurement = 52,
    WriteChannelConstants = 53,
    ReadChannelConstants = 54,
    ChannelConstantsSignature = 55,
    WriteTableFrame = 59,
    ReadTablePart = 60,
    TableSignature = 61,
    WriteErrorTable = 62,
    ReadErrorTable = 63,
    ErrorTableSignature = 64,
    WriteCommonConstants = 65,
    ReadCommonConstants = 66,
    CommonConstantsSignature = 67,
    WriteRelays = 68,
    ReadRelays = 69,
    RelaySignature = 70,
    EnterBootloader = 71,
    ResetController = 72,
    CommandDone = 76,
    SetClock = 77,
    ReadClock = 78,
    SensorSearch = 79,
    UnitInformation = 81,
    ChangeAddress = 82,
    WriteImageChunk = 86,
    ReadImageChunk = 87,
    ImageSignature = 88,
    NewCd2 = 98,
    ChannelConstantsError = 181,
    ErrorTableWriteError = 190,
    Cd2Error = 226,
};
}  // namespace command

}  // namespace kv7m
