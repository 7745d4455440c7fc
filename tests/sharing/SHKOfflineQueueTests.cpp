/*
 * Tests the SHK offline queue. addToOfflineQueueForSharer appends an entry (sharer, uid and the
 * serialized item) to a property list in the caches "SHK" folder. For images and files it also
 * writes the payload to a data file named by the entry's uid. Each test runs inside a fresh
 * SharingEnvironment, and helpers list the folder, read an entry's uid and cap the process file
 * size so that writes fail on demand. The cases are refused sharer ids, offline sharing turned
 * off, failed writes that must leave no partial state, checking and setting aside of damaged
 * lists, and removal of data files that no entry names.
 */
#include "SharingTestEnvironment.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/String.h"
#include "platform/graphics/Image.h"
#include "sharing/ui/SHK.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <regex>
#include <sys/resource.h>

using brenzo::testing::SharingEnvironment;
using brenzo::testing::solidImage;

namespace {

// Turns offline sharing off, so every add is refused before anything is written.
class NoOfflineConfigurator : public DefaultSHKConfigurator {
public:
    bool allowOffline() const override { return false; }
};

std::vector<std::string> filesInQueueFolder()
{
    // A folder that does not exist gives an empty vector.
    auto names = fnd::FileManager::contentsOfDirectory(fnd::FileManager::cachesDirectory() / "SHK");
    return names ? *names : std::vector<std::string>();
}

// Gives an empty string when the element is not a dictionary or has no uid.
std::string uidOfEntry(const fnd::Ref<fnd::Array>& list, size_t index)
{
    auto entry = list->objectAtIndexAs<fnd::Dictionary>(index);
    return entry ? entry->stringForKey("uid").value_or("") : "";
}

// Makes every file write of this process larger than `bytes` fail for as long as it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // test process.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // Only the soft limit changes; the hard limit stays as it was, so the destructor can raise
        // the soft limit back.
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the handler, so no oversized write can raise SIGXFSZ once
        // the default action is back.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};

fnd::Ref<SHKItem> fileItem(size_t length)
{
    return SHKItem::createWithFile(fnd::Data::create(std::string(length, 'x')), "big.bin", "application/octet-stream", "Big");
}

}

TEST(SHKOfflineQueueTests, AnImageIsStoredAsJPEGUnderItsEntrysUid)
{
    SharingEnvironment environment;
    brenzo::testing::VirtualTime time;
    // There is no list before anything has been queued.
    EXPECT_FALSE(SHK::getOfflineQueueList());

    auto item = SHKItem::createWithImage(solidImage(8, 6, 0, 1, 0), "Green");
    ASSERT_TRUE(SHK::addToOfflineQueueForSharer(*item, "SHKFacebook"));

    auto list = SHK::getOfflineQueueList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 1u);
    auto entry = list->objectAtIndexAs<fnd::Dictionary>(0);
    EXPECT_EQ(entry->stringForKey("sharer"), "SHKFacebook");
    auto uid = uidOfEntry(list, 0);
    // The uid starts with the sharer id. The pattern fixes every later field except the last,
    // which may carry a minus sign.
    EXPECT_TRUE(std::regex_match(uid, std::regex("SHKFacebook-3-1291161600--?[0-9]+"))) << uid;
    auto storedItem = SHKItem::itemFromDictionary(entry->objectForKeyAs<fnd::Dictionary>("item"));
    ASSERT_TRUE(storedItem);
    EXPECT_EQ(storedItem->title(), "Green");

    auto jpeg = fnd::FileManager::contentsOfFile(SHK::offlineQueuePath() / uid);
    ASSERT_TRUE(jpeg);
    ASSERT_GE(jpeg->length(), 2u);
    // FF D8 is the JPEG start-of-image marker, which shows the image was re-encoded as JPEG.
    EXPECT_EQ(jpeg->bytes()[0], 0xFF);
    EXPECT_EQ(jpeg->bytes()[1], 0xD8);
    auto image = gfx::Image::createWithData(*jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), gfx::Size(8, 6));
    auto files = filesInQueueFolder();
    // The folder holds exactly the list and this one image file.
    EXPECT_EQ(files.size(), 2u);
    EXPECT_NE(std::find(files.begin(), files.end(), uid), files.end());
}

TEST(SHKOfflineQueueTests, AFileKeepsItsDataAndOtherItemsOnlyTheirEntry)
{
    SharingEnvironment environment;
    ASSERT_TRUE(SHK::addToOfflineQueueForSharer(*SHKItem::createWithFile(fnd::Data::create("file contents"), "a.txt", "text/plain", std::nullopt), "SHKEvernote"));
    ASSERT_TRUE(SHK::addToOfflineQueueForSharer(*SHKItem::createWithURL(fnd::URL::create("http://example.com/")), "SHKTwitter"));

    auto list = SHK::getOfflineQueueList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2u);
    auto fileUid = uidOfEntry(list, 0);
    // Entries keep the order they were added in.
    EXPECT_EQ(fileUid.rfind("SHKEvernote-4-", 0), 0u);
    EXPECT_EQ(uidOfEntry(list, 1).rfind("SHKTwitter-1-", 0), 0u);
    auto data = fnd::FileManager::contentsOfFile(SHK::offlineQueuePath() / fileUid);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->asStringView(), "file contents");
    // The URL item has no data file, so only the list and the text file are in the folder.
    EXPECT_EQ(filesInQueueFolder().size(), 2u);
    EXPECT_TRUE(list->isMutable());
}

TEST(SHKOfflineQueueTests, ASharerIdThatCannotNameAFileIsRefused)
{
    SharingEnvironment environment;
    auto item = SHKItem::createWithFile(fnd::Data::create("contents"), "a.txt", "text/plain", std::nullopt);
    // The refused ids are an empty id, dot names, path separators, a leading dot, the list's own
    // file name, and an embedded NUL. The length of 5 keeps the NUL inside the view.
    std::initializer_list<std::string_view> refused { "", ".", "..", "../SHKTwitter", "a/b", ".hidden", "SHKOfflineQueue.plist",
        std::string_view("SHK\0x", 5) };
    for (auto sharerId : refused)
        EXPECT_FALSE(SHK::addToOfflineQueueForSharer(*item, sharerId)) << sharerId;
    EXPECT_FALSE(SHK::getOfflineQueueList());
    EXPECT_TRUE(filesInQueueFolder().empty());
    // This checks that "../SHKTwitter" did not write anything into the caches directory above the
    // queue folder.
    auto cachedNames = fnd::FileManager::contentsOfDirectory(fnd::FileManager::cachesDirectory());
    ASSERT_TRUE(cachedNames);
    for (auto& name : *cachedNames)
        EXPECT_NE(name.rfind("SHKTwitter", 0), 0u) << name;

    // A valid id is still accepted after all the refusals.
    EXPECT_TRUE(SHK::addToOfflineQueueForSharer(*item, "SHKEvernote"));
}

TEST(SHKOfflineQueueTests, NothingIsQueuedWhenOfflineSharingIsOff)
{
    SharingEnvironment environment(std::make_shared<NoOfflineConfigurator>());
    EXPECT_FALSE(SHK::addToOfflineQueueForSharer(*SHKItem::createWithImage(solidImage(2, 2, 0, 0, 0)), "SHKFacebook"));
    EXPECT_FALSE(SHK::getOfflineQueueList());
    EXPECT_TRUE(filesInQueueFolder().empty());
}

TEST(SHKOfflineQueueTests, AFolderThatCannotBeMadeIsAFailure)
{
    SharingEnvironment environment;
    // A plain file at the folder's path means the queue directory cannot be created.
    ASSERT_TRUE(fnd::FileManager::writeAtomically(fnd::FileManager::cachesDirectory() / "SHK", std::string_view("in the way")));
    EXPECT_FALSE(SHK::addToOfflineQueueForSharer(*SHKItem::createWithText("hello"), "SHKTwitter"));
}

TEST(SHKOfflineQueueTests, ADataFileThatCannotBeWrittenIsAFailure)
{
    SharingEnvironment environment;
    auto item = fileItem(64 * 1024);
    bool added = true;
    {
        // The 16 KiB cap is below the 64 KiB payload, so the data file write fails and no list or
        // file may remain.
        FileSizeLimit limit(16 * 1024);
        added = SHK::addToOfflineQueueForSharer(*item, "SHKEvernote");
    }
    EXPECT_FALSE(added);
    EXPECT_FALSE(SHK::getOfflineQueueList());
    EXPECT_TRUE(filesInQueueFolder().empty());
}

TEST(SHKOfflineQueueTests, AListThatCannotBeWrittenLeavesNoDataFileBehind)
{
    SharingEnvironment environment;
    ASSERT_TRUE(SHK::addToOfflineQueueForSharer(*SHKItem::createWithText("first"), "SHKTwitter"));
    // The list holds the file's data as well, so it needs more room than the data file alone.
    auto item = fileItem(24 * 1024);
    bool added = true;
    {
        // The 24 KiB data file fits under 28 KiB but the list does not. The data file just written
        // must be removed, and the earlier one-entry list kept.
        FileSizeLimit limit(28 * 1024);
        added = SHK::addToOfflineQueueForSharer(*item, "SHKEvernote");
    }
    EXPECT_FALSE(added);
    auto list = SHK::getOfflineQueueList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 1u);
    EXPECT_EQ(filesInQueueFolder(), (std::vector<std::string> { "SHKOfflineQueue.plist" }));
}

TEST(SHKOfflineQueueTests, StoredListsAreTypeChecked)
{
    SharingEnvironment environment;
    auto listPath = SHK::offlineQueueListPath();
    // Elements that are not dictionaries are dropped, so only the empty dictionary survives.
    ASSERT_TRUE(fnd::PropertyList::writeFile(fnd::Array::create({ fnd::String::create("not an entry"), fnd::Dictionary::create() }), listPath));
    auto list = SHK::getOfflineQueueList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 1u);

    // A top level that is not an array reads as no list.
    ASSERT_TRUE(fnd::PropertyList::writeFile(fnd::Dictionary::create(), listPath));
    EXPECT_FALSE(SHK::getOfflineQueueList());

    // A list that cannot be read is kept aside, not overwritten, and a new one is started.
    ASSERT_TRUE(fnd::FileManager::writeAtomically(listPath, std::string_view("garbage")));
    ASSERT_TRUE(SHK::addToOfflineQueueForSharer(*SHKItem::createWithText("hello"), "SHKTwitter"));
    EXPECT_EQ(SHK::getOfflineQueueList()->count(), 1u);
    auto keptAside = fnd::FileManager::contentsOfFile(SHK::offlineQueuePath() / "SHKOfflineQueue.plist.corrupt");
    ASSERT_TRUE(keptAside);
    EXPECT_EQ(keptAside->asStringView(), "garbage");

    // A second damaged list is kept beside the first, which stays as it was.
    ASSERT_TRUE(fnd::FileManager::writeAtomically(listPath, std::string_view("more garbage")));
    ASSERT_TRUE(SHK::addToOfflineQueueForSharer(*SHKItem::createWithText("again"), "SHKTwitter"));
    // The first copy set aside is not overwritten; the next one takes a "-2" suffix.
    EXPECT_EQ(fnd::FileManager::contentsOfFile(SHK::offlineQueuePath() / "SHKOfflineQueue.plist.corrupt")->asStringView(), "garbage");
    EXPECT_EQ(fnd::FileManager::contentsOfFile(SHK::offlineQueuePath() / "SHKOfflineQueue.plist.corrupt-2")->asStringView(), "more garbage");
}

TEST(SHKOfflineQueueTests, DataFilesThatNoEntryNamesAreRemovedAndNothingElse)
{
    SharingEnvironment environment;
    ASSERT_TRUE(SHK::addToOfflineQueueForSharer(*fileItem(10), "SHKTwitter"));
    auto queued = uidOfEntry(SHK::getOfflineQueueList(), 0);
    auto folder = SHK::offlineQueuePath();
    // Of these three, only the name shaped like a data file with no entry is an orphan. The
    // set-aside list, the dotted name and the directory all stay, so exactly one file is removed.
    for (auto name : { "SHKTwitter-4-1700000000-42", "SHKOfflineQueue.plist.corrupt", ".SHKOfflineQueue.plist.a1B2c3" })
        ASSERT_TRUE(fnd::FileManager::writeAtomically(folder / name, std::string_view("left over")));
    ASSERT_TRUE(fnd::FileManager::createDirectory(folder / "folder"));

    EXPECT_EQ(SHK::removeOrphanedOfflineQueueFiles(), 1u);
    auto expected = std::vector<std::string> { ".SHKOfflineQueue.plist.a1B2c3", "SHKOfflineQueue.plist", "SHKOfflineQueue.plist.corrupt", "folder", queued };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesInQueueFolder(), expected);

    // A list that cannot be read cannot tell what is left over: everything stays.
    ASSERT_TRUE(fnd::FileManager::writeAtomically(SHK::offlineQueueListPath(), std::string_view("garbage")));
    // An unreadable list removes nothing, since no owner can be decided.
    EXPECT_EQ(SHK::removeOrphanedOfflineQueueFiles(), 0u);
    EXPECT_TRUE(fnd::FileManager::fileExists(folder / queued));

    // Without any list, no data file belongs to anything.
    ASSERT_TRUE(fnd::FileManager::removeFile(SHK::offlineQueueListPath()));
    // Once the list is gone, the queued entry's data file is the one file removed.
    EXPECT_EQ(SHK::removeOrphanedOfflineQueueFiles(), 1u);
    EXPECT_FALSE(fnd::FileManager::fileExists(folder / queued));
}

TEST(SHKOfflineQueueTests, SavedListsReadBack)
{
    SharingEnvironment environment;
    auto entry = fnd::Dictionary::create({ { fnd::String::create("sharer"), fnd::String::create("SHKMail") } });
    EXPECT_TRUE(SHK::saveOfflineQueueList(fnd::Array::create({ entry })));
    auto list = SHK::getOfflineQueueList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(fnd::isEqual(list->objectAtIndex(0), entry));
    // A null list is refused.
    EXPECT_FALSE(SHK::saveOfflineQueueList(nullptr));
    EXPECT_EQ(SHK::offlineQueueListPath(), fnd::FileManager::cachesDirectory() / "SHK" / "SHKOfflineQueue.plist");
}
