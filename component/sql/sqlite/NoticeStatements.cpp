#include "sql/NoticeStatements.h"

namespace Sql::sqlite {

const std::vector<QString>& notice()
{
    using S = NoticeStatement;
    static const std::vector<QString> texts = textTable<S>({
        {S::DataVersion, "PRAGMA data_version"},
    });
    return texts;
}

} // namespace Sql::sqlite
