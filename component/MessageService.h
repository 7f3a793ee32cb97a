#pragma once

#include "TessalyExport.h"

#include <QString>

// Every message box of the program and of the component goes through this
// service. The program installs a QMessageBox-backed one at start; tests install
// a scripted fake that records each box and answers from a queue.
enum class MsgIcon
{
    None,
    Critical,
    Question,
    Exclamation,
    Information
};
enum class MsgButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel
};
enum class MsgAnswer
{
    Ok,
    Cancel,
    Yes,
    No
};

struct MsgBox
{
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgAnswer defaultButton = MsgAnswer::Ok;
};

class TESSALY_EXPORT MessageService
{
public:
    virtual ~MessageService() = default;
    virtual MsgAnswer show(const MsgBox& box) = 0;

    // The installed service is not owned; nullptr restores the fallback, which
    // answers every box with its default button.
    static void install(MessageService* service);
    static MessageService* current();

    static MsgAnswer ask(const MsgBox& box);
};
