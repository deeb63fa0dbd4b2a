// The process and system builtins. A program runs from an argument
// vector handed to execvp, never from a command line given to a shell,
// and everything the child needs is built before the fork: after it,
// the child calls only what is safe in a copy of a threaded process.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/file.h"
#include "libtyx/buf/file_path.h"
#include "libtyx/buf/io.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/print/inspect.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/str.h"
#include "libtyx/text/str_join.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/time.h"
#include "libtyx/builtins/tyx_system.h"

namespace {

constexpr Uw HOSTNAME_SIZE = 256;

void report_errno (const char *what, int e)
{
  err_write_1(what);
  err_puts(strerror(e));
}

// The child's reports go straight to its descriptor 2: its Bufs are
// copies of the parent's, and their blocks may hold the parent's
// unsent bytes.
void child_write (const char *text, Uw size)
{
  while (size) {
    ssize_t r = write(2, text, size);
    if (r <= 0)
      return;
    text += r;
    size -= static_cast<Uw>(r);
  }
}

void child_write_1 (const char *text)
{
  child_write(text, strlen(text));
}

[[noreturn]] void child_fail (const char *what, Uw size, int e)
{
  child_write(what, size);
  // strerrordesc_np reads a constant table: safe after a fork.
  const char *text = strerrordesc_np(e);
  child_write_1(text ? text : "Unknown error");
  child_write_1("\n");
  _exit(1);
}

// The argument vector of a program and the opening of the report of a
// failed exec, owned; clean() releases both.
struct Command {
  char **argv = nullptr;
  Uw count = 0;
  Str exec_failed = {};

  bool init (const List *list)
  {
    count = 0;
    for (const List *l = list; l; l = list_next(l))
      count++;
    argv = static_cast<char **>(alloc((count + 1) * sizeof(char *)));
    if (! argv)
      return false;
    Uw i = 0;
    for (const List *l = list; l; l = list_next(l), i++)
      if (! (argv[i] = c_string(&l->tag)))
        return false;
    return report_text(list);
  }

  void clean ()
  {
    if (argv)
      for (Uw i = 0; i < count; i++)
        free(argv[i]);
    free(argv);
    argv = nullptr;
    str_clean(&exec_failed);
  }

private:
  static const List * list_next (const List *l)
  {
    return l->next.type == TAG_PLIST ? l->next.data.plist : nullptr;
  }

  // A NUL-terminated copy of a Str element; NULL after a report for any
  // other value, or for a Str that holds a NUL byte (the program would
  // get a shorter argument than the one written).
  static char * c_string (const Tag *tag)
  {
    if (tag->type != TAG_STR) {
      err_write_1("tyx_system: argument that is not a Str: ");
      err_inspect_tag(tag);
      err_write_1("\n");
      return nullptr;
    }
    const Str *s = &tag->data.str;
    if (s->size && memchr(s->ptr, 0, s->size)) {
      err_write_1("tyx_system: argument holds a NUL byte: ");
      err_inspect_str(s);
      err_write_1("\n");
      return nullptr;
    }
    char *copy = static_cast<char *>(alloc(static_cast<Uw>(s->size) + 1));
    if (copy && s->size)
      memcpy(copy, s->ptr, s->size);
    return copy;
  }

  // "tyx_system: execvp <the list as program text>: "
  bool report_text (const List *list)
  {
    Str text;
    if (! inspect_list(list, &text))
      return false;
    Str head, tail;
    str_init_1(&head, nullptr, "tyx_system: execvp ");
    str_init_1(&tail, nullptr, ": ");
    Str with_head;
    bool ok = str_init_concatenate(&with_head, &head, &text) &&
              str_init_concatenate(&exec_failed, &with_head, &tail);
    if (ok)
      str_clean(&with_head);
    str_clean(&text);
    return ok;
  }
};

// The child: the pipe becomes its output and error, then the program
// replaces it. Ends with status 1 when that fails.
[[noreturn]] void pipe_exec (const Command &command, int pipe_w)
{
  if (securelevel(0) > 0) {
    child_write_1("tyx_system_pipe_exec: cannot call system when"
                  " securelevel > 0\n");
    abort();
  }
  static const char dup_out[] = "tyx_system: dup2(pipe_w, 1): ";
  static const char dup_err[] = "tyx_system: dup2(1, 2): ";
  if (pipe_w == 1) {
    // Already the output: only the close-on-exec mark must go.
    if (fcntl(1, F_SETFD, 0) < 0)
      child_fail(dup_out, sizeof(dup_out) - 1, errno);
  }
  else {
    if (dup2(pipe_w, 1) < 0)
      child_fail(dup_out, sizeof(dup_out) - 1, errno);
    close(pipe_w);
  }
  if (dup2(1, 2) < 0)
    child_fail(dup_err, sizeof(dup_err) - 1, errno);
  execvp(command.argv[0], command.argv);
  child_fail(command.exec_failed.ptr, command.exec_failed.size, errno);
}

// Waits for the child, through signals; false after a report.
bool wait_child (pid_t pid, int *status)
{
  while (waitpid(pid, status, 0) < 0)
    if (errno != EINTR) {
      report_errno("tyx_system: waitpid: ", errno);
      return false;
    }
  return true;
}

// Runs the command; out receives its output and status its status
// word. False after a report.
bool run (const Command &command, Str *out, int *status)
{
  // Close-on-exec: a program started meanwhile by another thread must
  // not hold the pipe open and keep this reader from its end.
  int p[2];
  if (pipe2(p, O_CLOEXEC)) {
    report_errno("tyx_system: pipe: ", errno);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    close(p[0]);
    close(p[1]);
    report_errno("tyx_system: fork: ", e);
    return false;
  }
  if (! pid)
    pipe_exec(command, p[1]);
  close(p[1]);
  bool got = fd_read_until_eof(p[0], out);
  if (! got)
    err_puts("tyx_system: fd_read_until_eof");
  close(p[0]);
  // The child is waited for even after a failed read: no zombie stays.
  if (! wait_child(pid, status)) {
    if (got)
      str_clean(out);
    return false;
  }
  return got;
}

struct SignalName {
  const char *name;
  int number;
};

const SignalName g_signals[] = {
  {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"SIGQUIT", SIGQUIT},
  {"SIGILL", SIGILL}, {"SIGTRAP", SIGTRAP}, {"SIGABRT", SIGABRT},
  {"SIGFPE", SIGFPE}, {"SIGKILL", SIGKILL}, {"SIGBUS", SIGBUS},
  {"SIGSEGV", SIGSEGV}, {"SIGSYS", SIGSYS}, {"SIGPIPE", SIGPIPE},
  {"SIGALRM", SIGALRM}, {"SIGTERM", SIGTERM}, {"SIGURG", SIGURG},
  {"SIGSTOP", SIGSTOP}, {"SIGTSTP", SIGTSTP}, {"SIGCONT", SIGCONT},
  {"SIGCHLD", SIGCHLD}, {"SIGTTIN", SIGTTIN}, {"SIGTTOU", SIGTTOU},
  {"SIGIO", SIGIO}, {"SIGXCPU", SIGXCPU}, {"SIGXFSZ", SIGXFSZ},
  {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
  {"SIGWINCH", SIGWINCH}, {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2},
};

// The signal a symbol names; 0 for none.
int signal_number (const Sym *sym)
{
  for (const SignalName &s : g_signals)
    if (sym->size == strlen(s.name) && ! memcmp(sym->ptr, s.name, sym->size))
      return s.number;
  return 0;
}

// The status as U8; false after the cast's report and what.
bool exit_status (const Tag *status, U8 *dest, const char *what)
{
  const Sym *type = &g_sym_U8;
  if (u8_init_cast(dest, &type, status))
    return true;
  err_puts(what);
  return false;
}

} // namespace

Tuple * tyx_system (List **argv, Tuple *dest)
{
  if (securelevel(0) > 0) {
    err_puts("tyx_system: cannot call system when securelevel > 0");
    abort();
  }
  if (! *argv) {
    err_puts("tyx_system: empty argument list");
    return nullptr;
  }
  Command command;
  Str out;
  int status = 0;
  bool ok = command.init(*argv) && run(command, &out, &status);
  command.clean();
  if (! ok)
    return nullptr;
  Tag word;
  tag_init_s32(&word, status);
  Tuple tmp;
  if (! tuple_init(&tmp, 2)) {
    str_clean(&out);
    return nullptr;
  }
  if (! tag_integer_reduce(&word, &tmp.tag[0])) {
    str_clean(&out);
    tuple_clean(&tmp);
    return nullptr;
  }
  tmp.tag[1].type = TAG_STR;
  tmp.tag[1].data.str = out;
  *dest = tmp;
  return dest;
}

bool tyx_killpg (Sw group, const Sym **signal)
{
  int number = signal_number(*signal);
  if (! number) {
    err_write_1("tyx_killpg: unknown signal: ");
    err_inspect_sym(*signal);
    err_write_1("\n");
    return false;
  }
  // killpg(1) is kill(-1): every process the caller may signal.
  if (group < 0 || group == 1 || group > static_cast<Sw>(INT32_MAX)) {
    report_errno("tyx_killpg: killpg: ", EINVAL);
    return false;
  }
  if (killpg(static_cast<pid_t>(group), number)) {
    report_errno("tyx_killpg: killpg: ", errno);
    return false;
  }
  return true;
}

void tyx_exit (Tag *status)
{
  U8 s;
  if (exit_status(status, &s, "tyx_exit: u8_init_cast"))
    exit(s);
}

void tyx_exit_subprocess (Tag *status)
{
  U8 s;
  if (exit_status(status, &s, "tyx__exit: u8_init_cast"))
    _exit(s);
}

void tyx_sleep (Tag *duration)
{
  const Sym *type = sym_1("Timespec");
  struct timespec ts;
  if (! timespec_init_cast(&ts, &type, duration))
    return;
  if (nanosleep(&ts, nullptr) && errno != EINTR)
    report_errno("tyx_sleep: nanosleep: ", errno);
}

S32 tyx_getpid (void)
{
  return getpid();
}

S32 tyx_getppid (void)
{
  return getppid();
}

Str * tyx_hostname (Str *dest)
{
  char name[HOSTNAME_SIZE + 1] = {};
  if (gethostname(name, HOSTNAME_SIZE)) {
    report_errno("tyx_hostname: gethostname: ", errno);
    return nullptr;
  }
  return str_init_copy_1(dest, name);
}

// The value is copied at once: the process environment's own text
// changes or goes when the variable is set again, from any thread.
Tag * tyx_getenv (const Str *name, Tag *dest)
{
  if (name->size && memchr(name->ptr, 0, name->size))
    return tag_init_void(dest);
  char *c_name = static_cast<char *>(alloc(static_cast<Uw>(name->size) + 1));
  if (! c_name)
    return nullptr;
  if (name->size)
    memcpy(c_name, name->ptr, name->size);
  const char *value = getenv(c_name);
  free(c_name);
  if (! value)
    return tag_init_void(dest);
  return tag_init_str_1_alloc(dest, value);
}

S32 tyx_errno (void)
{
  return errno;
}

Str * tyx_strerror (S32 error, Str *dest)
{
  char buf[256];
  return str_init_copy_1(dest, strerror_r(error, buf, sizeof(buf)));
}

Bool * tyx_file_access (const Str *path, const Sym **mode, Bool *dest)
{
  *dest = file_access(path, *mode);
  return dest;
}

bool tyx_pledge (const Str *promises, const Str *exec_promises)
{
  (void) promises;
  (void) exec_promises;
  err_puts("tyx_pledge: not implemented");
  return false;
}

bool tyx_unveil (const Str *path, const Str *permissions)
{
  (void) path;
  (void) permissions;
  err_puts("tyx_unveil: not implemented");
  return false;
}

Tag * tyx_sysctl (Tag *query, Tag *dest)
{
  (void) query;
  (void) dest;
  err_puts("tyx_sysctl: not implemented");
  return nullptr;
}
