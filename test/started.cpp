/*
 * Gives each test a running environment over a private library tree and takes both down again.
 * SetUp must write the library and the program file before env_init, and only then swaps the
 * environment's output and error for memory Bufs. Those two Bufs are the shared state: whatever
 * the runtime prints lands there, and out() and err() copy the text and empty them. TearDown puts
 * the saved Bufs back before env_clean, then removes the tree.
 */
#include <cstdlib>
#include "started.h"

namespace fs = std::filesystem;

namespace {

std::string take (Buf *buf)
{
  std::string text = buf_text(buf);
  buf_empty(buf);
  return text;
}

} // namespace

void Started::SetUp ()
{
  char tmpl[] = "/tmp/tyx_started_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = fs::canonical(tmpl);
  fs::create_directories(dir_ / "lib/tyx/0.1");
  if (module_library_) {
    fs::path source = fs::path(TYX_TEST_DIR) / "../lib/tyx/0.1";
    for (const char *name : {"tyx.facts", "init.tyx"})
      fs::copy_file(source / name, dir_ / "lib/tyx/0.1" / name);
  }
  else {
    write_lib("tyx.tyx", "");
    write_lib("init.tyx", "");
  }
  prog_ = (dir_ / "prog").string();
  std::ofstream(prog_).close();
  // A value inherited from the shell must not influence where the environment looks.
  unsetenv("TYX_DIR");
  // The environment keeps the argument vector: it outlives SetUp.
  args_[0] = prog_.c_str();
  args_[1] = nullptr;
  int argc = 1;
  char **argv = const_cast<char **>(args_);
  env_ = env_init(nullptr, &argc, &argv);
  ASSERT_NE(env_, nullptr);
  saved_out_ = env_->out;
  saved_err_ = env_->err;
  env_->out = buf_new_alloc(1 << 16);
  env_->err = buf_new_alloc(1 << 16);
}

void Started::TearDown ()
{
  // The environment is null when SetUp stopped early, and googletest still calls TearDown then;
  // the directory is removed either way.
  if (env_) {
    // A test may have put a Buf over a stream in their place.
    for (Buf *buf : {env_->out, env_->err}) {
      if (buf_file_is_open(buf))
        buf_file_close(buf);
      buf_delete(buf);
    }
    // env_clean must find the Bufs that env_init set up, since the memory Bufs are already
    // deleted.
    env_->out = saved_out_;
    env_->err = saved_err_;
    env_clean(env_);
  }
  fs::remove_all(dir_);
}

std::string Started::err () { return take(env_->err); }
std::string Started::out () { return take(env_->out); }

void Started::write_lib (const std::string &name, const std::string &text)
{
  fs::path path = dir_ / "lib/tyx/0.1" / name;
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::string Started::lib_path (const std::string &name)
{
  return (dir_ / "lib/tyx/0.1" / name).string();
}

Tag Started::u8 (U8 v)
{
  Tag t;
  tag_init_u8(&t, v);
  return t;
}

Tag Started::ident (const char *text)
{
  Tag t;
  tag_init_ident_1(&t, text);
  return t;
}

Tag Started::sym (const char *text)
{
  Tag t;
  tag_init_psym(&t, sym_1(text));
  return t;
}

void Started::bind (const char *name, const Tag &value)
{
  ASSERT_TRUE(frame_binding_new(env_->frame, sym_1(name), &value));
}

Tag Started::mident (const char *module, const char *text)
{
  Ident id = {sym_1(module), sym_1(text)};
  Tag t;
  tag_init_ident(&t, &id);
  return t;
}
