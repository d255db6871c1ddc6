#pragma once

#include "common/prompter.h"

#include <QPointer>

class QWidget;

namespace kv7m {

// Shows prompts as modal Qt message boxes over `parent`.
class MessageBoxPrompter : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    PromptAnswer show(const Prompt& prompt) override;

private:
    // Guarded: the prompter may outlive the window the boxes open over.
    QPointer<QWidget> m_parent;
};

}  // namespace kv7m
