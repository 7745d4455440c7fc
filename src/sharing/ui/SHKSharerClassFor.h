/*
 * Turns a sharer type's static members into the virtual answers of SHKSharerClass: each override
 * calls the type's static of the same name. Ordinary name lookup finds the subclass's own static
 * when it declares one and SHKSharer's default when it does not. pointerOf keeps a single class
 * object per type, so of(), registerSharer() and SHKSharer::create<Sharer>() all refer to the same
 * object.
 */
#pragma once

#include "sharing/ui/SHKSharer.h"
#include "sharing/ui/SHKSharerClass.h"

#include <type_traits>

// The class object of one sharer type: each class-level question is answered by the type's static
// member of that name, which is the base's default unless the type declares its own.
template<typename Sharer>
class SHKSharerClassFor final : public SHKSharerClass {
    static_assert(std::is_base_of_v<SHKSharer, Sharer>, "a sharer class derives from SHKSharer");
    // Without its own name, a subclass would inherit "SHKSharer" and, because sharerId defaults to
    // the class name, would also share the base's id and stored settings. SHKSharer itself is
    // exempt.
    static_assert(std::is_same_v<Sharer, SHKSharer> || Sharer::sharerClassName != SHKSharer::sharerClassName,
        "a sharer class declares its own sharerClassName");

public:
    SHKSharerClassFor()
        : SHKSharerClass(std::string(Sharer::sharerClassName))
    {
    }

    // sharerId and logout receive the class object so the base defaults can read its name; for
    // example, the default id of an SHKMail class is "SHKMail".
    std::string sharerId() const override { return Sharer::sharerId(*this); }
    std::string sharerTitle() const override { return Sharer::sharerTitle(); }
    bool canShare() const override { return Sharer::canShare(); }
    void logout() const override { Sharer::logout(*this); }

    bool canShareText() const override { return Sharer::canShareText(); }
    bool canShareURL() const override { return Sharer::canShareURL(); }
    bool canShareImage() const override { return Sharer::canShareImage(); }
    bool canShareFile() const override { return Sharer::canShareFile(); }
    bool canGetUserInfo() const override { return Sharer::canGetUserInfo(); }
    bool shareRequiresInternetConnection() const override { return Sharer::shareRequiresInternetConnection(); }
    bool canShareOffline() const override { return Sharer::canShareOffline(); }
    bool requiresAuthentication() const override { return Sharer::requiresAuthentication(); }
    bool canAutoShare() const override { return Sharer::canAutoShare(); }
    std::vector<fnd::Ref<SHKFormFieldSettings>> authorizationFormFields() const override { return Sharer::authorizationFormFields(); }
    std::optional<std::string> authorizationFormCaption() const override { return Sharer::authorizationFormCaption(); }

    // SHKSharer::create sets the sharer's class from pointerOf<Sharer>(), so sharerClass() is that
    // single object even when this one was built on its own.
    std::shared_ptr<SHKSharer> createSharer() const override { return SHKSharer::create<Sharer>(); }
};

template<typename Sharer>
std::shared_ptr<const SHKSharerClass> SHKSharerClass::pointerOf()
{
    // A function-local static is initialised once, on first use, even across threads, and it lives
    // until the process exits.
    static const std::shared_ptr<const SHKSharerClass> sharerClass = std::make_shared<SHKSharerClassFor<Sharer>>();
    return sharerClass;
}

template<typename Sharer>
const SHKSharerClass& SHKSharerClass::of()
{
    // The returned reference stays valid for the life of the process because the static above
    // holds the object.
    return *pointerOf<Sharer>();
}

template<typename Sharer>
bool SHKSharerClass::registerSharer()
{
    return registerSharerClass(pointerOf<Sharer>());
}
