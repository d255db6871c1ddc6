/*
 * Simulates the unit: receive takes bytes from the PC and either handles them as single bootloader
 * bytes or passes them to the frame assembler. Each complete frame that passes its check and
 * carries this unit's address reaches handleRequest, which reads or writes the settings memory and
 * builds reply frames. Output driven by time (bootloader 'Y' calls, sensor-search progress,
 * active-mode record rounds) comes from advance, and nextDueMs tells the caller when to call
 * advance next. The paths share the settings memory, whose common-block bits switch records and
 * their time stamps, along with the bootloader state, the poll mask and the schedule times.
 * receive and advance both re-sync the record schedule, so a common-block write or leaving the
 * bootloader starts or stops records.
 */
#include "sim/unit_model.h"

#include "link/frame_codec.h"
#include "settings/signature.h"

#include <cmath>
#include <numbers>

namespace kv7m::sim {

namespace {

// Bits of the first byte of the common constants: 0x01 turns on active-mode records, and 0x04 adds
// a time stamp to each record.
constexpr std::uint8_t kActiveModeBit = 0x01;
constexpr std::uint8_t kCalendarBit = 0x04;
// Spacing of bootloader 'Y' calls; the first call comes half of it, 500 ms, after request 71.
constexpr qint64 kBootloaderCallMs = 1000;
// Sensor search reports these percentages at 300 ms steps; only the step at 100 carries the list
// of found sensors.
constexpr qint64 kSearchStepMs = 300;
constexpr int kSearchSteps[] = {0, 25, 50, 75, 100};

// Appends the low 16 bits, high byte first: 1234 (0x04D2) gives 0x04 then 0xD2. Higher bits are
// dropped.
void appendWord(QByteArray& out, int value)
{
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

// Same byte order as appendWord, but it overwrites two bytes already present at offset, so out
// must be long enough.
void putWord(QByteArray& out, int offset, int value)
{
    out[offset] = char((value >> 8) & 0xFF);
    out[offset + 1] = char(value & 0xFF);
}

// Keeps only the low 8 bits of each value, so 300 is stored as 44.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v & 0xFF));
    return out;
}

// Reads two bytes as a big-endian word: 0x01, 0xF4 gives 500.
int wordAt(const SettingsImage& memory, std::size_t offset)
{
    return memory[offset] << 8 | memory[offset + 1];
}

// Small, repeatable noise in [-1, 1] for a channel at a given second.
double noise(std::uint32_t seed, int channel, qint64 second)
{
    // Seed, channel and second are merged into one 64-bit word by shifts and xor, then mixed by
    // shift-xor-multiply rounds. The same triple always yields the same value.
    std::uint64_t x = (std::uint64_t(seed) << 32) ^ (std::uint64_t(channel) << 48) ^ std::uint64_t(second);
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    // x % 20001 lies in 0..20000; dividing by 10000 and subtracting 1 covers -1.0 to 1.0 in steps
    // of 0.0001, so 15000 gives 0.5.
    return double(x % 20001) / 10000.0 - 1.0;
}

// Channel bases keep the eight rows apart; channel 8 runs below freezing.
constexpr double kMoistureBase[8] = {12.5, 8.0, 15.2, 3.4, 21.0, 5.5, 10.0, 18.3};

}  // namespace

UnitModel::UnitModel(const UnitOptions& options)
    : m_options(options),
      m_address(options.address),
      m_memory(defaultSettingsImage()),
      m_channels(options.channels),
      m_assembler(1024)
{
    // An invalid start time means none was given, so the clock starts from the PC's time at
    // construction.
    if (!m_options.startTime.isValid())
        m_options.startTime = QDateTime::currentDateTime();
    // The option only sets the bit at start; a later common-block write (request 65) can turn
    // active mode on or off.
    if (options.activeMode)
        m_memory[layout::kCommonOffset] |= kActiveModeBit;
    // Starts the record schedule when active mode is on: with the default 1000 ms interval the
    // first round is due at 1000 ms, and with an interval of 0 it is due at 0.
    syncRecordSchedule(0);
}

bool UnitModel::activeMode() const
{
    return (m_memory[layout::kCommonOffset] & kActiveModeBit) != 0;
}

QDateTime UnitModel::clock(qint64 nowMs) const
{
    // The unit clock is the start time plus model time plus the offset set by request 77.
    return m_options.startTime.addMSecs(nowMs + m_clockOffsetMs);
}

QByteArray UnitModel::frame(std::uint8_t code, const QByteArray& data) const
{
    return encodeFrame(m_address, code, data);
}

QByteArray UnitModel::memoryBytes(std::size_t offset, std::size_t length) const
{
    // Copies length bytes out of memory; offset and length must lie inside the image.
    return QByteArray(reinterpret_cast<const char*>(m_memory.data() + offset), qsizetype(length));
}

// Always writes exactly kSlotSize bytes from offset, so any bytes of block beyond the slot are not
// stored.
void UnitModel::storeSlot(std::size_t offset, const QByteArray& block)
{
    // A block fills the start of its slot; the rest of the slot reads as erased memory.
    for (std::size_t i = 0; i < layout::kSlotSize; ++i)
        m_memory[offset + i] = i < std::size_t(block.size()) ? std::uint8_t(block[qsizetype(i)]) : 0xFF;
}

// Signature in reply form: the checksum of length bytes from offset, as two bytes, high byte
// first.
QByteArray UnitModel::signatureOf(std::size_t offset, std::size_t length) const
{
    QByteArray out;
    appendWord(out, computeSignature(m_memory.data() + offset, length));
    return out;
}

bool UnitModel::validTableCode(int code)
{
    // Sixteen codes are accepted, 1..8 and 11..18; 0, 9 and 10 are rejected.
    return (code >= 1 && code <= 8) || (code >= 11 && code <= 18);
}

std::size_t UnitModel::tableOffset(int code)
{
    // Codes up to 8 map to graduation tables and the rest to extended tables; callers check the
    // code with validTableCode first.
    return code <= 8 ? layout::graduationTableOffset(code) : layout::extendedTableOffset(code);
}

QByteArray UnitModel::errorTableBlock(int channelIndex) const
{
    const std::size_t offset = layout::errorTableOffset(channelIndex);
    // The first byte is the row count and each row takes three bytes, so two rows give a 7-byte
    // block. A count above kErrorTableMaxRows is answered as an empty table, a single zero byte.
    std::size_t rows = m_memory[offset];
    if (rows > layout::kErrorTableMaxRows)
        return QByteArray(1, char(0));
    return memoryBytes(offset, 1 + 3 * rows);
}

std::uint8_t UnitModel::sensorAddress(int channelIndex) const
{
    // Channel constants are numbered from 1, hence channelIndex + 1. A stored address of 0 falls
    // back to the channel number, so index 2 reports sensor 3.
    const std::uint8_t stored = m_memory[layout::channelConstantsOffset(channelIndex + 1)];
    return stored != 0 ? stored : std::uint8_t(channelIndex + 1);
}

QByteArray UnitModel::measurementRecord(int channelIndex, qint64 nowMs) const
{
    // channelIndex must be 0..7 because it indexes eight-entry arrays without a check; request 52
    // validates it, and advance loops only over 0..7.
    const ChannelMode mode = m_channels[std::size_t(channelIndex)];
    if (mode == ChannelMode::Silent)
        return {};
    const std::uint8_t sensor = sensorAddress(channelIndex);
    // A status record is three bytes: sensor address, type (1 in progress, 2 no signal, 4 for not
    // connected), channel index.
    if (mode != ChannelMode::Measuring) {
        const int type = mode == ChannelMode::InProgress ? 1 : mode == ChannelMode::NoSignal ? 2 : 4;
        return bytesOf({sensor, type, channelIndex});
    }

    // Values are sines of model time with periods of 240 s (moisture), 600 s (density), 900 s
    // (temperature) and 120 s (period), shifted 0.7 rad per channel. Noise is added that changes
    // once a second.
    const double t = double(nowMs) / 1000.0;
    const qint64 second = nowMs / 1000;
    const double phase = channelIndex * 0.7;
    // Moisture is clamped at 0. Channel 0 at time 0 gives 12.5 + 0.8·sin 0 ± 0.03, about 12.5,
    // which is sent as lround(1250) = 0x04E2.
    const double moisture =
        std::max(0.0, kMoistureBase[channelIndex] + 0.8 * std::sin(2 * std::numbers::pi * t / 240 + phase) +
                          0.03 * noise(m_options.seed, channelIndex, second));
    const double density = 820 + 15 * channelIndex + 3 * std::sin(2 * std::numbers::pi * t / 600 + phase);
    // Index 7 centres its temperature at -9.5 and the others at 18 + 1.5·index. Every channel
    // draws the temperature noise of channel number 8, so all get the same noise in a given
    // second.
    const double t1 = (channelIndex == 7 ? -9.5 : 18 + 1.5 * channelIndex) +
                      2 * std::sin(2 * std::numbers::pi * t / 900 + phase) + 0.05 * noise(m_options.seed, 8, second);
    const double t2 = t1 - 0.8;
    const int period = int(2500 + 40 * channelIndex + 30 * std::sin(2 * std::numbers::pi * t / 120 + phase));
    const std::size_t constants = layout::channelConstantsOffset(channelIndex + 1);
    // cm comes from the channel constants in tenths, so a stored 250 gives 25.0; cs1 and cs2
    // follow moisture on top of it.
    const double cm = wordAt(m_memory, constants + 11) * 0.1;
    const double cs1 = cm + 0.45 * moisture;
    const double cs2 = cs1 + 12.3;

    // Alarm bits: 0x08 below the minimum set point, 0x10 above the maximum, 0x20 above the alarm
    // point; more than one can be set.
    std::uint8_t alarms = 0;
    const int setpointMin = wordAt(m_memory, constants + 29);
    const int setpointMax = wordAt(m_memory, constants + 31);
    const int setpointAlarm = wordAt(m_memory, constants + 33);
    if (moisture < setpointMin)
        alarms |= 0x08;
    if (moisture > setpointMax)
        alarms |= 0x10;
    if (moisture > setpointAlarm)
        alarms |= 0x20;

    const bool stamped = (m_memory[layout::kCommonOffset] & kCalendarBit) != 0;
    // The calendar bit makes the record 66 bytes instead of 60; bytes not written below stay zero.
    QByteArray record(stamped ? 66 : 60, char(0));
    record[0] = char(sensor);
    record[1] = 0;
    record[2] = char(channelIndex);
    record[5] = char(alarms);
    putWord(record, 12, int(std::lround(moisture * 100)));
    putWord(record, 22, int(std::lround(density * 10)));
    // Temperatures can be negative; the 0xFFFF mask stores them as 16-bit two's complement, so
    // -9.5 becomes -95 = 0xFFA1.
    putWord(record, 40, int(std::lround(t2 * 10)) & 0xFFFF);
    putWord(record, 42, int(std::lround(t1 * 10)) & 0xFFFF);
    putWord(record, 44, period);
    putWord(record, 50, int(std::lround(cs1 * 10)));
    putWord(record, 52, int(std::lround(cs2 * 10)));
    // Stamp order is second, minute, hour, day, month, year minus 2000, the same as reply 78.
    if (stamped) {
        const QDateTime now = clock(nowMs);
        record[60] = char(now.time().second());
        record[61] = char(now.time().minute());
        record[62] = char(now.time().hour());
        record[63] = char(now.date().day());
        record[64] = char(now.date().month());
        record[65] = char(now.date().year() - 2000);
    }
    return record;
}

std::vector<Emission> UnitModel::receive(const QByteArray& bytes, qint64 nowMs)
{
    std::vector<Emission> out;
    // Bytes are handled one at a time, so one chunk can hold the end of a frame, whole frames and
    // the start of the next. Replies keep the order of their frames.
    for (const char c : bytes) {
        const auto byte = std::uint8_t(c);
        if (m_bootloader != Bootloader::Off) {
            // The bootloader speaks single bytes, not frames.
            if (byte == 'E') {
                // 'E' leaves the bootloader from either state and clears the assembler, so framing
                // starts from nothing.
                m_bootloader = Bootloader::Off;
                m_assembler.reset();
            } else if (byte == 0x40 && m_bootloader == Bootloader::Waiting) {
                m_bootloader = Bootloader::Programming;
            }
            continue;
        }
        if (m_assembler.feed(byte) == FrameAssembler::Result::Complete) {
            // The frame is read straight after Complete, before the next byte is fed to the
            // assembler.
            std::vector<Emission> replies = handleFrame(m_assembler.frame(), nowMs);
            out.insert(out.end(), replies.begin(), replies.end());
        }
    }
    // Checked after the whole chunk, because a common-block write or leaving the bootloader may
    // have turned records on or off.
    syncRecordSchedule(nowMs);
    return out;
}

std::vector<Emission> UnitModel::handleFrame(QByteArrayView chars, qint64 nowMs)
{
    const DecodedFrame decoded = decodeFrame(chars);
    // Frames that fail their check or are addressed elsewhere get no answer at all, not an error
    // reply.
    if (decoded.check != FrameCheck::Good)
        return {};
    // A unit on a shared bus answers only its own address.
    if (decoded.frame.address != m_address)
        return {};
    return handleRequest(decoded.frame.code, decoded.frame.data, nowMs);
}

std::vector<Emission> UnitModel::handleRequest(std::uint8_t code, const QByteArray& data, qint64 nowMs)
{
    // byteAt does not check bounds; each case checks data.size() before reading.
    const auto byteAt = [&](int i) { return std::uint8_t(data[i]); };
    const auto reply = [&](const QByteArray& payload = {}) {
        // Each normal reply reuses the request code and is marked as a reply.
        return std::vector<Emission>{{frame(code, payload), true}};
    };
    switch (code) {
    case 50:
        // Bit n of the poll mask selects channel index n for active-mode rounds; the starting
        // value 0xFF selects all eight.
        return reply(QByteArray(1, char(m_pollMask)));
    case 51:
        if (data.size() != 1)
            return {};
        m_pollMask = byteAt(0);
        return reply(data);
    case 52: {
        if (data.size() != 1 || byteAt(0) > 7)
            return {};
        const QByteArray record = measurementRecord(byteAt(0), nowMs);
        // A silent channel sends nothing, not even an empty reply.
        if (record.isEmpty())
            return {};
        return reply(record);
    }
    case 53:
        if (data.size() != 1 + int(layout::kChannelConstantsSize) || byteAt(0) > 7)
            return {{channelConstantsErrorFrame(32, int(data.size())), true}};
        // The leading byte is the channel index 0..7 and the rest fills that channel's slot; only
        // the index is echoed.
        storeSlot(layout::channelConstantsOffset(byteAt(0) + 1), data.mid(1));
        return reply(data.left(1));
    case 54:
        if (data.size() != 1 || byteAt(0) > 7)
            return {};
        return reply(data.left(1) +
                     memoryBytes(layout::channelConstantsOffset(byteAt(0) + 1), layout::kChannelConstantsSize));
    case 55:
        if (data.size() != 1 || byteAt(0) > 7)
            return {};
        return reply(data.left(1) +
                     signatureOf(layout::channelConstantsOffset(byteAt(0) + 1), layout::kChannelConstantsSize));
    case 59: {
        // The 130 bytes are table code, block number 1..11, then 128 table bytes. Block 3 lands
        // 256 bytes into its table.
        if (data.size() != 130 || !validTableCode(byteAt(0)) || byteAt(1) < 1 || byteAt(1) > 11)
            return {};
        const std::size_t offset = tableOffset(byteAt(0)) + 128 * std::size_t(byteAt(1) - 1);
        for (int i = 0; i < 128; ++i)
            m_memory[offset + std::size_t(i)] = byteAt(2 + i);
        return reply(data.left(2));
    }
    case 60:
        if (data.size() != 2 || !validTableCode(byteAt(0)) || byteAt(1) < 1 || byteAt(1) > 11)
            return {};
        return reply(data.left(2) + memoryBytes(tableOffset(byteAt(0)) + 128 * std::size_t(byteAt(1) - 1), 128));
    case 61:
        if (data.size() != 1 || !validTableCode(byteAt(0)))
            return {};
        // This signature covers the whole table, kTableSize bytes, not one block.
        return reply(data.left(1) + signatureOf(tableOffset(byteAt(0)), layout::kTableSize));
    case 62: {
        if (data.size() < 2 || byteAt(0) > 7)
            return {{errorTableWriteErrorFrame(), true}};
        const int rows = byteAt(1);
        if (rows > int(layout::kErrorTableMaxRows) || data.size() != 2 + 3 * rows)
            return {{errorTableWriteErrorFrame(), true}};
        // Stored from the row count onward, which is the layout errorTableBlock reads back.
        storeSlot(layout::errorTableOffset(byteAt(0)), data.mid(1));
        return reply(data.left(1));
    }
    case 63:
        if (data.size() != 1 || byteAt(0) > 7)
            return {};
        return reply(data.left(1) + errorTableBlock(byteAt(0)));
    case 64: {
        if (data.size() != 1 || byteAt(0) > 7)
            return {};
        const QByteArray block = errorTableBlock(byteAt(0));
        QByteArray signature;
        // The signature covers only the block errorTableBlock returns, whose length follows the
        // row count, so bytes past the last row do not enter it.
        appendWord(signature, computeSignature(reinterpret_cast<const std::uint8_t*>(block.constData()),
                                               std::size_t(block.size())));
        return reply(data.left(1) + signature);
    }
    case 65:
        if (data.size() != int(layout::kCommonSize))
            return {};
        // This write may flip the active-mode or calendar bit; receive re-syncs the record
        // schedule afterwards.
        storeSlot(layout::kCommonOffset, data);
        return reply();
    case 66:
        return reply(memoryBytes(layout::kCommonOffset, layout::kCommonSize));
    case 67:
        return reply(signatureOf(layout::kCommonOffset, layout::kCommonSize));
    case 68:
        if (data.size() != int(layout::kRelaySize))
            return {};
        storeSlot(layout::kRelayOffset, data);
        return reply();
    case 69:
        return reply(memoryBytes(layout::kRelayOffset, layout::kRelaySize));
    case 70:
        return reply(signatureOf(layout::kRelayOffset, layout::kRelaySize));
    case 71:
        // From now on, receive treats incoming bytes as bootloader bytes. 'Y' is due 500 ms later
        // and then every second, until 0x40 or 'E' arrives.
        m_bootloader = Bootloader::Waiting;
        m_nextBootloaderCallMs = nowMs + kBootloaderCallMs / 2;
        return reply();
    case 72:
        // Clears only the assembler's partial state; memory and the other settings stay as they
        // are.
        m_assembler.reset();
        return reply();
    case 77: {
        if (data.size() < 6)
            return {};
        // Data bytes are second, minute, hour, day, month, year minus 2000, and bytes after the
        // sixth are ignored. An invalid date or time is still acknowledged but leaves the clock
        // unchanged.
        const QDate date(2000 + byteAt(5), byteAt(4), byteAt(3));
        const QTime time(byteAt(2), byteAt(1), byteAt(0));
        if (date.isValid() && time.isValid())
            m_clockOffsetMs = m_options.startTime.msecsTo(QDateTime(date, time)) - nowMs;
        return reply();
    }
    case 78: {
        const QDateTime now = clock(nowMs);
        return reply(bytesOf({now.time().second(), now.time().minute(), now.time().hour(), now.date().day(),
                              now.date().month(), now.date().year() - 2000}));
    }
    case 79:
        // Step 0 (0 %) goes out now as the reply; steps 1..4 come from advance at 300 ms spacing.
        m_searchStep = 1;
        m_nextSearchMs = nowMs + kSearchStepMs;
        return reply(QByteArray(1, char(kSearchSteps[0])));
    case 81: {
        // Firmware date, version, the 19-character identifier, then a few bytes the PC does not use.
        QByteArray info = bytesOf({5, 3, 26, 7});
        info += QByteArrayLiteral("TVM-KV7-SIM-026-001");
        info += bytesOf({0, 1, 0, 0});
        return reply(info);
    }
    case 82:
        if (data.size() != 1)
            return {};
        // The address is set before reply builds its frame, so the echo already carries the new
        // address.
        m_address = byteAt(0);
        return reply(data);
    case 86: {
        if (data.size() != 129)
            return {};
        const std::size_t chunk = byteAt(0);
        // A chunk number at or past kChunkCount is acknowledged but writes nothing.
        if (chunk < layout::kChunkCount) {
            for (std::size_t i = 0; i < layout::kChunkSize; ++i)
                m_memory[chunk * layout::kChunkSize + i] = byteAt(1 + int(i));
        }
        return reply(data.left(1));
    }
    case 87: {
        if (data.size() != 1)
            return {};
        const std::size_t chunk = byteAt(0);
        // Out-of-range chunks read back as erased 0xFF bytes.
        const QByteArray bytes = chunk < layout::kChunkCount
                                     ? memoryBytes(chunk * layout::kChunkSize, layout::kChunkSize)
                                     : QByteArray(int(layout::kChunkSize), char(0xFF));
        return reply(data.left(1) + bytes);
    }
    case 88:
        return reply(signatureOf(0, layout::kImageSize));
    default:
        // Unknown codes get no answer.
        return {};
    }
}

std::vector<Emission> UnitModel::advance(qint64 nowMs)
{
    std::vector<Emission> out;
    if (m_bootloader == Bootloader::Waiting) {
        // All calls that fell due since the last advance go out now. With next due at 500 and
        // nowMs 2600, three 'Y' go out (500, 1500, 2500) and the next is due at 3500.
        while (m_nextBootloaderCallMs >= 0 && m_nextBootloaderCallMs <= nowMs) {
            out.push_back({QByteArray(1, 'Y'), false});
            m_nextBootloaderCallMs += kBootloaderCallMs;
        }
    }
    // Search steps catch up the same way, and each progress frame is flagged as a reply.
    while (m_searchStep >= 0 && m_nextSearchMs <= nowMs) {
        const int percent = kSearchSteps[m_searchStep];
        QByteArray data(1, char(percent));
        if (percent == 100) {
            QByteArray sensors;
            int count = 0;
            for (int channel = 0; channel < 8; ++channel) {
                const ChannelMode mode = m_channels[std::size_t(channel)];
                if (mode == ChannelMode::NotConnected || mode == ChannelMode::Silent)
                    continue;
                // Each found sensor takes three bytes: address, 2, and 1 << (index % 4), so index
                // 5 gives 2.
                sensors += bytesOf({sensorAddress(channel), 2, 1 << (channel % 4)});
                ++count;
            }
            data += char(count);
            data += sensors;
            // -1 ends the search, and nextDueMs stops considering it.
            m_searchStep = -1;
        } else {
            ++m_searchStep;
            m_nextSearchMs += kSearchStepMs;
        }
        out.push_back({frame(79, data), true});
    }
    // Synced before the rounds, so records start or stop by the current mode and bootloader state.
    syncRecordSchedule(nowMs);
    if (m_recordsRunning) {
        while (m_nextRecordsMs <= nowMs) {
            // Back to back, a round carries the time it goes out.
            if (m_options.recordIntervalMs <= 0)
                m_nextRecordsMs = nowMs;
            for (int channel = 0; channel < 8; ++channel) {
                if (!(m_pollMask & (1 << channel)))
                    continue;
                // Records carry the scheduled time rather than nowMs, so rounds caught up after a
                // late advance keep their own stamps and values.
                const QByteArray record = measurementRecord(channel, m_nextRecordsMs);
                if (!record.isEmpty())
                    out.push_back({frame(52, record), false});
            }
            // With interval 0 there is one round per advance, and m_nextRecordsMs stays at nowMs,
            // so nextDueMs reports it due at once.
            if (m_options.recordIntervalMs <= 0)
                break;
            m_nextRecordsMs += m_options.recordIntervalMs;
        }
    }
    return out;
}

void UnitModel::syncRecordSchedule(qint64 nowMs)
{
    const bool running = m_bootloader == Bootloader::Off && activeMode();
    // Records start on the next whole interval (a second unless set), never as a burst for the time
    // they were off.
    const qint64 interval = m_options.recordIntervalMs;
    if (running && !m_recordsRunning)
        m_nextRecordsMs = interval > 0 ? (nowMs / interval + 1) * interval : nowMs;
    m_recordsRunning = running;
}

qint64 UnitModel::nextDueMs() const
{
    // Returns the earliest pending time among the active timers; negative times are skipped and -1
    // means nothing is pending. A bootloader in Programming has no timer.
    qint64 next = -1;
    const auto consider = [&next](qint64 due) {
        if (due >= 0 && (next < 0 || due < next))
            next = due;
    };
    if (m_bootloader == Bootloader::Waiting)
        consider(m_nextBootloaderCallMs);
    if (m_searchStep >= 0)
        consider(m_nextSearchMs);
    if (m_recordsRunning)
        consider(m_nextRecordsMs);
    return next;
}

QByteArray UnitModel::commandDoneFrame() const
{
    return frame(76);
}

QByteArray UnitModel::newCd2Frame(int channelIndex, int cd2Tenths) const
{
    QByteArray data(1, char(channelIndex));
    // cd2 is sent in tenths as a big-endian word, so 1234 gives 0x04 0xD2.
    appendWord(data, cd2Tenths);
    return frame(98, data);
}

QByteArray UnitModel::cd2ErrorFrame(int channelIndex, int code) const
{
    return frame(226, bytesOf({channelIndex, code}));
}

QByteArray UnitModel::channelConstantsErrorFrame(int kind, int code) const
{
    return frame(181, bytesOf({kind, code}));
}

QByteArray UnitModel::errorTableWriteErrorFrame() const
{
    return frame(190);
}

}  // namespace kv7m::sim
