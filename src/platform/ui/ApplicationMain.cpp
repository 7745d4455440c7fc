/*
 * Runs a whole application session from the command line. It parses the launch options, checks the
 * home folder, lets the caller's preparation step veto the launch, opens an optional script of
 * commands, creates the home folder, and builds the delegate from the class registry by name. It
 * then drives the shared application through launch, activation, the terminal session, resignation
 * and termination, draining the main run loop after each stage. Bad options, home folder,
 * preparation or script exit with status 2, an unknown delegate class with 1 and help with 0;
 * otherwise the terminal session's status is returned.
 */
#include "platform/ui/ApplicationMain.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/LaunchOptions.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TerminalDriver.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace ui {

namespace {

// Why the home folder cannot serve, or nothing: it must be a folder this process can write in, or
// be creatable in the nearest folder that exists. Nothing is created here.
std::optional<std::string> homeFolderProblem(const std::filesystem::path& home)
{
    if (home.empty())
        return "the home folder must not be empty";
    auto quoted = "the home folder \"" + home.string() + "\"";
    std::error_code ignored;
    // An absolute path lets parent_path climb all the way to the root.
    auto absolute = std::filesystem::absolute(home, ignored);
    // Walks up to the nearest folder that exists. For /a/b/c where only /a exists, stat fails with
    // ENOENT for c and then for b, and /a is checked as a folder the process can write in and
    // enter, which is what creating b and c needs.
    for (auto folder = absolute;; folder = folder.parent_path()) {
        struct stat status;
        if (::stat(folder.c_str(), &status) != 0) {
            int errorNumber = errno;
            if (errorNumber != ENOENT)
                return quoted + " cannot be used: " + std::strerror(errorNumber);
            // The root is its own parent, so reaching it with nothing found means there is nowhere
            // to create the folder.
            if (folder == folder.parent_path())
                return quoted + " cannot be created";
            continue;
        }
        // Tells the two problems apart: the home itself is unusable, or an ancestor blocks its
        // creation.
        bool isHome = folder == absolute;
        if (!S_ISDIR(status.st_mode))
            return isHome ? quoted + " is not a folder" : quoted + " cannot be created: \"" + folder.string() + "\" is not a folder";
        // Write permission lets new entries be added, and search permission lets them be reached.
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            int errorNumber = errno;
            return quoted + (isHome ? " cannot be written in: " : " cannot be created: ") + std::strerror(errorNumber);
        }
        return std::nullopt;
    }
}

std::shared_ptr<ApplicationDelegate> makeDelegate(std::string_view className)
{
    auto& registry = rt::ClassRegistry::shared();
    // A class registered as a delegate is tried first. Otherwise the name is made as a plain
    // object and cast, and a failed cast yields null.
    if (auto delegate = registry.create<ApplicationDelegate>(className))
        return delegate;
    return std::dynamic_pointer_cast<ApplicationDelegate>(registry.create<fnd::Object>(className));
}

}

int ApplicationMain(int argc, char** argv, std::string_view delegateClassName, const LaunchPreparation& prepare)
{
    std::string program = argc > 0 && argv[0] ? argv[0] : "brenzo";
    // With argc of 3 the range runs from argv[1] up to argv[3], which gives the two real arguments
    // without the program name.
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + std::max(argc, 1));
    std::string problem;
    auto options = LaunchOptions::parse(arguments, problem);
    if (!options) {
        std::cerr << program << ": " << problem << '\n' << LaunchOptions::usage(program) << '\n';
        return 2;
    }
    if (options->help) {
        std::cout << LaunchOptions::usage(program) << '\n';
        return 0;
    }
    LaunchOptions::setCurrent(*options);
    auto home = options->home ? *options->home : fnd::FileManager::defaultHomeDirectory();
    // Checked before the preparation step and before anything is created, so a bad home fails
    // without side effects.
    if (auto problem = homeFolderProblem(home)) {
        std::cerr << program << ": " << *problem << '\n';
        return 2;
    }
    if (prepare) {
        if (auto failure = prepare(*options)) {
            std::cerr << program << ": " << *failure << '\n';
            return 2;
        }
    }

    // Declared outside the branch so the stream stays open for runScript later.
    std::ifstream script;
    if (options->script) {
        std::error_code ignored;
        // A folder gets its own message rather than the generic one for an unreadable file.
        if (std::filesystem::is_directory(*options->script, ignored)) {
            std::cerr << program << ": the script \"" << options->script->string() << "\" is a folder, not a file of commands\n";
            return 2;
        }
        script.open(*options->script);
        if (!script) {
            std::cerr << program << ": cannot read the script \"" << options->script->string() << "\"\n";
            return 2;
        }
        // A scripted session runs on virtual time from now, so its delays are exact and instant.
        fnd::Clock::setCurrent(std::make_shared<fnd::VirtualClock>(options->date.value_or(fnd::RealClock().now())));
    }
    fnd::Ref<fnd::Error> homeError;
    // Created only after every earlier check has passed.
    if (!fnd::FileManager::createDirectory(home, &homeError)) {
        std::cerr << program << ": the home folder \"" << home.string() << "\" cannot be created: " << homeError->underlyingError()->localizedDescription() << '\n';
        return 2;
    }
    fnd::FileManager::setHomeDirectory(home);
    Screen::mainScreen().setScale(options->scale);

    auto& loop = fnd::RunLoop::main();
    // Made after the home folder and screen scale are set, so the delegate's construction already
    // sees them.
    auto delegate = makeDelegate(delegateClassName);
    if (!delegate) {
        std::cerr << program << ": no application delegate class named \"" << delegateClassName << "\"\n";
        return 1;
    }
    // The terminal listens before the launch, so that what the launch shows (an alert) is printed.
    TerminalDriver terminal(std::cout, options->scale);
    // Without a script, commands come from standard input, and the greeting is printed only when
    // that input is a terminal.
    bool interactive = !options->script;
    if (interactive && isatty(STDIN_FILENO))
        std::cout << TerminalDriver::greeting << std::endl;
    auto& application = Application::shared();
    application.setDelegate(delegate);
    application.finishLaunching();
    application.becomeActive();
    // Drains work queued by launch and activation before the first command is read.
    loop.runUntilIdle();

    int status = interactive ? terminal.runInteractive(std::cin) : terminal.runScript(script);

    // Shutdown mirrors launch: resign, drain, terminate, drain, so work posted by each step's
    // observers runs before the loop shuts down.
    application.resignActive();
    loop.runUntilIdle();
    application.terminate();
    loop.runUntilIdle();
    loop.shutDown();
    return status;
}

}
