/*
 * Wraps POSIX file calls for the file manager: reading regular files under a size limit, durable
 * replacement of a file through a temporary file, creating, listing, moving and removing entries,
 * and moving a file aside under a free name. Every failure goes through report, which turns an
 * errno into a code from cocoaCode and an Error whose user info holds a readable sentence, the
 * path and the underlying POSIX error. Two process-wide states, each behind its own mutex, hold
 * the home directory (worked out from the environment unless set) and an optional observer told of
 * each step of a durable write. writeAtomically must write, sync, close, rename and then sync the
 * folder, in that order.
 */
#include "platform/foundation/FileManager.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/String.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fnd {

namespace {

// Picks both the verb in the message and the table of codes that cocoaCode uses.
enum class Operation {
    Read,
    Write,
    Remove,
};

// Remove reports a missing entry as noSuchFileError and otherwise falls through to the write
// cases, so EROFS during a removal gives writeNoPermissionError. Any errno not listed ends at
// readUnknownError or writeUnknownError.
int64_t cocoaCode(int errorNumber, Operation operation)
{
    switch (operation) {
    case Operation::Read:
        if (errorNumber == ENOENT || errorNumber == ENOTDIR)
            return FileManager::readNoSuchFileError;
        if (errorNumber == EACCES || errorNumber == EPERM)
            return FileManager::readNoPermissionError;
        if (errorNumber == EFBIG)
            return FileManager::readTooLargeError;
        return FileManager::readUnknownError;
    case Operation::Remove:
        if (errorNumber == ENOENT)
            return FileManager::noSuchFileError;
        [[fallthrough]];
    case Operation::Write:
        if (errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS)
            return FileManager::writeNoPermissionError;
        if (errorNumber == EEXIST)
            return FileManager::writeFileExistsError;
        if (errorNumber == ENOSPC || errorNumber == EDQUOT)
            return FileManager::writeOutOfSpaceError;
        if (errorNumber == ENOENT)
            return FileManager::noSuchFileError;
        return FileManager::writeUnknownError;
    }
    // Reached only for a value outside the three enumerators.
    return FileManager::writeUnknownError;
}

// Does nothing when the caller passes no error slot. Without a reason, the text is the generic
// category's message for errorNumber, and it also becomes the underlying error's description.
void report(Ref<Error>* error, int errorNumber, const FileManager::Path& path, Operation operation, std::string reason = {})
{
    if (!error)
        return;
    if (reason.empty())
        reason = std::generic_category().message(errorNumber);
    std::string_view verb = operation == Operation::Read ? "read" : operation == Operation::Write ? "write" : "remove";
    auto underlying = Error::withDescription(std::string(FileManager::posixErrorDomain), errorNumber, reason);
    auto userInfo = MutableDictionary::create();
    userInfo->setObjectForKey(String::create(format("Could not %s \u201c%s\u201d: %s", verb, path.string(), reason)), Error::localizedDescriptionKey);
    userInfo->setObjectForKey(String::create(path.string()), FileManager::filePathErrorKey);
    userInfo->setObjectForKey(underlying, Error::underlyingErrorKey);
    *error = Error::create(std::string(FileManager::errorDomain), cocoaCode(errorNumber, operation), userInfo);
}

// A zero value is reported as EIO, so the error handed on always carries a nonzero errno.
void report(Ref<Error>* error, const std::error_code& code, const FileManager::Path& path, Operation operation)
{
    report(error, code.value() ? code.value() : EIO, path, operation);
}

// The home path stays empty until it is first asked for or set.
struct HomeState {
    std::mutex lock;
    std::optional<FileManager::Path> home;
};

HomeState& homeState()
{
    static HomeState* state = new HomeState; // never destroyed: worker threads may ask during exit
    return *state;
}

// Non-blocking, so that a FIFO without a writer (or a device) cannot hold the reader up; only
// regular files are then taken. Answers the open descriptor, or -1 with the error reported.
int openRegularFileForReading(const FileManager::Path& path, Ref<Error>* error, struct stat& status)
{
    // O_CLOEXEC keeps the descriptor from leaking into child processes.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        report(error, errno, path, Operation::Read);
        return -1;
    }
    // fstat on the open descriptor checks the type of the very file that was opened, not whatever
    // the path names later.
    if (::fstat(descriptor, &status) != 0) {
        // errno is saved first because close may overwrite it.
        int statError = errno;
        ::close(descriptor);
        report(error, statError, path, Operation::Read);
        return -1;
    }
    // A directory is reported as EISDIR and anything else (FIFO, device, socket) as EINVAL with
    // its own reason; cocoaCode maps both to readUnknownError.
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        if (S_ISDIR(status.st_mode))
            report(error, EISDIR, path, Operation::Read);
        else
            report(error, EINVAL, path, Operation::Read, "Not a regular file");
        return -1;
    }
    return descriptor;
}

// Fails with EEXIST rather than replace what is at the destination.
bool renameWithoutReplacing(const FileManager::Path& source, const FileManager::Path& destination)
{
    // EINVAL or ENOSYS means this file system or kernel cannot take RENAME_NOREPLACE, so the code
    // falls back to checking first and then doing a plain rename.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse for us: look first.
    struct stat status;
    // lstat, so a dangling symlink at the destination also counts as taken.
    if (::lstat(destination.c_str(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.c_str(), destination.c_str()) == 0;
}

bool entryExists(const FileManager::Path& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Appends raw text to the last component, e.g. "a.db" with "-wal" gives "a.db-wal", rather than
// replacing an extension.
FileManager::Path withSuffix(FileManager::Path path, std::string_view suffix)
{
    path += suffix;
    return path;
}

struct WriteStepObserverState {
    std::mutex lock;
    FileManager::WriteStepObserver observer;
};

WriteStepObserverState& writeStepObserverState()
{
    static auto* state = new WriteStepObserverState; // never destroyed: worker threads may write during exit
    return *state;
}

// The observer is copied under the lock and called outside it, so it may call setWriteStepObserver
// itself without deadlocking, and replacing it meanwhile does not destroy the copy being run.
void observeWriteStep(FileManager::WriteStep step, const FileManager::Path& path)
{
    auto& state = writeStepObserverState();
    FileManager::WriteStepObserver observer;
    {
        std::lock_guard guard(state.lock);
        observer = state.observer;
    }
    if (observer)
        observer(step, path);
}

// The steps of a durable write each go through one function that also tells the observer, so a
// test sees the calls that are really made.
bool writeAll(int descriptor, std::span<const uint8_t> bytes, const FileManager::Path& path)
{
    observeWriteStep(FileManager::WriteStep::WriteTemporary, path);
    size_t written = 0;
    // write may take fewer bytes than asked, so it loops until all are written; EINTR retries, and
    // any other failure returns false with errno left for the caller's report.
    while (written < bytes.size()) {
        ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += size_t(result);
    }
    return true;
}

bool syncFile(int descriptor, const FileManager::Path& path)
{
    observeWriteStep(FileManager::WriteStep::SyncTemporary, path);
    return ::fsync(descriptor) == 0;
}

bool renameFile(const FileManager::Path& source, const FileManager::Path& destination)
{
    observeWriteStep(FileManager::WriteStep::Rename, destination);
    return ::rename(source.c_str(), destination.c_str()) == 0;
}

// Makes a completed rename durable: the folder entry itself must reach the disk.
void syncDirectory(const FileManager::Path& directory)
{
    observeWriteStep(FileManager::WriteStep::SyncFolder, directory);
    // An empty parent path means a file name relative to the current folder, so "." is synced.
    // Failing to open or sync is ignored because the rename has already taken effect.
    int descriptor = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

}

FileManager::Path FileManager::defaultHomeDirectory()
{
    // XDG_DATA_HOME counts only when it is absolute; otherwise the path is built under HOME, or
    // under /tmp when HOME is unset or empty.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/')
        return Path(dataHome) / "brenzo";
    const char* home = std::getenv("HOME");
    return Path(home && *home ? home : "/tmp") / ".local" / "share" / "brenzo";
}

FileManager::Path FileManager::homeDirectory()
{
    auto& state = homeState();
    std::lock_guard guard(state.lock);
    // Computed once on first use, unless setHomeDirectory ran before.
    if (!state.home)
        state.home = defaultHomeDirectory();
    return *state.home;
}

void FileManager::setHomeDirectory(Path path)
{
    auto& state = homeState();
    std::lock_guard guard(state.lock);
    state.home = std::move(path);
}

// Creates the folder and any missing parents on every call; a failure to create is not reported
// and the path is returned anyway.
FileManager::Path FileManager::standardDirectory(const Path& relative)
{
    Path path = homeDirectory() / relative;
    createDirectory(path);
    return path;
}

FileManager::Path FileManager::documentsDirectory()
{
    return standardDirectory("Documents");
}

FileManager::Path FileManager::libraryDirectory()
{
    return standardDirectory("Library");
}

FileManager::Path FileManager::cachesDirectory()
{
    return standardDirectory(Path("Library") / "Caches");
}

FileManager::Path FileManager::preferencesDirectory()
{
    return standardDirectory(Path("Library") / "Preferences");
}

// stat follows symlinks, so a dangling link counts as absent here, unlike entryExists.
bool FileManager::fileExists(const Path& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

bool FileManager::fileExists(const Path& path, bool& isDirectory)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        isDirectory = false;
        return false;
    }
    isDirectory = S_ISDIR(status.st_mode);
    return true;
}

bool FileManager::isDirectory(const Path& path)
{
    bool directory = false;
    return fileExists(path, directory) && directory;
}

// Walks up from path, collecting ancestors that do not exist until one that does is met, then
// creates them outermost first with mode 0700. For a/b/c where only a exists, missing is [a/b/c,
// a/b], and a/b is made before a/b/c. An existing ancestor that is not a folder fails with
// ENOTDIR.
bool FileManager::createDirectory(const Path& path, Ref<Error>* error)
{
    if (isDirectory(path))
        return true;
    std::vector<Path> missing;
    for (Path folder = path; !folder.empty(); folder = folder.parent_path()) {
        struct stat status;
        if (::stat(folder.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) {
                report(error, ENOTDIR, path, Operation::Write);
                return false;
            }
            break;
        }
        if (errno != ENOENT) {
            report(error, errno, path, Operation::Write);
            return false;
        }
        missing.push_back(folder);
        // The root's parent_path is the root itself, so this ends the walk there.
        if (folder == folder.parent_path())
            break;
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        // EEXIST is tolerated so that a folder made concurrently by someone else does not fail the
        // call; the final check catches a non-folder that appeared instead.
        if (::mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) {
            report(error, errno, path, Operation::Write);
            return false;
        }
    }
    if (!isDirectory(path)) {
        report(error, EEXIST, path, Operation::Write);
        return false;
    }
    return true;
}

// Opens the file exactly as a read would, so the same errors are reported, then closes it at once.
bool FileManager::isReadableFile(const Path& path, Ref<Error>* error)
{
    struct stat status;
    int descriptor = openRegularFileForReading(path, error, status);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

Ref<Data> FileManager::contentsOfFile(const Path& path, Ref<Error>* error)
{
    return contentsOfFile(path, std::numeric_limits<uint64_t>::max(), error);
}

Ref<Data> FileManager::contentsOfFile(const Path& path, uint64_t maximumLength, Ref<Error>* error)
{
    struct stat status;
    int descriptor = openRegularFileForReading(path, error, status);
    if (descriptor < 0)
        return nullptr;
    // Closes the descriptor and reports EFBIG, which cocoaCode maps to readTooLargeError.
    auto tooLarge = [&] {
        ::close(descriptor);
        report(error, EFBIG, path, Operation::Read);
        return nullptr;
    };
    // A file whose stated size is already over the limit is refused before any read; a size of 0
    // gives no such proof, so that file is read and held to the limit in the loop.
    if (status.st_size > 0 && uint64_t(status.st_size) > maximumLength)
        return tooLarge();
    std::vector<uint8_t> bytes;
    if (status.st_size > 0)
        bytes.reserve(size_t(status.st_size));
    // Reads in 64 KiB chunks from a stack buffer, so memory grows only with the bytes actually
    // kept.
    uint8_t buffer[64 * 1024];
    while (true) {
        ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            int readError = errno;
            ::close(descriptor);
            report(error, readError, path, Operation::Read);
            return nullptr;
        }
        if (count == 0)
            break;
        // A file that grows while it is read (or a device that reports no size) is held to the
        // same limit.
        if (bytes.size() + size_t(count) > maximumLength)
            return tooLarge();
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    ::close(descriptor);
    return Data::create(std::move(bytes));
}

bool FileManager::writeAtomically(const Path& path, std::span<const uint8_t> bytes, Ref<Error>* error)
{
    Path directory = path.parent_path();
    // The temporary sits in the destination's folder so the rename stays on one file system. For
    // "prefs.plist" mkstemp gives a name such as ".prefs.plist.a1B2c3", the shape
    // isTemporaryFileName recognizes.
    std::string temporary = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        report(error, errno, path, Operation::Write);
        return false;
    }
    auto fail = [&](int errorNumber) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        report(error, errorNumber, path, Operation::Write);
        return false;
    };
    // Keep the permissions of the file being replaced. A new file keeps the temporary file's
    // owner-only 0600, which the umask may narrow further.
    struct stat existing;
    // stat follows symlinks, so the mode comes from the file a link points to; masking with 07777
    // keeps the permission, setuid, setgid and sticky bits. With nothing at path, the step is
    // skipped.
    if (::stat(path.c_str(), &existing) == 0 && ::fchmod(descriptor, existing.st_mode & 07777) != 0)
        return fail(errno);
    // The observer is told the temporary path for writing and syncing, and the destination for the
    // rename.
    if (!writeAll(descriptor, bytes, temporary))
        return fail(errno);
    // The data must be on the disk before the rename makes it the file: otherwise a crash soon
    // after can leave the new name on an empty or partial file.
    if (!syncFile(descriptor, temporary))
        return fail(errno);
    // close comes after fsync, and its failure is still reported as a failed write, with the
    // temporary removed.
    if (::close(descriptor) != 0) {
        int closeError = errno;
        ::unlink(temporary.c_str());
        report(error, closeError, path, Operation::Write);
        return false;
    }
    // rename replaces whatever is at path in one step, so readers see either the old file or the
    // complete new one.
    if (!renameFile(temporary, path)) {
        int renameError = errno;
        ::unlink(temporary.c_str());
        report(error, renameError, path, Operation::Write);
        return false;
    }
    // The folder sync's result is ignored; the write counts as done once the rename succeeds.
    syncDirectory(directory);
    return true;
}

bool FileManager::writeAtomically(const Path& path, std::string_view bytes, Ref<Error>* error)
{
    return writeAtomically(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error);
}

// Accepts at least nine characters: a leading dot, a dot seven from the end and six ASCII letters
// or digits after it. ".a.Xy12Z9" passes; ".a.Xy12" is too short.
bool FileManager::isTemporaryFileName(std::string_view name)
{
    constexpr size_t suffixLength = 7; // ".XXXXXX", as mkstemp fills it
    if (name.size() < suffixLength + 2 || name.front() != '.' || name[name.size() - suffixLength] != '.')
        return false;
    return std::all_of(name.end() - 6, name.end(), [](char character) {
        return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9');
    });
}

// Only regular files of that shape are unlinked, and lstat keeps symlinks out. An unreadable
// folder yields no names and returns 0; the count holds only successful unlinks.
size_t FileManager::removeTemporaryFiles(const Path& directory)
{
    size_t removed = 0;
    for (auto& name : contentsOfDirectory(directory).value_or(std::vector<std::string> {})) {
        struct stat status;
        auto path = directory / name;
        if (!isTemporaryFileName(name) || ::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

bool FileManager::removeItem(const Path& path, Ref<Error>* error)
{
    struct stat status;
    // The lstat comes first so that a missing path fails with ENOENT, which maps to
    // noSuchFileError.
    if (::lstat(path.c_str(), &status) != 0) {
        report(error, errno, path, Operation::Remove);
        return false;
    }
    std::error_code code;
    // remove_all deletes a folder with its contents and removes a symlink itself, not its target.
    std::filesystem::remove_all(path, code);
    if (code) {
        report(error, code, path, Operation::Remove);
        return false;
    }
    return true;
}

bool FileManager::removeFile(const Path& path, Ref<Error>* error)
{
    if (::unlink(path.c_str()) != 0) {
        report(error, errno, path, Operation::Remove);
        return false;
    }
    return true;
}

// directory_iterator leaves out "." and "..". An error in the middle of iterating discards the
// names gathered so far; the rest are sorted.
std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const Path& path, Ref<Error>* error)
{
    std::error_code code;
    std::filesystem::directory_iterator iterator(path, code);
    if (code) {
        report(error, code, path, Operation::Read);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (auto end = std::filesystem::directory_iterator(); iterator != end; iterator.increment(code)) {
        if (code)
            break;
        names.push_back(iterator->path().filename().string());
    }
    if (code) {
        report(error, code, path, Operation::Read);
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool FileManager::moveItem(const Path& source, const Path& destination, Ref<Error>* error)
{
    struct stat status;
    if (::lstat(source.c_str(), &status) != 0) {
        report(error, errno, source, Operation::Read);
        return false;
    }
    // An existing destination is refused with EEXIST, which maps to writeFileExistsError, since
    // rename would replace it.
    if (::lstat(destination.c_str(), &status) == 0) {
        report(error, EEXIST, destination, Operation::Write);
        return false;
    }
    if (::rename(source.c_str(), destination.c_str()) == 0)
        return true;
    // EXDEV means the two paths are on different file systems, which rename cannot cross.
    if (errno != EXDEV) {
        report(error, errno, destination, Operation::Write);
        return false;
    }
    // Another file system: copy, then remove the original.
    std::error_code code;
    // Copies folders recursively and copies symlinks as links; a failed copy removes whatever part
    // of the destination was made.
    std::filesystem::copy(source, destination, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, code);
    if (code) {
        std::error_code ignored;
        std::filesystem::remove_all(destination, ignored);
        report(error, code, destination, Operation::Write);
        return false;
    }
    // A failure to remove the source after a complete copy is not reported; the move still returns
    // true.
    std::filesystem::remove_all(source, code);
    return true;
}

// Renames path to path plus keptAsideSuffix, then "-2", "-3" and so on up to 1000, skipping any
// name taken by itself or with any companion suffix. Each companion (path plus a suffix) that
// exists moves to the matching name, e.g. "a.db-wal" follows "a.db" to the aside name plus "-wal";
// failures there are ignored. Returns nothing when path is absent, every name is taken, or the
// rename fails for a reason other than EEXIST.
std::optional<FileManager::Path> FileManager::keepAside(const Path& path, std::span<const std::string_view> companionSuffixes)
{
    constexpr int maximumKeptCopies = 1000;
    if (!entryExists(path))
        return std::nullopt;
    for (int attempt = 1; attempt <= maximumKeptCopies; ++attempt) {
        auto aside = withSuffix(path, attempt == 1 ? std::string(keptAsideSuffix) : std::string(keptAsideSuffix) + "-" + std::to_string(attempt));
        bool taken = entryExists(aside) || std::any_of(companionSuffixes.begin(), companionSuffixes.end(), [&](std::string_view suffix) {
            return entryExists(withSuffix(aside, suffix));
        });
        if (taken)
            continue;
        if (!renameWithoutReplacing(path, aside)) {
            // EEXIST means an entry appeared after the check, so the next number is tried.
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        for (auto suffix : companionSuffixes) {
            if (entryExists(withSuffix(path, suffix)))
                renameWithoutReplacing(withSuffix(path, suffix), withSuffix(aside, suffix));
        }
        return aside;
    }
    return std::nullopt;
}

// An empty observer turns notifications off, since observeWriteStep calls it only when set.
void FileManager::setWriteStepObserver(WriteStepObserver observer)
{
    auto& state = writeStepObserverState();
    std::lock_guard guard(state.lock);
    state.observer = std::move(observer);
}

}
