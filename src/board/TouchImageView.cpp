/*
 * A board picture that draws its image with a title label below it and a badge near its lower
 * right corner, and turns touches into actions or edits. The touch handlers branch on the board
 * controller's edit mode. In normal mode, a touch dims the picture, and a single tap schedules
 * launchAction on the main run loop, which a double tap cancels. In edit mode, touches move, scale
 * and rotate the picture and its children. Gestures work from begin points cached per touch
 * identifier and a committed transform, m_originalTransform, into which finished or interrupted
 * touches are folded.
 */
#include "board/TouchImageView.h"

#include "board/BoardController.h"
#include "board/BoardFile.h"
#include "board/BoardScreens.h"
#include "board/BoardWebRequest.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/String.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/BundleImages.h"
#include "platform/ui/Event.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace {

constexpr std::string_view launchActionName = "launchAction";
constexpr double fadeDuration = 0.2;

}

std::shared_ptr<TouchImageView> TouchImageView::create(const gfx::Rect& frame)
{
    // The badge's parent is set here rather than in the constructor because it needs a shared
    // pointer to the view, which exists only once make_shared returns.
    auto view = std::make_shared<TouchImageView>(frame);
    view->m_badge->setParent(view);
    return view;
}

TouchImageView::TouchImageView(const gfx::Rect& frame)
    : ImageView(frame)
    , m_labelView(ui::Label::create())
    , m_badge(TouchImageBadgeView::create())
{
    setUserInteractionEnabled(true);
    setMultipleTouchEnabled(true);
    setExclusiveTouch(true);
    // Clipping is off because layoutSubviews places the title label at y equal to the height, just
    // below the bounds, where clipping would hide it.
    setClipsToBounds(false);
    addSubview(m_labelView);
    addSubview(m_badge);
}

TouchImageView::~TouchImageView() = default;

void TouchImageView::addChild(std::shared_ptr<TouchImageView> child)
{
    m_children.push_back(std::move(child));
}

void TouchImageView::removeChild(const TouchImageView& child)
{
    std::erase_if(m_children, [&](auto& candidate) { return candidate.get() == &child; });
}

TouchImageView::Kind TouchImageView::kindNamed(std::string_view name)
{
    // Unrecognized is not in the list, so no name matches it. A name such as "ftp" falls through
    // to it, while "tel" gives Phone.
    for (auto kind : { Kind::Background, Kind::Placeholder, Kind::Phone, Kind::Web, Kind::NoAction }) {
        if (name == nameOfKind(kind))
            return kind;
    }
    return Kind::Unrecognized;
}

std::string_view TouchImageView::nameOfKind(Kind kind)
{
    switch (kind) {
    case Kind::Background:
        return backgroundType;
    case Kind::Placeholder:
        return placeholderType;
    case Kind::Phone:
        return phoneType;
    case Kind::Web:
        return webType;
    case Kind::NoAction:
        return noActionType;
    case Kind::Unrecognized:
        break;
    }
    return {};
}

void TouchImageView::setType(std::optional<std::string> type)
{
    // An unchanged type returns early without a redisplay. The kind is worked out before the type
    // is moved from.
    if (type == m_type)
        return;
    m_kind = type ? kindNamed(*type) : Kind::Unrecognized;
    m_type = std::move(type);
    setNeedsDisplay();
}

namespace {

std::optional<std::string> bounded(std::optional<std::string> text, size_t maximumLength)
{
    // Absent text and text within the bound pass through untouched; only longer text goes to
    // BoardFile::boundedText.
    if (text && text->size() > maximumLength)
        return BoardFile::boundedText(*text, maximumLength);
    return text;
}

}

void TouchImageView::setParameters(std::optional<std::string> parameters)
{
    m_parameters = bounded(std::move(parameters), BoardFile::maximumParametersLength);
}

void TouchImageView::setTitle(std::optional<std::string> title)
{
    m_title = bounded(std::move(title), BoardFile::maximumTitleLength);
    setNeedsLayout();
}

void TouchImageView::setBadgeString(std::optional<std::string> text)
{
    m_badgeString = bounded(std::move(text), BoardFile::maximumBadgeLength);
    setNeedsLayout();
}

void TouchImageView::setBadgeColor(std::optional<gfx::Color> color)
{
    m_badgeColor = color;
    setNeedsLayout();
}

void TouchImageView::layoutSubviews()
{
    // The bounds, not the frame: a scaled or turned picture's frame is the box around it on the
    // board, while the title and badge are placed in the picture's own, untransformed space.
    double width = bounds().width();
    double height = bounds().height();

    // Example: bounds of 90 by 90 and a badge text measuring 20 by 12 give a badge frame at x 60,
    // y 72, 25 wide and 12 high. That leaves 5 points to its right and 6 below it.
    if (m_badgeString && !m_badgeString->empty()) {
        auto textSize = gfx::TextLayout::sizeOfLine(*m_badgeString, gfx::Font::boldSystemFont(TouchImageBadgeView::fontSize));
        m_badge->setHidden(false);
        m_badge->setFrame({ width - (textSize.width + 5 + 5), height - (textSize.height + 1 + 5), textSize.width + 5, textSize.height });
        m_badge->setBadgeString(*m_badgeString);
        m_badge->setBadgeColor(m_badgeColor.value_or(defaultBadgeColor));
        m_badge->setNeedsDisplay();
    } else {
        m_badge->setHidden(true);
    }

    if (m_title && !m_title->empty()) {
        auto font = gfx::Font::systemFont(10);
        auto textSize = gfx::TextLayout::sizeOfLine(*m_title, font);
        m_labelView->setHidden(false);
        m_labelView->setText(*m_title);
        m_labelView->setFont(font);
        m_labelView->setBackgroundColor(gfx::Color::clear());
        // The title is centred: a title 40 wide in a picture 90 wide starts at x 25, just under
        // the picture.
        m_labelView->setFrame({ (width - textSize.width) / 2, height, textSize.width, textSize.height });
    } else {
        m_labelView->setHidden(true);
    }
}

bool TouchImageView::isInEditMode() const
{
    auto board = boardController();
    return board && board->editMode();
}

gfx::Point TouchImageView::locationInSuperview(const ui::Touch& touch) const
{
    return touch.locationInView(superviewPointer());
}

void TouchImageView::fade(std::string_view animationName, double alpha)
{
    ui::View::beginAnimations(std::string(animationName));
    ui::View::setAnimationDuration(fadeDuration);
    setAlpha(alpha);
    ui::View::commitAnimations();
}

// Normal mode: a touch dims the picture; lifting it restores the picture and, for a single tap,
// runs its action a little later unless a second tap comes first.

void TouchImageView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event)
{
    if (isInEditMode()) {
        editModeTouchesBegan(touches, event);
        return;
    }
    for (size_t index = 0; index < touches.count(); ++index)
        fade("Fade In", 0.5);
}

void TouchImageView::touchesMoved(const ui::TouchSet&, const ui::Event& event)
{
    if (!isInEditMode() || !m_movable)
        return;
    // These are all of the view's current touches, not just the moved ones, so a finger held still
    // still counts in a two-finger scale or rotation. Each child applies them to its own committed
    // transform and begin points, so it follows the picture.
    auto touches = event.touchesForView(*this);
    setTransform(m_originalTransform.concatenating(incrementalTransformWithTouches(touches)));
    for (auto& child : m_children)
        child->setTransform(child->m_originalTransform.concatenating(child->incrementalTransformWithTouches(touches)));
}

void TouchImageView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event)
{
    if (isInEditMode())
        editModeTouchesEnded(touches, event);
    else
        normalModeTouchesEnded(touches);
}

void TouchImageView::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event)
{
    // Cancelled touches end the same way, so the picture fades back and an edit gesture is
    // committed rather than left half applied.
    touchesEnded(touches, event);
}

void TouchImageView::normalModeTouchesEnded(const ui::TouchSet& touches)
{
    // The background only restores its alpha; tapping it runs no action.
    if (m_kind == Kind::Background) {
        fade("Fade Out", 1.0);
        return;
    }
    for (auto& touch : touches) {
        fade("Fade Out", 1.0);
        // One tap schedules the action. A second tap arriving before the delay cancels it and
        // opens the picker instead. Three or more taps only fade.
        if (touch->tapCount() == 1) {
            scheduleLaunchAction();
        } else if (touch->tapCount() == 2) {
            cancelLaunchAction();
            EditButton();
        }
    }
}

void TouchImageView::scheduleLaunchAction()
{
    // Two fingers lifting together must not place two calls.
    cancelLaunchAction();
    // The weak pointer means a picture released before the delay runs nothing. The target this and
    // the name form the key that cancelLaunchAction removes it by.
    std::weak_ptr<TouchImageView> weakThis = sharedAs<TouchImageView>();
    fnd::RunLoop::main().performAfterDelay(
        tapActionDelay,
        [weakThis] {
            if (auto strongThis = weakThis.lock())
                strongThis->launchAction();
        },
        this, std::string(launchActionName));
}

void TouchImageView::cancelLaunchAction()
{
    fnd::RunLoop::main().cancelPerforms(this, launchActionName);
}

// Edit mode: touches select a movable picture and move, scale and rotate it with its children.

void TouchImageView::editModeTouchesBegan(const ui::TouchSet& touches, const ui::Event& event)
{
    if (!m_movable)
        return;
    if (auto board = boardController())
        board->setSelectedTouchImage(sharedAs<TouchImageView>());

    // These are touches already on the picture before this event. Their progress is folded into
    // the committed transform and their begin points restart where they are now, so the new finger
    // starts a fresh gesture from the current state instead of making the transform jump.
    auto others = event.touchesForView(*this).subtracting(touches);
    auto begin = [&](TouchImageView& picture) {
        if (!others.isEmpty()) {
            picture.updateOriginalTransformForTouches(others);
            picture.cacheBeginPointForTouches(others);
        }
        picture.cacheBeginPointForTouches(touches);
    };
    begin(*this);
    for (auto& child : m_children)
        begin(*child);
}

void TouchImageView::editModeTouchesEnded(const ui::TouchSet& touches, const ui::Event& event)
{
    if (m_kind != Kind::Background) {
        // Outside the background, a double or later tap opens the settings screen instead of
        // committing a gesture.
        bool isMultipleTap = std::any_of(touches.begin(), touches.end(), [](auto& touch) { return touch->tapCount() >= 2; });
        if (isMultipleTap) {
            // The ended touches leave the cache whatever happens next.
            removeTouchesFromCache(touches);
            EditButton();
            return;
        }
    }
    if (!m_movable) {
        // A fixed picture has nothing to commit, but the ended touches still leave the cache.
        removeTouchesFromCache(touches);
        return;
    }
    // The background is committed like any other picture, so a drag of the whole board stays.
    commitGesture(event.touchesForView(*this), touches);
}

void TouchImageView::commitGesture(const ui::TouchSet& touches, const ui::TouchSet& ended)
{
    // Order matters. The transform is updated while the ended touches still have begin points; had
    // they been removed first, they would count as never moved. Then they leave the cache, and the
    // remaining touches restart at their current locations, so their next move is measured from
    // the committed transform.
    auto remaining = touches.subtracting(ended);
    auto commit = [&](TouchImageView& picture) {
        picture.updateOriginalTransformForTouches(touches);
        picture.removeTouchesFromCache(ended);
        picture.cacheBeginPointForTouches(remaining);
    };
    commit(*this);
    for (auto& child : m_children)
        commit(*child);
}

gfx::AffineTransform TouchImageView::incrementalTransformWithTouches(const ui::TouchSet& touches) const
{
    std::vector<TouchTrack> tracks;
    for (auto& touch : touches) {
        auto current = locationInSuperview(*touch);
        auto found = m_touchBeginPoints.find(touch->identifier());
        // A touch that never had its begin point cached has not moved the picture yet.
        auto begin = found != m_touchBeginPoints.end() ? found->second : current;
        tracks.push_back({ touch->identifier(), begin, current });
    }
    // The picture's center is the pivot for scaling and rotation.
    return TouchImageTransform::incremental(std::move(tracks), center());
}

void TouchImageView::updateOriginalTransformForTouches(const ui::TouchSet& touches)
{
    // With no touches there is nothing to fold, and the committed transform stays as it is.
    if (touches.isEmpty())
        return;
    setTransform(m_originalTransform.concatenating(incrementalTransformWithTouches(touches)));
    // The committed transform is read back from the view, so it matches exactly what is shown.
    m_originalTransform = transform();
}

void TouchImageView::cacheBeginPointForTouches(const ui::TouchSet& touches)
{
    for (auto& touch : touches)
        m_touchBeginPoints[touch->identifier()] = locationInSuperview(*touch);
}

void TouchImageView::removeTouchesFromCache(const ui::TouchSet& touches)
{
    for (auto& touch : touches)
        m_touchBeginPoints.erase(touch->identifier());
}

bool TouchImageView::hasCachedBeginPoint(const ui::Touch& touch) const
{
    return m_touchBeginPoints.contains(touch.identifier());
}

// Actions.

void TouchImageView::launchAction()
{
    fnd::Log::format("type: %@", m_type ? fnd::FormatArgument(*m_type) : fnd::FormatArgument());
    if (m_kind == Kind::Web) {
        // Background, NoAction and Unrecognized pictures do nothing here.
        openWebAddress();
    } else if (m_kind == Kind::Phone) {
        fnd::Log::format("opening %@", m_parameters ? fnd::FormatArgument(*m_parameters) : fnd::FormatArgument());
        // The address is opened only when a URL can be made from the parameters; absent parameters
        // are tried as an empty string.
        if (auto url = fnd::URL::create(m_parameters.value_or("")))
            ui::Application::shared().openURL(*url);
    } else if (m_kind == Kind::Placeholder) {
        EditButton();
    }
}

void TouchImageView::openWebAddress() const
{
    fnd::Log::format("opening %@", m_parameters ? fnd::FormatArgument(*m_parameters) : fnd::FormatArgument());
    // An address that is not the web is answered with no reply at once.
    BoardWebRequest::fetchText(fnd::URL::create(m_parameters.value_or("")), [](const std::optional<std::string>& reply) {
        fnd::Log::format("retour: %@", reply ? fnd::FormatArgument(fnd::Log::excerpt(*reply)) : fnd::FormatArgument());
    });
}

void TouchImageView::EditButton()
{
    auto board = boardController();
    if (!board)
        return;
    auto self = sharedAs<TouchImageView>();
    if (!board->editMode()) {
        // Outside edit mode, the people list is wrapped in a navigation controller and presented
        // over the board.
        auto picker = BoardScreens::makePeopleListViewController({ self, {}, -1, fnd::String::create("1") });
        auto navigation = ui::NavigationController::createWithRootViewController(picker);
        navigation->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
        board->presentOverBoard(navigation);
        return;
    }
    // In edit mode, the settings screen is shown inside a tab bar controller with a single tab.
    auto settings = BoardScreens::makeEditTouchImageViewController(self);
    auto navigation = ui::NavigationController::createWithRootViewController(settings);
    // The tab shows the settings' own title and picture.
    navigation->setTabBarItem(settings->tabBarItem());
    auto tabs = ui::TabBarController::create();
    tabs->setViewControllers({ navigation });
    tabs->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
    board->presentOverBoard(tabs);
}

void TouchImageView::setDefault()
{
    auto placeholder = ui::BundleImages::imageNamed(placeholderImageName);
    auto imageSize = placeholder ? placeholder->size() : gfx::Size { placeholderWidth, placeholderWidth };
    // The placeholder image's aspect ratio is kept at width 90: an image 120 wide and 150 high
    // gives height 112.5. A zero width, or no image at all, gives a 90 by 90 square.
    double height = imageSize.width > 0 ? placeholderWidth * imageSize.height / imageSize.width : placeholderWidth;
    auto origin = frame().origin;
    gfx::Rect rect { origin.x, origin.y, placeholderWidth, height };
    setFrame(rect);
    setImage(placeholder);
    setImageName(std::string(placeholderImageName));
    // The empty texts hide the title and the badge at the next layout.
    setTitle(std::string());
    setBadgeString(std::string());
    setParameters(std::string());
    setOrigSize(rect);
    setKind(Kind::Placeholder);
    // A placeholder cannot be moved, since editModeTouchesBegan ignores pictures that are not
    // movable.
    setMovable(false);
    setId(0);
}

std::string TouchImageView::treeAttributes() const
{
    // An absent type or image name is written as an empty attribute.
    return fnd::format("type=\"%@\" image=\"%@\"", m_type.value_or(""), m_imageName.value_or(""));
}
