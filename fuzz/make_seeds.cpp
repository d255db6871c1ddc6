// Writes the seed corpora of the fuzz targets into the folder given (fuzz/corpus):
// - receive_stream: the simulated unit's reply to every request of the protocol, single and in
//   the sequences an operation brings (a table read part by part, a paced table write, a
//   whole-unit write), plus the frames a unit sends unasked, each after the control bytes that
//   start the operation it answers;
// - settings_file: the default settings image and the simulated unit's image after writes, whole,
//   cut short and overlong;
// - table_text: the program's own table text files and a day file of the archive.
// Files of other names (the findings) are left alone.

#include "receive_stream_input.h"

#include "common/clock.h"
#include "common/prompter.h"
#include "editors/error_table_block.h"
#include "editors/extended_table_block.h"
#include "editors/graduation_table_block.h"
#include "link/frame_codec.h"
#include "measurements/measurement_archive.h"
#include "measurements/memory_grid.h"
#include "measurements/system_table.h"
#include "protocol/command.h"
#include "settings/settings_layout.h"
#include "sim/unit_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace kv7m;
using namespace kv7m::fuzz::receive_stream;

// This address is given to the active units built by activeUnit().
constexpr std::uint8_t kUnit = 1;
// A fixed start time makes the seeds come out the same on every run. Unit, Clock0 and the
// set-clock request all use it.
const QDateTime kStart(QDate(2026, 3, 5), QTime(14, 7, 9));
const QChar kSeparator = QLatin1Char(',');

// The system table stamps its records with this clock. The constant time keeps the archive seed's
// text and file name the same on every run.
class Clock0 : public Clock {
public:
    QDateTime now() const override { return kStart; }
};

// Archive messages have nobody to go to here.
class SilentPrompter : public Prompter {
protected:
    // Every box is answered Ok without being shown.
    PromptAnswer show(const Prompt&) override { return PromptAnswer::Ok; }
};

class SeedWriter {
public:
    explicit SeedWriter(const QString& root) : m_root(root) {}

    // The target's subfolder is created when missing, and a file of the same name is truncated, so
    // a rerun replaces its own seeds and leaves other files alone. A failure is reported and
    // remembered, and later seeds are still written; main then returns 1.
    bool write(const char* target, const QString& name, const QByteArray& bytes)
    {
        const QDir folder(QDir(m_root).filePath(QLatin1String(target)));
        QFile file(folder.filePath(name));
        if (!QDir().mkpath(folder.path()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            m_failed = true;
            return false;
        }
        ++m_count;
        return true;
    }
    bool failed() const { return m_failed; }
    int count() const { return m_count; }

private:
    QString m_root;
    bool m_failed = false;
    int m_count = 0;
};

// Only the low 8 bits of each value are kept: 0x1FF and -1 both become 0xFF.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v & 0xFF));
    return out;
}

// This copies length bytes starting at offset; the defaults copy the whole image.
QByteArray imageBytes(const SettingsImage& image, std::size_t offset = 0, std::size_t length = layout::kImageSize)
{
    return QByteArray(reinterpret_cast<const char*>(image.data() + offset), qsizetype(length));
}

// The simulated unit and the time it has reached.
class Unit {
public:
    // Whatever startTime the options carry is replaced by kStart.
    explicit Unit(sim::UnitOptions options = {}) : m_model(startingAtSeedTime(options)) {}

    // What the unit answers to one request.
    QByteArray ask(std::uint8_t code, const QByteArray& data = {})
    {
        // Each request moves the simulated clock on 10 ms before the model sees the encoded frame,
        // so requests in a row are 10 ms apart. All emissions are joined into one stream.
        m_nowMs += 10;
        return collect(m_model.receive(encodeFrame(m_model.address(), code, data), m_nowMs));
    }
    // What it sends by itself over the next `ms`.
    QByteArray wait(qint64 ms)
    {
        // Moving the clock on by ms collects whatever the unit sends unasked in that time, such as
        // measurement records.
        m_nowMs += ms;
        return collect(m_model.advance(m_nowMs));
    }
    sim::UnitModel& model() { return m_model; }

private:
    static sim::UnitOptions startingAtSeedTime(sim::UnitOptions options)
    {
        options.startTime = kStart;
        return options;
    }
    static QByteArray collect(const std::vector<sim::Emission>& emissions)
    {
        QByteArray out;
        for (const sim::Emission& emission : emissions)
            out += emission.bytes;
        return out;
    }

    sim::UnitModel m_model;
    qint64 m_nowMs = 0;
};

// This is an active unit at kUnit; the records seeds get their streams from its wait() calls.
sim::UnitOptions activeUnit()
{
    sim::UnitOptions options;
    options.address = kUnit;
    options.activeMode = true;
    return options;
}

// The input is the mode byte, then the action byte, then the stream. ReadConstants (15) on channel
// 2 gives an action byte of 15 | 2 << 5 = 79.
QByteArray streamSeed(std::uint8_t modeBits, Action action, const QByteArray& stream, int channel = 0)
{
    return QByteArray(1, char(modeBits)) + char(actionByte(action, channel)) + stream;
}

// A three-row instrumental-error table of channel index 0, as command 62 carries it.
QByteArray errorTableRequest()
{
    // The first byte is the channel index the comment names. writeTextSeeds drops it with mid(1)
    // to get the table alone.
    return bytesOf({0, 3, 0xF6, 0x00, 0x7B, 0, 0x01, 0xC8, 25, 0x02, 0x15});
}

// One Unit serves all the single requests in order, so each reply reflects the writes before it,
// and moving a request changes later seeds. The seed lambda adds the header for each file.
void writeStreamSeeds(SeedWriter& out)
{
    const auto seed = [&out](const char* name, std::uint8_t modeBits, Action action, const QByteArray& stream,
                             int channel = 0) {
        out.write("receive_stream", QLatin1String(name), streamSeed(modeBits, action, stream, channel));
    };
    Unit unit;
    // Channel 1's constants are taken before any write, so write-constants-53 sends the unit its
    // own values back.
    const QByteArray constants =
        imageBytes(unit.model().memory(), layout::channelConstantsOffset(1), layout::kChannelConstantsSize);

    // One request and its reply.
    seed("status-50", mode::Whole, Action::Status, unit.ask(command::Status));
    seed("start-stop-51", mode::Whole, Action::None, unit.ask(command::StartStop, bytesOf({0xFF})));
    seed("record-52", mode::Whole, Action::QueryMode, unit.ask(command::Measurement, bytesOf({0})));
    seed("write-constants-53", mode::Whole, Action::WriteConstants,
         unit.ask(command::WriteChannelConstants, bytesOf({0}) + constants));
    // The channel is also put in the header, so the window shows channel 2, the channel that is
    // read.
    seed("read-constants-54", mode::Whole, Action::ReadConstants, unit.ask(command::ReadChannelConstants, bytesOf({2})),
         2);
    seed("constants-signature-55", mode::Whole, Action::ConstantsSignature,
         unit.ask(command::ChannelConstantsSignature, bytesOf({0})));
    seed("table-signature-61", mode::Whole, Action::ExtendedTableSignature,
         unit.ask(command::TableSignature, bytesOf({11})));
    seed("write-error-table-62", mode::Whole, Action::WriteErrorTable,
         unit.ask(command::WriteErrorTable, errorTableRequest()));
    seed("read-error-table-63", mode::Whole, Action::ReadErrorTable, unit.ask(command::ReadErrorTable, bytesOf({0})));
    seed("error-table-signature-64", mode::Whole, Action::None, unit.ask(command::ErrorTableSignature, bytesOf({0})));
    // The common block is read from memory after the writes above, and is reused for the
    // other-unit-address seed.
    const QByteArray common = imageBytes(unit.model().memory(), layout::kCommonOffset, layout::kCommonSize);
    seed("write-common-65", mode::Whole, Action::CommonConstants, unit.ask(command::WriteCommonConstants, common));
    seed("read-common-66", mode::Whole, Action::ReadCommon, unit.ask(command::ReadCommonConstants));
    seed("common-signature-67", mode::Whole, Action::CommonConstants, unit.ask(command::CommonConstantsSignature));
    seed("write-relays-68", mode::Whole, Action::RelayOutputs,
         unit.ask(command::WriteRelays, bytesOf({0x81, 0x12, 0x23, 0x34, 0x45, 0x50, 0x61, 0x7C})));
    seed("read-relays-69", mode::Whole, Action::ReadRelays, unit.ask(command::ReadRelays));
    seed("relay-signature-70", mode::Whole, Action::RelayOutputs, unit.ask(command::RelaySignature));
    seed("reset-72", mode::Whole, Action::None, unit.ask(command::ResetController));
    seed("set-clock-77", mode::Whole, Action::UnitClock, unit.ask(command::SetClock, bytesOf({9, 7, 14, 5, 3, 26})));
    seed("read-clock-78", mode::Whole, Action::UnitClock, unit.ask(command::ReadClock));
    seed("information-81", mode::Whole, Action::UnitInformation, unit.ask(command::UnitInformation));
    seed("image-signature-88", mode::Whole, Action::VerifyAll, unit.ask(command::ImageSignature));
    seed("read-chunk-87", mode::Whole, Action::None, unit.ask(command::ReadImageChunk, bytesOf({3})));

    // Frames a unit sends unasked, and its error replies.
    const sim::UnitModel& model = unit.model();
    // These frames are built straight from the model, without a request, so the unit's clock does
    // not move.
    seed("command-done-76", mode::Whole, Action::None, model.commandDoneFrame());
    seed("new-cd2-98", mode::Whole, Action::ChannelConstants, model.newCd2Frame(3, 1234), 3);
    seed("cd2-error-226", mode::Whole, Action::None, model.cd2ErrorFrame(1, 1) + model.cd2ErrorFrame(2, 2));
    seed("constants-error-181", mode::Whole, Action::ChannelConstants, model.channelConstantsErrorFrame(32, 7));
    seed("error-table-error-190", mode::Whole, Action::WriteErrorTable,
         unit.ask(command::WriteErrorTable, bytesOf({0, 43})));
    seed("change-address-82", mode::AddressDetection, Action::None, unit.ask(command::ChangeAddress, bytesOf({7})));
    // This is a second unit on default options; its reply is followed by a frame from address 9,
    // for the address-detection path.
    Unit other;
    seed("other-unit-address", mode::AddressDetection | mode::Sevens, Action::ReadCommon,
         other.ask(command::ReadCommonConstants) + encodeFrame(9, command::ReadCommonConstants, common));

    // Sequences of an operation.
    QByteArray parts;
    QByteArray levelParts;
    // The parts of table 11 and table 1 are requested alternately, part 1 to 11, but go into two
    // separate streams.
    for (int part = 1; part <= 11; ++part) {
        parts += unit.ask(command::ReadTablePart, bytesOf({11, part}));
        levelParts += unit.ask(command::ReadTablePart, bytesOf({1, part}));
    }
    seed("table-read-60-extended", mode::Whole, Action::ReadExtendedTable, parts);
    seed("table-read-60-graduation", mode::Sevens, Action::ReadGraduationTable, levelParts);
    seed("table-read-60-during-box", mode::Halves | mode::DuringBox, Action::ReadExtendedTable, parts);
    QByteArray acks;
    QByteArray levelAcks;
    for (int frame = 1; frame <= 11; ++frame) {
        acks += unit.ask(command::WriteTableFrame, bytesOf({11, frame}) + QByteArray(128, char(frame)));
        levelAcks += unit.ask(command::WriteTableFrame, bytesOf({1, frame}) + QByteArray(128, char(0x20)));
    }
    seed("table-write-59-extended", mode::Sevens | mode::TimePasses, Action::WriteExtendedTable, acks);
    seed("table-write-59-graduation", mode::Whole | mode::TimePasses, Action::WriteGraduationTable, levelAcks, 4);
    QByteArray chunkAcks;
    // Chunks 0 through kChunkCount inclusive are written, which is kChunkCount + 1
    // acknowledgements.
    for (int chunk = 0; chunk <= int(layout::kChunkCount); ++chunk)
        chunkAcks += unit.ask(command::WriteImageChunk, bytesOf({chunk}) + QByteArray(128, char(0x5A)));
    seed("write-all-86", mode::Whole, Action::WriteAll, chunkAcks);
    QByteArray chunks;
    // Only the first four chunks are read, so the read-all stream ends before the read is
    // complete.
    for (int chunk = 0; chunk < 4; ++chunk)
        chunks += unit.ask(command::ReadImageChunk, bytesOf({chunk}));
    seed("read-all-87", mode::Halves, Action::ReadAll, chunks);
    QByteArray search = unit.ask(command::SensorSearch);
    // The search seed holds the immediate reply and the next 2 s of what the unit sends.
    search += unit.wait(2000);
    seed("sensor-search-79", mode::Whole, Action::SensorSearch, search);

    // Measurement records: every channel, stamped, and the states a channel reports.
    Unit active(activeUnit());
    // The first 500 ms are discarded; the 2 s after it are the records seed.
    active.wait(500);
    const QByteArray records = active.wait(2000);
    seed("records-52", mode::Whole, Action::None, records);
    seed("records-52-bytes", mode::Bytes | mode::Monitor, Action::None, records.left(600));
    // The next second of records, sent with bit 0x04 of the first common byte set, is the stamped
    // seed.
    active.model().memory()[layout::kCommonOffset] |= 0x04;
    seed("records-52-stamped", mode::Sevens, Action::None, active.wait(1000));
    sim::UnitOptions states = activeUnit();
    states.channels = {sim::ChannelMode::InProgress, sim::ChannelMode::NoSignal,    sim::ChannelMode::NotConnected,
                       sim::ChannelMode::Silent,     sim::ChannelMode::Measuring,   sim::ChannelMode::NoSignal,
                       sim::ChannelMode::InProgress, sim::ChannelMode::NotConnected};
    Unit reporting(states);
    reporting.wait(500);
    seed("records-52-states", mode::Whole, Action::None, reporting.wait(2000));

    // Records while a box is open, and frames waiting behind it; a spoilt frame and junk.
    seed("records-during-box", mode::Sevens | mode::DuringBox, Action::None,
         model.commandDoneFrame() + records.left(800) + unit.ask(command::Status) + model.commandDoneFrame());
    QByteArray spoilt = unit.ask(command::Status);
    // The third byte from the end is overwritten with '0', so this copy differs from the reply the
    // unit sent.
    spoilt[spoilt.size() - 3] = '0';
    // The noise seed puts a NUL and junk before the spoilt frame. It adds cut-off frames, a valid
    // relay reply, 1100 bytes with no line end, and short lines with no data.
    seed("noise", mode::Halves, Action::None,
         QByteArray("\x00junk") + spoilt + QByteArray(":0134") + unit.ask(command::ReadRelays) + QByteArray(":01") +
             QByteArray(1100, 'A') + QByteArray("\r\n:FF\r\n:\r\n"));

    // Last: in its bootloader the unit answers no frame.
    QByteArray bootloader = unit.ask(command::EnterBootloader);
    bootloader += unit.wait(2000);
    seed("bootloader-71", mode::Whole, Action::Bootloader, bootloader);
    // This stream is delivered a byte at a time with the link in bootloader mode. It holds what
    // the unit sends in the next second, then a command-done frame.
    seed("bootloader-call", mode::Bootloader | mode::Bytes, Action::None, unit.wait(1000) + model.commandDoneFrame());
}

// The file seeds are the default image whole, empty, cut at several lengths, one byte and 1999
// bytes too long, and fully erased to 0xFF.
void writeSettingsSeeds(SeedWriter& out)
{
    const SettingsImage defaults = defaultSettingsImage();
    const QByteArray image = imageBytes(defaults);
    out.write("settings_file", QStringLiteral("default-image"), image);
    out.write("settings_file", QStringLiteral("empty"), QByteArray());
    out.write("settings_file", QStringLiteral("short-7"), image.left(7));
    out.write("settings_file", QStringLiteral("to-relays"), image.left(qsizetype(layout::kRelayOffset + 8)));
    out.write("settings_file", QStringLiteral("to-first-constants"),
              image.left(qsizetype(layout::channelConstantsOffset(1) + 100)));
    out.write("settings_file", QStringLiteral("cut-odd"), image.left(12345));
    out.write("settings_file", QStringLiteral("image-plus-one"), image + char(0));
    out.write("settings_file", QStringLiteral("image-plus-tail"), image + QByteArray(1999, char(0x5A)));
    out.write("settings_file", QStringLiteral("erased"), QByteArray(qsizetype(layout::kImageSize), char(0xFF)));

    // The simulated unit's memory after a write of each block kind.
    Unit unit;
    QByteArray constants =
        imageBytes(unit.model().memory(), layout::channelConstantsOffset(1), layout::kChannelConstantsSize);
    // Byte 12 is changed to 0xFF before the block is written to channel index 5, so the written
    // constants differ from the defaults.
    constants[12] = char(0xFF);
    unit.ask(command::WriteChannelConstants, bytesOf({5}) + constants);
    unit.ask(command::WriteErrorTable, errorTableRequest());
    // This writes 20 bytes of common constants, 0x3F followed by 19 zeros.
    unit.ask(command::WriteCommonConstants, bytesOf({0x3F}) + QByteArray(19, char(0)));
    unit.ask(command::WriteRelays, bytesOf({0x81, 0x12, 0x23, 0x34, 0x45, 0x50, 0x61, 0x7C}));
    unit.ask(command::WriteTableFrame, bytesOf({11, 1}) + QByteArray(128, char(0x31)));
    // Graduation table 2 in tens of litres.
    unit.ask(command::WriteTableFrame,
             bytesOf({2, 1, 0x00, graduation_table::kTensOfLitresCode}) + QByteArray(124, char(0x07)));
    // The memory is taken after all six writes, so every block kind differs from the default
    // image.
    out.write("settings_file", QStringLiteral("unit-after-writes"), imageBytes(unit.model().memory()));
}

void writeTextSeeds(SeedWriter& out)
{
    const SettingsImage defaults = defaultSettingsImage();
    const QByteArray extended =
        imageBytes(defaults, layout::extendedTableOffset(extended_table::kFirstTableNumber), layout::kTableSize);
    const QByteArray extendedText = extendedTableFileText(showExtendedTable(extended, kSeparator));
    out.write("table_text", QStringLiteral("extended-default.txt"), extendedText);
    // This variant adds a UTF-8 byte order mark and turns CRLF line ends into LF.
    out.write("table_text", QStringLiteral("extended-bom-lf.txt"),
              QByteArray("\xEF\xBB\xBF") + QByteArray(extendedText).replace("\r\n", "\n"));

    QByteArray levels = imageBytes(defaults, layout::graduationTableOffset(1), layout::kTableSize);
    // A seed is written only when the text comes back; an empty optional means no file.
    if (const auto text = graduationTableFileText(showGraduationTable(levels, false), kSeparator))
        out.write("table_text", QStringLiteral("graduation-litres.txt"), *text);
    // These two header bytes are the same as the tens-of-litres write in writeSettingsSeeds,
    // matching the true passed to showGraduationTable.
    levels[0] = 0;
    levels[1] = char(graduation_table::kTensOfLitresCode);
    if (const auto text = graduationTableFileText(showGraduationTable(levels, true), kSeparator))
        out.write("table_text", QStringLiteral("graduation-tens-of-litres.txt"), *text);

    // mid(1) drops the channel index, leaving the row count and rows that the text form shows.
    const QByteArray errors = errorTableRequest().mid(1);
    out.write("table_text", QStringLiteral("error-table.txt"), errorTableFileText(showErrorTable(errors, kSeparator)));
    // This hand-written text has blank and whitespace-only lines, tab and space separators, a
    // decimal comma, a sign and an exponent.
    out.write("table_text", QStringLiteral("error-table-blank-lines.txt"),
              QByteArray("\r\n  \r\n-5\t0,25\r\n\r\n+07   1e-2\r\n"));

    // A day file of the archive as the program writes it: records of two channels' states.
    QTemporaryDir folder;
    SilentPrompter prompter;
    MeasurementArchive archive(prompter);
    MemoryGrid grid(9, 11);
    Clock0 clock;
    SystemTable table(grid, clock, kSeparator);
    Unit unit(activeUnit());
    QStringList cells;
    // There are three measurement requests. Each reply is decoded as one frame, fills row 1 of the
    // grid through the system table, and that row is appended to the archive.
    for (int second = 1; second <= 3; ++second) {
        const QByteArray frames = unit.ask(command::Measurement, bytesOf({0}));
        const DecodedFrame decoded = decodeFrame(frames);
        table.handleMeasurement(decoded.frame);
        cells.clear();
        for (int column = 0; column < grid.columnCount(); ++column)
            cells.append(grid.text(1, column));
        archive.appendRecord(folder.path(), 0, 5, 3, 26, measurementHeadings(), cells);
    }
    QFile day(archiveFilePath(folder.path(), 1, 26, 3, 5));
    // The day file is read back only if it opens; if it does not, no seed is written and nothing
    // counts as failed.
    if (day.open(QIODevice::ReadOnly))
        out.write("table_text", QStringLiteral("archive-day.mes"), day.readAll());
}

}  // namespace

// The exit code is 2 for a wrong argument count and 1 if any seed file could not be written.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv7m-fuzz-seeds <corpus folder>\n");
        return 2;
    }
    SeedWriter out(QString::fromLocal8Bit(argv[1]));
    writeStreamSeeds(out);
    writeSettingsSeeds(out);
    writeTextSeeds(out);
    std::printf("%d seed files written\n", out.count());
    return out.failed() ? 1 : 0;
}
