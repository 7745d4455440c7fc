#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace brenzo::random {

// Terminal commands chosen as a person at the screen might choose them: mostly presses on what the
// screen shows (learned from `tree` and from the alerts and sheets it reports), taps on the bars
// and the board, typing, waiting; now and then odd text, long waits, extreme numbers and odd URLs.
class CommandGenerator {
public:
    // Screenshots go into `folder`.
    CommandGenerator(std::mt19937_64&, std::filesystem::path folder);

    std::string next();
    // What a command printed: the targets and operations the screen offers are learned from it.
    void learn(const std::vector<std::string>& output);

private:
    std::string press();
    std::string tap();
    std::string gesture();
    std::string type();
    std::string wait();
    std::string send();
    std::string setting();
    std::string oddLine();

    bool chance(double probability);
    size_t below(size_t count);
    double between(double low, double high);
    template<typename T>
    const T& pick(const std::vector<T>& choices) { return choices[below(choices.size())]; }

    std::string coordinate(double low, double high);
    std::string number();
    std::string oddText(size_t longest);
    std::string url();
    std::string screenshotPath();

    std::mt19937_64& m_random;
    std::filesystem::path m_folder;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_operations;
    int m_commandsSinceTree = 100;
};

// `text` as one quoted word of a terminal command.
std::string quoted(const std::string& text);

}
