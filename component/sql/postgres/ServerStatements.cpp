#include "sql/ServerStatements.h"

#include "sql/postgres/ProblemText.h"

namespace Sql::postgres {

const std::vector<QString>& server()
{
    using S = ServerStatement;
    static const std::vector<QString> texts = textTable<S>({
        {S::CreateTrigramExtension, "CREATE EXTENSION IF NOT EXISTS pg_trgm"},
        // The embedded engine's NAMES order as a sort key: the letters with
        // accents dropped and case folded, then the text case folded, then
        // the text itself, each compared code point by code point (COLLATE
        // "C"). Plain ASCII, the common case, needs no table. A null stays
        // null, so that it sorts first as there. Simple enough to be inlined
        // into the statements that sort by it.
        {S::CreateNamesFunction,
         "CREATE OR REPLACE FUNCTION corvane_names(t text) RETURNS text[] LANGUAGE sql "
         "IMMUTABLE PARALLEL SAFE RETURN CASE WHEN t IS NULL THEN NULL "
         "WHEN octet_length(t) = char_length(t) THEN "
         "ARRAY[lower(t COLLATE \"C\"), lower(t COLLATE \"C\"), t COLLATE \"C\"] "
         "ELSE ARRAY[translate(regexp_replace(normalize(t, NFD), '[%1]', '', 'g'), '%2', '%3') "
         "COLLATE \"C\", translate(normalize(t, NFC), '%2', '%3') COLLATE \"C\", t COLLATE \"C\"] "
         "END"},
        // Two desks that save a new ticket under the same key at once: the
        // second waits until the first has committed (the lock is the
        // transaction's), then sees its ticket, since each statement of a
        // volatile function reads what was committed before it began.
        {S::CreateTicketTakenFunction,
         "CREATE OR REPLACE FUNCTION corvane_ticket_taken(k text) RETURNS boolean LANGUAGE sql "
         "VOLATILE AS $$ SELECT pg_advisory_xact_lock(hashtext('corvane ticket keys')); "
         "SELECT EXISTS (SELECT 1 FROM \"tblTickets\" WHERE \"TicketID\" = k) $$"},
        // The closed tickets' problems by their three-letter fragments: a
        // search reads the tickets that hold the fragments of its words.
        {S::CreateProblemIndex,
         "CREATE INDEX IF NOT EXISTS \"ixTicketsProblemFolded\" ON \"tblTickets\" USING gin "
         "((" PG_PROBLEM_FOLDED ") gin_trgm_ops) WHERE \"Status\" = 'CLOSED'"},
        // The planner's figures for the text so compared: without them it
        // guesses that a word is in one ticket of 25 and reads a large
        // history whole for a word in a few tickets.
        {S::CreateProblemStatistics,
         "CREATE STATISTICS IF NOT EXISTS \"stTicketsProblemFolded\" ON (" PG_PROBLEM_FOLDED
         ") FROM \"tblTickets\""},
        // Schema version 2 folded the text with translate(), which a search no
        // longer compares, so its index and statistics serve nothing.
        {S::DropTranslatedProblemIndex, "DROP INDEX IF EXISTS \"ixTicketsProblemTrgm\""},
        {S::DropTranslatedProblemStatistics, "DROP STATISTICS IF EXISTS \"stTicketsProblem\""},
        {S::AnalyzeTickets, "ANALYZE \"tblTickets\""},
        {S::DatabaseEncoding, "SELECT pg_encoding_to_char(encoding) FROM pg_catalog.pg_database "
                              "WHERE datname = current_database()"},
        {S::QuotedNames, "SELECT quote_ident(current_database()), quote_ident(current_schema()), "
                         "quote_ident($1::text)"},
        {S::GrantConnect, "GRANT CONNECT ON DATABASE %1 TO %2"},
        {S::GrantSchemaUsage, "GRANT USAGE ON SCHEMA %1 TO %2"},
        {S::GrantRows, "GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE \"tblTickets\", "
                       "\"tblTechs\", \"tblDepts\", \"tblLocations\", \"tblConfig\" TO %1"},
        // A new record takes its number from the sequence; the key look-ups
        // read how far it went.
        {S::GrantSequences,
         "GRANT USAGE, SELECT ON SEQUENCE \"tblTickets_ID_seq\", \"tblTechs_ID_seq\", "
         "\"tblDepts_ID_seq\", \"tblLocations_ID_seq\" TO %1"},
        // PUBLIC holds TEMPORARY on a new database, and CREATE on the public
        // schema where the cluster began before version 15; the owner keeps
        // its own rights.
        {S::RevokeTemporary, "REVOKE TEMPORARY ON DATABASE %1 FROM PUBLIC, %2"},
        {S::DatabaseSchemas,
         "SELECT quote_ident(nspname) FROM pg_catalog.pg_namespace WHERE nspname NOT LIKE "
         "'pg\\_%' AND nspname <> 'information_schema' ORDER BY nspname"},
        {S::RevokeSchemaCreate, "REVOKE CREATE ON SCHEMA %1 FROM PUBLIC, %2"},
        {S::CreatingRightsOf,
         "SELECT 'TEMPORARY on the database' WHERE has_database_privilege($1::text, "
         "current_database(), 'TEMPORARY') UNION ALL SELECT 'CREATE on the database' WHERE "
         "has_database_privilege($1::text, current_database(), 'CREATE') UNION ALL "
         "SELECT 'CREATE on the schema ' || quote_ident(nspname) FROM pg_catalog.pg_namespace "
         "WHERE has_schema_privilege($1::text, oid, 'CREATE')"},
    });
    return texts;
}

} // namespace Sql::postgres
