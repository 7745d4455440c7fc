/*
 * Locates an application's resource folder and reads from it. The main bundle is found lazily
 * under a lock, in this order: an environment variable, then a "resources" folder holding an
 * Info.plist beside the executable or in any folder above it, then a built-in path. A Bundle reads
 * its Info.plist when constructed and falls back to an empty dictionary. It looks for resources at
 * its top level first, then in fixed localisation folders. Parsed strings tables are cached per
 * name under a mutex, so localizedString can be called from several threads.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/String.h"

#include <array>
#include <cstdlib>
#include <unistd.h>

namespace fnd {

namespace {

// Resources are searched in these folders in this order, after the top level. Strings tables are
// looked for only here.
constexpr std::array localizationFolders { "en.lproj", "English.lproj", "Base.lproj" };

struct MainHolder {
    std::mutex lock;
    Ref<Bundle> bundle;
};

MainHolder& mainHolder()
{
    static MainHolder* holder = new MainHolder; // never destroyed: worker threads may ask during exit
    return *holder;
}

std::filesystem::path executableDirectory()
{
    std::error_code code;
    // Reading the executable's path can fail, for instance without /proc. The empty path returned
    // then makes locateMainResources skip its upward search.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", code);
    return code ? std::filesystem::path() : executable.parent_path();
}

bool isResourceFolder(const std::filesystem::path& path)
{
    // A folder counts as a resource folder only if it contains an Info.plist.
    return FileManager::fileExists(path / "Info.plist");
}

}

Ref<Bundle> Bundle::main()
{
    auto& holder = mainHolder();
    std::lock_guard guard(holder.lock);
    // The first caller builds the main bundle. Later calls share it until setMain replaces it;
    // after setMain(nullptr), the next call locates the resources again.
    if (!holder.bundle)
        holder.bundle = std::make_shared<Bundle>(locateMainResources());
    return holder.bundle;
}

void Bundle::setMain(Ref<Bundle> bundle)
{
    auto& holder = mainHolder();
    std::lock_guard guard(holder.lock);
    holder.bundle = std::move(bundle);
}

std::filesystem::path Bundle::locateMainResources()
{
    // A variable that is set but empty counts as unset.
    if (const char* configured = std::getenv("BRENZO_RESOURCES"); configured && *configured)
        return configured;
    auto directory = executableDirectory();
    // The search climbs from the executable's folder. For /opt/app/bin it tries
    // /opt/app/bin/resources, /opt/app/resources, /opt/resources and /resources. The root check is
    // needed because the parent of "/" is "/" itself, so the loop would never end.
    while (!directory.empty()) {
        if (isResourceFolder(directory / "resources"))
            return directory / "resources";
        if (directory == directory.root_path())
            break;
        directory = directory.parent_path();
    }
#ifdef BRENZO_SOURCE_RESOURCES
    return BRENZO_SOURCE_RESOURCES;
#else
    // A relative path, so it is resolved against the working directory when used.
    return "resources";
#endif
}

Ref<Bundle> Bundle::createWithPath(std::filesystem::path path)
{
    // The constructor itself does not check the path; only this factory answers nil for something
    // that is not a directory.
    if (!FileManager::isDirectory(path))
        return nullptr;
    return std::make_shared<Bundle>(std::move(path));
}

Bundle::Bundle(std::filesystem::path path)
    : m_path(std::move(path))
{
    auto infoPath = m_path / "Info.plist";
    if (FileManager::fileExists(infoPath)) {
        Ref<Error> error;
        // A property list whose root is not a dictionary becomes nil through as<Dictionary>. If no
        // error was reported, the log then says "not a property list".
        m_info = as<Dictionary>(PropertyList::readFile(infoPath, &error));
        if (!m_info)
            Log::format("Bundle: cannot read %s: %s", infoPath.string(), error ? error->localizedDescription() : "not a property list");
    }
    // From here on m_info is never nil, so the lookups below need no check.
    if (!m_info)
        m_info = Dictionary::create();
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type, std::string_view directory) const
{
    // An empty name finds nothing, rather than naming a folder.
    if (name.empty())
        return std::nullopt;
    std::string fileName(name);
    if (!type.empty()) {
        fileName += '.';
        fileName += type;
    }
    auto candidate = [&](const std::filesystem::path& folder) -> std::optional<std::filesystem::path> {
        auto path = folder / directory / fileName;
        bool isFolder = false;
        if (FileManager::fileExists(path, isFolder))
            return path;
        return std::nullopt;
    };
    // The top level wins over the localisation folders: a name present both at the top and in
    // en.lproj resolves to the top-level file.
    if (auto found = candidate(m_path))
        return found;
    for (auto* localization : localizationFolders) {
        if (auto found = candidate(m_path / localization))
            return found;
    }
    return std::nullopt;
}

Id Bundle::propertyListForResource(std::string_view name) const
{
    auto path = pathForResource(name, "plist");
    if (!path)
        return nullptr;
    Ref<Error> error;
    Id contents = PropertyList::readFile(*path, &error);
    // An unreadable file is logged and answers nil. A missing one also answers nil, but is not
    // logged.
    if (!contents)
        Log::format("Bundle: cannot read %s: %s", path->string(), error ? error->localizedDescription() : "not a property list");
    return contents;
}

Id Bundle::objectForInfoDictionaryKey(std::string_view key) const
{
    return m_info->objectForKey(key);
}

std::string Bundle::bundleIdentifier() const
{
    // Answers an empty string when the key has no string value.
    return m_info->stringForKey("CFBundleIdentifier").value_or("");
}

std::shared_ptr<const StringsFile::Table> Bundle::stringsTable(std::string_view name) const
{
    // The lock is held through the file read and parse, so two threads asking for the same table
    // do not both parse it. The shared_ptr handed out keeps the table alive.
    std::lock_guard guard(m_tablesLock);
    if (auto found = m_tables.find(name); found != m_tables.end())
        return found->second;

    auto table = std::make_shared<StringsFile::Table>();
    std::string fileName = std::string(name) + ".strings";
    // Only the first localisation folder that has the file is used. If that file fails to parse,
    // the table stays empty and later folders are not tried.
    for (auto* localization : localizationFolders) {
        auto path = m_path / localization / fileName;
        if (!FileManager::fileExists(path))
            continue;
        auto contents = FileManager::contentsOfFile(path);
        std::string error;
        auto parsed = contents ? StringsFile::parse(contents->span(), &error) : std::nullopt;
        if (parsed)
            *table = std::move(*parsed);
        else
            Log::format("Bundle: cannot read the strings table %s: %s", path.string(), error);
        break;
    }
    // Empty tables are cached as well, so a missing or broken file is searched for and logged only
    // once per name.
    m_tables.emplace(std::string(name), table);
    return table;
}

std::string Bundle::localizedString(std::string_view key, std::string_view value, std::string_view table) const
{
    // An empty table name means "Localizable".
    auto strings = stringsTable(table.empty() ? "Localizable" : table);
    if (auto found = strings->find(key); found != strings->end())
        return found->second;
    // When nothing is found, the default value is used, or the key itself if no default was given:
    // key "Cancel" with an empty value answers "Cancel".
    return std::string(value.empty() ? key : value);
}

}
