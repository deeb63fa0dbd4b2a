/* tyx: remote evaluation requests. A request is program text evaluated
 * in the current environment, at its security level, with what it
 * writes to the output and error Bufs captured into the response. */
#ifndef TYX_RPC_H
#define TYX_RPC_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The data of a struct of the language's type RPC.Response, whose
 * members are these in this order. */
typedef struct rpc_response RpcResponse;
struct rpc_response {
  Str out;
  Str err;
  Tag result;
};

/* Each capture holds at most this many bytes; a request that writes
 * more loses the rest. */
#define RPC_CAPTURE_SIZE 65536

/* A failed evaluation still gives a response, whose result is void and
 * whose err holds the reports. NULL when the text does not read as a
 * value or the response cannot be made. */
TYX_API Tag * rpc_request (const Str *input, Tag *dest);
TYX_API void  rpc_response_clean (RpcResponse *response);

TYX_EXTERN_C_END

#endif
