// Pretty-printing state of a Buf.
#include "libtyx/buf/pretty.h"

// Moves base_column by an amount, to a column, or relative to the current column, and lets a
// nested printer save and restore it. Relative moves that would go below 0 return null and change
// nothing.
Pretty * pretty_indent (Pretty *pretty, Sw amount)
{
  Sw column = pretty->base_column + amount;
  if (column < 0)
    return nullptr;
  pretty->base_column = column;
  return pretty;
}

Pretty * pretty_indent_at_column (Pretty *pretty, Sw column)
{
  pretty->base_column = column;
  return pretty;
}

Pretty * pretty_indent_from_column (Pretty *pretty, Sw amount)
{
  // With column 10, an amount of -4 gives base_column 6.
  Sw column = pretty->column + amount;
  if (column < 0)
    return nullptr;
  pretty->base_column = column;
  return pretty;
}

PrettySave * pretty_save_init (PrettySave *save, const Pretty *pretty)
{
  save->base_column = pretty->base_column;
  return save;
}

Pretty * pretty_save_clean (const PrettySave *save, Pretty *pretty)
{
  pretty->base_column = save->base_column;
  return pretty;
}
