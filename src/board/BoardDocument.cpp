/*
 * Converts between the board's XML file and its tree of pictures. readRootElement reads the file
 * through BoardFile and accepts only a document whose root is named "floor". Anything else is set
 * aside, and if that fails, m_fileMustStay blocks every later write. elementFromPicture turns a
 * picture and its children into nested "floor" elements, and write serialises the background's
 * tree, refusing output longer than BoardFile::maximumFileLength. pictureFromElement builds one
 * picture from one element, without its children, and falls back to the placeholder image when the
 * named image cannot be loaded.
 */
#include "board/BoardDocument.h"

#include "board/BoardFile.h"
#include "board/TouchImageView.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/String.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BundleImages.h"
#include "xml/DDXMLAttributeNode.h"
#include "xml/DDXMLDocument.h"

#include <cmath>

namespace {

// Attribute values are stripped of characters XML 1.0 forbids, so the written file parses again.
fnd::Ref<DDXMLNode> attribute(std::string_view name, std::string_view value)
{
    return DDXMLNode::attributeWithNameStringValue(name, BoardFile::xmlSafeText(value));
}

// An absent text still writes its element, with no value.
fnd::Ref<DDXMLNode> textElement(std::string_view name, const std::optional<std::string>& text)
{
    if (!text)
        return DDXMLNode::elementWithNameStringValue(name, std::nullopt);
    return DDXMLNode::elementWithNameStringValue(name, BoardFile::xmlSafeText(*text));
}

}

fnd::Ref<DDXMLElement> BoardDocument::readRootElement()
{
    // No file gives nothing and sets nothing aside; a file that exists but cannot be read arrives
    // as empty text and goes on to the parse below.
    auto text = BoardFile::read();
    if (!text)
        return nullptr;
    auto document = DDXMLDocument::createWithXMLStringOptionsError(*text, 0, nullptr);
    auto root = document ? document->rootElement() : nullptr;
    // Another program's XML (or a file cut short to a fragment) is no board either.
    if (root && root->name() == "floor")
        return root;
    // Keep the user's board aside: the save at the end of the set-up would overwrite it.
    if (auto keptAs = BoardFile::setAsideUnreadableFile()) {
        fnd::Log::format("unreadable board file kept as %@", *keptAs);
    } else {
        // Nothing here clears this flag, so every later write on this object is refused.
        m_fileMustStay = true;
        fnd::Log::write("unreadable board file could not be kept aside; the board will not be saved over it");
    }
    return nullptr;
}

void BoardDocument::write(const TouchImageView& background)
{
    if (m_fileMustStay) {
        fnd::Log::write("board file not written: the unreadable one is still in its place");
        return;
    }
    // The whole tree is serialised before its length is checked, so the indentation added by
    // pretty printing counts toward the limit.
    auto text = elementFromPicture(background)->XMLStringWithOptions(DDXMLNodePrettyPrint);
    // Written, it would be refused at the next launch and the whole board set aside.
    if (text.size() > BoardFile::maximumFileLength) {
        fnd::Log::format("board file not written: %zu bytes, more than the %zu it may hold", text.size(), size_t(BoardFile::maximumFileLength));
        ui::AlertView::create(std::string(BoardFile::boardNotSavedTitle),
            "The board has grown too large to be saved. The board file was left as it was.", nullptr, "OK")
            ->show();
        return;
    }
    // BoardFile::write refuses oversized text too, but that case was already handled above, so a
    // false answer here means the write itself failed.
    if (!BoardFile::write(text))
        fnd::Log::write("board file not written");
}

std::shared_ptr<TouchImageView> BoardDocument::pictureFromElement(const DDXMLElement& element)
{
    // A missing "background" element gives no name and so no image, yet the picture is still
    // built.
    auto imageName = BoardFile::childText(element, "background");
    auto image = imageName ? BoardFile::loadPicture(*imageName) : nullptr;
    auto size = element.elementForName("size");
    // Missing size attributes read as 0, so the frame may be empty; the placeholder branch checks
    // for that.
    gfx::Rect frame { 0, 0, BoardFile::attributeNumber(size.get(), "width"), BoardFile::attributeNumber(size.get(), "height") };
    if (!image) {
        // Whatever is wrong with its picture, a contact must not lose its place: the picture keeps
        // its entry (and its image name, should the file come back) and shows the placeholder.
        if (imageName && BoardFile::isPictureFile(*imageName))
            fnd::Log::format("picture file %@ unreadable, shown as a placeholder", *imageName);
        else
            fnd::Log::format("picture \"%@\" not found, shown as a placeholder", imageName.value_or(""));
        image = ui::BundleImages::imageNamed(TouchImageView::placeholderImageName);
        if (!image)
            return nullptr;
        // The recorded size is kept when it is usable; NaN, infinite, zero or negative sides count
        // as no size.
        bool hasSize = std::isfinite(frame.width()) && std::isfinite(frame.height()) && frame.width() > 0 && frame.height() > 0;
        if (!hasSize && image->size().width > 0)
            frame = { 0, 0, TouchImageView::placeholderWidth, TouchImageView::placeholderWidth * image->size().height / image->size().width };
    }

    auto picture = TouchImageView::create(frame);
    picture->setImage(image);
    picture->setImageName(imageName);
    // origSize keeps the frame as loaded, and elementFromPicture writes it back as "size", so a
    // placeholder's computed size is what gets saved.
    picture->setOrigSize(frame);

    picture->setParameters(BoardFile::childText(element, "parameters"));
    picture->setType(BoardFile::childText(element, "type"));
    picture->setTitle(BoardFile::childText(element, "title"));
    // A missing id element is parsed as the empty string; BoardContactCheck leaves pictures with
    // id 0 unchecked.
    picture->setId(fnd::String::create(BoardFile::childText(element, "id").value_or(""))->intValue());

    auto badge = element.elementForName("badge");
    picture->setBadgeString(BoardFile::attributeText(badge.get(), "string"));
    // A badge without "color" is parsed from the empty string, which parseColor turns into
    // 0,0,0,0.
    picture->setBadgeColor(BoardFile::parseColor(BoardFile::attributeText(badge.get(), "color").value_or("")));

    auto center = element.elementForName("center");
    picture->setCenter({ BoardFile::attributeNumber(center.get(), "x"), BoardFile::attributeNumber(center.get(), "y") });

    // The transform is stored as both the current and the original one; elementFromPicture writes
    // back only the original.
    auto transform = BoardFile::readTransform(element);
    picture->setOriginalTransform(transform);
    picture->setTransform(transform);
    return picture;
}

fnd::Ref<DDXMLElement> BoardDocument::elementFromPicture(const TouchImageView& picture)
{
    auto floor = DDXMLNode::elementWithName("floor");
    floor->addChild(textElement("background", picture.imageName()));
    floor->addChild(textElement("type", picture.type()));
    floor->addChild(textElement("parameters", picture.parameters()));
    floor->addChild(textElement("title", picture.title()));
    // The id is written as a decimal integer every time, even when it is 0.
    floor->addChild(DDXMLNode::elementWithNameStringValue("id", fnd::format("%d", picture.id())));

    auto center = picture.center();
    floor->addChild(DDXMLNode::elementWithNameChildrenAttributes(
        "center", {}, { attribute("x", BoardFile::formatNumber(center.x)), attribute("y", BoardFile::formatNumber(center.y)) }));

    auto badge = DDXMLNode::elementWithName("badge");
    badge->addAttribute(attribute("string", picture.badgeString().value_or("")));
    // A missing "color" reads back as the fully transparent colour, so that colour is written by
    // leaving the attribute out: the file then reads back to the same text.
    if (auto color = picture.badgeColor(); color && *color != gfx::Color(0, 0, 0, 0))
        badge->addAttribute(attribute("color", BoardFile::formatColor(*color)));
    floor->addChild(badge);

    auto size = picture.origSize().size;
    floor->addChild(DDXMLNode::elementWithNameChildrenAttributes(
        "size", {}, { attribute("width", BoardFile::formatNumber(size.width)), attribute("height", BoardFile::formatNumber(size.height)) }));

    auto& transform = picture.originalTransform();
    floor->addChild(DDXMLNode::elementWithNameChildrenAttributes("transform", {},
        { attribute("a", BoardFile::formatNumber(transform.a)), attribute("b", BoardFile::formatNumber(transform.b)),
            attribute("c", BoardFile::formatNumber(transform.c)), attribute("d", BoardFile::formatNumber(transform.d)),
            attribute("tx", BoardFile::formatNumber(transform.tx)), attribute("ty", BoardFile::formatNumber(transform.ty)) }));

    // Children become nested "floor" elements inside their parent, the same shape that
    // imageNamesInFile walks.
    for (auto& child : picture.children())
        floor->addChild(elementFromPicture(*child));
    return floor;
}
