#pragma once

#include "services/bookmarks/SHKBookmarkSharer.h"

// Saves a link to the bookmarking service Pinboard, whose requests carry the login as the
// address's user information (HTTP Basic authorisation). Its replies name their outcome in
// "<result code=...>": only "done" is a saved bookmark.
class SHKPinboard : public SHKBookmarkSharer {
public:
    static constexpr std::string_view sharerClassName = "SHKPinboard";

    static std::string sharerTitle() { return "Pinboard"; }
    static std::optional<std::string> authorizationFormCaption();

    void authorizationFormValidate(SHKFormController&) override;
    std::optional<std::vector<fnd::Ref<SHKFormFieldSettings>>> shareFormFieldsForType(SHKShareType) override;
    bool send() override;

    // The code of the reply's "<result code=...>" element, or nothing when it has none.
    static std::optional<std::string> resultCode(SHKRequest&);

protected:
    bool loginAccepted(SHKRequest&) override;
    std::optional<std::string> loginFailureMessage(SHKRequest&) override;
    bool saveSucceeded(SHKRequest&) override;
    std::string saveFailureMessage(SHKRequest&) override;
};
