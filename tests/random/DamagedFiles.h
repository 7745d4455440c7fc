#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace brenzo::random {

// Damages what an earlier launch left in a home folder, as a crash, a full disk or another program
// might: files cut short, overwritten or removed, folders where files were and the other way
// round, and numbers in the board's "main.xml" pushed to extremes.
void damageHome(const std::filesystem::path& home, std::mt19937_64&);

// An address book as a vCard file: cards of the sample (`sampleCards`, the bundled one) mixed with
// cards of odd names, numbers, photos and structure; or something that is no vCard at all. Nothing
// means the bundled sample itself.
std::optional<std::string> makeAddressBook(const std::string& sampleCards, std::mt19937_64&);

}
