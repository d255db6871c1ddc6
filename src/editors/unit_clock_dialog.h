#pragma once

#include "common/tool_dialog.h"

class QCheckBox;
class QLabel;
class QTimer;

namespace kv7m {

class Clock;
class UnitSession;

// Window "Настройка даты и времени": the PC's clock, live; the unit's clock read once or every
// second (78); the unit's clock set to the PC's (77). It asks the unit only while it is shown and
// its check box is ticked.
class UnitClockDialog : public ToolDialog {
    Q_OBJECT
public:
    UnitClockDialog(UnitSession& session, const Clock& clock, QWidget* parent = nullptr);

    // Menu "Дата и время": live reads on, then the window.
    void openWindow();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    void readUnitClock();
    void setUnitClock();

    UnitSession& m_session;
    const Clock& m_clock;
    QLabel* m_pcTime;
    QLabel* m_unitTime;
    QCheckBox* m_liveRead;
    QTimer* m_timer;
};

}  // namespace kv7m
