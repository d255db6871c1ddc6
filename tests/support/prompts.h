#pragma once

#include "common/prompter.h"

#include <QString>

namespace kv7m::test {

// The boxes the program shows, as a scripted prompter records them.
inline Prompt information(const QString& text)
{
    return Prompt{kMessageCaption, text, PromptIcon::Information, PromptButtons::Ok};
}
inline Prompt question(const QString& text)
{
    return Prompt{kMessageCaption, text, PromptIcon::Information, PromptButtons::YesNo};
}
inline Prompt error(const QString& text, const QString& caption = kMessageCaption)
{
    return Prompt{caption, text, PromptIcon::Error, PromptButtons::Ok};
}

}  // namespace kv7m::test
