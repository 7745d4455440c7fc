#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "xml/DDXMLElement.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The board's storage in the documents folder: "main.xml" and the numbered picture files beside
// it, and the value formats of the file. Writing never depends on the process locale and never
// lets through a character that XML 1.0 forbids, so what is written always reads back.
class BoardFile {
public:
    static constexpr std::string_view fileName = "main.xml";
    static constexpr int maximumPictureNumber = 999;
    // Files longer than these are refused rather than read whole: a board of a few dozen pictures
    // is some kilobytes, a picture file at most a few megabytes. A save that would make the board
    // file longer is refused, so that what is written always reads back.
    static constexpr uint64_t maximumFileLength = 32 * 1024 * 1024;
    static constexpr uint64_t maximumPictureFileLength = 32 * 1024 * 1024;
    // Texts of a picture are cut to these many characters (UTF-16 units) as they enter the board:
    // room for every real name, label, number and web address, while a thousand pictures still
    // fit the file.
    static constexpr size_t maximumTitleLength = 1000;
    static constexpr size_t maximumBadgeLength = 100;
    static constexpr size_t maximumParametersLength = 2048;
    // A picture is kept at most this many pixels wide and high (twice the screen's height): a
    // larger one is scaled down once decoded, so a dozen photos stay a few megabytes each.
    static constexpr double maximumPictureSide = 1024;
    // The titles of the alerts shown when a picture file cannot be written, and when the board
    // has grown too large to be saved.
    static constexpr std::string_view pictureNotSavedTitle = "Picture Not Saved";
    static constexpr std::string_view boardNotSavedTitle = "Board Not Saved";

    static std::filesystem::path documentsDirectory();
    static std::filesystem::path path();

    // The whole file, or nothing when there is none. A file that cannot be read (not a regular
    // file, too long) reads as the empty text (with a log line), which is then kept aside.
    static std::optional<std::string> read();
    // Atomically; answers whether it was written. Text longer than maximumFileLength is refused
    // and the file stays as it was.
    static bool write(std::string_view text);
    // Keeps "main.xml" aside (fnd::FileManager::keepAside); answers the name it got.
    static std::optional<std::string> setAsideUnreadableFile();

    // The name for a new picture file: the first of "image001.png" ... "image999.png" that does
    // not exist; when all do, the first whose file no picture uses (neither `namesInUse` nor the
    // board file names it), then "image000.png" on the same terms. Empty when every name is used.
    static std::string nextImageAvailable(const std::set<std::string, std::less<>>& namesInUse);
    // The image names of every picture in the board file (none when it cannot be read).
    static std::set<std::string, std::less<>> imageNamesInFile();
    // The text cut to at most `maximumLength` UTF-16 units, never inside a character.
    static std::string boundedText(std::string_view, size_t maximumLength);
    // Writes the picture's PNG encoding to the documents folder, atomically.
    static bool writePicture(const gfx::Image&, const std::string& name);
    // The same, and when it fails, a log line and an alert telling the user; the caller must then
    // leave the board as it was.
    static bool writePictureOrAlert(const gfx::Image&, const std::string& name);
    // The bundle image of the name, or else the picture file in the documents folder. Only bare
    // file names are looked up.
    static fnd::Ref<gfx::Image> loadPicture(std::string_view name);
    // Whether the name is no bundle image but a file in the documents folder.
    static bool isPictureFile(std::string_view name);
    // The picture, scaled down to fit maximumPictureSide when it is larger.
    static fnd::Ref<gfx::Image> fittingPicture(const fnd::Ref<gfx::Image>&);
    static bool isBareFileName(std::string_view);

    // A calling picture's parameters: "tel:" and the number without its blanks.
    static std::string phoneParameters(std::string_view phoneNumber);
    // "%f": six digits after a "." decimal point.
    static std::string formatNumber(double);
    // "r,g,b,a", each "%f".
    static std::string formatColor(const gfx::Color&);
    // The first four comma-separated parts; missing or unreadable parts read as 0.
    static gfx::Color parseColor(std::string_view);
    // The text without the characters XML 1.0 does not allow (control characters, unpaired
    // surrogates, U+FFFE, U+FFFF); malformed UTF-8 becomes U+FFFD.
    static std::string xmlSafeText(std::string_view);

    // Reading helpers that treat a missing element or attribute as the file format says: a text
    // reads as absent, a number as 0.
    static std::optional<std::string> childText(const DDXMLElement&, std::string_view name);
    static double attributeNumber(const DDXMLElement*, std::string_view name);
    static std::optional<std::string> attributeText(const DDXMLElement*, std::string_view name);
    // A missing "transform" element reads as the identity; missing values of a present one as 0.
    static gfx::AffineTransform readTransform(const DDXMLElement&);
};
