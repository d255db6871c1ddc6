/*
 * Builds and wires the main window: the menu, the measurement pages, the status panels, live data,
 * and every dialog or operation that owns replies from the unit, all parented to the window. The
 * constructor's order matters. Reply owners must exist before wireSession and wireMenu connect to
 * them, and startup values are read before the live data timers and the two one-shot timers start.
 * The port dialog, line monitor, trend plot and connection check are created on first use by
 * accessors that keep them. The connection check and the service report are refused while
 * bootloader mode, query mode or another unit exchange is on.
 */
#include "app/main_window.h"

#include "app/app_services.h"
#include "app/connection_check_dialog.h"
#include "app/live_data.h"
#include "app/startup_values.h"
#include "app/status_panels.h"
#include "calibration/calibration_dialog.h"
#include "common/app_settings.h"
#include "common/form_controls.h"
#include "common/prompter.h"
#include "common/text_file.h"
#include "common/window_placement.h"
#include "editors/change_address_dialog.h"
#include "editors/channel_constants_dialog.h"
#include "editors/common_constants_dialog.h"
#include "editors/graduation_table_dialog.h"
#include "editors/relay_outputs_dialog.h"
#include "editors/service_report.h"
#include "editors/table_exchange.h"
#include "editors/unit_address_dialog.h"
#include "editors/unit_clock_dialog.h"
#include "editors/unit_information_window.h"
#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "link/line_monitor_window.h"
#include "link/port_dialog.h"
#include "link/traffic_log.h"
#include "measurements/measurement_pages.h"
#include "measurements/system_table.h"
#include "measurements/trend_plot_window.h"
#include "protocol/command.h"
#include "protocol/command_names.h"
#include "protocol/connection_check.h"
#include "protocol/programmer_start.h"
#include "protocol/query_mode.h"
#include "protocol/service_commands.h"
#include "session/unit_session.h"
#include "settings/progress_window.h"
#include "settings/settings_file.h"
#include "settings/whole_unit_transfer.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#ifndef KV7M_VERSION
#define KV7M_VERSION "0.0.0"
#endif

namespace kv7m {

namespace {

// Single-shot timers fire once after their interval; the constructor starts them last.
QTimer* oneShotTimer(const char* name, int interval, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    timer->setSingleShot(true);
    return timer;
}

}  // namespace

// The version comes from KV7M_VERSION, which is 0.0.0 when the build defines none.
QString mainWindowCaption()
{
    return QStringLiteral("Настройка и отладка системы КВ-7М::Влагомер (2026, версия %1)")
        .arg(QStringLiteral(KV7M_VERSION));
}

// The traffic log is made in the initializer list because wireSession connects to it.
MainWindow::MainWindow(AppServices& services, UnitSession& session, QWidget* parent)
    : QMainWindow(parent),
      m_services(services),
      m_session(session),
      m_trafficLog(new TrafficLogModel(commandCatalogue(), services.clock, this))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(mainWindowCaption());
    setMinimumSize(800, 600);
    resize(858, 600);
    paintCream(this);

    // The menu is built first, since wireSession and wireMenu use its actions.
    m_menu = buildMainMenu(menuBar());
    m_pages = new MeasurementPages(this);
    setCentralWidget(m_pages);
    m_status = new StatusPanels(statusBar(), this);
    m_portCheckTimer = oneShotTimer("CheckRSConnectOnStartProg", 1000, this);
    connect(m_portCheckTimer, &QTimer::timeout, this, &MainWindow::checkPortOnStart);
    m_restoreTimer = oneShotTimer("RestoreTimer", 500, this);
    // About half a second after the timers start, the window maximises itself.
    connect(m_restoreTimer, &QTimer::timeout, this, &QWidget::showMaximized);
    // LiveData must exist before createReplyOwners, which hands its system table to the
    // calibration dialogs.
    m_liveData = new LiveData(m_session, *m_pages, services.clock, this);
    createReplyOwners();

    session.link().setPortList(services.serialPorts);
    wireSession();
    wireMenu();
    readStartupValues();

    m_liveData->start();
    // The port check runs about one second after the timers start, once the event loop is running.
    m_portCheckTimer->start();
    m_restoreTimer->start();
}

// A listed port matches by its plain name or by its device path; the first match with a
// description adds it on a second line, otherwise the bare name is returned.
QString MainWindow::portToolTip(const QString& name) const
{
    // Which adapter this is: the name alone does not tell two USB adapters apart.
    if (name == port_text::NoPort || !m_services.serialPorts)
        return name;
    const QString device = devicePathForPortName(name);
    const QList<SystemPort> ports = m_services.serialPorts();
    for (const SystemPort& port : ports) {
        if ((port.name == name || port.name == device) && !port.description.isEmpty())
            return name + QLatin1Char('\n') + port.description;
    }
    return name;
}

void MainWindow::wireSession()
{
    UnitSession& session = m_session;
    // The port panel text and its tooltip change together.
    connect(&session.link(), &ComPortLink::portNameChanged, this, [this](const QString& name) {
        m_status->setText(StatusPanels::PortPanel, name);
        m_status->setToolTip(StatusPanels::PortPanel, portToolTip(name));
    });
    connect(&session.link(), &ComPortLink::portDialogWanted, this, &MainWindow::showPortDialog);
    // A port that went away and came back is told in the status bar, never in a box.
    connect(&session.link(), &ComPortLink::connectionLost, this,
            [this](const QString& name) { m_status->setText(StatusPanels::MessagePanel, port_text::lost(name)); });
    connect(&session.link(), &ComPortLink::connectionRestored, this,
            [this](const QString& name) { m_status->setText(StatusPanels::MessagePanel, port_text::restored(name)); });
    // Bootloader mode shows in the menu: "Выход из загрузчика" instead of "Загрузчик".
    connect(&session.link(), &ComPortLink::bootloaderModeChanged, this, [this](bool on) {
        m_menu.exitBootloader->setVisible(on);
        m_menu.bootloader->setVisible(!on);
    });
    connect(&session.sender(), &FrameSender::unitAddressChanged, this,
            [this](const QString& text) { m_status->setText(StatusPanels::AddressPanel, text); });
    // Received frames reach the receive flash and the traffic log here, and the line monitor once
    // it has been opened.
    connect(&session, &UnitSession::transmitting, m_status, &StatusPanels::flashTransmit);
    connect(&session, &UnitSession::frameAssembled, m_status, &StatusPanels::flashReceive);
    connect(&session, &UnitSession::frameSent, m_trafficLog, &TrafficLogModel::addSent);
    connect(&session, &UnitSession::frameAssembled, m_trafficLog, &TrafficLogModel::addReceived);
    connect(&session, &UnitSession::checksumFailed, m_status, &StatusPanels::flashChecksumError);
    // m_programmerStart must already exist here, which is why createReplyOwners runs before
    // wireSession.
    connect(&session, &UnitSession::programmerRequested, m_programmerStart, &ProgrammerStart::start);
}

void MainWindow::wireMenu()
{
    // The lambdas capture queryMode by reference; it belongs to LiveData, a child of this window,
    // so it outlives these connections.
    QueryMode& queryMode = m_liveData->queryMode();
    connect(m_menu.lineMonitor, &QAction::triggered, this, [this] {
        LineMonitorWindow& monitor = lineMonitor();
        monitor.show();
        monitor.raise();
    });
    connect(m_menu.trendPlot, &QAction::triggered, this, [this] {
        TrendPlotWindow& plot = trendPlot();
        // Read afresh at every opening: today's file has grown since (at first: today, channel 1).
        plot.showChosenDay();
        plot.show();
        plot.raise();
        plot.activateWindow();
    });
    // The checkmark is set from the real mode after the request, so if the mode does not change,
    // the item still shows the mode in force.
    connect(m_menu.activeMode, &QAction::triggered, this, [this, &queryMode] {
        queryMode.enterActiveMode();
        m_menu.activeMode->setChecked(!queryMode.isQueryMode());
    });
    connect(m_menu.queryMode, &QAction::triggered, this, [this, &queryMode] {
        queryMode.enterQueryMode();
        m_menu.queryMode->setChecked(queryMode.isQueryMode());
    });
    // Mode changes made elsewhere keep the two items opposite.
    connect(&queryMode, &QueryMode::modeChanged, this, [this](bool on) {
        m_menu.queryMode->setChecked(on);
        m_menu.activeMode->setChecked(!on);
    });
    connect(m_menu.addressDetection, &QAction::toggled, this, [this](bool on) { m_session.setAddressDetection(on); });
    connect(m_menu.exit, &QAction::triggered, this, &QWidget::close);
    connect(m_menu.portSettings, &QAction::triggered, this, &MainWindow::showPortDialog);
    connect(m_menu.unitAddress, &QAction::triggered, m_unitAddress, &UnitAddressDialog::openWindow);
    connect(m_menu.changeAddress, &QAction::triggered, m_changeAddress, &ChangeAddressDialog::openWindow);
    connect(m_menu.unitInformation, &QAction::triggered, m_information, &UnitInformationWindow::openWindow);
    connect(m_menu.connectionCheck, &QAction::triggered, this, [this] { connectionCheck().openAndCheck(); });
    connect(m_menu.dateTime, &QAction::triggered, m_clock, &UnitClockDialog::openWindow);
    connect(m_menu.commonConstants, &QAction::triggered, this, [this] {
        // When unitAddress() tests false, nothing is sent and the dialog stays closed.
        if (!m_session.unitAddress())
            return;
        // The unit's information comes along, for the information window.
        m_session.sender().send(command::UnitInformation);
        m_commonConstants->openForCurrentUnit();
    });
    connect(m_menu.channelConstants, &QAction::triggered, m_channelConstants,
            &ChannelConstantsDialog::openForCurrentUnit);
    connect(m_menu.graduationTables, &QAction::triggered, m_graduationTables,
            &GraduationTableDialog::openForCurrentUnit);
    connect(m_menu.relayOutputs, &QAction::triggered, this, [this] { m_relayOutputs->openForCurrentUnit(); });
    connect(m_menu.readAll, &QAction::triggered, m_wholeUnit, &WholeUnitTransfer::readAll);
    connect(m_menu.writeAll, &QAction::triggered, m_wholeUnit, &WholeUnitTransfer::writeAll);
    // The file dialog opens in the settings copies folder; cancelling it writes nothing.
    connect(m_menu.writeCopy, &QAction::triggered, this, [this] {
        const QString path =
            m_services.fileChooser->openFileNameIn(transfer_text::CopyFilter, m_session.settingsFile().copiesFolder());
        if (!path.isEmpty())
            m_wholeUnit->writeCopy(path);
    });
    connect(m_menu.verifyAll, &QAction::triggered, m_wholeUnit, &WholeUnitTransfer::verifyAll);
    connect(m_menu.serviceReport, &QAction::triggered, this, &MainWindow::startServiceReport);

    ServiceCommands* commands = m_serviceCommands;
    connect(m_menu.status, &QAction::triggered, commands, &ServiceCommands::requestStatus);
    connect(m_menu.startMeasuring, &QAction::triggered, commands, &ServiceCommands::startMeasuring);
    connect(m_menu.stopMeasuring, &QAction::triggered, commands, &ServiceCommands::stopMeasuring);
    connect(m_menu.sensorSearch, &QAction::triggered, commands, &ServiceCommands::searchSensors);
    connect(m_menu.bootloader, &QAction::triggered, commands, &ServiceCommands::enterBootloader);
    connect(m_menu.exitBootloader, &QAction::triggered, commands, &ServiceCommands::exitBootloader);
    connect(m_menu.resetController, &QAction::triggered, commands, &ServiceCommands::resetController);
}

void MainWindow::readStartupValues()
{
    // Values come from settings, with the data root as the place for missing folders.
    const StartupValues values = kv7m::readStartupValues(m_services.settings, m_services.prompter, m_services.dataRoot);
    m_session.setSettingsPath(values.settingsPath);
    m_liveData->setDataPath(values.dataPath);
    m_session.sender().setUnitAddressText(values.unitAddress);
    m_status->setText(StatusPanels::AddressPanel, values.unitAddress);
    // The timeout goes to the system table before it is written back.
    setStaleRowTimeOut(values.mainTableClearTimeOut);
    // Remembered as the number taken, as the program has always done at start.
    m_services.settings.writeString(setting::MainTableClearTimeOut, QString::number(values.mainTableClearTimeOut));
    m_liveData->queryMode().setReplyTimeOut(values.replyTimeOut);
}

void MainWindow::setStaleRowTimeOut(int seconds)
{
    m_liveData->systemTable().setStaleRowTimeOut(seconds);
}

QString MainWindow::statusPanelText(int panel) const
{
    return m_status->text(panel);
}

void MainWindow::checkPortOnStart()
{
    // Stopping the timer keeps the check to one run.
    m_portCheckTimer->stop();
    m_session.link().checkPortOnStart();
}

void MainWindow::showPortDialog()
{
    present(&portDialog());
}

PortDialog& MainWindow::portDialog()
{
    // Built on first call and kept; its signals pass the chosen timeouts to the system table and
    // query mode, and applying settings clears the message panel.
    if (!m_portDialog) {
        m_portDialog =
            new PortDialog(m_session.link(), m_services.settings, m_services.prompter, m_services.serialPorts, this);
        connect(m_portDialog, &PortDialog::staleRowTimeOutChosen, this, &MainWindow::setStaleRowTimeOut);
        connect(m_portDialog, &PortDialog::replyTimeOutChosen, &m_liveData->queryMode(), &QueryMode::setReplyTimeOut);
        connect(m_portDialog, &PortDialog::settingsApplied, this,
                [this] { m_status->setText(StatusPanels::MessagePanel, QString()); });
    }
    return *m_portDialog;
}

LineMonitorWindow& MainWindow::lineMonitor()
{
    if (!m_lineMonitor) {
        // Byte and frame signals are connected only when the monitor is created, so nothing
        // reaches it before the first opening; the traffic log collects frames all along.
        m_lineMonitor = new LineMonitorWindow(*m_trafficLog, m_services.prompter, *m_services.fileChooser, this);
        connect(&m_session, &UnitSession::bytesReceived, m_lineMonitor, &LineMonitorWindow::bytesReceived);
        connect(&m_session, &UnitSession::frameAssembled, m_lineMonitor, &LineMonitorWindow::frameReceived);
    }
    return *m_lineMonitor;
}

TrendPlotWindow& MainWindow::trendPlot()
{
    if (!m_trendPlot) {
        m_trendPlot = new TrendPlotWindow(m_liveData->dataPath(), m_session.decimalSeparator(), this);
    }
    // The archive folder may have been changed since.
    m_trendPlot->setDataPath(m_liveData->dataPath());
    return *m_trendPlot;
}

ConnectionCheckDialog& MainWindow::connectionCheck()
{
    if (!m_connectionCheck) {
        // The check takes the port: a running exchange would lose its replies to it, and its
        // requests would spoil what the check reads.
        const auto refusal = [this] {
            if (m_session.link().bootloaderMode())
                return check_text::bootloaderMode();
            if (m_liveData->queryMode().isQueryMode())
                return check_text::queryModeOn();
            if (unitExchangeRunning())
                return check_text::exchangeRunning();
            return QString();
        };
        // Created once; the refusal lambda captures this and is asked again at every start.
        m_connectionCheck = new ConnectionCheckDialog(m_session, m_services.settings, refusal, this);
    }
    return *m_connectionCheck;
}

void MainWindow::createReplyOwners()
{
    // One progress window is shared by whole-unit transfer, the service commands and the service
    // report.
    m_progressWindow = new ProgressWindow(this);
    m_wholeUnit = new WholeUnitTransfer(m_session.sender(), m_session.dispatcher(), m_services.prompter,
                                        m_session.settingsFile(), *m_progressWindow, m_services.clock, this);
    m_commonConstants = new CommonConstantsDialog(m_session, this);
    m_relayOutputs = new RelayOutputsDialog(m_session, this);
    m_tableExchange = new TableExchange(m_session.sender(), m_session.dispatcher(), m_services.prompter, this);
    m_channelConstants = new ChannelConstantsDialog(m_session, *m_tableExchange, *m_services.fileChooser, this);
    m_graduationTables = new GraduationTableDialog(m_session, *m_tableExchange, *m_services.fileChooser, this);
    // One calibration dialog per assistant, each opened when ChannelConstantsDialog asks for its
    // assistant; they are not stored, since the window owns them as children.
    for (const Assistant assistant : {Assistant::Minimum, Assistant::Maximum}) {
        auto* dialog = new CalibrationDialog(assistant, *m_channelConstants, m_liveData->systemTable(),
                                             m_services.prompter, m_session.decimalSeparator(), this);
        connect(m_channelConstants,
                assistant == Assistant::Minimum ? &ChannelConstantsDialog::minimumAssistantWanted
                                                : &ChannelConstantsDialog::maximumAssistantWanted,
                dialog, &ToolDialog::openWindow);
    }
    m_serviceCommands = new ServiceCommands(m_session, *m_progressWindow, this);
    m_programmerStart = new ProgrammerStart(m_session.link(), m_services.settings, m_services.prompter,
                                            m_services.replaceProcess, this);
    m_clock = new UnitClockDialog(m_session, m_services.clock, this);
    m_unitAddress = new UnitAddressDialog(m_session, this);
    m_changeAddress = new ChangeAddressDialog(m_session, this);
    m_information = new UnitInformationWindow(m_session, this);
    m_serviceReport = new ServiceReportRun(m_session, *m_progressWindow, m_services.clock, this);
    // A finished report goes straight to saving.
    connect(m_serviceReport, &ServiceReportRun::finished, this, &MainWindow::saveServiceReport);
    // The whole-settings operations share the report's replies; they wait until it is done.
    connect(m_serviceReport, &ServiceReportRun::runningChanged, this, [this](bool running) {
        // While the report runs, the whole-settings actions and the report action itself are
        // disabled, and they are enabled again when it stops.
        for (QAction* action :
             {m_menu.readAll, m_menu.writeAll, m_menu.writeCopy, m_menu.verifyAll, m_menu.serviceReport})
            action->setEnabled(!running);
    });
}

bool MainWindow::unitExchangeRunning()
{
    // An exchange runs when a whole-unit transfer or the report runs, when the table exchange has
    // a client, or when a sensor search is active.
    return m_wholeUnit->isRunning() || m_tableExchange->client() || m_serviceCommands->sensorSearchRunning() ||
           m_serviceReport->isRunning();
}

void MainWindow::startServiceReport()
{
    // The same three checks as the connection check, in the same order, but with report texts and
    // an information icon.
    QString refusal;
    if (m_session.link().bootloaderMode())
        refusal = report_text::BootloaderMode;
    else if (m_liveData->queryMode().isQueryMode())
        refusal = report_text::QueryModeOn;
    else if (unitExchangeRunning())
        refusal = report_text::ExchangeRunning;
    if (!refusal.isEmpty()) {
        m_services.prompter.inform(kMessageCaption, refusal, PromptIcon::Information);
        return;
    }
    m_serviceReport->start(QStringLiteral(KV7M_VERSION));
}

void MainWindow::saveServiceReport(const ServiceReportData& data)
{
    // For unit address 5 made at 14:30, the name reads "Отчёт ТВМ5 " plus the date, then
    // "14-30.txt"; a dash stands in the time because Windows file names cannot hold a colon.
    const QString name = QStringLiteral("Отчёт ТВМ%1 ").arg(data.unitAddress) +
                         data.madeAt.toString(QStringLiteral("yyyy-MM-dd HH-mm")) + QStringLiteral(".txt");
    saveTextFile(*m_services.fileChooser, m_services.prompter, report_text::Filter, name, serviceReportText(data),
                 report_text::Saved);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The program ends with its main window: no other window stays behind on its own.
    const QList<QWidget*> windows = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* window : windows) {
        if (window->isWindow())
            window->close();
    }
    QMainWindow::closeEvent(event);
}

}  // namespace kv7m
