/*
 * Server texts for change notices: Listen subscribes this session to corvane_changes, and Announce
 * sends $1 on it.
 */
#include "sql/NoticeStatements.h"

namespace Sql::postgres {

const std::vector<QString>& notice()
{
    using S = NoticeStatement;
    static const std::vector<QString> texts = textTable<S>({
        {S::Listen, "LISTEN corvane_changes"},
        {S::Announce, "SELECT pg_notify('corvane_changes', $1)"},
    });
    return texts;
}

} // namespace Sql::postgres
