#pragma once

#include <QObject>

namespace kv7m {

class ComPortLink;
class FrameSender;
class Prompter;
class ProgressDisplay;
class ReplyDispatcher;
class ReplyWait;
class UnitSession;
struct Frame;

// The unit's service commands of the "Команды" menu: status, start and stop of measurement, the
// sensor search with its progress, the controller reset and the passage into and out of the
// unit's bootloader. Each request goes to the current unit; each reply is reported when it comes,
// whoever asked.
class ServiceCommands : public QObject {
    Q_OBJECT
public:
    // Longest silence of a sensor search before it is given up.
    static constexpr int kSensorSearchWaitMs = 15000;

    ServiceCommands(UnitSession& session, ProgressDisplay& progress, QObject* parent = nullptr);

    void requestStatus();
    void startMeasuring();
    void stopMeasuring();
    void searchSensors();
    void resetController();
    void enterBootloader();
    // One raw 'E' to the bootloader, no frame and no reply.
    void exitBootloader();

    // From the request to the result, or until the unit falls silent.
    bool sensorSearchRunning() const { return m_searching; }
    void setSensorSearchWaitMs(int ms) { m_searchWaitMs = ms; }

private:
    void sensorSearchProgress(const Frame& frame);
    void sensorSearchSilent();

    ComPortLink& m_link;
    FrameSender& m_sender;
    Prompter& m_prompter;
    ProgressDisplay& m_progress;
    ReplyWait* m_searchWait;
    bool m_searching = false;
    int m_searchWaitMs = kSensorSearchWaitMs;
};

}  // namespace kv7m
