#include "sql/HistoryStatements.h"

namespace Sql::sqlite {

const std::vector<QString>& history()
{
    using S = HistoryStatement;
    static const std::vector<QString> texts = textTable<S>({
        // No entry is ever removed, so a plain rowid never hands a number out
        // twice; AUTOINCREMENT would write its counter's page at every entry.
        {S::CreateTable,
         "CREATE TABLE IF NOT EXISTS tblHistory (ID INTEGER PRIMARY KEY, TicketID "
         "TEXT NOT NULL, ChangedAt TEXT NOT NULL, Operator TEXT, DbUser TEXT, Action TEXT NOT "
         "NULL, Detail TEXT)"},
        // A ticket's entries in the order they were written: the read of one
        // ticket's history is a range of it, whatever the others hold.
        {S::CreateTicketIndex,
         "CREATE INDEX IF NOT EXISTS ixHistoryTicket ON tblHistory (TicketID, ID)"},
        {S::TableName, "tblHistory"},
        {S::TicketRow, "SELECT * FROM tblTickets WHERE TicketID=?;"},
        {S::Insert, "INSERT INTO tblHistory (TicketID,ChangedAt,Operator,Action,Detail) VALUES "
                    "(?,?,?,?,?);"},
        {S::OpenTicketsNamed, "SELECT TicketID,%1 FROM tblTickets WHERE Status='OPEN' AND %1=?;"},
        {S::TicketHistory, "SELECT ID,TicketID,ChangedAt,Operator,DbUser,Action,Detail FROM "
                           "tblHistory WHERE TicketID=? ORDER BY ID DESC;"},
        {S::LastEntry, "SELECT ID,TicketID,ChangedAt,Operator,DbUser,Action,Detail FROM "
                       "tblHistory WHERE TicketID=? ORDER BY ID DESC LIMIT 1;"},
    });
    return texts;
}

} // namespace Sql::sqlite
