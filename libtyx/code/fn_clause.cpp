// Function clauses: the patterns and body of one clause, chained in
// order.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/code/do_block.h"
#include "libtyx/code/fn.h"
#include "libtyx/compound/list.h"

// Makes and releases the clauses that form a function's chain. A clause owns its pattern list and
// its body, while its next link is followed only by fn_clause_delete_all, which releases the chain
// one clause at a time.
FnClause * fn_clause_init (FnClause *clause, U8 arity)
{
  memset(clause, 0, sizeof(FnClause));
  clause->arity = arity;
  return clause;
}

FnClause * fn_clause_new (U8 arity)
{
  FnClause *clause = static_cast<FnClause *>(alloc(sizeof(FnClause)));
  return clause ? fn_clause_init(clause, arity) : nullptr;
}

void fn_clause_clean (FnClause *clause)
{
  list_delete_all(clause->pattern);
  do_block_clean(&clause->body);
}

FnClause * fn_clause_delete (FnClause *clause)
{
  // Read before the record is freed, as it is the caller's only way on to the remaining clauses.
  FnClause *next = clause->next;
  fn_clause_clean(clause);
  free(clause);
  return next;
}

void fn_clause_delete_all (FnClause *clause)
{
  while (clause)
    clause = fn_clause_delete(clause);
}
