/*
 * Maps a prompt's icon and button set onto a modal QMessageBox and turns the button pressed back
 * into a PromptAnswer.
 */
#include "app/message_box_prompter.h"

#include <QMessageBox>

namespace kv7m {

namespace {

QMessageBox::Icon toIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    // PromptIcon::None, and any value the switch does not list, gives a box without an icon.
    return QMessageBox::NoIcon;
}

}  // namespace

PromptAnswer MessageBoxPrompter::show(const Prompt& prompt)
{
    const bool yesNo = prompt.buttons == PromptButtons::YesNo;
    QMessageBox box(toIcon(prompt.icon), prompt.caption, prompt.text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_parent);
    box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    const int result = box.exec();
    // An Ok-only box always answers Ok, however it was closed; in a Yes/No box any result other
    // than Yes counts as No.
    if (!yesNo)
        return PromptAnswer::Ok;
    return result == QMessageBox::Yes ? PromptAnswer::Yes : PromptAnswer::No;
}

}  // namespace kv7m
