#pragma once

#include "platform/foundation/Object.h"

#include <memory>
#include <string>

class TouchImageView;

namespace ui {
class ViewController;
}

// The board as its pictures, and the screens opened for one of them, use it: its edit mode and
// selection, the screens it presents, and its file. BrenzoViewController is the one board; a
// picture knows it only through this.
class BoardController {
public:
    virtual ~BoardController();

    virtual bool editMode() const = 0;
    virtual void setSelectedTouchImage(const std::shared_ptr<TouchImageView>&) = 0;
    // Presents the screen over the board, animated.
    virtual void presentOverBoard(std::shared_ptr<ui::ViewController>) = 0;

    // The name for the next picture file, never one that a picture of the board uses.
    virtual std::string NextImageAvailable() const = 0;
    // Writes the whole board to "main.xml".
    virtual void saveXML(const fnd::Id& sender = {}) = 0;
};
