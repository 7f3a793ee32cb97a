#pragma once

#include "Dialect.h"

namespace Sql {

// The change notice's statements: what tells a desk that another one
// committed, without reading a table.
enum class NoticeStatement
{
    // File: a number that differs whenever another connection committed.
    DataVersion,
    // Server: the channel the writes announce themselves on.
    Listen,
    // Server: an announcement delivered to the listeners at commit; $1 the
    // payload.
    Announce,
};

namespace sqlite {
TESSALY_EXPORT const std::vector<QString>& notice();
}
namespace postgres {
TESSALY_EXPORT const std::vector<QString>& notice();
}

inline const QString& sql(SqlDialect dialect, NoticeStatement id)
{
    return choose(dialect, id, &sqlite::notice, &postgres::notice);
}

} // namespace Sql
