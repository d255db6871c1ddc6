#pragma once

#include <QChar>

class QObject;

namespace kv7m {

class FrameSender;
class Prompter;
class ReplyDispatcher;

// Replies 76, 98 and 226, which the program never asks for; their handlers go with `owner`.
void registerUnitMessages(ReplyDispatcher& dispatcher, QObject* owner, Prompter& prompter, FrameSender& sender,
                          QChar decimalSeparator);

}  // namespace kv7m
