#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace kv7m {

class AppSettings;
class ComPortLink;
class Prompter;

// Hands the line over to the external firmware programmer: closes the port, gives the programmer
// a moment, then starts it in place of this program. A start that fails is reported by the
// system's error name, and the program goes on with the port closed.
class ProgrammerStart : public QObject {
    Q_OBJECT
public:
    // Replaces the process with a program; returns the system's error number when it cannot.
    using ReplaceProcess = std::function<int(const QByteArray& program)>;

    static constexpr int kPortReleaseMs = 500;

    ProgrammerStart(ComPortLink& link, AppSettings& settings, Prompter& prompter, ReplaceProcess replace,
                    QObject* parent = nullptr);

    void start();
    bool isStarting() const;

    // The programmer: the setting "Programmer" when it is given, "AVRprog.exe" otherwise.
    QString programName() const;

private:
    void launch();

    ComPortLink& m_link;
    AppSettings& m_settings;
    Prompter& m_prompter;
    ReplaceProcess m_replace;
    QTimer* m_releaseTimer;
};

// The name of a system error the programmer's start may meet; empty for the others, which are not
// reported.
QString programmerErrorName(int error);

namespace programmer_text {
inline const QString DefaultProgram = QStringLiteral("AVRprog.exe");
inline const QString ProgramSetting = QStringLiteral("Programmer");
inline const QString StartingCaption = QStringLiteral("Информация");
inline const QString Starting = QStringLiteral("Запуск AVRProg");
inline const QString FailedCaption = QStringLiteral("Ошибка загрузчика");
}  // namespace programmer_text

}  // namespace kv7m
