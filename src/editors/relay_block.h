#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kv7m {

struct BlockDescription;

// The relay block: one byte per relay. Bits 0-3 channel 1..8 (event kinds 1..3 only), bits 4-6
// event kind, bit 7 the active state ("Лог 1" when set).
inline constexpr int kRelayCount = 8;
inline constexpr int kRelayEventCount = 29;
inline constexpr std::uint8_t kRelayActiveBit = 0x80;

// The event texts of the "Назанчение" list, index 0 "Не используется." first. Built anew on every
// call; each window keeps its own copy.
QStringList relayEventTexts();
// Bits 0..6 of the event with list index 0..28.
std::uint8_t relayEventCode(int index);

struct RelayByteMeaning {
    int eventIndex;  // into relayEventTexts()
    bool activeHigh;
};
// A byte of kind 1..3 without a channel 1..8 has no event of its own and reads as "Не используется.".
RelayByteMeaning decodeRelayByte(std::uint8_t byte);
// The byte of one grid row. An event text outside `eventTexts` gives "Не используется." (0x00); an
// active-state text other than "Лог 1" leaves bit 7 clear.
std::uint8_t encodeRelayRow(const QStringList& eventTexts, const QString& eventText, const QString& activeText);

namespace relay_text {
inline const QString ActiveLow = QStringLiteral("Лог 0");
inline const QString ActiveHigh = QStringLiteral("Лог 1");
}  // namespace relay_text

// Commands 68, 69 and 70, the slot at 11264, the texts; the unit gets the block even when the
// file could not take it.
BlockDescription relayOutputsDescription();

}  // namespace kv7m
