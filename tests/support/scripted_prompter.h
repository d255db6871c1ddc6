#pragma once

#include "common/prompter.h"

#include <QList>

#include <deque>
#include <functional>
#include <utility>

namespace kv7m::test {

// Records every prompt and answers questions from a queue (No when the queue is empty).
class ScriptedPrompter : public Prompter {
public:
    PromptAnswer show(const Prompt& prompt) override
    {
        prompts.append(prompt);
        PromptAnswer answer = PromptAnswer::Ok;
        if (prompt.buttons != PromptButtons::Ok) {
            answer = answers.empty() ? PromptAnswer::No : answers.front();
            if (!answers.empty())
                answers.pop_front();
        }
        // A real box runs the event loop until it is closed; the hooks stand for what happens
        // meanwhile. Copied, since a hook may replace itself.
        if (const auto once = std::exchange(duringNextBox, {}))
            once();
        if (const auto hook = whileOpen)
            hook(prompt);
        return answer;
    }

    void answer(PromptAnswer a) { answers.push_back(a); }

    QList<Prompt> prompts;
    std::deque<PromptAnswer> answers;
    // Runs while every box is open, and once while the next box is open.
    std::function<void(const Prompt&)> whileOpen;
    std::function<void()> duringNextBox;
};

}  // namespace kv7m::test
