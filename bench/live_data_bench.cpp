// Throughput of the live-data path.
//   kv7m-bench-live [--frames 400000] [--records 20000]
// 1. Assembler, decoder and dispatcher without widgets: measurement frames (reply 52 of 60 data
//    bytes) fed as one byte stream, counted by the handler.
// 2. The whole path in the main window (offscreen): system table with its font fitting, channel
//    view and archive files, records of all eight channels.
#include "app/app_services.h"
#include "app/main_window.h"
#include "common/app_settings.h"
#include "common/clock.h"
#include "common/prompter.h"
#include "link/com_port_link.h"
#include "link/frame_codec.h"
#include "link/receive_pipeline.h"
#include "link/serial_port.h"
#include "protocol/reply_dispatcher.h"
#include "session/unit_session.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace kv7m;

namespace {

// A port that is always open, accepts every write whole and never has bytes to read, so only bytes
// handed to the pipeline directly reach the program.
class NullPort : public SerialPort {
public:
    bool open(const QString&, const QString&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    qint64 write(const QByteArray& bytes) override { return bytes.size(); }
    QByteArray read(qint64) override { return {}; }
    qint64 bytesAvailable() const override { return 0; }
    void purge() override {}
};

// Answers every prompt with No and counts the prompts; wholePath prints the count as messages.
class NoPrompts : public Prompter {
public:
    int count = 0;
    PromptAnswer show(const Prompt&) override
    {
        ++count;
        return PromptAnswer::No;
    }
};

// Builds one reply-52 frame for unit address 1 with 60 data bytes, all zero except fixed offsets.
// The channel goes in byte 2 and channel + 1 in byte 0, and moisture goes high byte first into
// bytes 12 and 13, so 1000 gives 0x03 then 0xE8.
QByteArray recordFrame(int channel, int moisture)
{
    QByteArray data(60, char(0));
    data[0] = std::uint8_t(channel + 1);
    data[2] = char(channel);
    data[12] = char(moisture >> 8);
    data[13] = char(moisture);
    data[22] = char(0x21);
    data[23] = char(0x34);
    data[41] = char(0xCD);
    data[43] = char(0xC8);
    data[44] = char(0x0B);
    data[45] = char(0xB8);
    data[50] = char(0x03);
    data[51] = char(0xE8);
    data[52] = char(0x04);
    data[53] = char(0x63);
    return encodeFrame(1, 52, data);
}

// Feeds frames / 1000 copies of a 1000-frame stream, so the count is rounded down to a thousand:
// 400000 gives 400 rounds, and anything below 1000 feeds nothing. The printed count is handled,
// the frames that reached the handler, not the frames asked for.
void withoutWidgets(int frames)
{
    QTemporaryDir dir;
    auto settings = AppSettings::openIniFile(dir.filePath(QStringLiteral("s.ini")));
    NullPort port;
    NoPrompts prompter;
    UnitSession session(port, *settings, prompter, QLatin1Char(','));
    session.link().setReaderRunning(true);
    int handled = 0;
    int errors = 0;
    QObject owner;
    // owner only scopes the handler's connection; handled counts each frame that reaches the
    // reply-52 handler.
    session.dispatcher().setHandler(52, &owner, [&](const Frame&) { ++handled; });
    QObject::connect(&session.pipeline(), &ReceivePipeline::checksumFailed, [&] { ++errors; });
    ReceivePipeline& pipeline = session.pipeline();

    // The stream is built before the timer starts, so frame encoding is not part of the measured
    // time.
    QByteArray stream;
    for (int i = 0; i < 1000; ++i)
        stream += recordFrame(i % 8, 1000 + i);
    QElapsedTimer timer;
    timer.start();
    // Reads of a serial line come in pieces; feed 512 bytes at a time.
    for (int round = 0; round < frames / 1000; ++round)
        for (qsizetype from = 0; from < stream.size(); from += 512)
            pipeline.receive(stream.mid(from, 512));
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("assembler + decoder + dispatcher: %d frames in %.3f s = %.0f frames/s (%d checksum errors)\n", handled,
                seconds, handled / seconds, errors);
}

// Sends records frames through the main window's own session pipeline, then reports the rate and
// the number of archived lines.
void wholePath(int records)
{
    QTemporaryDir dir;
    auto settings = AppSettings::openIniFile(dir.filePath(QStringLiteral("s.ini")));
    settings->writeString(setting::DataPath, dir.filePath(QStringLiteral("archive")));
    settings->writeString(setting::AdrBO, QStringLiteral("1"));
    NoPrompts prompter;
    NullPort port;
    SystemClock clock;
    AppServices services{*settings, prompter, port, clock, QLatin1Char(','), dir.path()};
    UnitSession session(port, *settings, prompter, QLatin1Char(','));
    MainWindow form(services, session);
    // This timer is stopped so it does not fire during the measurement.
    form.findChild<QTimer*>(QStringLiteral("CheckRSConnectOnStartProg"))->stop();
    form.resize(1280, 800);
    form.show();
    QElapsedTimer settle;
    settle.start();
    // 300 ms of event processing lets the window's startup work finish before timing begins.
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents();

    QList<QByteArray> frames;
    for (int i = 0; i < 64; ++i)
        frames.append(recordFrame(i % 8, 1000 + 7 * i));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < records; ++i) {
        form.session().pipeline().receive(frames[i % frames.size()]);
        // Events are processed every 100 records so queued work keeps pace; the call after the
        // loop runs whatever is still queued before the time is taken.
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;

    qint64 lines = 0;
    QDirIterator files(dir.filePath(QStringLiteral("archive")), {QStringLiteral("*.mes")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            lines += file.readAll().count("\r\n") - 1;
    }
    std::printf("whole path (tables, channel view, archive): %d records in %.3f s = %.0f records/s; "
                "%lld archived, %d messages\n",
                records, seconds, records / seconds, static_cast<long long>(lines), prompter.count);
}

}  // namespace

int main(int argc, char* argv[])
{
    // Set before QApplication exists, because the platform plugin is chosen when it is
    // constructed; an existing value is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption frames(QStringLiteral("frames"), QStringLiteral("Frames without widgets."),
                                    QStringLiteral("n"), QStringLiteral("400000"));
    const QCommandLineOption records(QStringLiteral("records"), QStringLiteral("Records through the window."),
                                     QStringLiteral("n"), QStringLiteral("20000"));
    parser.addOptions({frames, records});
    parser.process(app);
    // An option value that is not a number gives 0 from toInt.
    withoutWidgets(parser.value(frames).toInt());
    wholePath(parser.value(records).toInt());
    return 0;
}
