/* tyx: a small singly linked list of word-size payloads. */
#ifndef TYX_ARG_H
#define TYX_ARG_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

struct arg_node {
  Uw a;
  Uw b;
  Uw c;
  ArgNode *next;
};

TYX_API ArgNode * arg_init (ArgNode *arg);
TYX_API ArgNode * arg_new (void);
TYX_API ArgNode * arg_delete (ArgNode *arg);
TYX_API void      arg_delete_all (ArgNode *arg);
TYX_API Uw        arg_length (const ArgNode *arg);

TYX_EXTERN_C_END

#endif
