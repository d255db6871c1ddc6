#pragma once

#include "settings/progress_display.h"
#include "settings/settings_layout.h"

#include <QObject>
#include <QString>

namespace kv7m {

class Clock;
class FrameSender;
class Prompter;
class ReplyDispatcher;
class ReplyWait;
class SettingsFile;
struct Frame;

// The whole settings image moved at once, 128 bytes a request: read from the unit into its
// settings file, written from the file into the unit, or compared by signature. One transfer at a
// time; a unit that stops answering ends it after a few seconds, with the file untouched.
class WholeUnitTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultReplyTimeOutMs = 5000;

    // Registers the handler of reply 88, which compares whenever a signature comes.
    // `clock` dates the copy of a settings file that a read replaces.
    WholeUnitTransfer(FrameSender& sender, ReplyDispatcher& dispatcher, Prompter& prompter, SettingsFile& settingsFile,
                      ProgressDisplay& progress, const Clock& clock, QObject* parent = nullptr);

    // Menu "Прочитать все настройки", "Записать все настройки", "Сигнатура всех настроек ТВМ".
    void readAll();
    void writeAll();
    void verifyAll();
    // Menu "Записать настройки из копии...": a kept copy (or any settings file) at `path` becomes
    // the unit's settings file, the file it replaces is kept as a dated copy, and the whole image
    // is written into the unit.
    void writeCopy(const QString& path);

    bool isRunning() const { return m_operation != Operation::None; }
    int chunkIndex() const { return m_chunkIndex; }
    void setReplyTimeOutMs(int ms) { m_replyTimeOutMs = ms; }

private:
    enum class Operation { None, Reading, Writing, Verifying };

    void start(Operation operation, const QString& caption);
    void expectChunk(int index);
    bool sendChunk(const SettingsImage& image, int index);
    // The file's contents stay as they are unless the user agrees to lose them uncopied.
    bool keepCopyBeforeReplacing(int unitAddress, const QByteArray& replacement);
    void startWriting(const SettingsImage& image);
    void chunkArrived(const Frame& frame);
    void chunkWritten(const Frame& frame);
    void compareSignature(const Frame& frame);
    void finish();
    void timedOut();

    FrameSender& m_sender;
    Prompter& m_prompter;
    SettingsFile& m_settingsFile;
    ProgressDisplay& m_progress;
    const Clock& m_clock;
    ReplyWait* m_wait;
    Operation m_operation = Operation::None;
    SettingsImage m_image{};
    int m_chunkIndex = 0;
    int m_replyTimeOutMs = kDefaultReplyTimeOutMs;
};

namespace transfer_text {
inline const QString ReadQuestion = QStringLiteral("Прочитать все настройки ТВМ?");
inline const QString ReadCaption = QStringLiteral("Чтение настроек ТВМ");
inline const QString ReadDone = QStringLiteral("Настройки считаны и сохранены в файл.");
inline const QString WriteQuestion = QStringLiteral("Записать все настройки в ТВМ?");
inline const QString WriteCaption = QStringLiteral("Запись всех настроек в ТВМ");
inline const QString WriteDone = QStringLiteral("Все настройки записаны в ТВМ.");
inline const QString CannotReadFile = QStringLiteral("Не удается прочитать файл с настройками.");
inline const QString NoAnswer = QStringLiteral("ТВМ не отвечает. Операция прервана, файл настроек не изменен.");
inline const QString NoSignature = QStringLiteral("ТВМ не отвечает. Сигнатура всех настроек не получена.");
inline const QString CopyFilter = QStringLiteral("Файлы настроек ТВМ (*.BIN *.bin)");
inline QString notASettingsFile(const QString& path)
{
    return QStringLiteral("Файл %1 не является файлом настроек ТВМ: в нём меньше 28160 байт.").arg(path);
}
inline QString writeCopyQuestion(const QString& path, int unitAddress)
{
    return QStringLiteral("Записать в ТВМ настройки из файла %1?\nОн заменит файл настроек ТВМ%2, а прежний файл "
                          "будет сохранён в папке «Копии».")
        .arg(path)
        .arg(unitAddress);
}
}  // namespace transfer_text

}  // namespace kv7m
