#pragma once

#include <QString>

#include <optional>

namespace kv7m {

class AppSettings;
class ComPortLink;
class Prompter;

// The texts of the port dialog when OK is pressed.
struct PortDialogInput {
    QString portName;
    QString baudText;
    QString mainTableClearTimeOut;
    QString replyTimeOut;
};

enum class PortDialogOutcome {
    // Every setting taken: the dialog closes.
    Applied,
    // The port could not be opened ("Порт занят" was shown): the port box shows "n/a".
    PortNotOpened,
    // The port is open, but a time-out was no integer (reported): the dialog stays open.
    TimeOutNotInteger,
};

struct PortDialogResult {
    PortDialogOutcome outcome;
    // The time-outs that were taken, in seconds: the stale-row time-out of the system table and
    // the reply time-out of query mode.
    std::optional<int> staleRowTimeOut;
    std::optional<int> replyTimeOut;
};

// OK of the port dialog: reopens the port, then takes both time-outs and, when both are numbers,
// remembers them as typed.
PortDialogResult applyPortSettings(ComPortLink& link, AppSettings& settings, Prompter& prompter,
                                   const PortDialogInput& input);

}  // namespace kv7m
