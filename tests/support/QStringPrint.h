#pragma once

#include <QString>
#include <ostream>

// Lets gtest print texts in its failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << s.toStdString();
}
