// tyx_httpd: runs a web application written in the language. The first
// run in an application folder prepares it (HTTPd.load_app) and saves
// the environment to tyx.dump; later runs restore that dump and serve
// through HTTPd.main at security level 2.
//
// Long jumps can cross main (every evaluation does): no object here has
// a destructor.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <libtyx/tyx.h>

// The program's own values of the runtime's defaults for a start
// without an argument vector (exported with the program's symbols).
extern "C" {

const char g_env_argv0_default[] = "tyx_httpd";
const char g_env_argv0_dir_default[] = "/Applications/tyx";

}

namespace {

const char g_dump[] = "tyx.dump";
const char g_config[] = "./config/init.tyx";

struct Flags {
  bool daemonize;
  int options;         // runtime options at the front of the arguments
  bool restore_given;  // one of them is "--restore"
  int rest;            // index of the first argument left for main
};

bool arg_is (const char *arg, const char *option)
{
  return arg && ! strcmp(arg, option);
}

// Counts the runtime's options at the front of the arguments as its
// start-up takes them: in passes, each looking at the next argument,
// until a pass takes nothing.
int count_options (int argc, char **argv, int first, bool *restore)
{
  int i = first;
  bool took = true;
  while (i < argc && took) {
    took = false;
    if (i < argc && (arg_is(argv[i], "--trace") ||
                     arg_is(argv[i], "--copy"))) {
      i++;
      took = true;
    }
    if (i + 1 < argc && argv[i + 1] &&
        (arg_is(argv[i], "--dump") || arg_is(argv[i], "--restore"))) {
      *restore = *restore || arg_is(argv[i], "--restore");
      i += 2;
      took = true;
    }
    if (i < argc && arg_is(argv[i], "--bool-ptr")) {
      i++;
      took = true;
    }
  }
  return i - first;
}

// Reads the flag groups after the runtime's options; each "C" changes
// the working directory to the next argument after its group not yet
// taken. Messages go to the standard error: the runtime is not started.
bool read_flags (int argc, char **argv, Flags *flags)
{
  flags->daemonize = true;
  flags->restore_given = false;
  flags->options = count_options(argc, argv, 1, &flags->restore_given);
  int i = 1 + flags->options;
  while (i < argc && argv[i][0] == '-') {
    const char *group = argv[i++];
    int taken = i;
    for (const char *c = group + 1; *c; c++) {
      switch (*c) {
      case 'C':
        if (taken >= argc) {
          fputs("tyx_httpd: -C without an argument\n", stderr);
          return false;
        }
        if (chdir(argv[taken])) {
          fprintf(stderr, "tyx_httpd: chdir: %s: %s\n", argv[taken],
                  strerror(errno));
          return false;
        }
        taken++;
        break;
      case 'd':
        flags->daemonize = false;
        break;
      default:
        fprintf(stderr, "tyx_httpd: unknown flag: -%c\n", *c);
        return false;
      }
    }
    i = taken;
  }
  flags->rest = i;
  return true;
}

// A dump is code: it is restored only when it is a regular file owned
// by the user running the daemon and writable by no one else.
bool dump_is_safe (const char *path)
{
  struct stat st;
  if (lstat(path, &st) || ! S_ISREG(st.st_mode) ||
      st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    fprintf(stderr, "tyx_httpd: %s: not restored: it must be a regular"
            " file owned by this user and writable by no one else\n",
            path);
    return false;
  }
  return true;
}

// The program's real path, taken before any change of directory so that
// start-up finds the library directory beside the program.
char * program_path (const char *argv0)
{
  return realpath(strchr(argv0, '/') ? argv0 : "/proc/self/exe", nullptr);
}

// Adds bits to the process's file mode creation mask; gives the mask
// to put back.
mode_t umask_add (mode_t bits)
{
  mode_t was = umask(bits);
  umask(was | bits);
  return was;
}

// Opens a log file (mode 0640: logs may hold what requests carried)
// and makes it the descriptor fd, under the Buf of that descriptor.
bool log_to (const char *pattern, const struct tm *utc, int fd, Buf *buf)
{
  char name[64];
  if (! strftime(name, sizeof(name), pattern, utc))
    return false;
  Str path;
  str_init_1(&path, nullptr, name);
  mode_t was = umask_add(S_IWGRP | S_IRWXO);
  S64 log;
  bool opened = file_open_w(&path, &log);
  umask(was);
  if (! opened)
    return false;
  // A file of the same name made earlier keeps its mode unless told.
  if (fchmod(static_cast<int>(log), 0640)) {
    err_write_1("tyx_httpd: fchmod: ");
    err_write_1(name);
    err_write_1(": ");
    err_puts(strerror(errno));
    close(static_cast<int>(log));
    return false;
  }
  buf_file_close(buf);
  bool ok = dup2(static_cast<int>(log), fd) == fd;
  close(static_cast<int>(log));
  return buf_fd_open_w(buf, fd) && ok;
}

// Output and errors to UTC-stamped files under log/; the input from
// nowhere, so that descriptor 0 is never reused for a socket.
bool redirect (Env *env)
{
  time_t now = time(nullptr);
  struct tm utc;
  if (now == static_cast<time_t>(-1) || ! gmtime_r(&now, &utc))
    return false;
  if (! log_to("log/tyx_httpd_%Y-%m-%d_%H:%M:%S.log", &utc, 1, env->out) ||
      ! log_to("log/tyx_httpd_%Y-%m-%d_%H:%M:%S.error.log", &utc, 2,
               env->err))
    return false;
  buf_file_close(env->in);
  int null = open("/dev/null", O_RDONLY);
  if (null < 0)
    return false;
  bool ok = dup2(null, 0) == 0;
  close(null);
  return ok;
}

bool define_daemonize (Env *env, bool daemonize)
{
  Ident ident;
  ident_init(&ident, &g_sym_TYX, sym_1("daemonize"));
  Tag value;
  tag_init_bool(&value, daemonize);
  return env_def(env, &ident, &value);
}

// Calls HTTPd.<name> with the arguments as Strs; the list is the call's.
bool call_httpd (const char *name, int argc, char **argv, Tag *result)
{
  Call call;
  call_init(&call);
  ident_init(&call.ident, sym_1("HTTPd"), sym_1(name));
  for (int i = argc - 1; i >= 0; i--) {
    Tag arg;
    tag_init_str_1(&arg, nullptr, argv[i]);
    List *head = list_new_tag_copy(&arg, call.arguments);
    if (! head) {
      call_clean(&call);
      return false;
    }
    call.arguments = head;
  }
  bool ok = eval_call(&call, result);
  call_clean(&call);
  if (! ok)
    err_puts("tyx_httpd: eval_call");
  return ok;
}

int prepare (Env *env)
{
  if (! module_load(sym_1("HTTPd")))
    return 1;
  Tag result;
  if (! call_httpd("load_app", 0, nullptr, &result))
    return 1;
  tag_clean(&result);
  Str path;
  str_init_1(&path, nullptr, g_dump);
  // Only the daemon's user may read the dump (it holds the application's
  // facts) or write it (it is code the next run restores).
  mode_t was = umask_add(S_IRWXG | S_IRWXO);
  Sw written = env_dump(env, &path);
  umask(was);
  if (written <= 0) {
    err_puts("tyx_httpd: env_dump");
    return 1;
  }
  return 0;
}

int serve (Env *env, int argc, char **argv)
{
  Str config;
  str_init_1(&config, nullptr, g_config);
  if (file_access(&config, &g_sym_r) && ! env_load(env, &config))
    return 1;
  securelevel(2);
  Tag result;
  // main takes a host and a port, then a certificate and a key for TLS.
  int given = argc >= 4 ? 4 : argc < 2 ? argc : 2;
  if (! call_httpd("main", given, argv, &result))
    return 1;
  int status = 1;
  if (result.type == TAG_U8)
    status = result.data.u8;
  else {
    err_write_1("invalid return type from main: ");
    err_inspect(&result);
    err_puts("");
  }
  tag_clean(&result);
  return status;
}

// Reads the flags, starts the runtime in the application folder, and
// runs the phase that its dump selects. args has room for the runtime's
// arguments.
int run (int argc, char **argv, char *program, char **args)
{
  Flags flags;
  if (! read_flags(argc, argv, &flags))
    return 1;
  // The phase follows the application folder's own dump, and only that
  // dump is restored: start-up searches no other place for one.
  bool service = access(g_dump, R_OK) == 0;
  bool restore = service && ! flags.restore_given;
  if (restore && ! dump_is_safe(g_dump))
    return 1;
  // The runtime's arguments: the program, its options (and the dump to
  // restore), then what main receives. The flag groups are taken.
  int n = 0;
  args[n++] = program;
  if (restore) {
    args[n++] = const_cast<char *>("--restore");
    args[n++] = const_cast<char *>(g_dump);
  }
  for (int i = 1; i <= flags.options; i++)
    args[n++] = argv[i];
  for (int i = flags.rest; i < argc; i++)
    args[n++] = argv[i];
  char **rest = args;
  Env *env = tyx_init(nullptr, &n, &rest);
  if (! env)
    return 1;
  int status = 1;
  // Without a dump here, start-up's search may still have found one
  // beside the module library: an application is prepared from the
  // module library itself, never from another environment.
  if (! flags.restore_given && ! restore && env->restore_path.size) {
    err_write_1("tyx_httpd: ");
    err_write_str(&env->restore_path);
    err_puts(": a dump outside the application folder is not used");
    tyx_clean(nullptr);
    return 1;
  }
  if ((! flags.daemonize || redirect(env)) &&
      define_daemonize(env, flags.daemonize)) {
    io_puts("TYX HTTPd loading, please wait...");
    if (signal(SIGPIPE, SIG_IGN) == SIG_ERR)
      err_puts("http_event_base_new: signal");
    else
      status = service ? serve(env, n, rest) : prepare(env);
  }
  tyx_clean(nullptr);
  return status;
}

} // namespace

int main (int argc, char **argv)
{
  if (argc < 1 || ! argv[0])
    return 1;
  char *program = program_path(argv[0]);
  if (! program) {
    fprintf(stderr, "tyx_httpd: %s: %s\n", argv[0], strerror(errno));
    return 1;
  }
  char **args = static_cast<char **>(calloc(argc + 3, sizeof(char *)));
  int status = args ? run(argc, argv, program, args) : 1;
  free(args);
  free(program);
  return status;
}
