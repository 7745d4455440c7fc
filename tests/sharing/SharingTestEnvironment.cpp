/*
 * Builds the state that sharing tests run in, and undoes it afterwards. The environment installs
 * an in-memory keychain and a sharing configuration. The bundle helper points the main bundle at a
 * temporary folder, optionally holding an offered-services list. Each of these steps clears the
 * SHK and localization caches, so nothing read before the change is reused. Test sharer classes
 * are registered in the class registry by name and record every logout in one list shared by all
 * of them.
 */
#include "SharingTestEnvironment.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/String.h"
#include "platform/graphics/ImageContext.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/security/Keychain.h"
#include "sharing/core/MySHKConfigurator.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/ui/SHK.h"

namespace brenzo::testing {

namespace {

fnd::Ref<fnd::Array> arrayOfStrings(const std::vector<std::string>& texts)
{
    std::vector<fnd::Id> objects;
    for (auto& text : texts)
        objects.push_back(fnd::String::create(text));
    return fnd::Array::create(std::move(objects));
}

void forgetCaches()
{
    SHK::resetForTesting();
    SHKResetLocalizationBundleForTesting();
}

}

SharingEnvironment::SharingEnvironment(std::shared_ptr<const DefaultSHKConfigurator> configurator)
{
    // The keychain is swapped before the configuration is made, so nothing stored during a test
    // reaches the shared one.
    sec::Keychain::setShared(sec::Keychain::createInMemory());
    SHKConfiguration::resetForTesting();
    // A null configurator falls back to the application's MySHKConfigurator.
    SHKConfiguration::sharedInstanceWithConfigurator(configurator ? std::move(configurator) : std::make_shared<MySHKConfigurator>());
    forgetCaches();
}

// Teardown runs in reverse order: caches, then configuration, then keychain.
SharingEnvironment::~SharingEnvironment()
{
    forgetCaches();
    SHKConfiguration::resetForTesting();
    sec::Keychain::setShared(nullptr);
}

OfferedServicesBundle::OfferedServicesBundle(std::vector<std::string> actions, std::vector<std::string> services)
{
    auto list = fnd::Dictionary::create({
        { fnd::String::create("actions"), arrayOfStrings(actions) },
        { fnd::String::create("services"), arrayOfStrings(services) },
    });
    // The list is written before the bundle becomes main and the caches are forgotten afterwards,
    // so the next lookup reads this file.
    fnd::PropertyList::writeFile(list, m_directory.path() / "SHKSharers.plist");
    fnd::Bundle::setMain(fnd::Bundle::createWithPath(m_directory.path()));
    forgetCaches();
}

OfferedServicesBundle::OfferedServicesBundle()
{
    fnd::Bundle::setMain(fnd::Bundle::createWithPath(m_directory.path()));
    forgetCaches();
}

OfferedServicesBundle::~OfferedServicesBundle()
{
    // Clearing the main bundle and then the caches leaves nothing pointing into the temporary
    // folder once it is deleted.
    fnd::Bundle::setMain(nullptr);
    forgetCaches();
}

// m_name is declared before m_title, so it copies name before m_title moves from it; the title
// starts out equal to the id.
TestSharerClass::TestSharerClass(std::string name)
    : m_name(name)
    , m_title(std::move(name))
{
}

RegisteredTestSharer::RegisteredTestSharer(std::string name)
    : m_class(std::make_shared<TestSharerClass>(name))
{
    std::shared_ptr<const SHKSharerMetaclass> metaclass = m_class;
    // The factory returns nullptr, so only the metaclass is used; name was copied by make_shared
    // above before it is moved here.
    rt::ClassRegistry::shared().registerClass<fnd::Object, SHKSharerMetaclass>(std::move(name), [] { return nullptr; }, metaclass);
}

RegisteredTestSharer::~RegisteredTestSharer()
{
    // The class was registered under its name, which is what sharerId returns.
    rt::ClassRegistry::shared().unregisterClass(m_class->sharerId());
}

void TestSharerClass::logout() const
{
    ++m_logoutCount;
    // One static log serves every test sharer class and is never cleared here.
    logoutLog().push_back(m_name);
}

std::vector<std::string>& TestSharerClass::logoutLog()
{
    static std::vector<std::string> log;
    return log;
}

std::shared_ptr<gfx::Image> solidImage(double width, double height, double red, double green, double blue)
{
    auto context = gfx::ImageContext::create({ width, height }, true, 1);
    context->setFillColor({ red, green, blue });
    // The fill covers the whole image, so every pixel has the given colour.
    context->fillRect({ 0, 0, width, height });
    return context->image();
}

}
