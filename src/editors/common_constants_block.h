#pragma once

#include "settings/settings_layout.h"

#include <array>
#include <cstdint>

namespace kv7m {

struct BlockDescription;

// CommonConstantsBlock: ten big-endian words; word 0 carries the options in its high byte, so
// byte 0 holds the option bits and the other nineteen bytes are 0.
using CommonConstantsBlock = std::array<std::uint8_t, layout::kCommonSize>;

// Option bits of byte 0 of the block.
namespace common_option {
inline constexpr std::uint8_t ActiveMode = 0x01;           // unit sends command 52 unasked
inline constexpr std::uint8_t ObehOutput = 0x02;           // information for the ОВЕН СМИ-1
inline constexpr std::uint8_t Calendar = 0x04;             // built-in calendar
inline constexpr std::uint8_t CorrectionTable = 0x08;      // moisture correction table
inline constexpr std::uint8_t DensityWithMoisture = 0x10;  // density computed with moisture
inline constexpr std::uint8_t Z3aoOutput = 0x20;           // output to the Z-3AO converter
inline constexpr std::uint8_t All = 0x3F;
}  // namespace common_option

// The block for the given option bits; bits outside common_option::All are dropped.
CommonConstantsBlock encodeCommonConstants(std::uint8_t options);
// The option bits of a block (a slot, or the data of reply 66); other bits are ignored.
std::uint8_t decodeCommonConstants(const std::uint8_t* block);

// Commands 65, 66 and 67, the slot at 11392, the texts; a block the file cannot take is not
// written to the unit.
BlockDescription commonConstantsDescription();

}  // namespace kv7m
