#pragma once

#include "platform/foundation/Dictionary.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The services the application offers: "SHKSharers.plist" (configuration "sharersPlistName") of the
// main bundle, keys "actions" and "services" each an array of sharer ids. Read once and kept; nil
// while it cannot be read (it is looked for again at the next call). Readable from any thread.
class SHKOfferedServices {
public:
    static fnd::Ref<fnd::Dictionary> dictionary();
    // The sharer ids under the key, in order; empty when there are none.
    static std::vector<std::string> sharerIds(std::string_view key);
    // Every sharer id under any key; nothing while the file cannot be read.
    static std::optional<std::set<std::string, std::less<>>> allSharerIds();

    // Forgets what was read, so that each test starts afresh.
    static void resetForTesting();

    SHKOfferedServices() = delete;
};
