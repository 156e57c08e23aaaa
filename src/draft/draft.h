// A first names file drafted from the columns of tables, or of the result of a statement: one
// attribute per column, its type chosen from the column's SQL type and values (DraftType).
#ifndef BRACKWEN_DRAFT_DRAFT_H_
#define BRACKWEN_DRAFT_DRAFT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "datasource/catalog.h"
#include "datasource/odbc.h"
#include "datasource/statement.h"
#include "diag/run_state.h"
#include "draft/column_profile.h"
#include "query/given_names.h"

namespace brackwen {

// What to draft from.
struct DraftRequest {
  // The tables whose columns become the attributes, as the catalog lists them (TableList), in
  // the order of their columns. Several tables are joined into rows by `joins`, one for each
  // table but one, as the import joins them; without joins each table is read alone.
  std::vector<std::string> tables;
  std::vector<JoinAnswer> joins;
  // Or the result of this statement, run as it stands (--sql).
  std::optional<std::string> statement;
  // The column of the target attribute, COLUMN or TABLE.COLUMN; the last column without it.
  std::optional<std::string> target;
};

struct DraftedAttribute {
  std::string name;        // the attribute's name: its column's where the names file can hold it
  std::string table;       // its column's table as the catalog lists it; empty for a statement's
  std::string column;      // its column's name
  int catalog_column = 0;  // its column in the catalog's ColumnList; 0 for a statement's
  ColumnDescription description;
  DraftedType type;
};

struct Draft {
  std::vector<DraftedAttribute> attributes;  // in the order of the columns
  std::size_t target = 0;                    // the target attribute, an index of `attributes`
  std::string target_why;                    // how it was chosen, for the file's comment
  std::string source;                        // what was read and how many rows, for the heading
  long rows = 0;                             // the rows read, of every table
  // What an import with the draft needs besides the data source: a --map for each attribute
  // whose column the names alone would not find, and the joins of the tables arranged for the
  // table of the target attribute, which the import starts from, each to a column that is not
  // the key of its own table (so that the import offers the keys the joins name).
  std::vector<ColumnAnswer> maps;
  std::vector<JoinAnswer> joins;
  // Several tables were read each alone: the import needs a --join for each but one.
  bool tables_alone = false;
  // The key columns by which a join brings a table in, seen from the target's table, left out as
  // "TABLE.COLUMN".
  std::vector<std::string> left_out;
};

// Drafts the attributes: checks the tables, joins and target of `request` against `catalog`
// (needed for tables; a problem is a usage error: one "Command Line" box names them all and
// FatalExit(2) follows), reads every row of the tables or of the statement once, keeping only
// bounded facts per column (ColumnProfile), asks the database to count the distinct values of
// the free-text columns that need it, and chooses each attribute's type and name. Ends the run
// (FatalExit) on an ODBC failure and an interrupt. Needs a connected `odbc`.
Draft DraftNames(RunState& run, OdbcHandles& odbc, const Catalog* catalog,
                 const DraftRequest& request);

// Gives each attribute its name: its column's, or, where the names file cannot hold that
// (NamesFileWord, IsClauseName), the column's name with its blanks tidied; and where an earlier
// attribute has the name, "TABLE.COLUMN" or the name followed by a number.
void NameAttributes(std::vector<DraftedAttribute>& attributes);

// The text of the names file: a heading that says what was read and what an import needs,
// the target, and each attribute with its type and the reason in a comment.
std::string DraftText(const Draft& draft);

}  // namespace brackwen

#endif  // BRACKWEN_DRAFT_DRAFT_H_
