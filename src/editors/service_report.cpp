/*
 * Builds a unit's service report. A run asks the unit over the session's line for its information
 * and then for each block's signature, one request at a time, and the free functions turn the
 * collected data into text. From start until release the run holds the replies' codes with the
 * dispatcher. Before each send it arms a reply wait, and each matched or timed-out reply moves
 * m_step on through answered or missed, both of which call next. finish fills in the blocks never
 * asked, reads the unit's settings file and signs each block's bytes from it with fileSignature.
 * It then emits finished from the event loop, while a timer may hold back release when a late
 * answer is still possible.
 */
#include "editors/service_report.h"

#include "common/clock.h"
#include "link/com_port_link.h"
#include "link/frame.h"
#include "link/frame_sender.h"
#include "protocol/command.h"
#include "protocol/reply_dispatcher.h"
#include "protocol/reply_wait.h"
#include "session/unit_session.h"
#include "settings/progress_display.h"
#include "settings/settings_file.h"
#include "settings/settings_layout.h"
#include "settings/signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace kv7m {

namespace {

// Channels are numbered 1..8 in names and table numbers, but channel constants and error tables
// are requested with 0..7.
constexpr int kChannels = 8;
constexpr qsizetype kDumpBytesPerLine = 16;
// A unit information reply carries the firmware date and version at least.
constexpr int kInformationMinimum = 4;
// Set in a reply's code when the unit refused the request; start claims each code in both forms.
constexpr std::uint8_t kErrorReplyBit = 0x80;

// Four upper-case hex digits, zero padded, e.g. 0x0A3F gives "0A3F"; `missing` stands in when
// there is no signature.
QString signatureText(std::optional<std::uint16_t> signature, const QString& missing)
{
    return signature ? QStringLiteral("%1").arg(*signature, 4, 16, QLatin1Char('0')).toUpper() : missing;
}

// The block's bytes as the unit would sign them.
QByteArray signedBytes(const ReportBlock& block, const QByteArray& image)
{
    // The image is cut or padded with 0xFF to the unit's memory size, so a short file still yields
    // full slices: e.g. a file of 100 bytes reads as 0xFF from byte 100 on.
    QByteArray memory = image.left(qsizetype(layout::kImageSize));
    memory.resize(qsizetype(layout::kImageSize), char(0xFF));
    const auto slice = [&](std::size_t offset, std::size_t length) {
        return memory.mid(qsizetype(offset), qsizetype(length));
    };
    switch (block.signatureCode) {
    case command::CommonConstantsSignature:
        return slice(layout::kCommonOffset, layout::kCommonSize);
    case command::RelaySignature:
        return slice(layout::kRelayOffset, layout::kRelaySize);
    case command::ChannelConstantsSignature:
        // Channel constants are requested as 0..7 while the layout counts channels from 1, hence
        // the +1.
        return slice(layout::channelConstantsOffset(block.requestByte + 1), layout::kChannelConstantsSize);
    case command::TableSignature:
        // Table numbers 1..8 are the graduation tables and 11..18 (10 + channel) the extended
        // ones, as reportBlocks numbers them.
        return slice(block.requestByte <= kChannels ? layout::graduationTableOffset(block.requestByte)
                                                    : layout::extendedTableOffset(block.requestByte),
                     layout::kTableSize);
    case command::ErrorTableSignature: {
        // The row count first, three bytes a row; a count beyond the table's rows means no rows.
        const std::size_t offset = layout::errorTableOffset(block.requestByte);
        const std::size_t rows = std::uint8_t(memory[qsizetype(offset)]);
        if (rows > layout::kErrorTableMaxRows)
            return QByteArray(1, char(0));
        // E.g. a count of 2 signs 7 bytes: the count byte and two rows of three.
        return slice(offset, 1 + 3 * rows);
    }
    default:
        // The whole-settings block, and any code not listed, signs the full padded image.
        return memory;
    }
}

// Empty for an answer, so only a missing signature gets a reason; NotAsked and any other value
// fall through to the final return.
QString answerText(UnitAnswer answer)
{
    switch (answer) {
    case UnitAnswer::Answered:
        return {};
    case UnitAnswer::ErrorReply:
        return QStringLiteral("ТВМ ответил ошибкой");
    case UnitAnswer::NoAnswer:
        return QStringLiteral("нет ответа");
    case UnitAnswer::NotAsked:
        break;
    }
    return QStringLiteral("не запрошено");
}

void appendLine(QString& text, const QString& line = {})
{
    text += line;
    text += QStringLiteral("\r\n");
}

}  // namespace

// Returns 35 blocks in the order the run asks for them: common constants, relays, eight channel
// constants (request bytes 0..7), eight graduation tables (1..8), eight extended tables (11..18),
// eight error tables (0..7), then the whole image, whose request has no data byte.
QList<ReportBlock> reportBlocks()
{
    QList<ReportBlock> blocks;
    blocks.append({QStringLiteral("Константы БО"), command::CommonConstantsSignature});
    blocks.append({QStringLiteral("Выходы реле"), command::RelaySignature});
    for (int c = 0; c < kChannels; ++c)
        blocks.append({QStringLiteral("Константы канала %1").arg(c + 1), command::ChannelConstantsSignature, c});
    for (int c = 1; c <= kChannels; ++c)
        blocks.append({QStringLiteral("Градуировочная таблица канала %1").arg(c), command::TableSignature, c});
    for (int c = 1; c <= kChannels; ++c)
        blocks.append(
            {QStringLiteral("Расширенная градуировочная таблица канала %1").arg(c), command::TableSignature, 10 + c});
    for (int c = 0; c < kChannels; ++c)
        blocks.append({QStringLiteral("Таблица погрешностей канала %1").arg(c + 1), command::ErrorTableSignature, c});
    blocks.append({QStringLiteral("Все настройки"), command::ImageSignature});
    return blocks;
}

// Signs the same bytes the unit would sign, so equal values mean the file and the unit hold the
// same block.
std::uint16_t fileSignature(const ReportBlock& block, const QByteArray& image)
{
    const QByteArray bytes = signedBytes(block, image);
    return computeSignature(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

QByteArray serviceReportText(const ServiceReportData& data)
{
    const QString dateTime = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    QString text;
    appendLine(text, QStringLiteral("Сервисный отчёт КВ7М, блок ТВМ"));
    appendLine(text, QStringLiteral("Составлен: ") + data.madeAt.toString(dateTime));
    appendLine(text, QStringLiteral("Программа: kv7m-configurator ") + data.programVersion);
    appendLine(text, data.portName.isEmpty() ? QStringLiteral("Порт: не открыт")
                                             : QStringLiteral("Порт: ") + data.portName + QStringLiteral(", ") +
                                                   data.baudRate + QStringLiteral(" бод"));
    appendLine(text, QStringLiteral("Адрес БО: ") + QString::number(data.unitAddress));
    appendLine(text);

    appendLine(text, QStringLiteral("Информация о блоке ТВМ"));
    if (const std::optional<UnitInformation>& info = data.information) {
        appendLine(text, QStringLiteral("  Адрес: ") + info->address);
        appendLine(text, QStringLiteral("  Дата прошивки: ") + info->firmwareDate);
        appendLine(text, QStringLiteral("  Версия: ") + info->version);
        appendLine(text, QStringLiteral("  Идентификатор: ") + info->identifier);
        appendLine(text, QStringLiteral("  Файл прошивки: ") + info->firmwareFile);
    } else {
        appendLine(text, QStringLiteral("  ") + answerText(data.informationAnswer));
    }
    appendLine(text);

    appendLine(text, QStringLiteral("Сигнатуры блоков"));
    appendLine(text, QStringLiteral("Блок\tТВМ\tФайл настроек\tРезультат"));
    // Only signature mismatches are listed under the differences section; blocks without a unit
    // signature are counted instead.
    QStringList differences;
    int withoutSignature = 0;
    for (const BlockComparison& b : data.blocks) {
        QString outcome;
        // A block counts as without signature whether it was refused, unanswered or not asked; one
        // with a signature but no file is not counted.
        if (b.answer != UnitAnswer::Answered || !b.unit) {
            outcome = answerText(b.answer);
            ++withoutSignature;
        } else if (!b.file) {
            outcome = QStringLiteral("нет файла");
        } else if (*b.unit == *b.file) {
            outcome = QStringLiteral("совпадает");
        } else {
            outcome = QStringLiteral("не совпадает");
            differences << QStringLiteral("  ") + b.block.name + QStringLiteral(": в ТВМ ") +
                               signatureText(b.unit, {}) + QStringLiteral(", в файле ") + signatureText(b.file, {});
        }
        appendLine(text, b.block.name + QLatin1Char('\t') + signatureText(b.unit, QStringLiteral("-")) +
                             QLatin1Char('\t') + signatureText(b.file, QStringLiteral("-")) + QLatin1Char('\t') +
                             outcome);
    }
    appendLine(text);

    appendLine(text, QStringLiteral("Различия"));
    // Without a file nothing can differ, so neither the mismatch list nor the count is written.
    if (!data.settingsFile) {
        appendLine(text, QStringLiteral("  Не сравнивались: нет файла настроек"));
    } else {
        for (const QString& line : std::as_const(differences))
            appendLine(text, line);
        // The all-match line appears only when every block had a unit signature and none differed.
        if (withoutSignature > 0)
            appendLine(text, QStringLiteral("  Без сигнатуры ТВМ, не сравнивались: %1 из %2")
                                 .arg(withoutSignature)
                                 .arg(data.blocks.size()));
        else if (differences.isEmpty())
            appendLine(text, QStringLiteral("  Нет: все блоки ТВМ совпадают с файлом настроек"));
    }
    appendLine(text);

    appendLine(text, QStringLiteral("Файл настроек"));
    appendLine(text, QStringLiteral("  Путь: ") + QDir::toNativeSeparators(data.settingsFilePath));
    if (const std::optional<QByteArray>& file = data.settingsFile) {
        appendLine(text, QStringLiteral("  Размер: %1 байт").arg(data.settingsFileSize));
        appendLine(text, QStringLiteral("  Изменён: ") + data.settingsFileModified.toString(dateTime));
        // The file read stops at 1 MiB, so a buffer shorter than the file's size marks a cut dump.
        appendLine(text, file->size() < data.settingsFileSize
                             ? QStringLiteral("  Первые %1 байт, по 16 в строке, слева смещение:").arg(file->size())
                             : QStringLiteral("  Содержимое, по 16 байт в строке, слева смещение:"));
        for (qsizetype at = 0; at < file->size(); at += kDumpBytesPerLine) {
            // The offset comes first in five upper-case hex digits, e.g. the third line starts
            // "00020 ", then that line's up to 16 bytes as spaced hex.
            QString line = QStringLiteral("%1 ").arg(at, 5, 16, QLatin1Char('0')).toUpper();
            const QByteArray bytes = file->mid(at, kDumpBytesPerLine);
            line += QString::fromLatin1(bytes.toHex(' ').toUpper());
            appendLine(text, line);
        }
    } else {
        appendLine(text, QStringLiteral("  Нет файла"));
    }
    return text.toUtf8();
}

ServiceReportRun::ServiceReportRun(UnitSession& session, ProgressDisplay& progress, const Clock& clock, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_progress(progress),
      m_clock(clock),
      m_wait(new ReplyWait(session.dispatcher(), QStringLiteral("ServiceReportReplyTimer"), this)),
      m_releaseTimer(new QTimer(this)),
      m_blocks(reportBlocks())
{
    m_releaseTimer->setObjectName(QStringLiteral("ServiceReportReleaseTimer"));
    m_releaseTimer->setSingleShot(true);
    connect(m_releaseTimer, &QTimer::timeout, this, [this] {
        // A message box of another reply holds the line's frames back; a late answer may be among them.
        if (m_session.dispatcher().isHandling() || m_session.dispatcher().waitingFrames() > 0) {
            // start() without an argument keeps the last interval, so the check repeats every
            // reply time-out until the dispatcher is idle.
            m_releaseTimer->start();
            return;
        }
        release();
    });
    // Each request ends in exactly one of these: a matching frame or the time-out.
    connect(m_wait, &ReplyWait::matched, this, &ServiceReportRun::answered);
    connect(m_wait, &ReplyWait::timedOut, this, &ServiceReportRun::missed);
}

bool ServiceReportRun::start(const QString& programVersion)
{
    // A second start is refused while a run is going and also during a delayed release, since
    // m_running stays set until release.
    if (m_running)
        return false;
    const std::optional<int> address = m_session.unitAddress();
    if (!address)
        return false;
    m_data = ServiceReportData{};
    m_data.programVersion = programVersion;
    // Only the low byte addresses the unit; the run keeps this address even if the session's
    // current unit changes.
    m_data.unitAddress = *address & 0xFF;
    m_data.portName = m_session.link().openPortName();
    m_data.baudRate = m_session.link().openBaudText();
    // -1 makes the first request the unit information.
    m_step = -1;
    m_missesInARow = 0;
    m_releaseTimer->stop();
    QList<std::uint8_t> codes{command::UnitInformation};
    for (const ReportBlock& block : std::as_const(m_blocks))
        codes.append(block.signatureCode);
    // n is taken before appending, so each original code gains its error form once, e.g.
    // RelaySignature is claimed plain and with kErrorReplyBit set.
    for (qsizetype i = 0, n = codes.size(); i < n; ++i)
        codes.append(codes[i] | kErrorReplyBit);
    m_session.dispatcher().claimCodes(this, codes);
    // Running before the first request: its answer may be handled before the send returns.
    m_running = true;
    emit runningChanged(true);
    // One step for the information plus one for each block: 36 in all.
    m_progress.showProgress(this, report_text::Caption, int(m_blocks.size()) + 1);
    m_progress.setBusy(true);
    // If the first request cannot be sent, the progress is closed and the codes are released at
    // once, since no reply can come.
    if (ask())
        return true;
    m_progress.closeProgress(this);
    m_progress.setBusy(false);
    release();
    return false;
}

void ServiceReportRun::release()
{
    m_releaseTimer->stop();
    m_session.dispatcher().releaseCodes(this);
    m_running = false;
    emit runningChanged(false);
}

bool ServiceReportRun::ask()
{
    const auto address = std::uint8_t(m_data.unitAddress);
    // Step -1 asks for the unit information with no data byte; later steps ask for
    // m_blocks[m_step].
    const bool information = m_step < 0;
    const std::uint8_t code = information ? std::uint8_t(command::UnitInformation) : m_blocks[m_step].signatureCode;
    const int requestByte = information ? -1 : m_blocks[m_step].requestByte;
    // An error reply names no block: after an unanswered request of the same command the first one
    // may be that request's, late. The unit answers in order, so a second one is this block's.
    const bool errorIsOurs =
        information || m_missesInARow == 0 || m_step == 0 || m_blocks[m_step - 1].signatureCode != code;
    // Reset for each request and counted by the filter below. E.g. after table 1 went unanswered
    // and table 2 is asked, the first error reply is only counted and the second one is accepted.
    m_errorsSeen = 0;
    // Armed first: the answer may come before the send returns. Only an answer from the unit the
    // report is about, whatever the status bar says now, and only for this block: a late answer
    // for another must not take its place.
    m_wait->expectReplyOrError(
        code,
        [this, address, information, requestByte, errorIsOurs](const Frame& frame) {
            if (frame.address != address)
                return false;
            if (frame.code & kErrorReplyBit)
                return errorIsOurs || ++m_errorsSeen >= 2;
            if (information)
                return frame.hasData(kInformationMinimum);
            // A request with a data byte is answered with that byte echoed first and the signature
            // word after it, at least 3 bytes; the image signature comes as a bare 2-byte word.
            return requestByte >= 0 ? frame.hasData(3) && frame.byte(0) == requestByte : frame.hasData(2);
        },
        m_replyTimeOutMs);
    // Cut to a byte; unused when the request has no data.
    const char data = char(requestByte);
    if (m_session.sender().sendTo(address, code, requestByte >= 0 ? QByteArrayView(&data, 1) : QByteArrayView()))
        return true;
    // No frame went out, so no reply is awaited.
    m_wait->cancel();
    return false;
}

void ServiceReportRun::answered(const Frame& frame)
{
    // Any matched reply, even a refusal, shows the unit responding and resets the miss count.
    m_missesInARow = 0;
    const bool refused = frame.code & kErrorReplyBit;
    if (m_step < 0) {
        m_data.informationAnswer = refused ? UnitAnswer::ErrorReply : UnitAnswer::Answered;
        if (!refused)
            m_data.information = decodeUnitInformation(frame);
    } else if (refused) {
        record(UnitAnswer::ErrorReply, std::nullopt);
    } else {
        // The signature follows the echoed request byte when there is one, so it is word 1, else
        // word 0.
        record(UnitAnswer::Answered, std::uint16_t(frame.word(m_blocks[m_step].requestByte >= 0 ? 1 : 0)));
    }
    next();
}

void ServiceReportRun::missed()
{
    // An error reply that could not be told apart still shows the unit answering.
    m_missesInARow = m_errorsSeen > 0 ? 0 : m_missesInARow + 1;
    if (m_step < 0)
        m_data.informationAnswer = UnitAnswer::NoAnswer;
    else
        record(UnitAnswer::NoAnswer, std::nullopt);
    // A unit that has gone quiet would make every further request wait as long.
    if (m_missesInARow >= kMostMissesInARow) {
        // With kMostMissesInARow at 3, three unanswered requests in a row end the run, and finish
        // records the rest as not asked.
        finish();
        return;
    }
    next();
}

void ServiceReportRun::record(UnitAnswer answer, std::optional<std::uint16_t> signature)
{
    // Appends in step order, so m_data.blocks[i] stays the result of m_blocks[i]; finish fills in
    // the file signature.
    m_data.blocks.append({m_blocks[m_step], answer, signature, std::nullopt});
}

void ServiceReportRun::next()
{
    ++m_step;
    // Progress equals the requests done: step 0 shows 1 (the information), and passing the last
    // block shows 36.
    m_progress.setProgress(this, m_step + 1);
    // A failed send ends the run just as running out of blocks does.
    if (m_step >= m_blocks.size() || !ask())
        finish();
}

void ServiceReportRun::finish()
{
    m_wait->cancel();
    m_progress.closeProgress(this);
    m_progress.setBusy(false);

    // Blocks never asked, after a stop on misses or a failed send, are added as NotAsked so the
    // report lists all 35.
    for (qsizetype i = m_data.blocks.size(); i < m_blocks.size(); ++i)
        m_data.blocks.append({m_blocks[i], UnitAnswer::NotAsked, std::nullopt, std::nullopt});
    m_data.madeAt = m_clock.now();
    m_data.settingsFilePath = m_session.settingsFile().filePath(m_data.unitAddress);
    // Read as it is: a report never makes a file for a unit that has none.
    QFile file(m_data.settingsFilePath);
    if (file.open(QIODevice::ReadOnly)) {
        // The read stops at 1 MiB while settingsFileSize keeps the whole size, which the dump
        // header compares.
        constexpr qint64 kMostBytes = 1 << 20;
        m_data.settingsFileSize = file.size();
        m_data.settingsFile = file.read(kMostBytes);
        m_data.settingsFileModified = QFileInfo(file).lastModified();
    }
    if (m_data.settingsFile) {
        // Every block gets a file signature, also those the unit did not answer; the text then
        // shows them beside "-".
        for (BlockComparison& b : m_data.blocks)
            b.file = fileSignature(b.block, *m_data.settingsFile);
    }
    // A request left unanswered may still be answered; that answer is the report's too, and no
    // other exchange of these replies starts before. The report is handed on from the event loop:
    // the answer that ended the run is still being handled, and a file dialog now would hold every
    // other frame of the line back behind it.
    const bool lateAnswerPossible = m_missesInARow > 0;
    // The codes stay claimed for one more reply time so a late answer is taken by this run and not
    // shown by a window; the timer's handler releases them.
    if (lateAnswerPossible)
        m_releaseTimer->start(m_replyTimeOutMs);
    // data is copied into the lambda, so a report started from a handler of finished cannot change
    // what is emitted.
    QTimer::singleShot(0, this, [this, lateAnswerPossible, data = m_data] {
        // With no late answer possible, the codes are given back before handlers of finished run,
        // so those handlers may start another report.
        if (!lateAnswerPossible)
            release();
        emit finished(data);
    });
}

}  // namespace kv7m
