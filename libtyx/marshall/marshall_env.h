/* tyx: environment dumps in the marshall format: the environment
 * record (libraries, facts database, operator table, anonymous-symbol
 * serial, counters) and the records it is made of, written and read
 * whole to and from a file; and marshalled fact record files. */
#ifndef TYX_MARSHALL_ENV_H
#define TYX_MARSHALL_ENV_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Marshall *     marshall_env (Marshall *m, bool heap, Env *env);
TYX_API MarshallRead * marshall_read_env (MarshallRead *mr, bool heap,
                                          Env *env);
TYX_API Marshall *     marshall_facts (Marshall *m, bool heap,
                                       Facts *facts);
TYX_API MarshallRead * marshall_read_facts (MarshallRead *mr, bool heap,
                                            Facts *facts);
/* The values of a fact read belong to the reader, valid until its table
 * of shared objects is emptied (the end of the record or value at the
 * top that holds it, or the reader's clean). */
TYX_API Marshall *     marshall_fact (Marshall *m, bool heap,
                                      const Fact *fact);
TYX_API MarshallRead * marshall_read_fact (MarshallRead *mr, bool heap,
                                           Fact *dest);
TYX_API Marshall *     marshall_ops (Marshall *m, bool heap, Ops *ops);
TYX_API MarshallRead * marshall_read_ops (MarshallRead *mr, bool heap,
                                          Ops *ops);
TYX_API Marshall *     marshall_op (Marshall *m, bool heap, const Op *op);
TYX_API MarshallRead * marshall_read_op (MarshallRead *mr, bool heap,
                                         Op *dest);
TYX_API Marshall *     marshall_env_counters (Marshall *m, bool heap,
                                              Env *env);
TYX_API MarshallRead * marshall_read_env_counters (MarshallRead *mr,
                                                   bool heap, Env *env);
TYX_API Marshall *     marshall_pfacts (Marshall *m, bool heap,
                                        Facts * const *p);
TYX_API MarshallRead * marshall_read_pfacts (MarshallRead *mr, bool heap,
                                             Facts **dest);

/* Whole dumps: the byte count of the file, or -1. A dump is read as
 * code (native functions bound, libraries opened): only a trusted
 * file may be given. */
TYX_API Sw marshall_env_to_file (Env *env, const Str *path);
TYX_API Sw marshall_read_env_from_file (Env *env, const Str *path);

/* A file of marshalled fact records (an action, 0 add or 2 replace,
 * and a fact each) applied to a database: the file's size, or -1.
 * Its values are read as data, never as code. */
TYX_API Sw facts_load_binary (Facts *facts, const Str *path);

TYX_EXTERN_C_END

#endif
