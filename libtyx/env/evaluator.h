/* tyx: the evaluator as the environment reaches it: loading a module
 * or a file, def, defspecial_operator, defmodule and a struct type's
 * spec evaluate forms through these callbacks, which the evaluator
 * hands over (eval/eval_hooks.cpp). Internal C++ header, not
 * exported. */
#ifndef TYX_EVALUATOR_H
#define TYX_EVALUATOR_H

#include "libtyx/base/types.h"

struct Evaluator {
  /* As env_eval_tag and env_eval_do_block. */
  bool (*tag) (Env *env, const Tag *tag, Tag *dest);
  bool (*do_block) (Env *env, const Block *block, Tag *dest);
  /* A form whose value nobody reads (a file's forms). */
  bool (*tag_drop) (Env *env, const Tag *tag);
};

/* Copies the callbacks. */
void evaluator_set (const Evaluator &evaluator);

/* The evaluator's answers; without one, false and a report. */
bool evaluate_tag (Env *env, const Tag *tag, Tag *dest);
bool evaluate_do_block (Env *env, const Block *block, Tag *dest);
bool evaluate_tag_drop (Env *env, const Tag *tag);

#endif
