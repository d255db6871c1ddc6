/*
 * Drives a MainWindow built by MainWindowFixture, whose fake serial port, prompter, settings store
 * and services stand in for the system, and checks what the user would see. Each test writes any
 * settings it needs before createWindow, because the window reads them while it is built. It then
 * acts through menu actions, the port dialog, the session's sender or bytes injected into the
 * port. Results are read back from the recorded prompts, the bytes written to the port, the status
 * panels, the settings store and the session's dispatcher. A parameterised suite at the end checks
 * table column widths at several window sizes.
 */
#include "app/main_window.h"

#include "app/live_data.h"
#include "app/status_panels.h"
#include "link/com_port_link.h"
#include "link/frame_sender.h"
#include "link/port_dialog.h"
#include "measurements/system_table.h"
#include "measurements/table_layout.h"
#include "protocol/query_mode.h"
#include "protocol/reply_dispatcher.h"
#include "session/unit_session.h"
#include "support/frames.h"
#include "support/main_window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace kv7m;
using namespace kv7m::test;

namespace {

using MainWindowTest = MainWindowFixture;

// Returns the window's QAction child with this object name, looked up through the fixture's child
// helper, so tests can trigger menu items by name.
QAction* action(MainWindow& window, const char* name)
{
    return child<QAction>(&window, name);
}

TEST_F(MainWindowTest, StartsWithEmptySettingsAndShowsItself)
{
    // The same true flag is passed only where a test waits on the window's start-up timers.
    MainWindow& mainForm = createWindow(true);
    mainForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainForm));
    EXPECT_TRUE(mainForm.windowTitle().startsWith(QStringLiteral("Настройка и отладка системы КВ-7М::Влагомер")));
    EXPECT_EQ(mainForm.objectName(), QStringLiteral("MainForm"));
    EXPECT_TRUE(prompter.prompts.isEmpty()) << "an empty store needs no message";
    // With an empty store both time-outs default to 60, and the defaults are written back as the
    // text "60".
    EXPECT_EQ(mainForm.liveData().queryMode().replyTimeOut(), 60);
    EXPECT_EQ(mainForm.liveData().systemTable().staleRowTimeOut(), 60);
    EXPECT_EQ(settings().readString(QStringLiteral("MainTableClearTimeOut")), QStringLiteral("60"));
    EXPECT_EQ(settings().readString(QStringLiteral("WaitAnsewer")), QStringLiteral("60"));
    EXPECT_FALSE(mainForm.session().settingsPath().isEmpty());
    EXPECT_FALSE(mainForm.liveData().dataPath().isEmpty());
    EXPECT_EQ(mainForm.session().decimalSeparator(), QLatin1Char(','));
    // Maximized half a second after start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainForm.isMaximized(); }, 3000));
}

// Each time-out key is parsed on its own. The unreadable WaitAnsewer value gives one prompt that
// names the key and its text, and falls back to 60. The valid 45 is still applied to the system
// table.
TEST_F(MainWindowTest, UnreadableTimeOutIsReportedAndTheWindowStillOpens)
{
    settings().writeString(QStringLiteral("WaitAnsewer"), QStringLiteral("1 мин"));
    settings().writeString(QStringLiteral("MainTableClearTimeOut"), QStringLiteral("45"));
    MainWindow& mainForm = createWindow();
    mainForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainForm));
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_TRUE(prompter.prompts[0].text.contains(QStringLiteral("WaitAnsewer")));
    EXPECT_TRUE(prompter.prompts[0].text.contains(QStringLiteral("1 мин")));
    EXPECT_EQ(mainForm.liveData().queryMode().replyTimeOut(), 60);
    EXPECT_EQ(mainForm.liveData().systemTable().staleRowTimeOut(), 45);
}

TEST_F(MainWindowTest, MenuItemsCarryTheirNamesCaptionsAndStates)
{
    MainWindow& mainForm = createWindow();
    struct Item {
        const char* name;
        const char* caption;
        bool enabled;
        bool visible;
        bool checked;
    };
    // Each row gives an object name, the caption expected for it, and whether it is enabled,
    // visible and checked. Only MMBOActive and MMAutoDefineAdrBO start checked, and only MMTarTab
    // and MMExitBootLoader start hidden.
    const Item items[] = {
        {"MMRSMonitor", "Мониторинг линии связи", true, true, false},
        {"MMBOActive", "БО активен", true, true, true},
        {"MMQerryReg", "Режим запроса информации", true, true, false},
        {"MMAutoDefineAdrBO", "Автоматическое определение адреса БО", true, true, true},
        {"MMExit", "Выход", true, true, false},
        {"MMTerminal", "Терминал", true, true, false},
        {"MMAdrBO", "Адрес БО (для ПЭВМ)", true, true, false},
        {"MMChangeAdrBO", "Смена адреса БО ", true, true, false},
        {"MMBOInfo", "Информация о блоке ТВМ", true, true, false},
        {"MMTarTab", "Градуировочные таблицы", false, false, false},
        {"MMConnstBO", "Константы БО", true, true, false},
        {"MMConstSens", "Константы датчиков", true, true, false},
        {"MMRelaySettings", "Натройка выходов РЕЛЕ", true, true, false},
        {"MMDateTime", "Дата и время", true, true, false},
        {"mmReadAllSettings", "Прочитать все настройки", true, true, false},
        {"mmWriteAllSettings", "Записать все настройки", true, true, false},
        {"mmSignaturesAllSettings", "Сигнатура всех настроек ТВМ", true, true, false},
        {"mmCMD50GetStatusBO", "Запрос состояния БО", true, true, false},
        {"MMStartMes", "Начать измерения", true, true, false},
        {"MMStopMes", "Прекратить измерения", true, true, false},
        {"MMSensorSearch", "Поиск датчиков", true, true, false},
        {"MMExitBootLoader", "Выход из загрузчика", false, false, false},  // a hidden action is disabled
        {"MMBootLoader", "Загрузчик", true, true, false},
        {"N721", "Сброс контроллера", true, true, false},
    };
    for (const Item& item : items) {
        // The action is looked up by its object name; a missing one stops that check with its name
        // in the message.
        auto* action = mainForm.findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(item.caption)) << item.name;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.name;
        EXPECT_EQ(action->isVisible(), item.visible) << item.name;
        EXPECT_EQ(action->isChecked(), item.checked) << item.name;
    }
    // Automatic address detection toggles its own mark.
    action(mainForm, "MMAutoDefineAdrBO")->trigger();
    // Triggering the action clears both its check mark and the session's addressDetection flag, so
    // the menu and the session stay in step.
    EXPECT_FALSE(action(mainForm, "MMAutoDefineAdrBO")->isChecked());
    EXPECT_FALSE(mainForm.session().addressDetection());
}

TEST_F(MainWindowTest, StatusBarHasTwelvePanelsWithTheirCaptions)
{
    MainWindow& mainForm = createWindow();
    EXPECT_EQ(mainForm.statusBar()->objectName(), QStringLiteral("StatusBar1"));
    // Odd panels carry fixed captions and the even panels between them hold changing values. Panel
    // 3 is captioned Адрес БО and the value panel next to it is the one the address tests read.
    const char* fixedTexts[12] = {"", "Терминал", "", "Адрес БО", "", "RX", "", "TX", "", "Ошибка CRC", "", ""};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(mainForm.statusPanelText(i), QString::fromUtf8(fixedTexts[i])) << "panel " << i;
    auto* rx = child<QProgressBar>(&mainForm, "RXBar");
    auto* tx = child<QProgressBar>(&mainForm, "TXBar");
    auto* crc = child<QProgressBar>(&mainForm, "CRCFailedInicator");
    // All three indicators share the range 0 to 10, start empty and show no percentage text.
    for (QProgressBar* indicator : {rx, tx, crc}) {
        EXPECT_EQ(indicator->minimum(), 0);
        EXPECT_EQ(indicator->maximum(), 10);
        EXPECT_EQ(indicator->value(), 0);
        EXPECT_FALSE(indicator->isTextVisible());
    }
    // Accessible names repeat the captions of the RX, TX and CRC panels.
    EXPECT_EQ(rx->accessibleName(), QStringLiteral("RX"));
    EXPECT_EQ(tx->accessibleName(), QStringLiteral("TX"));
    EXPECT_EQ(crc->accessibleName(), QStringLiteral("Ошибка CRC"));
}

TEST_F(MainWindowTest, TablesAndPagesAreLaidOutAsAtDesign)
{
    MainWindow& mainForm = createWindow();
    auto* pages = child<QTabWidget>(&mainForm, "PageControl1");
    auto* system = child<QTableWidget>(&mainForm, "SmallTableInfo");
    auto* channel = child<QTableWidget>(&mainForm, "ChannelFullGrid");
    auto* selector = child<QComboBox>(&mainForm, "cbChannelSwitch");
    EXPECT_EQ(pages->tabText(0), QStringLiteral("По системе"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("По каналу"));
    // Nine rows by eleven columns. Row 0 holds the headers, and cell (0,3) is expected bold.
    EXPECT_EQ(system->rowCount(), 9);
    EXPECT_EQ(system->columnCount(), 11);
    EXPECT_EQ(system->item(0, 0)->text(), QStringLiteral("Имя канала"));
    EXPECT_EQ(system->item(0, 10)->text(), QStringLiteral("Адрес датчика"));
    EXPECT_TRUE(system->item(0, 3)->font().bold());
    EXPECT_EQ(channel->rowCount(), 2);
    EXPECT_EQ(channel->columnCount(), 11);
    EXPECT_EQ(selector->count(), 8);
    EXPECT_EQ(selector->currentText(), QStringLiteral("Канал 1"));
    EXPECT_EQ(selector->itemText(7), QStringLiteral("Канал 8"));
}

TEST_F(MainWindowTest, StoredAddressIsShownAndAddressesTheFirstRequest)
{
    // The stored AdrBO is read at construction; the port is opened after the window exists.
    settings().writeString(QStringLiteral("AdrBO"), QStringLiteral("5"));
    MainWindow& mainForm = createWindow();
    EXPECT_EQ(mainForm.statusPanelText(StatusPanels::AddressPanel), QStringLiteral("5"));
    port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
    mainForm.session().sender().send(50);
    // The frame reads ':' then address 05, command 32 hex (50 decimal) and check C9. C9 equals
    // 0x100 minus (0x05 + 0x32 = 0x37), followed by CR LF.
    EXPECT_EQ(port.written, QByteArray(":0532C9\r\n"));
}

TEST_F(MainWindowTest, AddressLearntFromTheLineIsShownAndRemembered)
{
    settings().writeString(QStringLiteral("AdrBO"), QStringLiteral("1"));
    MainWindow& mainForm = createWindow();
    // The reader must be running for injected bytes to be parsed at all.
    mainForm.session().link().setReaderRunning(true);
    port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
    // Noise shaped like the start of a frame, and a frame whose check fails, name no unit.
    port.inject(":ZZ34\r\n");
    // A well-formed frame with an extra '0' inserted just before CR LF, so its length no longer
    // fits.
    port.inject(wireOf(0x53, 52, bytesOf({1, 2, 3})).replace("\r\n", "0\r\n"));
    QByteArray spoilt = wireOf(0x53, 52, bytesOf({1, 2, 3}));
    // Index size-3 is the last check digit before CR LF; flipping it between '0' and '1' makes the
    // check fail while the frame keeps its shape.
    spoilt[spoilt.size() - 3] = spoilt[spoilt.size() - 3] == '0' ? '1' : '0';
    port.inject(spoilt);
    EXPECT_EQ(mainForm.statusPanelText(StatusPanels::AddressPanel), QStringLiteral("1"));
    EXPECT_EQ(settings().readString(QStringLiteral("AdrBO")), QStringLiteral("1"));
    // A frame that passed its check does.
    port.inject(wireOf(7, 52, bytesOf({1, 2, 3})));
    EXPECT_EQ(mainForm.statusPanelText(StatusPanels::AddressPanel), QStringLiteral("7"));
    EXPECT_EQ(settings().readString(QStringLiteral("AdrBO")), QStringLiteral("7"));
    action(mainForm, "MMAutoDefineAdrBO")->trigger();  // detection off
    // With detection off, a valid frame from address 9 changes neither the panel nor the setting.
    port.inject(wireOf(9, 52, bytesOf({1, 2, 3})));
    EXPECT_EQ(mainForm.statusPanelText(StatusPanels::AddressPanel), QStringLiteral("7"));
    EXPECT_EQ(settings().readString(QStringLiteral("AdrBO")), QStringLiteral("7"));
}

TEST_F(MainWindowTest, TransmitIndicatorFlashesForEveryRequest)
{
    settings().writeString(QStringLiteral("AdrBO"), QStringLiteral("1"));
    MainWindow& mainForm = createWindow();
    mainForm.session().sender().send(50);
    auto* tx = child<QProgressBar>(&mainForm, "TXBar");
    // Each send fills the TX bar to its maximum of 10 at once; it then drains to 0 and its timer
    // stops.
    EXPECT_EQ(tx->value(), 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tx->value() == 0; }, 2000));
    EXPECT_FALSE(child<QTimer>(&mainForm, "TXBarTimer")->isActive());
}

TEST_F(MainWindowTest, BootloaderGuardAsksThenSendsEAndShowsLoaderItemAgain)
{
    settings().writeString(QStringLiteral("AdrBO"), QStringLiteral("1"));
    MainWindow& mainForm = createWindow();
    port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
    // Switching the link into bootloader mode swaps which of the two loader menu items is visible.
    mainForm.session().link().setBootloaderMode(true);
    EXPECT_FALSE(action(mainForm, "MMBootLoader")->isVisible());
    EXPECT_TRUE(action(mainForm, "MMExitBootLoader")->isVisible());

    prompter.answer(PromptAnswer::Yes);
    // In bootloader mode a send first asks the question below. With Yes queued, the byte E goes
    // out ahead of the frame.
    mainForm.session().sender().send(50);
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].text,
              QStringLiteral("Блок ТВМ находится в режиме загрузчика программ.\nПерейте в рабочий режим?"));
    // After 'E' comes the address-1, command-50 frame; its check CD is 0x100 minus (0x01 + 0x32).
    EXPECT_EQ(port.written, QByteArray("E:0132CD\r\n"));
    EXPECT_FALSE(action(mainForm, "MMExitBootLoader")->isVisible());
    EXPECT_TRUE(action(mainForm, "MMBootLoader")->isVisible());
}

TEST_F(MainWindowTest, BootloaderCallAnsweredYesHandsThePortToTheProgrammer)
{
    settings().writeString(QStringLiteral("AdrBO"), QStringLiteral("1"));
    MainWindow& mainForm = createWindow();
    mainForm.session().link().openPort(QStringLiteral("COM1"), QStringLiteral("19200"));
    mainForm.session().link().setReaderRunning(true);
    // A command-71 reply is what puts the window into bootloader mode here, shown by the exit item
    // becoming visible.
    injectReply(mainForm.session(), frameOf(1, 71));
    EXPECT_TRUE(action(mainForm, "MMExitBootLoader")->isVisible());

    prompter.answer(PromptAnswer::Yes);
    // With Yes queued for the launch question, the 'Y' byte from the unit makes the window close
    // the port and hand over to the programmer.
    port.inject(QByteArrayLiteral("Y"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(mainForm.statusPanelText(StatusPanels::PortPanel), QStringLiteral("n/a"));
    // The port panel shows n/a, but CurrCOMM still names COM1, so the next start can reopen it.
    EXPECT_EQ(settings().readString(QStringLiteral("CurrCOMM")), QStringLiteral("COM1")) << "reopened next time";
    // replacedBy records each program the window asked to be replaced by; the launch can take a
    // while, hence the long wait.
    QTRY_COMPARE_WITH_TIMEOUT(replacedBy.size(), 1, 10000);
    EXPECT_EQ(replacedBy.front(), QByteArrayLiteral("AVRprog.exe"));
    // The three prompts come in this order: the launch question, the launch notice, then the error
    // text ENOENT.
    const QStringList texts = {prompter.prompts[0].text, prompter.prompts[1].text, prompter.prompts[2].text};
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Запустить загрузчик?"), QStringLiteral("Запуск AVRProg"),
                                  QStringLiteral("ENOENT")}));
}

TEST_F(MainWindowTest, StartupCheckAsksForAPortOneSecondAfterStart)
{
    settings().writeString(QStringLiteral("CurrCOMM"), QStringLiteral("n/a"));
    // CurrCOMM is n/a, so the start-up check has a question to ask once its timer fires.
    MainWindow& mainForm = createWindow(true);
    EXPECT_TRUE(prompter.prompts.isEmpty()) << "nothing is asked while the window is created";
    auto* check = child<QTimer>(&mainForm, "CheckRSConnectOnStartProg");
    QSignalSpy fired(check, &QTimer::timeout);
    // The single-shot CheckRSConnectOnStartProg timer fires about a second after start, and the
    // question is asked only then.
    ASSERT_TRUE(fired.wait(3000));
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].text, QStringLiteral("СОМ порт не выбран. Выбрать?"));
    EXPECT_EQ(prompter.prompts[0].buttons, PromptButtons::YesNo);
    // With no answer queued, the port stays n/a and no port dialog is created.
    EXPECT_EQ(mainForm.statusPanelText(StatusPanels::PortPanel), QStringLiteral("n/a"));
    EXPECT_EQ(mainForm.findChild<QDialog*>(QStringLiteral("COMMPortForm")), nullptr) << "no port dialog";
    EXPECT_FALSE(check->isActive()) << "it runs once";
}

TEST_F(MainWindowTest, StartupCheckYesShowsThePortDialog)
{
    settings().writeString(QStringLiteral("CurrCOMM"), QStringLiteral("n/a"));
    MainWindow& mainForm = createWindow();
    prompter.answer(PromptAnswer::Yes);
    // Calling checkPortOnStart directly runs the same check without waiting for the timer.
    mainForm.checkPortOnStart();
    auto* dialog = child<QDialog>(&mainForm, "COMMPortForm");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Терминал"));
}

TEST_F(MainWindowTest, StartupWithNeverSetPortSaysPortBusy)
{
    // An empty store means no port was ever chosen; the check still tries to open one.
    MainWindow& mainForm = createWindow();
    mainForm.checkPortOnStart();
    ASSERT_EQ(prompter.prompts.size(), 1);
    // The failed open is reported as Порт занят with an error icon, and CurrCOMM is then stored as
    // n/a.
    EXPECT_EQ(prompter.prompts[0].text, QStringLiteral("Порт занят"));
    EXPECT_EQ(prompter.prompts[0].icon, PromptIcon::Error);
    EXPECT_EQ(mainForm.statusPanelText(StatusPanels::PortPanel), QStringLiteral("n/a"));
    EXPECT_EQ(settings().readString(QStringLiteral("CurrCOMM")), QStringLiteral("n/a"));
    EXPECT_FALSE(mainForm.session().link().readerRunning());
}

TEST_F(MainWindowTest, StartupReopensRememberedPort)
{
    // A stored port and baud rate are reopened silently, and the reader is started on them.
    settings().writeString(QStringLiteral("CurrCOMM"), QStringLiteral("COM2"));
    settings().writeString(QStringLiteral("BaudRate"), QStringLiteral("9600"));
    MainWindow& mainForm = createWindow();
    mainForm.checkPortOnStart();
    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.openedName, QStringLiteral("COM2"));
    EXPECT_EQ(port.openedBaud, QStringLiteral("9600"));
    EXPECT_EQ(mainForm.statusPanelText(StatusPanels::PortPanel), QStringLiteral("COM2"));
    EXPECT_TRUE(mainForm.session().link().readerRunning());
}

TEST_F(MainWindowTest, PortPanelShowsTheWholeNameWhateverItsLength)
{
    const QString longName = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    settings().writeString(QStringLiteral("CurrCOMM"), longName);
    const QString adapter = QStringLiteral("FT232R USB UART (FTDI), S/N A50285BI");
    // Only the long name is known to the system, so only it gets an adapter description.
    services.serialPorts = [&] { return QList<SystemPort>{{longName, adapter, QStringLiteral("A50285BI")}}; };
    MainWindow& mainForm = createWindow();
    mainForm.resize(800, 600);
    mainForm.show();
    auto* panel = child<QLabel>(&mainForm, "StatusBar1Panel2");
    for (const QString& name : {QStringLiteral("COM2"), longName, QStringLiteral("COM3")}) {
        // The fake port refuses any name in its missing set; clearing it lets every open in the
        // loop succeed.
        port.missing.clear();
        mainForm.session().link().openPort(name, QStringLiteral("19200"));
        // Lets the status bar lay out again before the panel's width is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->text(), name);
        // The adapter is named where the system knows it.
        EXPECT_EQ(panel->toolTip(), name == longName ? name + QLatin1Char('\n') + adapter : name);
        EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(name)) << name.toStdString();
    }
    // After returning to COM3 the panel's minimum width falls below what the long name needs, so
    // the panel shrinks again.
    EXPECT_LT(panel->minimumWidth(), panel->fontMetrics().horizontalAdvance(longName))
        << "a short name gives the room back";
}

TEST_F(MainWindowTest, ClosingTheMainWindowLeavesNoOtherWindowOpen)
{
    MainWindow& mainForm = createWindow();
    mainForm.show();
    mainForm.showPortDialog();
    auto* dialog = child<QDialog>(&mainForm, "COMMPortForm");
    ASSERT_TRUE(dialog->isVisible());
    // MMExit closes the main window, and the open port dialog goes with it.
    action(mainForm, "MMExit")->trigger();
    EXPECT_FALSE(mainForm.isVisible());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(MainWindowTest, RepliesOfEveryBuiltWindowAreHandledFromStart)
{
    // A reply is handled whenever it comes, also before its window was ever opened.
    createWindow();
    // These reply codes have handlers as soon as createWindow returns, before any sub-window is
    // opened.
    for (const int code : {52, 65, 66, 67, 68, 69, 70, 76, 88, 98, 226})
        EXPECT_TRUE(session.dispatcher().hasHandler(std::uint8_t(code))) << code;
    // A code-65 reply is answered with a single information prompt.
    injectReply(session, frameOf(1, 65));
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].text, QStringLiteral("Общие настройки записаны в БО"));
}

TEST_F(MainWindowTest, SessionOutlivesTheWindowAndItsWindowsSafely)
{
    settings().writeString(QStringLiteral("AdrBO"), QStringLiteral("1"));
    settings().writeString(QStringLiteral("SettingsPath"), store.dir.filePath(QStringLiteral("s")));
    MainWindow& mainForm = createWindow();
    port.open(QStringLiteral("COM1"), QStringLiteral("19200"));
    // The test uses the fixture's session directly, because it must outlive the window.
    session.link().setReaderRunning(true);
    // Every window that registers handlers, made and shown once.
    for (const char* item : {"MMConnstBO", "MMRelaySettings", "MMRSMonitor", "mmReadAllSettings"})
        action(mainForm, item)->trigger();
    ASSERT_TRUE(session.dispatcher().hasHandler(66));
    // Destroys the window while the session, port and prompter stay alive.
    window.reset();
    const qsizetype prompts = prompter.prompts.size();
    // Replies to every one of them after the window is gone: nothing is left to handle them.
    for (const int code : {52, 65, 66, 67, 68, 69, 70, 86, 87, 88})
        EXPECT_FALSE(session.dispatcher().hasHandler(std::uint8_t(code))) << code;
    QByteArray replies;
    for (const int code : {52, 65, 66, 67, 68, 69, 70, 86, 87, 88})
        replies += wireOf(1, code, QByteArray(129, char(0)));
    port.inject(replies);
    // No prompt is added, so no destroyed window reacted to a reply.
    EXPECT_EQ(prompter.prompts.size(), prompts);
}

// Opens the port dialog over a fresh window and keeps pointers to its controls for the tests
// below.
class PortDialogTest : public MainWindowFixture {
protected:
    QDialog& showDialog()
    {
        createWindow();
        // The marker in the message panel shows whether pressing OK cleared it.
        child<QLabel>(window.get(), "StatusBar1Panel0")->setText(QStringLiteral("сообщение"));
        window->showPortDialog();
        auto* dialog = child<QDialog>(window.get(), "COMMPortForm");
        portBox = child<QComboBox>(dialog, "COMMText");
        baudBox = child<QComboBox>(dialog, "cbBaudRate");
        staleRowTimeOut = child<QLineEdit>(dialog, "TimeOutMesData");
        replyTimeOut = child<QLineEdit>(dialog, "txtWaitAnsewer");
        ok = child<QPushButton>(dialog, "BtnOk");
        cancel = child<QPushButton>(dialog, "BtnCancel");
        return *dialog;
    }

    QComboBox* portBox = nullptr;
    QComboBox* baudBox = nullptr;
    QLineEdit* staleRowTimeOut = nullptr;
    QLineEdit* replyTimeOut = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

TEST_F(PortDialogTest, PortListFollowsAdaptersWhileOpenAndKeepsWhatIsTyped)
{
    // present is captured by reference, so later edits change what the next poll of the port list
    // sees.
    QList<SystemPort> present = {{QStringLiteral("/dev/ttyS0"), QString(), QString()}};
    services.serialPorts = [&present] { return present; };
    QDialog& dialog = showDialog();
    auto* refresh = child<QTimer>(&dialog, "PortListTimer");
    ASSERT_TRUE(refresh->isActive());
    EXPECT_EQ(refresh->interval(), PortDialog::kPortListRefreshMs);
    // A partial name typed by the user, which later refreshes must keep.
    portBox->setEditText(QStringLiteral("/dev/ttyUSB"));

    const QString adapter = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    const QString description = QStringLiteral("FT232R USB UART (FTDI), S/N A50285BI");
    const QString serial = QStringLiteral("A50285BI");
    present += {{QStringLiteral("/dev/ttyUSB0"), description, serial}, {adapter, description, serial}};
    // Emitting timeout by hand runs one refresh without waiting for the interval.
    QMetaObject::invokeMethod(refresh, "timeout");
    // The newly found adapter is appended at the end of the list.
    EXPECT_EQ(portBox->findText(adapter), portBox->count() - 1);
    // Each listed port carries the system's description as its tooltip data.
    EXPECT_EQ(portBox->itemData(portBox->findText(QStringLiteral("/dev/ttyUSB0")), Qt::ToolTipRole).toString(),
              description);
    EXPECT_EQ(portBox->currentText(), QStringLiteral("/dev/ttyUSB")) << "what the user typed stays";

    portBox->setEditText(adapter);
    // Selecting a known adapter shows its description in the label under the box.
    EXPECT_EQ(child<QLabel>(&dialog, "lblPortDescription")->text(), description);
    present.removeLast();
    present.removeLast();
    QMetaObject::invokeMethod(refresh, "timeout");
    // Dropping both new ports removes them from the list, but the chosen text stays and the
    // description label is hidden.
    EXPECT_EQ(portBox->findText(adapter), -1) << "the pulled adapter leaves the list";
    EXPECT_EQ(portBox->currentText(), adapter);
    EXPECT_TRUE(child<QLabel>(&dialog, "lblPortDescription")->isHidden());

    cancel->click();
    // The refresh timer runs only while the dialog is open; Cancel stops it.
    EXPECT_FALSE(refresh->isActive()) << "no polling while the dialog is closed";
}

TEST_F(PortDialogTest, ShowsTheStoredValues)
{
    settings().writeString(QStringLiteral("CurrComm"), QStringLiteral("COM6"));
    settings().writeString(QStringLiteral("WaitAnsewer"), QStringLiteral("12"));
    settings().writeString(QStringLiteral("MainTableClearTimeOut"), QStringLiteral("34"));
    EXPECT_TRUE(showDialog().isVisible());
    EXPECT_EQ(portBox->currentText(), QStringLiteral("COM6"));
    EXPECT_EQ(replyTimeOut->text(), QStringLiteral("12"));
    EXPECT_EQ(staleRowTimeOut->text(), QStringLiteral("34"));
    // With no stored baud rate, 19200 is chosen out of eight rates.
    EXPECT_EQ(baudBox->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(baudBox->count(), 8);
    // COM1 to COM15 always head the list; ports found on the system may follow.
    EXPECT_GE(portBox->count(), 15);
    EXPECT_EQ(portBox->itemText(0), QStringLiteral("COM1"));
    EXPECT_EQ(portBox->itemText(14), QStringLiteral("COM15"));
}

TEST_F(PortDialogTest, OkWritesTheFourValuesExactlyAsTyped)
{
    QDialog& dialog = showDialog();
    portBox->setEditText(QStringLiteral("/dev/ttyUSB0"));
    baudBox->setCurrentText(QStringLiteral("57600"));
    // The leading zero and leading space are stored exactly as typed, while the parsed values
    // become 30 and 5.
    staleRowTimeOut->setText(QStringLiteral("030"));
    replyTimeOut->setText(QStringLiteral(" 5"));
    QTest::mouseClick(ok, Qt::LeftButton);

    EXPECT_TRUE(prompter.prompts.isEmpty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(settings().readString(QStringLiteral("CurrCOMM")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(settings().readString(QStringLiteral("BaudRate")), QStringLiteral("57600"));
    EXPECT_EQ(settings().readString(QStringLiteral("MainTableClearTimeOut")), QStringLiteral("030"));
    EXPECT_EQ(settings().readString(QStringLiteral("WaitAnsewer")), QStringLiteral(" 5"));
    EXPECT_EQ(window->liveData().systemTable().staleRowTimeOut(), 30);
    EXPECT_EQ(window->liveData().queryMode().replyTimeOut(), 5);
    // A successful OK clears the message panel and shows the opened port in the port panel.
    EXPECT_EQ(window->statusPanelText(StatusPanels::MessagePanel), QString());
    EXPECT_EQ(window->statusPanelText(StatusPanels::PortPanel), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(window->session().link().readerRunning());
}

TEST_F(PortDialogTest, MissingPortSaysBusyAndKeepsTheDialogOpen)
{
    // A name in the fake port's missing set cannot be opened.
    port.missing.insert(QStringLiteral("COM9"));
    QDialog& dialog = showDialog();
    portBox->setEditText(QStringLiteral("COM9"));
    ok->click();
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_EQ(prompter.prompts[0].text, QStringLiteral("Порт занят"));
    // After the failed open the port box is reset to n/a, CurrCOMM is stored as n/a, and the
    // dialog stays open for another try.
    EXPECT_EQ(portBox->currentText(), QStringLiteral("n/a"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(window->session().link().readerRunning());
    EXPECT_EQ(settings().readString(QStringLiteral("CurrCOMM")), QStringLiteral("n/a"));
    EXPECT_EQ(window->statusPanelText(StatusPanels::MessagePanel), QStringLiteral("сообщение"));
}

TEST_F(PortDialogTest, NonNumericTimeOutStopsOkAfterThePortIsOpen)
{
    QDialog& dialog = showDialog();
    portBox->setEditText(QStringLiteral("COM2"));
    staleRowTimeOut->setText(QStringLiteral("10"));
    replyTimeOut->setText(QStringLiteral("abc"));
    // The port opens before the time-outs are parsed, so a bad time-out leaves the port open. It
    // also leaves the dialog up and WaitAnsewer at its default of 60.
    ok->click();
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_TRUE(prompter.prompts[0].text.contains(QStringLiteral("'abc'")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(settings().readString(QStringLiteral("WaitAnsewer")), QStringLiteral("60"));
    EXPECT_EQ(window->statusPanelText(StatusPanels::MessagePanel), QStringLiteral("сообщение"));
}

TEST_F(PortDialogTest, CancelChangesNothing)
{
    QDialog& dialog = showDialog();
    portBox->setEditText(QStringLiteral("COM2"));
    cancel->click();
    EXPECT_FALSE(dialog.isVisible());
    // Cancel opens nothing and stores nothing, so CurrCOMM still reads empty from the empty store.
    EXPECT_EQ(port.openCount, 0);
    EXPECT_EQ(settings().readString(QStringLiteral("CurrCOMM")), QString());
}

}  // namespace

// Lets GoogleTest print a QSize parameter as WIDTHxHEIGHT. It is declared in Qt's namespace so
// argument-dependent lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QSize& size, std::ostream* os)
{
    *os << size.width() << 'x' << size.height();
}
QT_END_NAMESPACE

namespace {

// Runs each layout test once for every window size given below.
class TableLayoutOnResize : public MainWindowFixture, public ::testing::WithParamInterface<QSize> {};

TEST_P(TableLayoutOnResize, SystemTableColumnsFollowTheRule)
{
    MainWindow& mainForm = createWindow();
    mainForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainForm));
    mainForm.resize(GetParam());
    // Lets the pending resize events be handled before the table is measured.
    QTest::qWait(0);
    QTableWidget* table = child<QTableWidget>(&mainForm, "SmallTableInfo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainForm.size() == GetParam(); }, 2000));
    // The widths and heights the table is expected to have, computed by systemTableResizeLayout
    // from the table's current size.
    const SystemTableLayout expected = systemTableResizeLayout(table->width(), table->height());
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(table->columnWidth(c), expected.columns[std::size_t(c)]) << "column " << c;
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(table->rowHeight(r), expected.rows[std::size_t(r)]) << "row " << r;
    // Column 0 is a tenth, the others nine hundredths, of the width less 3.
    EXPECT_EQ(table->columnWidth(0), int(0.1 * (table->width() - 3)));
    EXPECT_EQ(table->columnWidth(4), int(0.09 * (table->width() - 3)));
    int sum = 0;
    for (int c = 0; c < 11; ++c)
        sum += table->columnWidth(c);
    // Shares of a tenth plus ten times nine hundredths make up the whole width less 3; rounding
    // leaves the total at that or one pixel short.
    EXPECT_LE(sum, table->width() - 3);
    EXPECT_GE(sum, table->width() - 4);
}

TEST_P(TableLayoutOnResize, ChannelTableFollowsTheRuleWhileItsPageIsShown)
{
    MainWindow& mainForm = createWindow();
    mainForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainForm));
    auto* pages = child<QTabWidget>(&mainForm, "PageControl1");
    // The channel page is made current before resizing, so its grid is the table being laid out.
    pages->setCurrentIndex(1);
    mainForm.resize(GetParam());
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainForm.size() == GetParam(); }, 2000));
    QTableWidget* grid = child<QTableWidget>(&mainForm, "ChannelFullGrid");
    // The system table is hidden and was never resized; the base is the page's width all the same.
    const int pageWidth = pages->currentWidget()->width();
    ASSERT_EQ(grid->width(), pageWidth);
    // The grid keeps room for a vertical scroll bar plus one pixel, taken off the page width
    // before the shares are computed.
    const int s = mainForm.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid) + 1;
    EXPECT_EQ(grid->columnWidth(0), int(0.1 * (pageWidth - s - 3)));
    EXPECT_EQ(grid->columnWidth(5), int(0.09 * (pageWidth - s - 3)));
    int sum = 0;
    for (int c = 0; c < 11; ++c)
        sum += grid->columnWidth(c);
    EXPECT_GE(sum, pageWidth - s - 4);
    EXPECT_LE(sum, pageWidth - s - 3);
}

// Five sizes, including odd widths, each named after its size, for example 800x600.
INSTANTIATE_TEST_SUITE_P(WindowSizes, TableLayoutOnResize,
                         ::testing::Values(QSize(800, 600), QSize(858, 600), QSize(1024, 768), QSize(1280, 1000),
                                           QSize(1601, 901)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
