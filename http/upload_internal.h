// Internal header (C++): multipart/form-data bodies, read by the
// request parser with the upload settings it keeps.
#pragma once

#include "libtyx/tyx.h"

struct UploadSettings {
  Str prefix;         // of every temporary path, as configured
  U8 random_length;   // random characters after it, at least 16
};

// Reads a multipart body of exactly `length` bytes from buf (never a
// byte more), putting {name, Str} or {name, HTTP.Upload} pairs at the
// front of *body. Each temporary file made is put on *files as a Str
// path, also when a later step fails, so the caller can remove them.
bool multipart_read (Buf *buf, const Str *boundary, Uw length,
                     const UploadSettings *settings, List **body,
                     List **files);

// Removes the files of the list and releases it.
void upload_files_remove (List **files);
