#pragma once

#include <QByteArray>
#include <QMetaType>

#include <cstdint>

namespace kv7m {

// One frame as the line carried it, once its check passed: the unit's address, the command code
// and the data bytes between the code and the LRC. Reading past the data gives 0, so a handler
// can never see bytes that did not come with this frame.
struct Frame {
    std::uint8_t address = 0;
    std::uint8_t code = 0;
    QByteArray data;

    int dataSize() const { return int(data.size()); }
    bool hasData(int count) const { return data.size() >= count; }
    std::uint8_t byte(int k) const { return k >= 0 && k < data.size() ? std::uint8_t(data[k]) : 0; }
    // Bytes k and k + 1, high byte first.
    int word(int k) const { return byte(k) << 8 | byte(k + 1); }

    bool operator==(const Frame&) const = default;
};

}  // namespace kv7m

Q_DECLARE_METATYPE(kv7m::Frame)
