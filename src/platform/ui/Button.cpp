/*
 * Implements a button that keeps titles, title colours, images and background images per control
 * state. It shows the current ones through its own label and image-view subviews. Each setter or
 * state change calls updateContent, which copies the state's title, colour and image into the
 * subviews and requests layout and display; layoutSubviews then centres image and title side by
 * side. Lookups for a combined state fall back through disabled, highlighted and selected to
 * normal. drawRect paints a background image or the type's own face, and presses send
 * TouchUpInside only while the button is enabled.
 */
#include "platform/ui/Button.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/BundleImages.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>
#include <filesystem>

namespace ui {

namespace {

const gfx::Color roundedRectTitleColor { 0.196, 0.31, 0.522 };

}

std::shared_ptr<Button> Button::create(ButtonType type)
{
    return std::make_shared<Button>(type);
}

Button::Button(ButtonType type)
    : Control(gfx::Rect())
    , m_type(type)
    , m_titleLabel(Label::create())
    , m_imageView(ImageView::create())
{
    // Transparent, along with the label below, so the face painted by drawRect shows behind the
    // subviews.
    setOpaque(false);
    m_titleLabel->setBackgroundColor(std::nullopt);
    m_titleLabel->setFont(gfx::Font::boldSystemFont(15));
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_titleLabel->setHidden(true);
    m_imageView->setHidden(true);
    m_imageView->setContentMode(ContentMode::Center);
    addSubview(m_imageView);
    addSubview(m_titleLabel);
    // Only the normal colour is seeded; every other state falls back to it.
    if (type == ButtonType::Custom)
        m_titleColors[ControlState::Normal] = gfx::Color::white();
    else
        m_titleColors[ControlState::Normal] = roundedRectTitleColor;
    // Icon-like types get a fixed frame; the others start with an empty rect until sized.
    if (type == ButtonType::ContactAdd || type == ButtonType::DetailDisclosure || type == ButtonType::InfoLight || type == ButtonType::InfoDark)
        setFrame({ 0, 0, 29, 31 });
}

// Disabled is tried before highlighted, then selected. With only Selected and Normal set, a
// Highlighted|Selected state finds no exact entry and no Highlighted entry, so it gets Selected's
// value.
template<typename Value>
std::optional<Value> Button::valueForState(const std::map<unsigned, Value>& values, unsigned state)
{
    // The exact state first, then the normal state, as the platform falls back.
    if (auto found = values.find(state); found != values.end())
        return found->second;
    if (state & ControlState::Disabled) {
        if (auto found = values.find(ControlState::Disabled); found != values.end())
            return found->second;
    }
    if (state & ControlState::Highlighted) {
        if (auto found = values.find(ControlState::Highlighted); found != values.end())
            return found->second;
    }
    if (state & ControlState::Selected) {
        if (auto found = values.find(ControlState::Selected); found != values.end())
            return found->second;
    }
    if (auto found = values.find(ControlState::Normal); found != values.end())
        return found->second;
    return std::nullopt;
}

void Button::setTitle(std::string title, unsigned state)
{
    m_titles[state] = std::move(title);
    updateContent();
}

std::string Button::titleForState(unsigned state) const
{
    return valueForState(m_titles, state).value_or(std::string());
}

void Button::setTitleColor(const gfx::Color& color, unsigned state)
{
    m_titleColors[state] = color;
    updateContent();
}

gfx::Color Button::titleColorForState(unsigned state) const
{
    return valueForState(m_titleColors, state).value_or(gfx::Color::white());
}

void Button::setImage(fnd::Ref<gfx::Image> image, unsigned state)
{
    m_images[state] = std::move(image);
    updateContent();
}

fnd::Ref<gfx::Image> Button::imageForState(unsigned state) const
{
    return valueForState(m_images, state).value_or(nullptr);
}

void Button::setBackgroundImage(fnd::Ref<gfx::Image> image, unsigned state)
{
    m_backgroundImages[state] = std::move(image);
    // Only a redraw is needed, because background images play no part in the subviews or layout.
    setNeedsDisplay();
}

fnd::Ref<gfx::Image> Button::backgroundImageForState(unsigned state) const
{
    return valueForState(m_backgroundImages, state).value_or(nullptr);
}

void Button::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    updateContent();
}

void Button::setSelected(bool selected)
{
    Control::setSelected(selected);
    updateContent();
}

void Button::setHighlighted(bool highlighted)
{
    Control::setHighlighted(highlighted);
    updateContent();
}

void Button::updateContent()
{
    auto title = currentTitle();
    m_titleLabel->setText(title);
    m_titleLabel->setHidden(title.empty());
    auto color = titleColorForState(state());
    // Halves the alpha on top of whatever colour the disabled state chose, so an explicit disabled
    // colour with alpha 0.8 draws at 0.4.
    if (!isEnabled())
        color = color.withAlpha(color.alpha * 0.5);
    m_titleLabel->setTextColor(color);
    auto image = currentImage();
    m_imageView->setImage(image);
    m_imageView->setHidden(!image);
    setNeedsLayout();
    setNeedsDisplay();
}

void Button::layoutSubviews()
{
    auto area = bounds();
    auto image = currentImage();
    gfx::Size imageSize = image ? image->size() : gfx::Size();
    gfx::Size titleSize = m_titleLabel->text().empty() ? gfx::Size() : m_titleLabel->sizeThatFits(area.size);
    // The title may take only the width left beside the image: a 100-wide button with a 30-wide
    // image caps the title at 70, and never below 0.
    titleSize.width = std::min(titleSize.width, std::max(0.0, area.size.width - imageSize.width));
    // Image and title side by side, centred together.
    double left = area.minX() + std::floor((area.size.width - imageSize.width - titleSize.width) / 2);
    m_imageView->setFrame({ left, area.minY() + std::floor((area.size.height - imageSize.height) / 2), imageSize.width, imageSize.height });
    m_titleLabel->setFrame({ left + imageSize.width, area.minY() + std::floor((area.size.height - titleSize.height) / 2), titleSize.width,
        titleSize.height });
}

gfx::Size Button::sizeThatFits(gfx::Size limit) const
{
    auto image = currentImage();
    gfx::Size imageSize = image ? image->size() : gfx::Size();
    gfx::Size titleSize = m_titleLabel->text().empty() ? gfx::Size() : m_titleLabel->sizeThatFits(limit);
    gfx::Size size { imageSize.width + titleSize.width, std::max(imageSize.height, titleSize.height) };
    // Rounded rectangles add 20 of width and 12 of height, with a minimum height of 37.
    if (m_type == ButtonType::RoundedRect) {
        size.width += 20;
        size.height = std::max(size.height + 12, 37.0);
    }
    return size;
}

void Button::drawRect(gfx::GraphicsContext& context, const gfx::Rect&)
{
    auto area = bounds();
    if (auto background = backgroundImageForState(state())) {
        // A background image replaces the type's face entirely.
        context.drawImage(*background, area);
        return;
    }
    switch (m_type) {
    case ButtonType::RoundedRect: {
        context.setFillColor(isHighlighted() ? gfx::Color(0.02, 0.55, 0.96) : gfx::Color::white());
        context.beginPath();
        context.addRoundedRect(area.insetBy(0.5, 0.5), 9);
        context.fillPath();
        context.setStrokeColor(gfx::Color::grey(0.55));
        context.setLineWidth(1);
        context.beginPath();
        context.addRoundedRect(area.insetBy(0.5, 0.5), 9);
        context.strokePath();
        break;
    }
    case ButtonType::ContactAdd:
    case ButtonType::DetailDisclosure:
    case ButtonType::InfoLight:
    case ButtonType::InfoDark: {
        gfx::Point middle { area.midX(), area.midY() };
        context.setFillColor(m_type == ButtonType::InfoLight ? gfx::Color::white() : gfx::Color(0.2, 0.45, 0.9));
        context.beginPath();
        // A full circle of radius 10 about the centre, inside the 29 by 31 frame these types are
        // given.
        context.addArc(middle, 10, 0, 2 * M_PI, false);
        context.fillPath();
        const char* glyph = m_type == ButtonType::ContactAdd ? "+" : m_type == ButtonType::DetailDisclosure ? ">" : "i";
        auto font = gfx::Font::boldSystemFont(14);
        context.drawText(glyph, { middle.x - 10, middle.y - 9, 20, 18 }, font, m_type == ButtonType::InfoLight ? gfx::Color::black() : gfx::Color::white(),
            gfx::TextAlignment::Center);
        break;
    }
    // Custom buttons paint nothing of their own; their content is the subviews and any background
    // image.
    case ButtonType::Custom:
        break;
    }
}

bool Button::press()
{
    // Returns whether the press was delivered.
    if (!isEnabled())
        return false;
    sendActionsForControlEvents(ControlEvent::TouchUpInside);
    return true;
}

void Button::collectPressTargets(PressTargets& targets)
{
    PressTarget target;
    target.kind = PressTarget::Kind::Button;
    auto title = currentTitle();
    if (!title.empty())
        target.texts.push_back(title);
    if (!accessibilityLabel().empty())
        target.texts.push_back(accessibilityLabel());
    // Uses the normal-state image, so the name does not change with the state. Both the bundle
    // name and its stem are accepted: "close.png" and "close".
    if (auto image = imageForState(ControlState::Normal)) {
        auto name = BundleImages::nameOf(*image);
        if (!name.empty()) {
            target.texts.push_back(name);
            target.texts.push_back(std::filesystem::path(name).stem().string());
        }
    }
    // A button with no title, no label and no named image offers no target.
    if (target.texts.empty())
        return;
    target.enabled = isEnabled();
    target.description = "button \"" + target.texts.front() + "\"";
    // Weak, so the stored press action does not keep the button alive.
    std::weak_ptr<Button> weakThis = sharedAs<Button>();
    target.press = [weakThis] {
        if (auto button = weakThis.lock())
            button->press();
    };
    targets.push_back(std::move(target));
}

std::string Button::treeAttributes() const
{
    std::string text;
    auto title = currentTitle();
    if (!title.empty())
        text = "title=\"" + title + "\"";
    if (!accessibilityLabel().empty())
        text += (text.empty() ? "" : " ") + std::string("label=\"") + accessibilityLabel() + "\"";
    if (auto image = currentImage()) {
        auto name = BundleImages::nameOf(*image);
        if (!name.empty())
            text += (text.empty() ? "" : " ") + std::string("image=\"") + name + "\"";
    }
    // Control's own attributes come last.
    auto controlAttributes = Control::treeAttributes();
    if (!controlAttributes.empty())
        text += (text.empty() ? "" : " ") + controlAttributes;
    return text;
}

}
