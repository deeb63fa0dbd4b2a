// The callbacks through which the environment reaches the marshall
// format, installed once when the library is loaded, so that no file
// of env/ includes marshall/.
#include "libtyx/env/dumper.h"
#include "libtyx/marshall/marshall_env.h"

namespace {

const bool installed = (dumper_set({.write = marshall_env_to_file,
                                    .read = marshall_read_env_from_file}),
                        true);

} // namespace
