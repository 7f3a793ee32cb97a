/*
 * Replaces the message service while alive and restores the previous one after; each box is
 * recorded, passed to an optional callback, then answered from the scripted queue, or its default
 * button once empty.
 */
#include "ScriptedMessages.h"

ScriptedMessages::ScriptedMessages() : m_previous(MessageService::current())
{
    MessageService::install(this);
}

ScriptedMessages::~ScriptedMessages()
{
    MessageService::install(m_previous);
}

MsgAnswer ScriptedMessages::show(const MsgBox& box)
{
    m_boxes.append(box);
    if (m_whileShown)
        m_whileShown(box);
    return m_answers.isEmpty() ? box.defaultButton : m_answers.takeFirst();
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const MsgBox& box : m_boxes)
        out.append(box.text);
    return out;
}
