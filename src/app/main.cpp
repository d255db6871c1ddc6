/*
 * Program entry that sets the application name and version, installs Qt's Russian translation,
 * then builds the real services and hands them, with the unit session, to the main window. Those
 * services are settings, a message-box prompter, the serial port, the system clock and file
 * dialogs. They all live in main's scope until the event loop ends. A std::exception thrown while
 * building or running is shown in a critical message box, and the program exits with 1.
 */
#include "app/app_services.h"
#include "app/file_dialog_chooser.h"
#include "app/locale_settings.h"
#include "app/main_window.h"
#include "app/message_box_prompter.h"
#include "common/app_settings.h"
#include "common/clock.h"
#include "link/qt_serial_port.h"
#include "session/unit_session.h"

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTranslator>

#include <exception>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kv7m-configurator"));
    QApplication::setApplicationVersion(QStringLiteral(KV7M_VERSION));

    // The translator lives in main's scope so it outlasts the event loop that uses it.
    QTranslator qtTranslation;
    kv7m::installRussianQtTranslation(app, qtTranslation);

    try {
        std::unique_ptr<kv7m::AppSettings> settings = kv7m::AppSettings::openDefault();
        kv7m::MessageBoxPrompter prompter;
        kv7m::QtSerialPort port;
        kv7m::SystemClock clock;
        // replaceProcess and serialPorts keep their defaults from AppServices.
        kv7m::AppServices services{*settings,
                                   prompter,
                                   port,
                                   clock,
                                   kv7m::systemDecimalSeparator(),
                                   QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
        kv7m::UnitSession session(port, *settings, prompter, services.decimalSeparator);
        // The default file chooser is replaced by one main holds a typed handle to, so its parent
        // can be set once the window exists.
        auto files = std::make_shared<kv7m::FileDialogChooser>();
        services.fileChooser = files;
        kv7m::MainWindow mainForm(services, session);
        // The prompter and the file dialogs get the main window as parent only after it is built.
        prompter.setParent(&mainForm);
        files->setParent(&mainForm);
        mainForm.show();
        return app.exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, kv7m::kApplicationTitle, QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
