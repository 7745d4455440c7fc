/*
 * Handles the board's file work: it finds "main.xml" in the documents folder, reads and writes it
 * within maximumFileLength, and sets an unreadable file aside. It also chooses, writes and loads
 * the numbered PNG picture files. Alongside are the helpers BoardDocument uses for the file's
 * value formats: locale-free number and colour text, colour parsing, XML filtering, bounding text
 * by UTF-16 length, and readers that turn missing elements and attributes into absent texts, zeros
 * or the identity transform. Picture names are used only when isBareFileName accepts them, so a
 * name containing a slash never becomes a path into another folder.
 */
#include "board/BoardFile.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Unicode.h"
#include "board/ImageResize.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BundleImages.h"
#include "xml/DDXMLAttributeNode.h"
#include "xml/DDXMLDocument.h"

#include <algorithm>
#include <iterator>
#include <vector>

std::filesystem::path BoardFile::documentsDirectory()
{
    return fnd::FileManager::documentsDirectory();
}

std::filesystem::path BoardFile::path()
{
    return documentsDirectory() / fileName;
}

std::optional<std::string> BoardFile::read()
{
    // A missing file is the only case that answers nothing; every read failure below answers the
    // empty text, so callers can tell a first launch from a damaged file.
    if (!fnd::FileManager::fileExists(path()))
        return std::nullopt;
    fnd::Ref<fnd::Error> error;
    auto contents = fnd::FileManager::contentsOfFile(path(), maximumFileLength, &error);
    if (!contents) {
        fnd::Log::format("board file not read: %@", error ? fnd::FormatArgument(error->localizedDescription()) : fnd::FormatArgument());
        return std::string();
    }
    return std::string(contents->asStringView());
}

bool BoardFile::write(std::string_view text)
{
    if (text.size() > maximumFileLength)
        return false;
    return fnd::FileManager::writeAtomically(path(), text);
}

std::optional<std::string> BoardFile::setAsideUnreadableFile()
{
    auto kept = fnd::FileManager::keepAside(path());
    if (!kept)
        return std::nullopt;
    // Only the new file name is answered, for the caller's log line.
    return kept->filename().string();
}

std::string BoardFile::nextImageAvailable(const std::set<std::string, std::less<>>& namesInUse)
{
    auto directory = documentsDirectory();
    // Numbers are zero-padded to three digits: 7 gives "image007.png".
    auto nameOf = [](int number) { return fnd::format("image%03d.png", number); };
    // First pass: a name that no picture uses and that is not on disk, so no existing file is
    // overwritten.
    for (int number = 1; number <= maximumPictureNumber; ++number) {
        auto name = nameOf(number);
        // A picture whose file is missing still names it, and would show whatever is written there.
        if (!namesInUse.contains(name) && !fnd::FileManager::fileExists(directory / name))
            return name;
    }
    // Every file exists: take one that no picture uses, on the board or in the file (the board may
    // have changed without being saved).
    auto namesInFile = imageNamesInFile();
    auto isUsed = [&](const std::string& name) { return namesInUse.contains(name) || namesInFile.contains(name); };
    // Second pass: an existing file may be reused once neither the board nor the saved file names
    // it.
    for (int number = 1; number <= maximumPictureNumber; ++number) {
        if (auto name = nameOf(number); !isUsed(name))
            return name;
    }
    // "image000.png" is the last choice, tried only after every name from 1 to 999 is taken.
    if (auto fallback = nameOf(0); !isUsed(fallback))
        return fallback;
    // The empty name makes writePicture fail, because isBareFileName refuses it, and
    // writePictureOrAlert then logs that every name is in use.
    return {};
}

std::set<std::string, std::less<>> BoardFile::imageNamesInFile()
{
    std::set<std::string, std::less<>> names;
    auto text = read();
    // A missing or empty file yields no names and is never parsed.
    auto document = text && !text->empty() ? DDXMLDocument::createWithXMLStringOptionsError(*text, 0, nullptr) : nullptr;
    auto root = document ? document->rootElement() : nullptr;
    // An explicit stack walks the nested "floor" elements depth first, and each element adds its
    // own "background" text.
    std::vector<fnd::Ref<DDXMLElement>> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        auto element = std::move(pending.back());
        pending.pop_back();
        if (auto name = childText(*element, "background"))
            names.insert(std::move(*name));
        for (auto& child : element->elementsForName("floor"))
            pending.push_back(child);
    }
    return names;
}

std::string BoardFile::boundedText(std::string_view text, size_t maximumLength)
{
    // Every UTF-16 unit takes at least one byte: text of no more bytes than that needs no counting.
    if (text.size() <= maximumLength)
        return std::string(text);
    // Worked example: a limit of 1000 and 1500 bytes of two-byte letters is 750 UTF-16 units, so
    // the text is kept whole.
    if (fnd::unicode::utf16Length(text) <= maximumLength)
        return std::string(text);
    return fnd::unicode::utf16Substring(text, 0, maximumLength);
}

bool BoardFile::writePicture(const gfx::Image& image, const std::string& name)
{
    auto png = image.pngRepresentation();
    // A name that is not bare, including the empty name from nextImageAvailable, is refused before
    // anything is written.
    if (!png || !isBareFileName(name))
        return false;
    return fnd::FileManager::writeAtomically(documentsDirectory() / name, png->span());
}

bool BoardFile::writePictureOrAlert(const gfx::Image& image, const std::string& name)
{
    if (writePicture(image, name))
        return true;
    if (name.empty())
        fnd::Log::write("picture not written: every picture file name is in use");
    else
        fnd::Log::format("picture %@ not written", name);
    ui::AlertView::create(std::string(pictureNotSavedTitle), "The picture could not be saved. The board was left as it was.", nullptr, "OK")->show();
    return false;
}

fnd::Ref<gfx::Image> BoardFile::loadPicture(std::string_view name)
{
    if (!isBareFileName(name))
        return nullptr;
    // A bundle image takes precedence over a documents file of the same name.
    if (auto image = ui::BundleImages::imageNamed(name))
        return image;
    auto file = documentsDirectory() / std::string(name);
    if (!fnd::FileManager::fileExists(file))
        return nullptr;
    fnd::Ref<fnd::Error> error;
    auto contents = fnd::FileManager::contentsOfFile(file, maximumPictureFileLength, &error);
    if (!contents) {
        fnd::Log::format("picture file not read: %@", error ? fnd::FormatArgument(error->localizedDescription()) : fnd::FormatArgument());
        return nullptr;
    }
    // A decode failure gives no image, which fittingPicture passes through as nothing.
    return fittingPicture(gfx::Image::createWithData(*contents));
}

bool BoardFile::isPictureFile(std::string_view name)
{
    // A name that also matches a bundle image counts as no picture file, in the same order that
    // loadPicture looks names up.
    return isBareFileName(name) && !ui::BundleImages::imageNamed(name) && fnd::FileManager::fileExists(documentsDirectory() / std::string(name));
}

fnd::Ref<gfx::Image> BoardFile::fittingPicture(const fnd::Ref<gfx::Image>& image)
{
    if (!image)
        return nullptr;
    auto size = image->size();
    // Sides are compared in pixels, points times scale: a 600-point side at scale 2 is 1200
    // pixels, so the image is scaled down to fit 1024 by 1024.
    if (size.width * image->scale() <= maximumPictureSide && size.height * image->scale() <= maximumPictureSide)
        return image;
    auto scaled = ImageResize::resizedImageWithContentMode(*image, ui::ContentMode::ScaleAspectFit, { maximumPictureSide, maximumPictureSide },
        gfx::InterpolationQuality::High);
    // If resizing fails, the full-size image is kept rather than losing the picture.
    return scaled ? scaled : image;
}

bool BoardFile::isBareFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

std::string BoardFile::phoneParameters(std::string_view phoneNumber)
{
    std::string parameters = "tel:";
    // Only spaces are removed: "12 34-56" gives "tel:1234-56", and dashes and other characters
    // stay.
    std::remove_copy(phoneNumber.begin(), phoneNumber.end(), std::back_inserter(parameters), ' ');
    return parameters;
}

std::string BoardFile::formatNumber(double value)
{
    return fnd::format("%f", value);
}

std::string BoardFile::formatColor(const gfx::Color& color)
{
    return fnd::format("%f,%f,%f,%f", color.red, color.green, color.blue, color.alpha);
}

gfx::Color BoardFile::parseColor(std::string_view text)
{
    double parts[4] = { 0, 0, 0, 0 };
    size_t start = 0;
    // The loop stops after four parts or after the last part without a comma: "0.5,1" gives red
    // 0.5, green 1, and blue and alpha 0.
    for (int index = 0; index < 4 && start <= text.size(); ++index) {
        auto comma = text.find(',', start);
        auto part = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        parts[index] = fnd::parseLeadingDouble(part);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return { parts[0], parts[1], parts[2], parts[3] };
}

std::string BoardFile::xmlSafeText(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    size_t offset = 0;
    while (offset < text.size()) {
        // decodeNext moves offset past each character it decodes.
        char32_t character = fnd::unicode::decodeNext(text, offset);
        bool allowed = character == 0x9 || character == 0xA || character == 0xD || (character >= 0x20 && character <= 0xD7FF)
            || (character >= 0xE000 && character <= 0xFFFD) || (character >= 0x10000 && character <= 0x10FFFF);
        if (allowed)
            fnd::unicode::appendUTF8(safe, character);
    }
    return safe;
}

std::optional<std::string> BoardFile::childText(const DDXMLElement& element, std::string_view name)
{
    auto child = element.elementForName(name);
    if (!child)
        return std::nullopt;
    // A present element with no text reads as the empty string, not as absent.
    return child->stringValue().value_or(std::string());
}

std::optional<std::string> BoardFile::attributeText(const DDXMLElement* element, std::string_view name)
{
    if (!element)
        return std::nullopt;
    auto attribute = element->attributeForName(name);
    if (!attribute)
        return std::nullopt;
    return attribute->stringValue();
}

double BoardFile::attributeNumber(const DDXMLElement* element, std::string_view name)
{
    auto text = attributeText(element, name);
    // A missing attribute, or a missing element, reads as 0.
    return text ? fnd::parseLeadingDouble(*text) : 0;
}

gfx::AffineTransform BoardFile::readTransform(const DDXMLElement& element)
{
    auto transform = element.elementForName("transform");
    if (!transform)
        return gfx::AffineTransform::identity();
    auto* values = transform.get();
    return { attributeNumber(values, "a"), attributeNumber(values, "b"), attributeNumber(values, "c"), attributeNumber(values, "d"),
        attributeNumber(values, "tx"), attributeNumber(values, "ty") };
}
