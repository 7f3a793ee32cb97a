#pragma once

#include "MessageService.h"

#include <QList>
#include <QStringList>
#include <functional>

// Records every message box and answers from a queue; with the queue empty a
// box gets its default button. Installs itself for its lifetime.
class ScriptedMessages : public MessageService
{
public:
    ScriptedMessages();
    ~ScriptedMessages() override;

    void answer(MsgAnswer next) { m_answers.append(next); }
    // Runs while each box is up, as a real box's event loop would let things run.
    void whileShown(std::function<void(const MsgBox&)> run) { m_whileShown = std::move(run); }
    MsgAnswer show(const MsgBox& box) override;

    const QList<MsgBox>& boxes() const { return m_boxes; }
    QStringList texts() const;
    const MsgBox& last() const { return m_boxes.last(); }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }
    void clear()
    {
        m_boxes.clear();
        m_answers.clear();
    }

private:
    QList<MsgBox> m_boxes;
    QList<MsgAnswer> m_answers;
    std::function<void(const MsgBox&)> m_whileShown;
    MessageService* m_previous = nullptr;
};
