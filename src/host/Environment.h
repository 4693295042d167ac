#pragma once
// The process environment as the host's settings read it: a lookup, so that
// tests hand in their own.

#include <functional>
#include <optional>
#include <string>

namespace dovrel::host {

// Looks a variable up; nullopt if unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvironmentLookup ProcessEnvironment();

}  // namespace dovrel::host
