#pragma once

#include "xml/DDXMLElement.h"

#include <memory>

class TouchImageView;

// The board's pictures as the XML of "main.xml": every picture is a "floor" element, and the
// background's element holds those of the pictures on it.
class BoardDocument {
public:
    // The root "floor" element of "main.xml"; nothing when there is no file, or when the file is no
    // board: it is then kept aside, or, when that fails, left where it is and never written over.
    fnd::Ref<DDXMLElement> readRootElement();
    // Writes the board whose background this is. A board whose file would be longer than the reader
    // takes is not written: the "Board Not Saved" alert says so and the file stays as it was.
    void write(const TouchImageView& background);

    // One picture, on no board yet. A picture whose image cannot be loaded (no name, a name that is
    // no picture, a missing or damaged file) keeps its place, texts, id and image name and shows the
    // placeholder image; nothing when even that cannot be loaded.
    static std::shared_ptr<TouchImageView> pictureFromElement(const DDXMLElement&);
    // One picture's element, holding its children's.
    static fnd::Ref<DDXMLElement> elementFromPicture(const TouchImageView&);

private:
    // Set when an unreadable board file could not be kept aside.
    bool m_fileMustStay = false;
};
