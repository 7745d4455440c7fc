/*
 * Tests tool bars, navigation bars and tab bars through their laid-out frames, rendered pixels and
 * taps, together with the press finder that locates a control by its visible name. Each test gets
 * a key window from the fixture, and every action is built by counting(), so `sent` records the
 * order in which actions fired. ImageBundle installs a temporary main bundle holding two PNG files
 * for the image tests and removes it again on destruction. Screen areas are compared by rendering
 * the screen at scale 1 and sampling points with pixelsIn.
 */
#include "UITest.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/BarButtonView.h"
#include "platform/ui/BundleImages.h"
#include "platform/ui/EffectCapture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalPanelRegistry.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PressFinder.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/TouchDriver.h"
#include "support/TemporaryDirectory.h"

#include <fstream>

namespace brenzo::testing {

namespace {

// The action carries `name` and appends that name to `sent` when performed, ignoring the sender
// id; `sent` is held by reference, so it must outlive the action, as the fixture member does.
ui::Action counting(std::string name, std::vector<std::string>& sent)
{
    return ui::Action(name, [&sent, name](const fnd::Id&) { sent.push_back(name); });
}

// A bundle of its own with a red 8 x 8 "dot.png" and a blue 16 x 16 "dot@2x.png".
class ImageBundle {
public:
    // The files are written before the bundle becomes main, and the cache is cleared so earlier
    // lookups of "dot" are not reused.
    ImageBundle()
    {
        write("dot.png", 8, gfx::Color(1, 0, 0));
        write("dot@2x.png", 16, gfx::Color(0, 0, 1));
        fnd::Bundle::setMain(fnd::Bundle::createWithPath(m_directory.path()));
        ui::BundleImages::clearCache();
    }
    // Restores a null main bundle and clears the cache so later tests see none of these images;
    // the temporary directory is destroyed after this body runs.
    ~ImageBundle()
    {
        fnd::Bundle::setMain(nullptr);
        ui::BundleImages::clearCache();
    }

private:
    void write(const std::string& name, double side, gfx::Color color)
    {
        auto context = gfx::ImageContext::create({ side, side }, true, 1);
        context->setFillColor(color);
        context->fillRect({ 0, 0, side, side });
        auto png = context->image()->pngRepresentation();
        // The PNG bytes are written in binary mode to a file named `name` in the bundle directory.
        std::ofstream(m_directory.path() / name, std::ios::binary).write(reinterpret_cast<const char*>(png->bytes()), std::streamsize(png->length()));
    }

    TemporaryDirectory m_directory;
};

class BarTest : public UITest {
protected:
    // Every test starts with a fresh key window; bars must be added to it to be laid out, drawn
    // and found.
    BarTest() { window = makeKeyWindow(); }
    std::shared_ptr<ui::Window> window;
    std::vector<std::string> sent;
};

// With 8-point gaps and a 6-point right margin the fixed items end at 314: action at 278 (278 +
// 36), compose at 234 (270 - 36), heart at 202 (226 - 24). A flexible space gets no view of its
// own. A y of 2 centres a 20-high button in the 24-high bar.
TEST_F(BarTest, ToolbarItemsAreLaidOutWithFlexibleSpaceSharingTheRest)
{
    // The board's bar: a flexible space, a custom 24-point button, compose and action.
    auto toolbar = ui::Toolbar::create({ 0, 436, 320, 24 });
    auto heart = ui::Button::create();
    heart->setFrame({ 0, 0, 24, 20 });
    auto compose = ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Compose, counting("mailAction:", sent));
    auto action = ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Action, counting("wifiAction:", sent));
    toolbar->setItems({ ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::FlexibleSpace),
        ui::BarButtonItem::createWithCustomView(heart), compose, action });
    window->addSubview(toolbar);

    EXPECT_EQ(toolbar->viewForItem(*toolbar->items()[0]), nullptr);
    EXPECT_EQ(heart->frame(), (gfx::Rect { 202, 2, 24, 20 }));
    EXPECT_EQ(toolbar->viewForItem(*compose)->frame(), (gfx::Rect { 234, 2, 36, 20 }));
    EXPECT_EQ(toolbar->viewForItem(*action)->frame(), (gfx::Rect { 278, 2, 36, 20 }));

    // A tap on an item's button sends its action, named as the program spells it.
    ui::TouchDriver driver;
    // The screen point (250, 448) is 12 points into the bar at y 436, and its x falls within
    // compose's 234 to 270.
    driver.tap({ 250, 448 });
    EXPECT_EQ(sent, (std::vector<std::string> { "mailAction:" }));
    EXPECT_EQ(action->action().name(), "wifiAction:");
    action->setEnabled(false);
    // The x of 290 is within the disabled action's 278 to 314, so nothing is added to `sent`.
    driver.tap({ 290, 448 });
    EXPECT_FALSE(action->press());
    EXPECT_EQ(sent.size(), 1u);
}

// The pixels of a screen area, row by row.
std::vector<gfx::Pixel> pixelsIn(const gfx::Image& screen, const gfx::Rect& area)
{
    std::vector<gfx::Pixel> pixels;
    for (double y = area.minY(); y < area.maxY(); ++y) {
        for (double x = area.minX(); x < area.maxX(); ++x)
            pixels.push_back(pixelAtPoint(screen, x, y));
    }
    return pixels;
}

TEST_F(BarTest, ButtonsFollowTheStateOfTheirItemsInEveryKindOfBar)
{
    // A navigation bar's "Send", a tool bar's "Trash" and a tab, each enabled when its button is made.
    auto navigationBar = ui::NavigationBar::create({ 0, 20, 320, 44 });
    auto send = ui::BarButtonItem::createWithTitle("Send", ui::BarButtonItemStyle::Done, counting("send", sent));
    auto screenItem = ui::NavigationItem::createWithTitle("New Message");
    screenItem->setRightBarButtonItem(send);
    navigationBar->setItems({ screenItem });
    auto toolbar = ui::Toolbar::create({ 0, 436, 320, 44 });
    auto trash = ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Trash, counting("trash", sent));
    toolbar->setItems({ ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::FlexibleSpace), trash });
    auto tabBar = ui::TabBar::create({ 0, 200, 320, 49 });
    auto tab = ui::TabBarItem::createWithTitle("Recents", nullptr, 1);
    tabBar->setItems({ ui::TabBarItem::createWithTitle("Favourites", nullptr, 0), tab });
    for (auto& bar : std::initializer_list<std::shared_ptr<ui::View>> { navigationBar, toolbar, tabBar })
        window->addSubview(bar);
    // Layout creates the bar button views, which sendButton and viewForItem look for.
    window->layoutIfNeeded();
    // The button is looked up again on each call, so the width check at the end uses the frame
    // produced by the later layout.
    auto sendButton = [&]() -> std::shared_ptr<ui::View> {
        for (auto& view : navigationBar->subviews()) {
            if (auto* button = dynamic_cast<ui::BarButtonView*>(view.get()); button && button->item() == send)
                return view;
        }
        return nullptr;
    };
    ASSERT_TRUE(sendButton());
    // Converted to screen coordinates because the rendered screen and the taps both use screen
    // points.
    auto sendArea = navigationBar->convertRectToScreen(sendButton()->frame());
    auto trashArea = toolbar->convertRectToScreen(toolbar->viewForItem(*trash)->frame());
    // The right half of the 320-wide tab bar, where the second of its two tabs, "Recents", sits.
    gfx::Rect tabArea { 160, 200, 160, 49 };
    auto shot = [] {
        auto screen = ui::Renderer::renderScreen(1);
        EXPECT_TRUE(screen);
        return screen;
    };

    auto enabled = shot();
    send->setEnabled(false);
    trash->setEnabled(false);
    tab->setEnabled(false);
    auto disabled = shot();
    // Each area must change when its item is disabled; the streamed corner names the area that
    // failed.
    for (auto& area : { sendArea, trashArea, tabArea })
        EXPECT_NE(pixelsIn(*disabled, area), pixelsIn(*enabled, area)) << area.minX() << "," << area.minY();
    // Disabled buttons let a tap through to the bar beneath.
    ui::TouchDriver finger;
    finger.tap({ sendArea.midX(), sendArea.midY() });
    finger.tap({ trashArea.midX(), trashArea.midY() });
    // A disabled button lets the tap through to the bar, which sends nothing.
    EXPECT_TRUE(sent.empty());

    send->setEnabled(true);
    trash->setEnabled(true);
    tab->setEnabled(true);
    auto again = shot();
    // Enabling again must give back exactly the original pixels.
    for (auto& area : { sendArea, trashArea, tabArea })
        EXPECT_EQ(pixelsIn(*again, area), pixelsIn(*enabled, area)) << area.minX() << "," << area.minY();
    finger.tap({ sendArea.midX(), sendArea.midY() });
    finger.tap({ trashArea.midX(), trashArea.midY() });
    EXPECT_EQ(sent, (std::vector<std::string> { "send", "trash" }));

    // A longer title gives the button more room in the navigation bar.
    send->setTitle("Send Now");
    window->layoutIfNeeded();
    // sendArea still holds the width measured before the title changed.
    EXPECT_GT(sendButton()->frame().width(), sendArea.width());
}

// Names match titles and system items without regard to case, and images by name with or without
// ".png". Pressing both "dot" and "dot.png" fires saveXML: twice, and "Sendd" fires nothing, which
// gives the five entries checked below.
TEST_F(BarTest, ItemsAreFoundByTitleSystemNameOrImageName)
{
    ImageBundle bundle;
    auto toolbar = ui::Toolbar::create({ 0, 416, 320, 44 });
    auto save = ui::BarButtonItem::createWithImage(ui::BundleImages::imageNamed("dot.png"), ui::BarButtonItemStyle::Bordered, counting("saveXML:", sent));
    toolbar->setItems({ ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Cancel, counting("cancelAction:", sent)),
        ui::BarButtonItem::createWithTitle("Send", ui::BarButtonItemStyle::Done, counting("send", sent)), save });
    window->addSubview(toolbar);

    EXPECT_EQ(ui::PressFinder::press("Cancel").status, ui::PressFinder::Result::Status::Pressed);
    EXPECT_EQ(ui::PressFinder::press("cancel").status, ui::PressFinder::Result::Status::Pressed);
    EXPECT_EQ(ui::PressFinder::press("send").status, ui::PressFinder::Result::Status::Pressed);
    EXPECT_EQ(ui::PressFinder::press("dot").status, ui::PressFinder::Result::Status::Pressed);
    EXPECT_EQ(ui::PressFinder::press("dot.png").description, "bar item \"dot.png\"");
    EXPECT_EQ(ui::PressFinder::press("Sendd").status, ui::PressFinder::Result::Status::NotFound);
    EXPECT_EQ(sent, (std::vector<std::string> { "cancelAction:", "cancelAction:", "send", "saveXML:", "saveXML:" }));

    // A hidden bar's items are no longer found.
    toolbar->setHidden(true);
    EXPECT_EQ(ui::PressFinder::press("Cancel").status, ui::PressFinder::Result::Status::NotFound);
}

// The button and the bar item are both named "Done" and both in sight. The finder reports
// Ambiguous, lists each candidate (the system item by its lower-case name), and presses neither.
TEST_F(BarTest, TheTopScreenWinsAndTwoTargetsInSightAreNamedNotGuessed)
{
    auto screen = ui::View::create({ 0, 20, 320, 460 });
    auto button = ui::Button::create(ui::ButtonType::RoundedRect);
    button->setTitle("Done");
    button->setFrame({ 10, 10, 100, 40 });
    button->addTargetActionForControlEvents(counting("button", sent), ui::ControlEvent::TouchUpInside);
    screen->addSubview(button);
    auto toolbar = ui::Toolbar::create({ 0, 416, 320, 44 });
    toolbar->setItems({ ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Done, counting("item", sent)) });
    screen->addSubview(toolbar);
    window->addSubview(screen);
    auto both = ui::PressFinder::press("Done");
    EXPECT_EQ(both.status, ui::PressFinder::Result::Status::Ambiguous);
    EXPECT_EQ(both.description, "bar item \"done\", button \"Done\"");
    EXPECT_TRUE(sent.empty());

    // A bar slid over the tool bar hides its item: the one in sight is pressed.
    auto slidOver = ui::Toolbar::create({ 0, 416, 320, 44 });
    slidOver->setItems({ ui::BarButtonItem::createWithTitle("Done", ui::BarButtonItemStyle::Bordered, counting("slid over", sent)) });
    screen->addSubview(slidOver);
    button->setHidden(true);
    EXPECT_EQ(ui::PressFinder::press("Done").status, ui::PressFinder::Result::Status::Pressed);
    EXPECT_EQ(sent, (std::vector<std::string> { "slid over" }));
    button->setHidden(false);

    // A screen laid over it comes first.
    auto cover = ui::View::create({ 0, 20, 320, 460 });
    auto coverButton = ui::Button::create();
    coverButton->setTitle("Done");
    coverButton->setFrame({ 0, 0, 50, 50 });
    coverButton->addTargetActionForControlEvents(counting("cover", sent), ui::ControlEvent::TouchUpInside);
    cover->addSubview(coverButton);
    window->addSubview(cover);
    ui::PressFinder::press("Done");
    EXPECT_EQ(sent.back(), "cover");

    // While a panel shows, only panels can be pressed.
    auto panel = ui::View::create({ 40, 100, 240, 200 });
    auto ok = ui::Button::create();
    ok->setTitle("OK");
    ok->setFrame({ 10, 10, 100, 40 });
    ok->addTargetActionForControlEvents(counting("ok", sent), ui::ControlEvent::TouchUpInside);
    panel->addSubview(ok);
    ui::EffectCapture effects;
    // Showing the panel records its description through EffectCapture.
    ui::ModalPanelRegistry::shared().show(panel, "alert \"Hello\"");
    EXPECT_EQ(effects.lines(), (std::vector<std::string> { "alert \"Hello\"" }));
    EXPECT_EQ(ui::PressFinder::press("Done").status, ui::PressFinder::Result::Status::NotFound);
    EXPECT_EQ(ui::PressFinder::press("OK").status, ui::PressFinder::Result::Status::Pressed);
    // Touches outside the panel land on its dimmed window, not on the screen beneath.
    ui::TouchDriver driver;
    // (25, 45) lies on the cover's button (screen 0 to 50 by 20 to 70), yet `sent` still ends in
    // "ok": the tap reached nothing while the panel showed, and after dismissal the same tap
    // presses "cover".
    driver.tap({ 25, 45 });
    EXPECT_EQ(sent.back(), "ok");
    EXPECT_TRUE(ui::ModalPanelRegistry::shared().isShowing(*panel));
    ui::ModalPanelRegistry::shared().dismiss(*panel);
    EXPECT_FALSE(ui::ModalPanelRegistry::shared().isShowing(*panel));
    // Dismissing the last panel also removes the registry's window.
    EXPECT_EQ(ui::ModalPanelRegistry::shared().window(), nullptr);
    driver.tap({ 25, 45 });
    EXPECT_EQ(sent.back(), "cover");
}

TEST_F(BarTest, TextsShownByAViewIncludeLabelsMadeOfParts)
{
    auto cell = ui::View::create({ 0, 0, 320, 44 });
    auto parts = ui::View::create({ 10, 0, 200, 20 });
    for (auto text : { "Joe", " ", "Smith" }) {
        auto part = ui::Label::create();
        part->setText(text);
        parts->addSubview(part);
    }
    cell->addSubview(parts);
    auto detail = ui::Label::create();
    detail->setText("06 12 34 56 78");
    cell->addSubview(detail);
    auto hidden = ui::Label::create();
    hidden->setText("secret");
    hidden->setHidden(true);
    cell->addSubview(hidden);
    // A view made only of labels is listed first as their joined text, followed by each part and
    // then the other labels in subview order; the hidden label is left out.
    EXPECT_EQ(ui::PressFinder::textsShownIn(*cell), (std::vector<std::string> { "Joe Smith", "Joe", " ", "Smith", "06 12 34 56 78" }));
}

TEST_F(BarTest, NavigationBarsShowTheTopItemAndABackButton)
{
    auto bar = ui::NavigationBar::create({ 0, 20, 320, 44 });
    window->addSubview(bar);
    auto first = ui::NavigationItem::createWithTitle("Contacts");
    auto second = ui::NavigationItem::createWithTitle("Joe");
    bar->pushNavigationItem(first);
    bar->pushNavigationItem(second);
    // With no back item of its own, the back button takes the previous item's title; a back item's
    // title overrides that, and with neither an empty title gives "Back".
    EXPECT_EQ(bar->backButtonTitle(), "Contacts");
    first->setBackBarButtonItem(ui::BarButtonItem::createWithTitle("All", ui::BarButtonItemStyle::Bordered));
    EXPECT_EQ(bar->backButtonTitle(), "All");
    first->setTitle("");
    first->setBackBarButtonItem(nullptr);
    EXPECT_EQ(bar->backButtonTitle(), "Back");

    // Without a handler the back button pops the bar's own item.
    EXPECT_EQ(ui::PressFinder::press("Back").status, ui::PressFinder::Result::Status::Pressed);
    EXPECT_EQ(bar->topItem(), first);
    // After the pop, `first` is the only item left, so it has no back button and no left item is
    // shown.
    EXPECT_EQ(bar->shownLeftItem(), nullptr);

    first->setRightBarButtonItem(ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Edit, counting("edit", sent)));
    first->setLeftBarButtonItem(ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Done, counting("done", sent)));
    ui::PressFinder::press("Edit");
    ui::PressFinder::press("Done");
    EXPECT_EQ(sent, (std::vector<std::string> { "edit", "done" }));
}

// Each button is 24 points of text plus 20, so 44 wide. The left button sits at x 5, the right at
// 320 - 5 - 44 = 271, and both at y 7 = (44 - 30) / 2. The title spans the 5-point gaps between
// them: 54 to 266, width 212.
TEST_F(BarTest, NavigationBarsKeepTheTitleCentredClearOfTheButtons)
{
    // With the fixed measurer "Done" and "Edit" are 24 points wide in the bar's 12-point font.
    auto bar = ui::NavigationBar::create({ 0, 20, 320, 44 });
    window->addSubview(bar);
    auto item = ui::NavigationItem::createWithTitle("Settings");
    item->setLeftBarButtonItem(ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Done));
    item->setRightBarButtonItem(ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Edit));
    bar->pushNavigationItem(item);
    bar->layoutIfNeeded();
    std::vector<gfx::Rect> buttons;
    std::shared_ptr<ui::Label> title;
    for (auto& subview : bar->subviews()) {
        if (dynamic_cast<ui::BarButtonView*>(subview.get()))
            buttons.push_back(subview->frame());
        if (auto label = std::dynamic_pointer_cast<ui::Label>(subview))
            title = label;
    }
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], (gfx::Rect { 5, 7, 44, 30 }));
    EXPECT_EQ(buttons[1], (gfx::Rect { 271, 7, 44, 30 }));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Settings");
    EXPECT_EQ(title->frame(), (gfx::Rect { 54, 0, 212, 44 }));

    // A view of the item's own takes the title's place, centred.
    auto logo = ui::View::create({ 0, 0, 150, 40 });
    item->setTitleView(logo);
    bar->layoutIfNeeded();
    EXPECT_EQ(logo->superview(), bar);
    // The title view is centred in the whole bar: (320 - 150) / 2 = 85 and (44 - 40) / 2 = 2.
    EXPECT_EQ(logo->frame(), (gfx::Rect { 85, 2, 150, 40 }));
    EXPECT_EQ(title->text(), "");
}

TEST_F(BarTest, BundleImagesPreferDoubleDensityOnADoubleScreen)
{
    ImageBundle bundle;
    // "dot" finds dot.png at scale 1 without the extension, and the name it was looked up by is
    // reported back by nameOf.
    auto single = ui::BundleImages::imageNamed("dot");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->size(), (gfx::Size { 8, 8 }));
    EXPECT_EQ(single->scale(), 1);
    // Repeated lookups of one name return the same cached image.
    EXPECT_EQ(ui::BundleImages::imageNamed("dot.png"), ui::BundleImages::imageNamed("dot.png"));
    EXPECT_EQ(ui::BundleImages::nameOf(*single), "dot");
    EXPECT_FALSE(ui::BundleImages::imageNamed("missing.png"));

    ui::Screen::mainScreen().setScale(2);
    auto doubled = ui::BundleImages::imageNamed("dot.png");
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->size(), (gfx::Size { 8, 8 }));
    EXPECT_EQ(doubled->scale(), 2);
    EXPECT_EQ(doubled->pixelAt(0, 0), (gfx::Pixel { 0, 0, 255, 255 }));
}

}

}
