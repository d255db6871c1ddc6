/*
 * Installs dispatcher handlers, tied to `owner`, for messages the unit sends without being asked.
 * One confirms a command. One reports a new CD2 value and reads the channel's constants back. One
 * explains why CD2 could not be computed. The lambdas hold `prompter` and `sender` by reference,
 * so both must outlive the handlers.
 */
#include "protocol/unit_messages.h"

#include "common/prompter.h"
#include "link/frame_sender.h"
#include "measurements/number_format.h"
#include "protocol/command.h"
#include "protocol/reply_dispatcher.h"

namespace kv7m {

void registerUnitMessages(ReplyDispatcher& dispatcher, QObject* owner, Prompter& prompter, FrameSender& sender,
                          QChar decimalSeparator)
{
    dispatcher.setHandler(command::CommandDone, owner, [&prompter](const Frame&) {
        prompter.inform(kMessageCaption, QStringLiteral("Команда выполнена"), PromptIcon::Information);
    });
    dispatcher.setHandler(command::NewCd2, owner, [&prompter, &sender, decimalSeparator](const Frame& frame) {
        // Byte 0 is the channel, and the word starting at byte 1 takes the next two bytes. A
        // shorter frame is ignored.
        if (!frame.hasData(3))
            return;
        const std::uint8_t channel = frame.byte(0);
        // The word is in tenths of a picofarad. For example, 1234 is shown as 123.4пФ.
        prompter.inform(kMessageCaption,
                        QStringLiteral("Блок ТВМ установил новый параметр CD2=") +
                            formatGeneral(frame.word(1) * 0.1, 15, decimalSeparator) + QStringLiteral("пФ"),
                        PromptIcon::Information);
        // Read the channel's constants back, so the window shows what the unit now holds.
        sender.send(command::ReadChannelConstants, channel);
    });
    dispatcher.setHandler(command::Cd2Error, owner, [&prompter](const Frame& frame) {
        // Only byte 1, the reason, is read. Any reason other than 1 or 2 shows nothing.
        if (!frame.hasData(2))
            return;
        const std::uint8_t reason = frame.byte(1);
        if (reason == 1)
            prompter.inform(kMessageCaption,
                            QStringLiteral("Нет данных для вычислений, блок ТВМ должен хотя бы один раз опросить "
                                           "датчки на этом измерительном канале"),
                            PromptIcon::Error);
        else if (reason == 2)
            prompter.inform(kMessageCaption,
                            QStringLiteral("Вычисленное значение CD2 получается отрицательным, проверте настройку "
                                           "максимума или уточните значение влажности"),
                            PromptIcon::Error);
    });
}

}  // namespace kv7m
