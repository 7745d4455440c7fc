/*
 * Tests the offline share queue. A share made while offline is stored as a list entry plus a data
 * file in the queue folder. Flushing while online turns each entry into a replay operation that
 * rebuilds the item and sends it through a registered test sharer. ReplaySharer records every send
 * into one process-wide ReplayScript and answers with success, failure or refusal as that script
 * says, so tests set the script before flushing and read what was sent afterward. The later tests
 * write queue lists by hand to check that bad, missing or misplaced file names never touch files
 * their entry does not own.
 */
#include "SharingScreenTest.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/String.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/ClassRegistry.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "sharing/ui/SHKOfflineSharer.h"
#include "sharing/ui/SHKSharer.h"

#include <algorithm>

using brenzo::testing::SharingScreenTest;
using brenzo::testing::solidImage;

namespace {

// What the replaying sharer was given, one entry per send.
struct SentShare {
    SHKShareType type = SHKShareTypeUndefined;
    std::optional<std::string> text;
    // Left at its default size when the item has no image.
    gfx::Size imageSize;
    // The item's data bytes as text; empty when the item carries no data.
    std::string data;
    // Whether the sharer ran quietly; replays from the offline queue are expected to set it.
    bool quiet = false;
};

// Instructions and record shared by the test and every ReplaySharer instance, since a replay
// builds its sharer from the stored sharer name and the test never holds it.
struct ReplayScript {
    // Finish and Fail both start the send and answer later on the main run loop; NotStarted makes
    // send() return false without starting.
    enum class Outcome {
        Finish,
        Fail,
        NotStarted,
    };
    // Read by isAuthorized(); false is expected to make replays end without any send.
    bool authorized = true;
    Outcome outcome = Outcome::Finish;
    std::vector<SentShare> sent;
};

// A function-local static, so one script outlives every sharer instance; tests reset it by
// assigning a fresh ReplayScript.
ReplayScript& replayScript()
{
    static ReplayScript script;
    return script;
}

class ReplaySharer : public SHKSharer {
public:
    // The same text registers the class, unregisters it in the fixture's destructor and names the
    // sharer in queued entries.
    static constexpr std::string_view sharerClassName = "ReplaySharer";
    static std::string sharerTitle() { return "Replay"; }
    static bool canShareText() { return true; }
    static bool canShareImage() { return true; }
    static bool canShareFile() { return true; }

    bool isAuthorized() override { return replayScript().authorized; }

    // Records the item before looking at the outcome, so even a send that refuses to start is
    // counted in sent; the NotStarted test expects exactly one entry.
    bool send() override
    {
        // Image size and data stay empty here and are filled below only when the item has them.
        SentShare sent { item()->shareType(), item()->text(), {}, {}, quiet() };
        if (item()->image())
            sent.imageSize = item()->image()->size();
        if (item()->data())
            sent.data = std::string(item()->data()->asStringView());
        replayScript().sent.push_back(std::move(sent));

        auto outcome = replayScript().outcome;
        if (outcome == ReplayScript::Outcome::NotStarted)
            return false;
        sendDidStart();
        // The service answers later, as a real one does.
        auto self = protectedThis();
        // Posting makes the finish or failure arrive on a later run-loop turn, after the replay
        // has already seen send() return true.
        fnd::RunLoop::main().post([self, outcome] {
            if (outcome == ReplayScript::Outcome::Finish)
                self->sendDidFinish();
            else
                self->sendDidFailWithErrorShouldRelogin(SHK::error("Could not authenticate you. Please relogin."), true);
        });
        return true;
    }
};

class SHKOfflineSharerTest : public SharingScreenTest {
protected:
    SHKOfflineSharerTest()
    {
        // Reset before registering, so nothing recorded by an earlier test leaks into this one.
        replayScript() = ReplayScript();
        SHKSharerClass::registerSharer<ReplaySharer>();
    }

    ~SHKOfflineSharerTest() override
    {
        // Drain first, so no replay still running calls into a sharer class that is about to be
        // unregistered.
        waitForReplays();
        rt::ClassRegistry::shared().unregisterClass(ReplaySharer::sharerClassName);
        replayScript() = ReplayScript();
    }

    // Spins the main run loop until the offline operation queue is empty, with a limit of 10
    // passed to runUntil; a false result means the limit ran out, and tests assert against that.
    static bool waitForReplays()
    {
        return fnd::RunLoop::main().runUntil([] { return SHK::offlineQueue().operationCount() == 0; }, 10);
    }

    // Queues the item and returns the uid of the last list entry, which is the one just added, or
    // an empty string if the list or uid is missing. The uid also names the entry's data file in
    // the queue folder, as the unreadable-image test relies on.
    static std::string queue(const SHKItem& item, std::string sharerId = "ReplaySharer")
    {
        EXPECT_TRUE(SHK::addToOfflineQueueForSharer(item, sharerId));
        auto list = SHK::getOfflineQueueList();
        auto entry = list ? list->objectAtIndexAs<fnd::Dictionary>(list->count() - 1) : nullptr;
        return entry ? entry->stringForKey("uid").value_or("") : "";
    }

    static std::vector<std::string> filesInQueueFolder()
    {
        // An unreadable folder counts as empty; sorting makes comparisons independent of directory
        // order.
        auto names = fnd::FileManager::contentsOfDirectory(SHK::offlineQueuePath()).value_or(std::vector<std::string>());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Builds a list entry by hand, bypassing addToOfflineQueueForSharer, so tests can store uids
    // and missing items that normal queuing never produces; a null item leaves out the item key.
    static fnd::Ref<fnd::MutableDictionary> queueEntry(fnd::Id item, std::string uid)
    {
        auto dictionary = fnd::MutableDictionary::create();
        if (item)
            dictionary->setObjectForKey(item, "item");
        dictionary->setObjectForKey(fnd::String::create("ReplaySharer"), "sharer");
        dictionary->setObjectForKey(fnd::String::create(std::move(uid)), "uid");
        return dictionary;
    }

    static fnd::Ref<SHKItem> fileItem(std::string contents)
    {
        return SHKItem::createWithFile(fnd::Data::create(contents), std::string("notes.txt"), std::string("text/plain"), std::string("Notes"));
    }
};

}

TEST_F(SHKOfflineSharerTest, ShareMadeOfflineReplaysQuietlyWithItsImageRebuilt)
{
    // While offline, share() stores the share instead of sending it.
    setOnline(false);
    auto sharer = SHKSharer::create<ReplaySharer>();
    sharer->setItem(SHKItem::createWithImage(solidImage(24, 16, 1, 0, 0), std::string("Board")));
    sharer->share();
    settle();
    // Two files: the queue list and the entry's image data.
    ASSERT_EQ(filesInQueueFolder().size(), 2u);
    EXPECT_TRUE(replayScript().sent.empty());

    // Flushing while still offline leaves both files untouched.
    SHK::flushOfflineQueue();
    EXPECT_EQ(filesInQueueFolder().size(), 2u);

    setOnline(true);
    SHK::flushOfflineQueue();
    // The list file is removed as soon as the flush runs, before any replay has finished.
    EXPECT_FALSE(fnd::FileManager::fileExists(SHK::offlineQueueListPath()));
    ASSERT_TRUE(waitForReplays());
    settle();

    ASSERT_EQ(replayScript().sent.size(), 1u);
    auto& sent = replayScript().sent.front();
    EXPECT_EQ(sent.type, SHKShareTypeImage);
    EXPECT_EQ(sent.imageSize.width, 24);
    EXPECT_EQ(sent.imageSize.height, 16);
    // Replays run quietly, which is why no alert or activity indicator is expected below.
    EXPECT_TRUE(sent.quiet);
    EXPECT_TRUE(filesInQueueFolder().empty());
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_FALSE(SHKActivityIndicator::currentIndicator().superview());
}

TEST_F(SHKOfflineSharerTest, FlushDeletesTheListAtOnceAndReplaysEveryEntryInTurn)
{
    queue(*SHKItem::createWithText(std::string("first")));
    queue(*SHKItem::createWithText(std::string("second")));
    // One operation at a time, so replays run in list order and sent can be checked by index.
    SHK::offlineQueue().setMaxConcurrentOperationCount(1);

    SHK::flushOfflineQueue();
    EXPECT_FALSE(fnd::FileManager::fileExists(SHK::offlineQueueListPath()));
    // Both entries became operations at once, and the list file is already gone.
    EXPECT_EQ(SHK::offlineQueue().operationCount(), 2u);
    ASSERT_TRUE(waitForReplays());
    // Restores the default limit on the shared queue so later tests are not held to one operation.
    SHK::offlineQueue().setMaxConcurrentOperationCount(fnd::OperationQueue::defaultMaxConcurrentOperationCount());

    ASSERT_EQ(replayScript().sent.size(), 2u);
    EXPECT_EQ(replayScript().sent[0].text, "first");
    EXPECT_EQ(replayScript().sent[1].text, "second");
}

TEST_F(SHKOfflineSharerTest, FileEntryReadsAndDeletesExactlyItsOwnFile)
{
    queue(*fileItem("contents of the file"));
    // A file that no entry names; it must survive the flush.
    ASSERT_TRUE(fnd::FileManager::writeAtomically(SHK::offlineQueuePath() / "unrelated", std::string_view("keep me")));

    SHK::flushOfflineQueue();
    ASSERT_TRUE(waitForReplays());

    ASSERT_EQ(replayScript().sent.size(), 1u);
    EXPECT_EQ(replayScript().sent[0].type, SHKShareTypeFile);
    EXPECT_EQ(replayScript().sent[0].data, "contents of the file");
    EXPECT_EQ(filesInQueueFolder(), std::vector<std::string> { "unrelated" });
}

TEST_F(SHKOfflineSharerTest, EntriesThatCannotBeReplayedEndAtOnceAndLeaveNoFiles)
{
    replayScript().authorized = false;
    // With authorized false, both ReplaySharer entries should end without sending.
    queue(*fileItem("logged out"));
    // Names a sharer class that is not registered.
    queue(*fileItem("nobody"), "NoSuchSharer");
    queue(*SHKItem::createWithImage(solidImage(4, 4, 0, 1, 0)));

    SHK::flushOfflineQueue();
    ASSERT_TRUE(waitForReplays());
    EXPECT_TRUE(replayScript().sent.empty());
    // Each entry's data file is removed even though nothing was sent.
    EXPECT_TRUE(filesInQueueFolder().empty());
}

TEST_F(SHKOfflineSharerTest, UnreadableImageIsDroppedWithItsFile)
{
    auto uid = queue(*SHKItem::createWithImage(solidImage(4, 4, 0, 0, 1)));
    // Overwrites the entry's data file, found by its uid, with bytes that are not an image.
    ASSERT_TRUE(fnd::FileManager::writeAtomically(SHK::offlineQueuePath() / uid, std::string_view("not a picture")));

    SHK::flushOfflineQueue();
    ASSERT_TRUE(waitForReplays());
    EXPECT_TRUE(replayScript().sent.empty());
    EXPECT_TRUE(filesInQueueFolder().empty());
}

TEST_F(SHKOfflineSharerTest, FlushingOfflineLeavesEverythingStored)
{
    queue(*fileItem("later"));
    auto before = filesInQueueFolder();
    // The network goes away after queuing, before the flush.
    setOnline(false);

    SHK::flushOfflineQueue();
    // No replay operations are created while offline.
    EXPECT_EQ(SHK::offlineQueue().operationCount(), 0u);
    EXPECT_EQ(filesInQueueFolder(), before);
    EXPECT_EQ(SHK::getOfflineQueueList()->count(), 1u);
}

TEST_F(SHKOfflineSharerTest, TamperedEntriesReachNoFileOutsideTheQueueFolder)
{
    // A file outside the queue folder that must come through the flush unchanged.
    auto outside = fnd::FileManager::cachesDirectory() / "outside";
    ASSERT_TRUE(fnd::FileManager::writeAtomically(outside, std::string_view("precious")));
    // A file that only an item-less entry names; the flush is expected to delete it.
    ASSERT_TRUE(fnd::FileManager::writeAtomically(SHK::offlineQueuePath() / "orphan", std::string_view("left behind")));
    auto item = fileItem("x")->dictionaryRepresentation();
    // Two entries with an item and uids leading out of the folder, then two without an item: one
    // leading out, one naming the orphan file.
    ASSERT_TRUE(SHK::saveOfflineQueueList(fnd::Array::create({ queueEntry(item, "../outside"), queueEntry(item, ".."),
        queueEntry(nullptr, "../outside"), queueEntry(nullptr, "orphan") })));

    SHK::flushOfflineQueue();
    ASSERT_TRUE(waitForReplays());
    EXPECT_TRUE(replayScript().sent.empty());
    EXPECT_EQ(fnd::FileManager::contentsOfFile(outside)->asStringView(), "precious");
    // The entry without an item is skipped, and its file goes with it.
    EXPECT_TRUE(filesInQueueFolder().empty());
}

TEST_F(SHKOfflineSharerTest, BadEntriesNeverDeleteTheOtherQueuedShares)
{
    auto waitingUid = queue(*fileItem("still waiting"));
    // The good entry's dictionary is kept so it can be appended after all the bad ones.
    auto waitingEntry = SHK::getOfflineQueueList()->objectAtIndex(0);
    auto item = fileItem("x")->dictionaryRepresentation();
    // Bad entries first, so that a deletion of theirs would strike before the good one is read.
    std::vector<fnd::Id> entries;
    // Each name is stored twice, with an item and without one, so both the replay path and the
    // skip path meet it.
    for (auto name : { ".", "SHKOfflineQueue.plist", "SHKOfflineQueue.plist.corrupt", ".hidden", "" }) {
        entries.push_back(queueEntry(item, name));
        entries.push_back(queueEntry(nullptr, name));
    }
    entries.push_back(waitingEntry);
    // A file whose exact name one entry uses; it must be left in place.
    ASSERT_TRUE(fnd::FileManager::writeAtomically(SHK::offlineQueuePath() / "SHKOfflineQueue.plist.corrupt", std::string_view("kept aside")));
    // A subfolder that must also survive.
    ASSERT_TRUE(fnd::FileManager::createDirectory(SHK::offlineQueuePath() / "folder"));
    ASSERT_TRUE(SHK::saveOfflineQueueList(fnd::Array::create(entries)));

    SHK::flushOfflineQueue();
    ASSERT_TRUE(waitForReplays());

    ASSERT_EQ(replayScript().sent.size(), 1u);
    EXPECT_EQ(replayScript().sent[0].data, "still waiting");
    EXPECT_EQ(filesInQueueFolder(), (std::vector<std::string> { "SHKOfflineQueue.plist.corrupt", "folder" }));
    // The good entry's own data file was consumed by its replay.
    EXPECT_FALSE(fnd::FileManager::fileExists(SHK::offlineQueuePath() / waitingUid));
}

TEST_F(SHKOfflineSharerTest, DroppedEntryNamingAFolderLeavesTheFolder)
{
    // A folder sitting where an entry's data file would be.
    auto folder = SHK::offlineQueuePath() / "ReplaySharer-4-1-1";
    ASSERT_TRUE(fnd::FileManager::createDirectory(folder));
    ASSERT_TRUE(fnd::FileManager::writeAtomically(folder / "inside", std::string_view("kept")));
    // One entry with an item and one without, both naming the folder.
    ASSERT_TRUE(SHK::saveOfflineQueueList(fnd::Array::create({ queueEntry(fileItem("x")->dictionaryRepresentation(), "ReplaySharer-4-1-1"),
        queueEntry(nullptr, "ReplaySharer-4-1-1") })));

    SHK::flushOfflineQueue();
    ASSERT_TRUE(waitForReplays());
    EXPECT_TRUE(replayScript().sent.empty());
    // The folder and what is inside it stay.
    EXPECT_EQ(fnd::FileManager::contentsOfFile(folder / "inside")->asStringView(), "kept");
}

TEST_F(SHKOfflineSharerTest, ReplayThatSendsNothingOrFindsTheNetworkGoneEndsAtOnce)
{
    replayScript().outcome = ReplayScript::Outcome::NotStarted;
    queue(*SHKItem::createWithText(std::string("refused")));
    SHK::flushOfflineQueue();
    ASSERT_TRUE(waitForReplays());
    // The refused send was attempted once, and the replay still ended so the queue could drain.
    EXPECT_EQ(replayScript().sent.size(), 1u);

    // Fresh script for the second half, so the first send no longer counts.
    replayScript() = ReplayScript();
    queue(*fileItem("still offline"));
    SHK::flushOfflineQueue();
    // Going offline right after the flush, so the replay finds the network gone when it runs.
    setOnline(false);
    ASSERT_TRUE(waitForReplays());
    EXPECT_TRUE(replayScript().sent.empty());
    // Queued anew with its data, for the next replay.
    auto list = SHK::getOfflineQueueList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 1u);
    // The list and the re-stored data file.
    EXPECT_EQ(filesInQueueFolder().size(), 2u);
}

TEST_F(SHKOfflineSharerTest, FailedReplayEndsQuietlyAndIsNotQueuedAgain)
{
    // The posted answer reports failure instead of finishing.
    replayScript().outcome = ReplayScript::Outcome::Fail;
    queue(*SHKItem::createWithText(std::string("rejected")));
    SHK::flushOfflineQueue();
    ASSERT_TRUE(waitForReplays());
    settle();

    EXPECT_EQ(replayScript().sent.size(), 1u);
    EXPECT_TRUE(alertTexts().empty());
    // No list left: a failed replay is not stored again.
    EXPECT_FALSE(SHK::getOfflineQueueList());
    // No sharing view remains on screen.
    EXPECT_FALSE(SHK::currentHelper().currentView());
}
