#include "MessageService.h"

namespace {
MessageService* g_service = nullptr;
}

void MessageService::install(MessageService* service)
{
    g_service = service;
}

MessageService* MessageService::current()
{
    return g_service;
}

MsgAnswer MessageService::ask(const MsgBox& box)
{
    // Without an installed service nobody can answer: take the default.
    return g_service ? g_service->show(box) : box.defaultButton;
}
