#pragma once

// The JSON documents both JSON benchmark programs read: the shared files, and canada repeated to four
// and sixteen times its size, to see how the cost per byte holds up as documents grow.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace benchmarkDocuments {

inline const std::vector<std::string> documentNames = { "twitter", "citm_catalog", "canada", "canada-4x", "canada-16x" };

inline std::filesystem::path dataFolder()
{
    return std::filesystem::path(BRENZO_SHARED_DATA_DIR) / "json";
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

// An array holding the document `times` times.
inline std::string repeatedInArray(const std::string& document, int times)
{
    std::string text = "[";
    for (int index = 0; index < times; ++index) {
        if (index)
            text += ',';
        text += document;
    }
    return text + "]";
}

// The documents by name, those whose file is missing left out with a line saying so.
inline std::map<std::string, std::string> loadDocuments()
{
    std::map<std::string, std::string> documents;
    for (const char* name : { "twitter", "citm_catalog", "canada" }) {
        auto path = dataFolder() / (std::string(name) + ".json");
        if (std::filesystem::exists(path))
            documents[name] = readFile(path);
        else
            std::printf("Skipping %s: not found.\n", path.c_str());
    }
    if (auto canada = documents.find("canada"); canada != documents.end()) {
        documents["canada-4x"] = repeatedInArray(canada->second, 4);
        documents["canada-16x"] = repeatedInArray(canada->second, 16);
    }
    return documents;
}

}
