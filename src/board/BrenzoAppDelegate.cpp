/*
 * Acts as the application delegate. At launch it starts a background thread that reads every phone
 * number from the address book, then builds the main window, configures the sharing services and
 * shows the board. The contact load publishes the opened book and then a fixed list of
 * KPhoneNumber records in the book's name order. When the book cannot be opened, it publishes an
 * empty list so that readers waiting on the list still get one. Opened URLs whose scheme starts
 * with "fb" and the configured app id go to the Facebook login handoff.
 */
#include "board/BrenzoAppDelegate.h"

#include "board/BrenzoViewController.h"
#include "board/FacebookLoginHandoff.h"
#include "board/RatingPrompt.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/PhoneLabel.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Unicode.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "services/SHKRegisterServices.h"
#include "services/common/ServiceEndpoints.h"
#include "services/facebook/SHKFacebook.h"
#include "sharing/core/MySHKConfigurator.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/sharers/SHKRegisterSharers.h"

#include <utility>
#include <vector>

namespace {

// _formatLabel strips standardLabelWrapping UTF-16 units from each end of a label that starts with
// this prefix and is longer than 9 units.
constexpr std::string_view standardLabelPrefix = "_$!<";
constexpr size_t standardLabelWrapping = 4;

std::optional<std::string> text(const fnd::Ref<fnd::String>& string)
{
    if (!string)
        return std::nullopt;
    return string->utf8();
}

// Appends a record for each phone number of the person, as the book has it now.
void readNumbers(const ab::AddressBook& book, ab::RecordId recordId, BrenzoAppDelegate::ContactList& records)
{
    auto person = book.personWithRecordId(recordId);
    // Removed since the copy: nothing left to read.
    if (!person)
        return;
    // An exception while reading numbers keeps the records already appended for this person; the
    // other people are still read.
    try {
        auto numbers = person->phoneNumbers();
        for (size_t index = 0; numbers && index < numbers->count(); ++index) {
            auto record = KPhoneNumber::create();
            record->setContact(person);
            record->setFirstName(text(person->firstName()));
            record->setLastName(text(person->lastName()));
            record->setOrganization(text(person->organization()));
            auto label = numbers->labelAtIndex(index);
            // Each record carries its number's label, formatted by _formatLabel, and its index
            // among the person's numbers as its position.
            record->setType(BrenzoAppDelegate::_formatLabel(label ? std::optional<std::string_view>(label->view()) : std::nullopt));
            record->setPhone(text(numbers->valueAtIndex(index)));
            record->setPosition(int32_t(index));
            records.push_back(std::move(record));
        }
    } catch (const std::exception&) {
        fnd::Log::write("exception !");
    }
}

}

std::shared_ptr<BrenzoAppDelegate> BrenzoAppDelegate::create()
{
    return std::make_shared<BrenzoAppDelegate>();
}

void BrenzoAppDelegate::registerClass()
{
    // The class registry creates the delegate by its registered name, through create.
    rt::ClassRegistry::shared().registerClass<ui::ApplicationDelegate>(std::string(registeredName), [] { return create(); });
}

std::shared_ptr<BrenzoAppDelegate> BrenzoAppDelegate::delegate()
{
    // Empty when the application's delegate is some other class.
    return std::dynamic_pointer_cast<BrenzoAppDelegate>(ui::Application::shared().delegate());
}

BrenzoAppDelegate::BrenzoAppDelegate() = default;
BrenzoAppDelegate::~BrenzoAppDelegate() = default;

rt::Hook<ab::AddressBook&>& BrenzoAppDelegate::peopleCopiedHook()
{
    // A single hook for the process, built on first use; loadAllContact runs it with the open book
    // after the people are copied and ordered.
    static rt::Hook<ab::AddressBook&> hook("BrenzoAppDelegate.peopleCopied");
    return hook;
}

void BrenzoAppDelegate::applicationDidFinishLaunching(ui::Application&)
{
    // Contacts load on their own thread while the window is built; the detached thread keeps the
    // delegate alive through shared_from_this.
    fnd::Thread::detach("contact loader", [self = shared_from_this()] { self->loadAllContact(); });

    RatingPrompt::appLaunched();

    m_mainWindow = ui::Window::create(ui::Screen::mainScreen().bounds());
    m_mainWindow->setBackgroundColor(gfx::Color::white());

    auto& endpoints = ServiceEndpoints::shared();
    // The note store URL gets a trailing slash; the user store URL is passed as configured.
    MySHKConfigurator::EvernoteStores evernoteStores { endpoints.url("evernote.userStore"), endpoints.url("evernote.noteStore") + "/" };
    SHKConfiguration::sharedInstanceWithConfigurator(std::make_shared<MySHKConfigurator>(std::move(evernoteStores)));
    SHKRegisterSharers();
    SHKRegisterServices();
    FacebookLoginHandoff::setHandler(&SHKFacebook::handleOpenURL);

    m_viewController = BrenzoViewController::create();
    m_mainWindow->addSubview(m_viewController->view());
    m_mainWindow->makeKeyAndVisible();
}

bool BrenzoAppDelegate::applicationHandleOpenURL(ui::Application&, const fnd::URL& url)
{
    return handleOpenURL(url);
}

bool BrenzoAppDelegate::applicationOpenURLSourceApplicationAnnotation(ui::Application&, const fnd::URL& url, std::string_view, const fnd::Id&)
{
    return handleOpenURL(url);
}

bool BrenzoAppDelegate::handleOpenURL(const fnd::URL& url)
{
    auto appId = SHKConfiguration::sharedInstance()->configurationValue("facebookAppId");
    // The prefix is "fb" followed by the configured app id, lower-cased before it is compared with
    // the URL's scheme.
    auto prefix = fnd::format("fb%@", appId);
    if (url.scheme().starts_with(fnd::unicode::lowercased(prefix)))
        return FacebookLoginHandoff::handleOpenURL(url);
    // Any other URL is also answered as handled.
    return true;
}

std::optional<std::string> BrenzoAppDelegate::_formatLabel(std::optional<std::string_view> label)
{
    if (!label)
        return std::nullopt;
    std::string result(*label);
    size_t length = fnd::unicode::utf16Length(result);
    // Worked example: a 12-unit label starting with the prefix keeps units 4 to 7, which is 12 − 8
    // = 4 units; labels of 9 units or fewer are left whole.
    if (length > 9 && result.starts_with(standardLabelPrefix))
        result = fnd::unicode::utf16Substring(result, standardLabelWrapping, length - 2 * standardLabelWrapping);
    // The ab::PhoneLabel::iPhone label keeps its case; every other label is lower-cased.
    if (result == ab::PhoneLabel::iPhone)
        return result;
    return fnd::unicode::lowercased(result);
}

void BrenzoAppDelegate::loadAllContact()
{
    m_allContact.clear();
    ContactList list;

    fnd::Ref<fnd::Error> error;
    auto book = ab::AddressBook::open(&error);
    if (!book) {
        fnd::Log::format("address book not opened: %@", error ? fnd::FormatArgument(error->localizedDescription()) : fnd::FormatArgument());
        // An empty list, still published: the picker waits for a list, not for an address book.
        m_allContact.publish(std::make_shared<const ContactList>());
        return;
    }
    m_addressBook.publish(book);

    auto people = book->copyAllPeople();
    // nameOrder gives indices into people, in the order the book sorts names.
    auto nameOrder = ab::Person::nameOrder(people, ab::AddressBook::sortOrdering());
    peopleCopiedHook().call(*book);

    // People are read in the book's own order, where each lies next to the one before; their
    // numbers are then listed in name order.
    ContactList numbers;
    // numbersOfPerson[i] is the half-open range [first, end) of person i's records in numbers; a
    // person with no numbers gets an empty range.
    std::vector<std::pair<size_t, size_t>> numbersOfPerson(people.size());
    for (size_t index = 0; index < people.size(); ++index) {
        size_t first = numbers.size();
        readNumbers(*book, people[index]->recordId(), numbers);
        numbersOfPerson[index] = { first, numbers.size() };
    }
    list.reserve(numbers.size());
    // Worked example: person A with two numbers and person B with one are read as records 0–1 and
    // 2; a name order of B then A lists records 2, 0, 1.
    for (uint32_t index : nameOrder) {
        auto [first, end] = numbersOfPerson[index];
        for (size_t number = first; number < end; ++number)
            list.push_back(std::move(numbers[number]));
    }
    // The list is published only once it is complete, so readers never see it half built.
    m_allContact.publish(std::make_shared<const ContactList>(std::move(list)));
}
