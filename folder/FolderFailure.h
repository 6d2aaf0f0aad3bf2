#pragma once
// The failures of the handset's folder that are not the phone library's.
#include <stdexcept>
#include <string>

namespace airh::folder {

// The folder could not be set up or served (no cache folder, no mount): what() is the message for
// a person, in the user's language.
class FolderFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The handset refused the password a transaction of the folder was run with. The front end's
// transaction runner raises it; the folder answers the call with EACCES.
class PasswordRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace airh::folder
