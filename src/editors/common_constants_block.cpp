/*
 * Builds and reads the common-constants block and describes its exchange with the unit. Encoding
 * puts the masked option bits into byte 0 of a zero-filled block, and decoding masks byte 0 of a
 * given block. The description ties the write, read and signature commands to the settings-file
 * slot and to the user texts.
 */
#include "editors/common_constants_block.h"

#include "editors/block_exchange.h"
#include "protocol/command.h"

namespace kv7m {

CommonConstantsBlock encodeCommonConstants(std::uint8_t options)
{
    CommonConstantsBlock block{};
    // Bits outside All are dropped. For example, options 0xC5 give 0xC5 & 0x3F = 0x05, which is
    // ActiveMode plus Calendar.
    block[0] = std::uint8_t(options & common_option::All);
    return block;
}

std::uint8_t decodeCommonConstants(const std::uint8_t* block)
{
    // The block must hold at least one byte. Stray high bits read from a unit or file are masked
    // off here as well.
    return std::uint8_t(block[0] & common_option::All);
}

BlockDescription commonConstantsDescription()
{
    BlockDescription block;
    block.writeCode = command::WriteCommonConstants;
    block.readCode = command::ReadCommonConstants;
    block.signatureCode = command::CommonConstantsSignature;
    block.fileOffset = layout::kCommonOffset;
    block.slotSize = layout::kSlotSize;
    block.blockSize = int(layout::kCommonSize);
    // Only the option byte is used.
    block.readReplyMinimum = 1;
    // False here, while the error-table description sets this to true.
    block.writeWithoutFile = false;
    block.storeFailedText = QStringLiteral("Неудается сохранить общие настройки ТВМ (%1) в файл");
    block.writeQuestion = QStringLiteral("Записать настройки в БО?");
    block.readQuestion = QStringLiteral("Прочитать основные константы из БО?");
    block.writtenText = QStringLiteral("Общие настройки записаны в БО");
    block.readText = QStringLiteral("Общие настройки прочитаны из БО");
    block.saveQuestion = QStringLiteral("Сохранить настройки в файле?");
    return block;
}

}  // namespace kv7m
