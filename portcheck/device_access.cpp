/*
 * Gathers what the system knows about a device file and turns it into text for the user.
 * examine_file takes the facts with stat(), describe_device words them, and permission_remedy
 * picks its advice by comparing the file's group with the groups of this process and with the user
 * database. The effective user and group ids count, as they do when a file is opened.
 */
#include "portcheck/device_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace portcheck {
namespace {

std::string mode_text(mode_t mode) {
  std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : S_ISREG(mode) ? "-" : "?";
  const char* letters = "rwxrwxrwx";
  // The shifted 0400 walks from the owner's read bit to the others' execute bit: mode 0660 gives
  // rw-rw----.
  for (int bit = 0; bit < 9; ++bit) text += (mode & (0400u >> bit)) != 0 ? letters[bit] : '-';
  return text;
}

bool process_has_group(gid_t group) {
  // Asked separately, since getgroups() may leave out the effective group.
  if (getegid() == group) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

bool group_lists_user(gid_t group, const std::string& user) {
  const struct passwd* account = getpwnam(user.c_str());
  // A user's primary group stands in the passwd entry and is often not repeated in the group's
  // member list.
  if (account != nullptr && account->pw_gid == group) return true;
  const struct group* entry = getgrgid(group);
  if (entry == nullptr) return false;
  for (char* const* member = entry->gr_mem; *member != nullptr; ++member) {
    if (user == *member) return true;
  }
  return false;
}

std::string group_name(gid_t group) {
  const struct group* entry = getgrgid(group);
  return entry != nullptr ? entry->gr_name : std::to_string(group);
}

enum class Membership {
  ACTIVE,             // this process has the group
  LISTED_NOT_ACTIVE,  // the group lists the user, but this login began before
  NONE,
};

Membership membership_of_running_user(gid_t group) {
  // The process is asked first: its groups are normally set at login, while the database may have
  // changed since.
  if (process_has_group(group)) return Membership::ACTIVE;
  return group_lists_user(group, user_name(geteuid())) ? Membership::LISTED_NOT_ACTIVE : Membership::NONE;
}

}  // namespace

DeviceFacts examine_file(const std::string& path) {
  struct stat facts {};
  // On failure only the errno is filled in; on success that field is 0.
  if (stat(path.c_str(), &facts) != 0) return {errno, 0, 0, 0, 0, 0};
  return {0, facts.st_mode, facts.st_rdev, facts.st_uid, facts.st_gid, facts.st_size};
}

std::string describe_device(const DeviceFacts& facts) {
  return "character device " + std::to_string(major(facts.device)) + ":" + std::to_string(minor(facts.device)) +
         ", owner " + user_name(facts.owner) + ", group " + group_name(facts.group) + ", mode " + mode_text(facts.mode);
}

std::string user_name(uid_t user) {
  const struct passwd* account = getpwuid(user);
  return account != nullptr ? account->pw_name : std::to_string(user);
}

std::string permission_remedy(const DeviceFacts& facts, const std::string& path) {
  const std::string user = user_name(geteuid());
  const std::string group = group_name(facts.group);
  // Access itself is not tested here: a process that already has the group gets the advice about
  // the mode, whatever the bits are.
  switch (membership_of_running_user(facts.group)) {
    case Membership::NONE:
      return "make " + user + " a member of group " + group + ": sudo usermod -aG " + group + " " + user +
             "\nthen log out and in again";
    case Membership::LISTED_NOT_ACTIVE:
      return user + " is in group " + group + ", but this login began before that:\n" +
             "log out and in again (or start a shell with newgrp " + group + ")";
    case Membership::ACTIVE:
      break;
  }
  return "group " + group + " may not read and write " + path + " (mode " + mode_text(facts.mode) +
         "):\ngive the group read and write permission: sudo chmod g+rw " + path;
}

}  // namespace portcheck
