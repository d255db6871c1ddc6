#pragma once

#include "common/prompter.h"

#include <QList>

#include <deque>
#include <functional>

namespace kv7m::test {

// Records every prompt and answers questions from a queue (No when the queue is empty).
class ScriptedPrompter : public Prompter {
public:
    PromptAnswer ask(const Prompt& prompt) override
    {
        prompts.append(prompt);
        // A real box runs the event loop until it is closed.
        // Copied: the hook may replace itself.
        if (const auto hook = whileOpen)
            hook(prompt);
        if (prompt.buttons == PromptButtons::Ok)
            return PromptAnswer::Ok;
        if (answers.empty())
            return PromptAnswer::No;
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void answer(PromptAnswer a) { answers.push_back(a); }

    QList<Prompt> prompts;
    std::deque<PromptAnswer> answers;
    std::function<void(const Prompt&)> whileOpen;
};

}  // namespace kv7m::test
