#pragma once
// Secret settings (passwords): kept apart from the registry and the settings file, one file per
// secret beside the registry file, readable and writable by the user alone (mode 0600), its bytes
// scrambled so that it is not kept in clear. Their values are never logged or shown.
#include <string>

namespace vemo {

// The file that keeps the secret of that name.
std::string secretSettingPath(const std::string& name);
// The secret; empty when none is stored or its file cannot be read.
std::string readSecretSetting(const std::string& name);
// Stores the secret through a file written beside it (mode 0600) that replaces the old one; an
// empty value removes it. False when it could not be stored.
bool writeSecretSetting(const std::string& name, const std::string& value);

} // namespace vemo
