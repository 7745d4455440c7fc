/*
 * Exercises the static FileManager helpers inside a TemporaryHome that each test creates first, so
 * the standard folder getters resolve below it. The tests cover folder locations, nested folder
 * creation, and atomic writes with the order of their disk steps and the permissions they leave
 * under several umasks. They also cover refusing non-regular files, keeping damaged files aside
 * with their companions, exact byte round trips, listing, moving and removing. Failures come back
 * as false or empty results, with an optional Error out-parameter whose domain, code and
 * underlying error the tests inspect. The write-step observer is a global hook, and the test that
 * sets it clears it again before asserting.
 */
#include "platform/foundation/FileManager.h"

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace fnd;
using brenzo::testing::TemporaryHome;

namespace {

// Returns the marker text when the read fails, so a failed read shows up as a mismatch in the
// expectation message instead of needing its own check.
std::string readText(const std::filesystem::path& path)
{
    auto data = FileManager::contentsOfFile(path);
    return data ? std::string(data->asStringView()) : std::string("<missing>");
}

}

TEST(FileManager, StandardFoldersLiveBelowTheHomeFolderAndAreCreated)
{
    TemporaryHome home;
    EXPECT_EQ(FileManager::homeDirectory(), home.path());
    EXPECT_EQ(FileManager::documentsDirectory(), home.path() / "Documents");
    EXPECT_EQ(FileManager::cachesDirectory(), home.path() / "Library" / "Caches");
    EXPECT_EQ(FileManager::preferencesDirectory(), home.path() / "Library" / "Preferences");
    // Nothing in the test creates these folders, so asking for them through the getters above must
    // have made them.
    EXPECT_TRUE(FileManager::isDirectory(home.path() / "Documents"));
    EXPECT_TRUE(FileManager::isDirectory(home.path() / "Library" / "Caches"));
    EXPECT_TRUE(FileManager::isDirectory(home.path() / "Library" / "Preferences"));
}

TEST(FileManager, DefaultHomeIsBelowTheUsersDataFolder)
{
    auto path = FileManager::defaultHomeDirectory();
    // The test pins only the last path component and that the path is absolute, and leaves the
    // rest to the environment.
    EXPECT_EQ(path.filename(), "brenzo");
    EXPECT_TRUE(path.is_absolute());
}

TEST(FileManager, CreatesFoldersWithTheirParentsAndTellsFilesFromFolders)
{
    TemporaryHome home;
    auto nested = home.path() / "a" / "b" / "c";
    EXPECT_TRUE(FileManager::createDirectory(nested));
    EXPECT_TRUE(FileManager::createDirectory(nested)) << "an existing folder is success";
    bool isDirectory = false;
    // The overload taking a bool reference also reports whether the item is a folder; the overload
    // without it only tests existence.
    EXPECT_TRUE(FileManager::fileExists(nested, isDirectory));
    EXPECT_TRUE(isDirectory);

    ASSERT_TRUE(FileManager::writeAtomically(nested / "file.txt", std::string_view("x")));
    EXPECT_TRUE(FileManager::fileExists(nested / "file.txt", isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_FALSE(FileManager::isDirectory(nested / "file.txt"));
    EXPECT_FALSE(FileManager::fileExists(nested / "missing"));

    Ref<Error> error;
    // A regular file in the middle of the path makes creation fail, and the error comes from the
    // file manager's own domain rather than the POSIX one.
    EXPECT_FALSE(FileManager::createDirectory(nested / "file.txt" / "below", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), FileManager::errorDomain);
}

TEST(FileManager, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporaryFiles)
{
    TemporaryHome home;
    auto path = FileManager::documentsDirectory() / "main.xml";
    // The first content is longer than the second, so a leftover tail would show if the write only
    // overwrote in place.
    ASSERT_TRUE(FileManager::writeAtomically(path, std::string_view("first version, rather long")));
    ASSERT_TRUE(FileManager::writeAtomically(path, std::string_view("second")));
    EXPECT_EQ(readText(path), "second");
    // The listing must hold only the target, so any temporary file left behind by the replacement
    // fails the test.
    auto names = FileManager::contentsOfDirectory(path.parent_path());
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, std::vector<std::string>({ "main.xml" }));

    struct stat status;
    // 0640 differs from the owner-only mode a new file gets, so finding it after the next write
    // shows that the replacement keeps the old mode.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(FileManager::writeAtomically(path, std::string_view("third")));
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
}

TEST(FileManager, NewFilesAndFoldersAreTheOwnersOnlyAndAStricterUmaskNarrowsThemFurther)
{
    TemporaryHome home;
    // Keeps only the permission bits. A failed stat leaves the zero-initialised struct, which
    // gives mode 0.
    auto modeOf = [](const std::filesystem::path& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mode & 0777;
    };
    // Worked example: with mask 0277, folders must be 0700 & ~0277 = 0500 and the file 0600 &
    // ~0277 = 0400. Mask 0022 touches no owner bit, so 0700 and 0600 stay as they are.
    for (mode_t mask : { 0022, 0077, 0277 }) {
        // The umask is process-wide, so it is restored right after the two calls and before any
        // assertion can end the test early with the mask still changed.
        mode_t previous = ::umask(mask);
        auto folder = home.path() / ("mask" + std::to_string(mask)) / "inner";
        bool created = FileManager::createDirectory(folder);
        bool written = FileManager::writeAtomically(folder / "file", std::string_view("x"));
        ::umask(previous);
        ASSERT_TRUE(created && written) << mask;
        // The intermediate folder is checked too, so parents made on the way follow the same mode
        // rule as the leaf.
        EXPECT_EQ(modeOf(folder.parent_path()), 0700u & ~mask) << mask;
        EXPECT_EQ(modeOf(folder), 0700u & ~mask) << mask;
        EXPECT_EQ(modeOf(folder / "file"), 0600u & ~mask) << mask;
    }
}

TEST(FileManager, TheNewFileReachesTheDiskBeforeItsRenameAndTheFolderAfterIt)
{
    TemporaryHome home;
    auto path = home.path() / "main.xml";
    std::vector<std::pair<FileManager::WriteStep, std::filesystem::path>> steps;
    // Keeps only the steps on the home folder itself and on items directly inside it.
    FileManager::setWriteStepObserver([&](FileManager::WriteStep step, const std::filesystem::path& stepPath) {
        if (stepPath.parent_path() == home.path() || stepPath == home.path())
            steps.emplace_back(step, stepPath);
    });
    bool written = FileManager::writeAtomically(path, std::string_view("<floor/>"));
    // Cleared before the assertions, because a failing ASSERT returns early and would otherwise
    // leave the hook capturing this test's destroyed locals.
    FileManager::setWriteStepObserver(nullptr);
    ASSERT_TRUE(written);

    using Step = FileManager::WriteStep;
    ASSERT_EQ(steps.size(), 4u);
    // The temporary name is not known in advance, so it is taken from the first step and then
    // required to match the naming rule the file manager itself recognises.
    auto temporary = steps[0].second;
    EXPECT_TRUE(FileManager::isTemporaryFileName(temporary.filename().string())) << temporary;
    EXPECT_EQ(steps[0], std::pair(Step::WriteTemporary, temporary));
    EXPECT_EQ(steps[1], std::pair(Step::SyncTemporary, temporary)) << "the data is synced before the rename";
    EXPECT_EQ(steps[2], std::pair(Step::Rename, path));
    // The folder sync comes last, after the rename has changed the folder's entry.
    EXPECT_EQ(steps[3], std::pair(Step::SyncFolder, home.path()));
}

TEST(FileManager, ReadersRefuseWhatIsNoRegularFileWithoutWaitingForIt)
{
    TemporaryHome home;
    auto fifo = home.path() / "main.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody writes to the FIFO: a blocking open would never return.
    Ref<Error> error;
    EXPECT_FALSE(FileManager::contentsOfFile(fifo, &error));
    ASSERT_TRUE(error);
    // The message quotes the path in curly quotes and gives the reason after a colon.
    EXPECT_EQ(error->localizedDescription(), "Could not read \u201c" + fifo.string() + "\u201d: Not a regular file");
    EXPECT_FALSE(FileManager::isReadableFile(fifo));
    // /dev/zero never reaches end of file, so only a check of the file's type can refuse it
    // without reading.
    EXPECT_FALSE(FileManager::contentsOfFile("/dev/zero", 1024)) << "a device is no file either";
    // A folder and a missing path both count as unreadable files.
    EXPECT_FALSE(FileManager::isReadableFile(home.path()));
    EXPECT_FALSE(FileManager::isReadableFile(home.path() / "missing"));

    ASSERT_TRUE(FileManager::writeAtomically(home.path() / "file", std::string_view("x")));
    EXPECT_TRUE(FileManager::isReadableFile(home.path() / "file"));
}

TEST(FileManager, AFileKeptAsideNeverReplacesAnEarlierCopyAndTakesItsCompanionsAlong)
{
    TemporaryHome home;
    auto path = home.path() / "keychain.db";
    constexpr std::string_view companions[] = { "-wal", "-shm" };
    auto write = [&](const std::filesystem::path& file, std::string_view text) { ASSERT_TRUE(FileManager::writeAtomically(file, text)); };

    write(path, "first");
    write(home.path() / "keychain.db-wal", "first log");
    // The first copy takes the plain .corrupt suffix, and each existing companion moves with it,
    // its own suffix appended after .corrupt.
    auto first = FileManager::keepAside(path, companions);
    EXPECT_EQ(first, home.path() / "keychain.db.corrupt");
    EXPECT_EQ(readText(home.path() / "keychain.db.corrupt-wal"), "first log");
    EXPECT_FALSE(FileManager::fileExists(path));
    EXPECT_FALSE(FileManager::fileExists(home.path() / "keychain.db-wal"));

    write(path, "second");
    // An existing .corrupt pushes the next copy to -2, so numbering starts at 2, not 1.
    EXPECT_EQ(FileManager::keepAside(path, companions), home.path() / "keychain.db.corrupt-2");
    // A stray companion takes its name as well.
    write(home.path() / "keychain.db.corrupt-3-shm", "stray");
    write(path, "third");
    // -3 is skipped because keychain.db.corrupt-3-shm exists, even though keychain.db.corrupt-3
    // does not. A name counts as taken when any companion form of it exists.
    EXPECT_EQ(FileManager::keepAside(path, companions), home.path() / "keychain.db.corrupt-4");

    EXPECT_EQ(readText(home.path() / "keychain.db.corrupt"), "first");
    EXPECT_EQ(readText(home.path() / "keychain.db.corrupt-2"), "second");
    EXPECT_EQ(readText(home.path() / "keychain.db.corrupt-3-shm"), "stray");
    EXPECT_EQ(readText(home.path() / "keychain.db.corrupt-4"), "third");
    // With no file at the path, keepAside returns nothing.
    EXPECT_FALSE(FileManager::keepAside(path)) << "nothing to keep";
}

TEST(FileManager, WritesAndReadsBytesExactly)
{
    TemporaryHome home;
    // Multiplying by the odd 7 and wrapping at 256 visits every byte value in each run of 256
    // indices, so mishandling of any value, zero included, would show.
    std::vector<uint8_t> bytes;
    for (int index = 0; index < 200000; ++index)
        bytes.push_back(uint8_t(index * 7));
    bytes[10] = 0;
    auto path = home.path() / "image001.png";
    ASSERT_TRUE(FileManager::writeAtomically(path, std::span<const uint8_t>(bytes)));
    auto read = FileManager::contentsOfFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->vector(), bytes);
}

TEST(FileManager, FailuresAreReportedNotThrown)
{
    TemporaryHome home;
    Ref<Error> error;
    // A missing file gives the file manager's read code, with the POSIX cause attached as the
    // underlying error carrying ENOENT.
    EXPECT_FALSE(FileManager::contentsOfFile(home.path() / "missing", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), FileManager::readNoSuchFileError);
    ASSERT_TRUE(error->underlyingError());
    EXPECT_EQ(error->underlyingError()->domain(), FileManager::posixErrorDomain);
    EXPECT_EQ(error->underlyingError()->code(), ENOENT);

    error = nullptr;
    // The write does not create a missing parent folder; it fails with noSuchFileError and leaves
    // nothing behind.
    EXPECT_FALSE(FileManager::writeAtomically(home.path() / "no-folder" / "file", std::string_view("x"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), FileManager::noSuchFileError);
    EXPECT_FALSE(FileManager::fileExists(home.path() / "no-folder"));

    error = nullptr;
    EXPECT_FALSE(FileManager::contentsOfFile(home.path(), &error)) << "a folder is not a file";
    EXPECT_TRUE(error);

    // error still holds the previous failure, so checking its code shows that removeItem
    // overwrites it.
    EXPECT_FALSE(FileManager::removeItem(home.path() / "missing", &error));
    EXPECT_EQ(error->code(), FileManager::noSuchFileError);
    EXPECT_FALSE(FileManager::contentsOfDirectory(home.path() / "missing"));
}

TEST(FileManager, ListsRemovesAndMoves)
{
    TemporaryHome home;
    auto folder = home.path() / "queue";
    ASSERT_TRUE(FileManager::createDirectory(folder / "inner"));
    ASSERT_TRUE(FileManager::writeAtomically(folder / "b", std::string_view("b")));
    ASSERT_TRUE(FileManager::writeAtomically(folder / "a", std::string_view("a")));
    // The entries come back in name order, whatever order they were created in, and folders are
    // included.
    EXPECT_EQ(FileManager::contentsOfDirectory(folder), std::vector<std::string>({ "a", "b", "inner" }));

    EXPECT_TRUE(FileManager::moveItem(folder / "a", folder / "c"));
    EXPECT_EQ(readText(folder / "c"), "a");
    EXPECT_FALSE(FileManager::fileExists(folder / "a"));

    Ref<Error> error;
    // Moving never overwrites: an existing destination is an error, and its contents stay as they
    // were.
    EXPECT_FALSE(FileManager::moveItem(folder / "b", folder / "c", &error)) << "the destination exists";
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), FileManager::writeFileExistsError);
    EXPECT_EQ(readText(folder / "c"), "a");

    EXPECT_TRUE(FileManager::removeItem(folder / "b"));
    // removeItem accepts a non-empty folder, here still holding the file c and the inner
    // subfolder.
    EXPECT_TRUE(FileManager::removeItem(folder));
    EXPECT_FALSE(FileManager::fileExists(folder));
}
