/*
 * Implements the class object's own work: mapping a share type to the matching capability, the
 * shortcut entry points that make a sharer, fill its item and start it, and registration by name.
 * Each shareX method builds a sharer through createSharer, writes into the item the new sharer
 * already holds, then hands it to startShare, which calls share(). Registration stores the class
 * in the platform class registry together with a factory that calls createSharer. named() reads
 * the class back from that registry.
 */
#include "sharing/ui/SHKSharerClass.h"

#include "platform/runtime/ClassRegistry.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKSharer.h"

SHKSharerClass::SHKSharerClass(std::string className)
    : m_className(std::move(className))
{
}

SHKSharerClass::~SHKSharerClass() = default;

bool SHKSharerClass::canShareType(SHKShareType type) const
{
    switch (type) {
    case SHKShareTypeURL:
        return canShareURL();
    case SHKShareTypeText:
        return canShareText();
    case SHKShareTypeImage:
        return canShareImage();
    case SHKShareTypeFile:
        return canShareFile();
    case SHKShareTypeUserInfoRequest:
        return canGetUserInfo();
    // A value outside the five known types is refused without asking any capability.
    default:
        return false;
    }
}

std::shared_ptr<SHKSharer> SHKSharerClass::startShare(const std::shared_ptr<SHKSharer>& sharer) const
{
    // A class whose createSharer gives no sharer gets that empty pointer back, and nothing is
    // started.
    if (sharer)
        sharer->share();
    return sharer;
}

std::shared_ptr<SHKSharer> SHKSharerClass::shareItem(fnd::Ref<SHKItem> item) const
{
    // Favourites move only when an item was given; a missing item is replaced with a fresh empty
    // one below, and the favourites stay as they are.
    if (item)
        SHK::pushOnFavoritesForType(sharerId(), item->shareType());
    auto sharer = createSharer();
    sharer->setItem(item ? std::move(item) : SHKItem::create());
    return startShare(sharer);
}

std::shared_ptr<SHKSharer> SHKSharerClass::shareURL(fnd::Ref<fnd::URL> url, std::optional<std::string> title) const
{
    auto sharer = createSharer();
    // item() is a reference to the sharer's own item, so the setters below fill the very item the
    // sharer will share. This relies on createSharer having set a non-null item.
    auto& item = sharer->item();
    item->setShareType(SHKShareTypeURL);
    item->setURL(std::move(url));
    item->setTitle(std::move(title));
    return startShare(sharer);
}

std::shared_ptr<SHKSharer> SHKSharerClass::shareImage(fnd::Ref<gfx::Image> image, std::optional<std::string> title) const
{
    auto sharer = createSharer();
    auto& item = sharer->item();
    item->setShareType(SHKShareTypeImage);
    item->setImage(std::move(image));
    item->setTitle(std::move(title));
    return startShare(sharer);
}

std::shared_ptr<SHKSharer> SHKSharerClass::shareText(std::optional<std::string> text) const
{
    auto sharer = createSharer();
    auto& item = sharer->item();
    item->setShareType(SHKShareTypeText);
    item->setText(std::move(text));
    return startShare(sharer);
}

std::shared_ptr<SHKSharer> SHKSharerClass::shareFile(fnd::Ref<fnd::Data> data, std::optional<std::string> filename, std::optional<std::string> mimeType,
    std::optional<std::string> title) const
{
    auto sharer = createSharer();
    auto& item = sharer->item();
    item->setShareType(SHKShareTypeFile);
    item->setData(std::move(data));
    item->setFilename(std::move(filename));
    item->setMimeType(std::move(mimeType));
    item->setTitle(std::move(title));
    return startShare(sharer);
}

std::shared_ptr<SHKSharer> SHKSharerClass::getUserInfo() const
{
    auto sharer = createSharer();
    // Only the type is set; every other field of the item stays empty.
    sharer->item()->setShareType(SHKShareTypeUserInfoRequest);
    return startShare(sharer);
}

bool SHKSharerClass::isServiceAuthorized() const
{
    // Authorisation is an instance question that subclasses override, so a sharer is made only to
    // ask it.
    return createSharer()->isAuthorized();
}

std::shared_ptr<const SHKSharerClass> SHKSharerClass::named(std::string_view className)
{
    // An unknown name gives nil, and so does a registered metaclass that is not an SHKSharerClass.
    return std::dynamic_pointer_cast<const SHKSharerClass>(SHKSharerMetaclass::named(className));
}

bool SHKSharerClass::registerSharerClass(std::shared_ptr<const SHKSharerClass> sharerClass)
{
    // A missing class is refused with false before anything is registered.
    if (!sharerClass)
        return false;
    auto name = sharerClass->className();
    // The registry keeps the class as a metaclass, and the factory captures the shared pointer, so
    // the class lives as long as the registry keeps that factory.
    std::shared_ptr<const SHKSharerMetaclass> metaclass = sharerClass;
    return rt::ClassRegistry::shared().registerClass<SHKSharer, SHKSharerMetaclass>(std::move(name),
        [sharerClass] { return sharerClass->createSharer(); }, std::move(metaclass));
}
