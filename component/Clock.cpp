/*
 * Answers the installed clock, or a function-local system clock when none is installed.
 */
#include "Clock.h"

namespace {
Clock* g_clock = nullptr;
}

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

void Clock::install(Clock* clock)
{
    g_clock = clock;
}

Clock& Clock::current()
{
    static Clock system;
    return g_clock ? *g_clock : system;
}
