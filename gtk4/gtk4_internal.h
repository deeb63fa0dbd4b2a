/* tyx: internal to libtyx_gtk4 (C++): the object in a cell and texts
 * handed to GTK. */
#pragma once

#include "libtyx/tyx.h"

/* The object a cell holds (the debug build asserts there is one). */
void * gtk4_object (void **cell);

/* A zero-terminated copy of a Str's text for GTK, freed with g_free. */
char * gtk4_text (const Str *str);
