/*
 * Carries out the port dialog's OK. The port is reopened through the link, and the reader is
 * started or stopped to match the result. The two time-out texts are then parsed in a fixed order,
 * each refusal is reported through the prompter, and the values are written to the settings as
 * they pass.
 */
#include "link/port_settings.h"

#include "common/app_settings.h"
#include "common/integer_text.h"
#include "common/prompter.h"
#include "link/com_port_link.h"

namespace kv7m {

namespace {

std::optional<int> convertTimeOut(Prompter& prompter, const QString& text)
{
    // On refusal the message quotes the text as typed, and the empty optional tells the caller
    // which step stopped.
    const std::optional<int> value = parseInteger(text);
    if (!value)
        prompter.inform(kApplicationTitle, integerConversionErrorText(text), PromptIcon::Error);
    return value;
}

}  // namespace

PortDialogResult applyPortSettings(ComPortLink& link, AppSettings& settings, Prompter& prompter,
                                   const PortDialogInput& input)
{
    // The outcome starts as TimeOutNotInteger, so either early return after the port has opened
    // reports a refused time-out without setting it again.
    PortDialogResult result{PortDialogOutcome::TimeOutNotInteger, std::nullopt, std::nullopt};
    if (!link.openPort(input.portName, input.baudText)) {
        // A failed opening also stops the reader, and neither time-out is examined or written.
        link.setReaderRunning(false);
        result.outcome = PortDialogOutcome::PortNotOpened;
        return result;
    }
    link.setReaderRunning(true);
    result.staleRowTimeOut = convertTimeOut(prompter, input.mainTableClearTimeOut);
    if (!result.staleRowTimeOut)
        return result;
    // Taken even when the other time-out is refused; as typed only once both are taken.
    settings.writeString(setting::MainTableClearTimeOut, QString::number(*result.staleRowTimeOut));
    result.replyTimeOut = convertTimeOut(prompter, input.replyTimeOut);
    if (!result.replyTimeOut)
        return result;
    settings.writeString(setting::WaitAnsewer, input.replyTimeOut);
    // Once both texts have parsed, this overwrites the normalised number written above with the
    // text exactly as the user typed it.
    settings.writeString(setting::MainTableClearTimeOut, input.mainTableClearTimeOut);
    result.outcome = PortDialogOutcome::Applied;
    return result;
}

}  // namespace kv7m
