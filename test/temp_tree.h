// Test helper: a temporary folder made for each test and removed after
// it, whatever permissions the test left inside; and a guard under
// which root is refused like any other owner.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "capture.h"

class TempTree : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    char tmpl[] = "/tmp/tyx_tree_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }

  void TearDown () override
  {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(dir_, ec)) {
      fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
      for (auto &e : fs::recursive_directory_iterator(dir_))
        if (e.is_directory() && ! e.is_symlink())
          fs::permissions(e.path(), fs::perms::owner_all,
                          fs::perm_options::add);
      fs::remove_all(dir_);
    }
    Captured::TearDown();
  }

  std::string full (const std::string &name) { return dir_ + "/" + name; }

  void put (const std::string &name)
  {
    std::ofstream(full(name)) << name;
  }

  void mkdir_ (const std::string &name)
  {
    ASSERT_EQ(mkdir(full(name).c_str(), 0755), 0);
  }

  // The names a list of Strs holds, released.
  static std::vector<std::string> names (List *l)
  {
    std::vector<std::string> r;
    for (List *i = l; i; i = i->next.data.plist)
      r.emplace_back(i->tag.data.str.ptr, i->tag.data.str.size);
    list_delete_all(l);
    return r;
  }

  static Str lit (const std::string &s)
  {
    Str r;
    str_init(&r, nullptr, s.size(), s.data());
    return r;
  }

  std::string dir_;
};

// Permission bits bind root too while this lives: the capabilities that
// bypass them leave the effective set of the calling thread, and come
// back when it ends.
class PermissionsBind {
public:
  PermissionsBind ()
  {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_))
      return;
    __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
    dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) |
                              (1u << CAP_DAC_READ_SEARCH));
    active_ = ! syscall(SYS_capset, &header_, dropped);
  }

  ~PermissionsBind ()
  {
    if (active_)
      syscall(SYS_capset, &header_, saved_);
  }

  // False for root that could not drop the capabilities.
  bool binds () const { return geteuid() != 0 || active_; }

  PermissionsBind (const PermissionsBind &) = delete;
  PermissionsBind & operator= (const PermissionsBind &) = delete;

private:
  __user_cap_header_struct header_ {};
  __user_cap_data_struct saved_[2] {};
  bool active_ = false;
};
