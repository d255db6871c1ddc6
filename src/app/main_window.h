#pragma once

#include "app/main_menu.h"

#include <QMainWindow>

class QTimer;

namespace kv7m {

struct AppServices;
class ChangeAddressDialog;
class ChannelConstantsDialog;
class ConnectionCheckDialog;
class GraduationTableDialog;
class TableExchange;
class CommonConstantsDialog;
class LineMonitorWindow;
class LiveData;
class MeasurementPages;
class PortDialog;
class ProgrammerStart;
class ProgressWindow;
class RelayOutputsDialog;
class ServiceCommands;
class ServiceReportRun;
struct ServiceReportData;
class StatusPanels;
class TrafficLogModel;
class TrendPlotWindow;
class UnitAddressDialog;
class UnitClockDialog;
class UnitInformationWindow;
class UnitSession;
class WholeUnitTransfer;

// The main window: the live measurements, the status bar and the menus from which every
// operation starts. Windows that handle replies are made at start, hidden, so that a reply is
// handled whenever it comes; the others are made on first use. The session outlives the window and all its
// windows, so nothing depends on the order in which they go.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppServices& services, UnitSession& session, QWidget* parent = nullptr);

    UnitSession& session() { return m_session; }
    LiveData& liveData() { return *m_liveData; }
    WholeUnitTransfer& wholeUnitTransfer() { return *m_wholeUnit; }
    ServiceCommands& serviceCommands() { return *m_serviceCommands; }
    TrafficLogModel& trafficLog() { return *m_trafficLog; }
    ServiceReportRun& serviceReport() { return *m_serviceReport; }

    // Texts of the status bar's panels; panel 4 holds the current unit address.
    QString statusPanelText(int panel) const;

public slots:
    // One second after start: reopens the remembered port or asks for one.
    void checkPortOnStart();
    void showPortDialog();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void wireSession();
    void wireMenu();
    void readStartupValues();
    void setStaleRowTimeOut(int seconds);

    PortDialog& portDialog();
    LineMonitorWindow& lineMonitor();
    TrendPlotWindow& trendPlot();
    ConnectionCheckDialog& connectionCheck();
    QString portToolTip(const QString& name) const;
    // A settings transfer, a table transfer, a sensor search or a service report is under way.
    bool unitExchangeRunning();
    // Menu "Сервисный отчёт...": refused while the line is taken by something else.
    void startServiceReport();
    void saveServiceReport(const ServiceReportData& data);
    // The windows and services that own reply handlers.
    void createReplyOwners();

    AppServices& m_services;
    UnitSession& m_session;
    MainMenu m_menu;
    StatusPanels* m_status;
    MeasurementPages* m_pages;
    LiveData* m_liveData;
    QTimer* m_portCheckTimer;
    QTimer* m_restoreTimer;
    // Kept from the start, so that what led up to a fault is there when the monitor is opened.
    TrafficLogModel* m_trafficLog;

    PortDialog* m_portDialog = nullptr;
    LineMonitorWindow* m_lineMonitor = nullptr;
    TrendPlotWindow* m_trendPlot = nullptr;
    ProgressWindow* m_progressWindow = nullptr;
    WholeUnitTransfer* m_wholeUnit = nullptr;
    CommonConstantsDialog* m_commonConstants = nullptr;
    RelayOutputsDialog* m_relayOutputs = nullptr;
    ChannelConstantsDialog* m_channelConstants = nullptr;
    TableExchange* m_tableExchange = nullptr;
    GraduationTableDialog* m_graduationTables = nullptr;
    ServiceCommands* m_serviceCommands = nullptr;
    ProgrammerStart* m_programmerStart = nullptr;
    UnitClockDialog* m_clock = nullptr;
    UnitAddressDialog* m_unitAddress = nullptr;
    ChangeAddressDialog* m_changeAddress = nullptr;
    UnitInformationWindow* m_information = nullptr;
    ConnectionCheckDialog* m_connectionCheck = nullptr;
    ServiceReportRun* m_serviceReport = nullptr;
};

// The main window's caption.
QString mainWindowCaption();

}  // namespace kv7m
