// Adds 100,000 facts, one call each, runs a one-pattern query that
// returns 12,000 of them, then deletes the database. Prints the adds
// and the query as wall-clock time and as the thread's CPU time (which
// a busy machine inflates less), and the deletion as wall-clock time.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <libtyx/tyx.h>

namespace {

double ms (clockid_t clock)
{
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double now_ms () { return ms(CLOCK_MONOTONIC); }
double cpu_ms () { return ms(CLOCK_THREAD_CPUTIME_ID); }

Tag sym_tag (const char *name)
{
  Tag t{};
  t.type = TAG_PSYM;
  t.data.psym = sym_1(name);
  return t;
}

} // namespace

int main (int argc, char **argv)
{
  const U64 total = 100000, tagged = 12000;
  int rounds = argc > 1 ? atoi(argv[1]) : 5;
  Env env{};
  sym_init_g_sym();
  env.out = buf_new_alloc(1 << 16);
  env.err = buf_new_alloc(1 << 16);
  env_default_set(&env);
  Tag is_tagged = sym_tag("tagged"), has_value = sym_tag("value");
  for (int round = 0; round < rounds; round++) {
    Facts *facts = facts_new();
    double t0 = now_ms(), c0 = cpu_ms();
    for (U64 i = 0; i < total; i++) {
      Tag s{}, o{};
      s.type = TAG_U64;
      s.data.u64 = i;
      o.type = TAG_U64;
      o.data.u64 = i * 31 % 1000;
      if (! facts_add_tags(facts, &s, i < tagged ? &is_tagged : &has_value,
                           &o)) {
        fprintf(stderr, "facts_bench: add %llu failed\n",
                (unsigned long long) i);
        return 1;
      }
    }
    double t1 = now_ms(), c1 = cpu_ms();
    Var var_s{}, var_o{};
    var_s.type = var_o.type = &g_sym_Tag;
    var_s.ref_count = var_o.ref_count = 1;
    Tag vs{}, vo{};
    vs.type = vo.type = TAG_PVAR;
    vs.data.pvar = &var_s;
    vo.data.pvar = &var_o;
    FactsCursor cursor;
    Fact *f;
    U64 found = 0;
    double t2 = now_ms(), c2 = cpu_ms();
    facts_with_tags(facts, &cursor, &vs, &is_tagged, &vo);
    while (facts_cursor_next(&cursor, &f) && f)
      found++;
    double t3 = now_ms(), c3 = cpu_ms();
    double t4 = now_ms();
    facts_delete(facts);
    double t5 = now_ms();
    printf("round %d: %llu adds %.1f ms (cpu %.1f ms, %.0f ns each); "
           "query %llu facts %.2f ms (cpu %.2f ms); delete %.1f ms\n",
           round, (unsigned long long) total, t1 - t0, c1 - c0,
           (c1 - c0) * 1e6 / total, (unsigned long long) found, t3 - t2,
           c3 - c2, t5 - t4);
    if (found != tagged)
      return 1;
  }
  env_default_set(nullptr);
  return 0;
}
