#pragma once

#include "app/file_dialog_chooser.h"
#include "common/replace_process.h"
#include "link/port_dialog.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <functional>
#include <memory>

namespace kv7m {

class AppSettings;
class Clock;
class Prompter;
class SerialPort;

// What the main window is given from outside: chosen in one place by the program entry, by
// tests with their doubles.
struct AppServices {
    AppSettings& settings;
    Prompter& prompter;
    SerialPort& port;
    const Clock& clock;
    // The user's decimal separator.
    QChar decimalSeparator;
    // The user's data location; missing settings and archive folders default to folders in it.
    QString dataRoot;
    // Starts the firmware programmer in place of this program; returns the error when it cannot.
    std::function<int(const QByteArray& program)> replaceProcess = &kv7m::replaceProcess;
    // Where text files go to and come from.
    std::shared_ptr<FileChooser> fileChooser = std::make_shared<FileDialogChooser>();
    // The serial ports present now, for the port dialog's list.
    SerialPortList serialPorts = &systemSerialPorts;
};

}  // namespace kv7m
