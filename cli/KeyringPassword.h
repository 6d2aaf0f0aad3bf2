#pragma once
// The keyring item of the handset's password, shared with the desktop utility.
#include <memory>

#include "PasswordSession.h"

namespace airh::cli {

// The item the desktop utility keeps the handset's password in.
inline constexpr char kKeyringService[] = "AH-K3001V Password";
inline constexpr char kKeyringAccount[] = "AH-K3001V";

// The user's keyring.
std::unique_ptr<PasswordKeyring> makeKeyring();

}  // namespace airh::cli
