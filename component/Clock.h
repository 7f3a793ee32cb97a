#pragma once

#include "TessalyExport.h"

#include <QDateTime>

// The time of day as the program and the component read it: the stamps the
// component writes (AddDate, ModDate, the history's when), the windows' dates
// and waits. Tests install a clock they set by hand, as they install a
// scripted MessageService.
class TESSALY_EXPORT Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;

    static void install(Clock* clock); // not owned; nullptr restores the system clock
    static Clock& current();
};
