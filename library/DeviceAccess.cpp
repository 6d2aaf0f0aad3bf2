// Who may open a device node, decided as the kernel decides it.
#include "DeviceAccess.h"

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace airh::detect {

namespace {

using Tag = AclEntry::Tag;

// The mask caps each permission separately: an entry of rw- under a mask of r-- keeps only read,
// so the answer is false. A null mask means no cap.
bool grantsReadWrite(const AclEntry& entry, const AclEntry* mask) {
    bool read = entry.read && (!mask || mask->read);
    bool write = entry.write && (!mask || mask->write);
    return read && write;
}

// Gives the first entry with the tag, which suits the tags a list holds once; named users and
// groups need a walk over the whole list instead. The pointer leads into acl and is good only
// while that vector is unchanged.
const AclEntry* findEntry(const std::vector<AclEntry>& acl, Tag tag) {
    auto found = std::find_if(acl.begin(), acl.end(), [&](const AclEntry& e) { return e.tag == tag; });
    return found == acl.end() ? nullptr : &*found;
}

// The node's own list, or none where the file system keeps no lists (a pseudo-terminal's).
std::optional<std::vector<AclEntry>> readAcl(const std::filesystem::path& path) {
    // The deleter frees the library's list on every way out, including the early returns inside
    // the loop.
    std::unique_ptr<void, int (*)(void*)> acl(acl_get_file(path.c_str(), ACL_TYPE_ACCESS), acl_free);
    if (!acl) return std::nullopt;
    std::vector<AclEntry> entries;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(static_cast<acl_t>(acl.get()), which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t permissions;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &permissions) != 0)
            return std::nullopt;
        AclEntry e;
        switch (tag) {
        case ACL_USER_OBJ: e.tag = Tag::UserObject; break;
        case ACL_USER: e.tag = Tag::User; break;
        case ACL_GROUP_OBJ: e.tag = Tag::GroupObject; break;
        case ACL_GROUP: e.tag = Tag::Group; break;
        case ACL_MASK: e.tag = Tag::Mask; break;
        default: e.tag = Tag::Other; break;
        }
        // Only named entries carry a qualifier; the others keep id 0, which must not be read as
        // root's number. The library hands out the qualifier in memory of its own, hence the
        // separate acl_free.
        if (tag == ACL_USER || tag == ACL_GROUP) {
            void* qualifier = acl_get_qualifier(entry);
            if (!qualifier) return std::nullopt;
            e.id = tag == ACL_USER ? *static_cast<uid_t*>(qualifier) : *static_cast<gid_t*>(qualifier);
            acl_free(qualifier);
        }
        // acl_get_perm answers 1, 0 or -1, so comparing with 1 makes a failed query count as not
        // granted.
        e.read = acl_get_perm(permissions, ACL_READ) == 1;
        e.write = acl_get_perm(permissions, ACL_WRITE) == 1;
        entries.push_back(e);
    }
    return entries;
}

// The first getgroups call, with size 0, only asks for the count; the second fills the vector. The
// effective group is added because getgroups need not report it, and a duplicate is harmless in a
// list that is only searched.
std::vector<gid_t> groupsOfThisProcess() {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    groups.push_back(::getegid());
    return groups;
}

// The third place is a constant dash because AclEntry does not keep the execute permission.
std::string permissionText(const AclEntry& entry) {
    return std::string(entry.read ? "r" : "-") + (entry.write ? "w" : "-") + "-";
}

}  // namespace

// The first class that fits the user decides, even when it refuses. An owner whose entry is r-- is
// turned down although a group entry would grant rw-, so the order of these blocks must stay.
AccessVerdict decideAccess(uid_t owner, gid_t group, const std::vector<AclEntry>& acl, uid_t user,
                           const std::vector<gid_t>& userGroups) {
    // Root passes every permission check on a device node.
    if (user == 0) return {true, AccessClass::Root, std::nullopt};
    const AclEntry* mask = findEntry(acl, Tag::Mask);
    if (user == owner) {
        const AclEntry* entry = findEntry(acl, Tag::UserObject);
        // The mask does not apply to the owner's entry, nor to the other entry below, so both are
        // judged without it.
        return {entry && grantsReadWrite(*entry, nullptr), AccessClass::Owner, std::nullopt};
    }
    for (const AclEntry& entry : acl) {
        if (entry.tag == Tag::User && entry.id == user)
            return {grantsReadWrite(entry, mask), AccessClass::NamedUser, std::nullopt};
    }
    // Every group entry that names one of the user's groups counts; one that grants is enough.
    std::optional<unsigned> firstMatch;
    for (const AclEntry& entry : acl) {
        // The owning group's entry has no id of its own, so the node's group stands in for it.
        unsigned entryGroup = entry.tag == Tag::GroupObject ? group : entry.id;
        if (entry.tag != Tag::GroupObject && entry.tag != Tag::Group) continue;
        if (std::find(userGroups.begin(), userGroups.end(), entryGroup) == userGroups.end()) continue;
        if (grantsReadWrite(entry, mask)) return {true, AccessClass::Group, entryGroup};
        // A refusing entry does not end the search. For a user in groups 5 and 20, with r-- for 5
        // and rw- for 20, the loop goes on and grants through 20.
        if (!firstMatch) firstMatch = entryGroup;
    }
    // A matching group that refuses is final. With mode 0606 a member of the owning group is
    // refused here and never reaches the other entry.
    if (firstMatch) return {false, AccessClass::Group, firstMatch};
    const AclEntry* other = findEntry(acl, Tag::Other);
    return {other && grantsReadWrite(*other, nullptr), AccessClass::Other, std::nullopt};
}

// The list has no mask entry, so decideAccess applies no cap to it. Mode 0660 gives read and write
// to the first two entries and neither to the last.
std::vector<AclEntry> aclOfMode(mode_t mode) {
    return {
        {Tag::UserObject, 0, (mode & S_IRUSR) != 0, (mode & S_IWUSR) != 0},
        {Tag::GroupObject, 0, (mode & S_IRGRP) != 0, (mode & S_IWGRP) != 0},
        {Tag::Other, 0, (mode & S_IROTH) != 0, (mode & S_IWOTH) != 0},
    };
}

NodeAccess readNodeAccess(const std::filesystem::path& path) {
    NodeAccess node;
    node.path = path;
    struct stat info {};
    // After a failed stat the remaining fields keep their defaults, including a refusing verdict,
    // so error has to be looked at first.
    if (::stat(path.c_str(), &info) != 0) {
        node.error = errno;
        return node;
    }
    node.characterDevice = S_ISCHR(info.st_mode);
    node.device = node.characterDevice ? info.st_rdev : 0;
    node.owner = info.st_uid;
    node.group = info.st_gid;
    node.mode = info.st_mode;
    auto acl = readAcl(path);
    // The real list comes first because, on a node with a mask, the group bits of the mode show
    // the mask and not the owning group's entry.
    node.acl = acl ? *acl : aclOfMode(info.st_mode);
    node.extendedAcl = std::any_of(node.acl.begin(), node.acl.end(), [](const AclEntry& e) {
        return e.tag == Tag::User || e.tag == Tag::Group || e.tag == Tag::Mask;
    });
    // The effective ids are used because open() is judged by them and not by the real ones.
    node.verdict = decideAccess(node.owner, node.group, node.acl, ::geteuid(), groupsOfThisProcess());
    return node;
}

std::string modeText(mode_t mode) {
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
    const mode_t bits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                           S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    const char letters[] = "rwxrwxrwx";
    for (std::size_t i = 0; i < std::size(bits); ++i) text += (mode & bits[i]) ? letters[i] : '-';
    return text;
}

std::string aclText(const std::vector<AclEntry>& acl) {
    std::string text;
    for (const AclEntry& entry : acl) {
        std::string item;
        switch (entry.tag) {
        case Tag::User: item = "user:" + userName(entry.id) + ":"; break;
        case Tag::Group: item = "group:" + groupName(entry.id) + ":"; break;
        case Tag::Mask: item = "mask::"; break;
        default: continue;  // the owner, group and other entries are the mode bits
        }
        // Permissions appear as each entry stores them, not cut down by the mask: a user entry of
        // rw- can stand beside "mask::r--".
        text += (text.empty() ? "" : ", ") + item + permissionText(entry);
    }
    return text;
}

std::string userName(unsigned uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A number without an account also returns 0 but leaves found null, so both are tested. The
    // name lies in buffer and is copied into the result before the buffer goes.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::string groupName(unsigned gid) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

}  // namespace airh::detect
