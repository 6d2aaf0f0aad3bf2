#pragma once
// Who may open a device node: its owner, group, mode and access control list, and the decision
// the kernel makes from them for a user and that user's groups.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace airh::detect {

// One entry of an access control list, or of the list the mode bits make when there is none.
struct AclEntry {
    enum class Tag { UserObject, User, GroupObject, Group, Mask, Other };
    Tag tag = Tag::Other;
    unsigned id = 0;       // the user or group of a User or Group entry
    bool read = false;
    bool write = false;
};

// How a user's request to read and write was decided: the entry class that applied.
enum class AccessClass { Root, Owner, NamedUser, Group, Other };

struct AccessVerdict {
    bool mayReadWrite = false;
    AccessClass through = AccessClass::Other;
    // For AccessClass::Group: the group whose entry granted it, or (when refused) the first of
    // the user's groups that matched an entry.
    std::optional<unsigned> group;
};

// What one node looks like to the user.
struct NodeAccess {
    std::filesystem::path path;
    int error = 0;                 // errno of stat(); 0 when the node could be looked at
    bool characterDevice = false;
    dev_t device = 0;              // the device number of a character device
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::vector<AclEntry> acl;     // the node's access control list, or the one of its mode bits
    bool extendedAcl = false;      // the list has entries beyond the mode bits
    AccessVerdict verdict;         // for the user running this program
};

// The kernel's decision for a request to read and write: root may; the owner by the owner's
// entry; a named user by that entry within the mask; a member of the owning group or a named
// group by any one such entry (within the mask) granting both; everybody else by the other entry.
AccessVerdict decideAccess(uid_t owner, gid_t group, const std::vector<AclEntry>& acl, uid_t user,
                           const std::vector<gid_t>& userGroups);

// The access control list that the mode bits alone make.
std::vector<AclEntry> aclOfMode(mode_t mode);

// Looks at the node (following links) as the user running this program sees it.
NodeAccess readNodeAccess(const std::filesystem::path& path);

// "crw-rw----": the node's type and mode as ls shows them.
std::string modeText(mode_t mode);
// The extended entries of the list as getfacl writes them ("user:alice:rw-, mask::rw-"), with
// names where the system knows them; empty for a list of the mode bits alone.
std::string aclText(const std::vector<AclEntry>& acl);
// The user's or group's name, or its number when it has none.
std::string userName(unsigned uid);
std::string groupName(unsigned gid);

}  // namespace airh::detect
