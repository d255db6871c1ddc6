#include "editors/relay_block.h"

#include "editors/block_exchange.h"
#include "protocol/command.h"
#include "settings/settings_layout.h"

namespace kv7m {

namespace {

// Event list indexes: channel c has 3c - 2 .. 3c (alarm maximum, maximum, minimum); kinds 4..7
// (any channel) follow from index 25.
constexpr int kChannelEventsEnd = 24;
constexpr int kAnyChannelKindBase = 21;

}  // namespace

QStringList relayEventTexts()
{
    QStringList texts{QStringLiteral("Не используется.")};
    const QString kinds[] = {QStringLiteral("Авар. максимум"), QStringLiteral("Максимум"), QStringLiteral("Минимум")};
    for (int channel = 1; channel <= kRelayCount; ++channel)
        for (const QString& kind : kinds)
            texts.append(QStringLiteral("Канал %1 \"%2\"").arg(channel).arg(kind));
    texts.append(QStringLiteral("Минимум по любому каналу"));
    texts.append(QStringLiteral("Максимум по любому каналу"));
    texts.append(QStringLiteral("Минимум по любому каналу (длительность срабатывания 5сек)"));
    texts.append(QStringLiteral("Максимум по любому каналу (длительность срабатывания 5сек)"));
    return texts;
}

std::uint8_t relayEventCode(int index)
{
    if (index <= 0 || index >= kRelayEventCount)
        return 0x00;
    if (index <= kChannelEventsEnd) {
        const int kind = (index - 1) % 3 + 1;
        const int channel = (index - 1) / 3 + 1;
        return std::uint8_t(kind << 4 | channel);
    }
    return std::uint8_t((index - kAnyChannelKindBase) << 4);
}

RelayByteMeaning decodeRelayByte(std::uint8_t byte)
{
    const int kind = (byte >> 4) & 7;
    const int channel = byte & 0x0F;
    const bool active = (byte & kRelayActiveBit) != 0;
    if (kind == 0)
        return {0, active};
    if (kind >= 4)
        return {kAnyChannelKindBase + kind, active};
    if (channel < 1 || channel > kRelayCount)
        return {0, active};
    return {3 * (channel - 1) + kind, active};
}

std::uint8_t encodeRelayRow(const QStringList& eventTexts, const QString& eventText, const QString& activeText)
{
    // An empty or foreign text (a cleared grid) stands for "Не используется.".
    std::uint8_t byte = relayEventCode(int(eventTexts.indexOf(eventText)));
    if (activeText == relay_text::ActiveHigh)
        byte |= kRelayActiveBit;
    return byte;
}

BlockDescription relayOutputsDescription()
{
    BlockDescription block;
    block.writeCode = command::WriteRelays;
    block.readCode = command::ReadRelays;
    block.signatureCode = command::RelaySignature;
    block.fileOffset = layout::kRelayOffset;
    block.slotSize = layout::kSlotSize;
    // The unit signs the 8 relay bytes only, not the padding of the file's slot.
    block.blockSize = kRelayCount;
    block.readReplyMinimum = kRelayCount;
    // The file reports its own failure; the unit gets the block anyway.
    block.writeWithoutFile = true;
    block.writeQuestion = QStringLiteral("Записать настройки РЕЛЕ в БО?");
    block.readQuestion = QStringLiteral("Прочитать настройки РЕЛЕ из БО?");
    block.writtenText = QStringLiteral("Настройки выходов РЕЛЕ записаны в БО");
    block.readText = QStringLiteral("Настройки выходов РЕЛЕ прочитаны из БО");
    block.saveQuestion = QStringLiteral("Сохранить настройки в файле?");
    return block;
}

}  // namespace kv7m
