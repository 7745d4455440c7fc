#pragma once

#include <optional>
#include <string>
#include <string_view>

// The sharers' stored logins: keychain items with service "<authPrefix><sharer id>" and the field
// key as account. A read that fails answers nothing; a write answers whether the value was stored,
// so that the sharer can tell the user when it was not.
class SHKCredentials {
public:
    static std::optional<std::string> valueForKey(std::string_view key, std::string_view sharerId);
    static bool setValueForKey(std::optional<std::string_view> value, std::string_view key, std::string_view sharerId);
    static void removeValueForKey(std::string_view key, std::string_view sharerId);

    // Logs out of every offered service (the "services", in order; not the "actions").
    static void logoutOfAll();
    // The sharer class of that id forgets its login; an id without a registered class does nothing.
    static void logoutOfService(std::string_view sharerId);

    SHKCredentials() = delete;
};
