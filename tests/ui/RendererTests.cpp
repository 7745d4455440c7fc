/*
 * Tests the renderer by drawing the fixture's key window to an image at scale 1 and comparing
 * sampled points with fixed colours: corner rounding, borders and clipping, alpha and hiding,
 * image content modes, labels, the status bar, spinners and scroll offsets. pixel() renders afresh
 * on every call, so each sample reflects the latest change. Where nothing is drawn the window's
 * white shows.
 */
#include "UITest.h"

#include "platform/graphics/ImageContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchDriver.h"

namespace brenzo::testing {

namespace {

// Components in red, green, blue, alpha order, 0 to 255, matching gfx::Color(1, 0, 0) as red.
const gfx::Pixel white { 255, 255, 255, 255 };
const gfx::Pixel black { 0, 0, 0, 255 };
const gfx::Pixel red { 255, 0, 0, 255 };
const gfx::Pixel blue { 0, 0, 255, 255 };

// A one-colour image of `size`, drawn at scale 1.
fnd::Ref<gfx::Image> solidImage(gfx::Size size, gfx::Color color)
{
    auto context = gfx::ImageContext::create(size, true, 1);
    context->setFillColor(color);
    context->fillRect({ { 0, 0 }, size });
    return context->image();
}

class RendererTest : public UITest {
protected:
    RendererTest() { window = makeKeyWindow(); }

    // Renders the whole screen for each sample; callers that check several points render once
    // instead.
    gfx::Pixel pixel(double x, double y)
    {
        auto image = ui::Renderer::renderScreen(1);
        return pixelAtPoint(*image, x, y);
    }

    std::shared_ptr<ui::Window> window;
};

TEST_F(RendererTest, LayersRoundCornersDrawBordersAndClip)
{
    auto view = ui::View::create({ 100, 100, 100, 100 });
    view->setBackgroundColor(gfx::Color(1, 0, 0));
    view->layer().setCornerRadius(20);
    view->layer().setBorderWidth(4);
    view->layer().setBorderColor(gfx::Color(0, 0, 1));
    auto child = ui::View::create({ -50, -50, 100, 100 });
    child->setBackgroundColor(gfx::Color::black());
    view->addSubview(child);
    window->addSubview(view);

    auto image = ui::Renderer::renderScreen(1);
    // Outside the rounded corner the window shows; along the edge the border; inside the fill.
    EXPECT_EQ(pixelAtPoint(*image, 195, 195), white);
    EXPECT_EQ(pixelAtPoint(*image, 150, 101), blue);
    EXPECT_EQ(pixelAtPoint(*image, 150, 150), red);
    // Without clipping the child spills out of the corner.
    EXPECT_EQ(pixelAtPoint(*image, 60, 60), black);

    view->setClipsToBounds(true);
    image = ui::Renderer::renderScreen(1);
    EXPECT_EQ(pixelAtPoint(*image, 60, 60), white);
    // With clipping, (102, 102) falls outside the rounded corner, so the child is cut away there,
    // while (130, 130) is inside both views.
    EXPECT_EQ(pixelAtPoint(*image, 102, 102), white);
    EXPECT_EQ(pixelAtPoint(*image, 130, 130), black);
}

TEST_F(RendererTest, AlphaAndHiddenApplyToWholeSubtrees)
{
    auto parent = ui::View::create({ 0, 100, 100, 100 });
    parent->setAlpha(0.5);
    auto child = ui::View::create({ 0, 0, 100, 100 });
    child->setBackgroundColor(gfx::Color::black());
    parent->addSubview(child);
    window->addSubview(parent);
    auto half = pixel(50, 150);
    // Black at half alpha over white gives about 255 / 2, so 127 or 128; the tolerance of 2 allows
    // for rounding.
    EXPECT_NEAR(half.red, 128, 2);

    // A picture fades with its view as a fill does.
    auto picture = ui::ImageView::createWithImage(solidImage({ 20, 20 }, gfx::Color::black()));
    picture->setFrame({ 0, 200, 20, 20 });
    picture->setAlpha(0.5);
    window->addSubview(picture);
    EXPECT_NEAR(pixel(10, 210).red, 128, 2);

    parent->setHidden(true);
    EXPECT_EQ(pixel(50, 150), white);
}

TEST_F(RendererTest, ImagesAndLabelsAreDrawn)
{
    auto imageView = ui::ImageView::createWithImage(solidImage({ 20, 10 }, gfx::Color(1, 0, 0)));
    imageView->setFrame({ 10, 100, 100, 50 });
    imageView->setContentMode(ui::ContentMode::Center);
    window->addSubview(imageView);
    // Centred in the 100 by 50 view: (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20, so on screen the
    // image covers 50 to 70 by 120 to 130.
    EXPECT_EQ(imageView->imageRect(), (gfx::Rect { 40, 20, 20, 10 }));
    EXPECT_EQ(pixel(60, 125), red);
    EXPECT_EQ(pixel(45, 125), white);

    imageView->setContentMode(ui::ContentMode::ScaleToFill);
    // Once stretched over the whole view, even (15, 105) near its corner is red.
    EXPECT_EQ(pixel(15, 105), red);

    // A label fills its background and draws text in the middle of its height.
    auto label = ui::Label::create({ 10, 200, 200, 40 });
    label->setBackgroundColor(gfx::Color(0, 0, 1));
    label->setText("WWWW");
    label->setTextColor(gfx::Color::white());
    label->setFont(gfx::Font::boldSystemFont(30));
    window->addSubview(label);
    auto image = ui::Renderer::renderScreen(1);
    // (200, 202) is inside the label's top-right area, clear of the text, so its background shows.
    EXPECT_EQ(pixelAtPoint(*image, 200, 202), blue);
    int whitePixels = 0;
    for (int x = 10; x < 110; ++x)
        whitePixels += pixelAtPoint(*image, x, 220) == white;
    // Row 220 is mid-height in the 200 to 240 label, so some of the white text must fall on it.
    EXPECT_GT(whitePixels, 5);
}

TEST_F(RendererTest, ViewsRenderOnTheirOwnAndLayersDrawAlone)
{
    auto view = ui::View::create({ 50, 50, 40, 20 });
    view->setBackgroundColor(gfx::Color(1, 0, 0));
    // The frame's origin is ignored, so (39, 19) is the last point. At scale 2 the image is 40 by
    // 20 points and 80 pixels wide.
    auto image = ui::Renderer::renderView(*view, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (gfx::Size { 40, 20 }));
    EXPECT_EQ(image->rawImage()->width(), 80u);
    EXPECT_EQ(pixelAtPoint(*image, 39, 19), red);

    ui::Layer layer;
    layer.setBounds({ 0, 0, 20, 20 });
    layer.setBackgroundColor(gfx::Color(0, 0, 1));
    layer.setCornerRadius(8);
    auto context = gfx::ImageContext::create({ 20, 20 }, false, 1);
    layer.renderInContext(*context);
    auto drawn = context->image();
    EXPECT_EQ(drawn->pixelAt(10, 10), blue);
    // The corner pixel lies outside the 8-point radius, so nothing is drawn there and the
    // context's pixel keeps an alpha of 0.
    EXPECT_EQ(drawn->pixelAt(0, 0).alpha, 0);
}

TEST_F(RendererTest, TheStatusBarGoesWithItsFlag)
{
    // The status bar is drawn black at the top of the screen; hiding it lets the white window
    // show.
    EXPECT_EQ(pixel(2, 2), black);
    ui::Application::shared().setStatusBarHidden(true);
    EXPECT_EQ(pixel(2, 2), white);
}

TEST_F(RendererTest, SpinnersShowOnlyWhileAnimating)
{
    auto spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner->frame().size, (gfx::Size { 37, 37 }));
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // Turning off hide-when-stopped shows the stopped spinner at once.
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
    spinner->setStyle(ui::ActivityIndicatorViewStyle::Gray);
    EXPECT_EQ(spinner->frame().size, (gfx::Size { 20, 20 }));
}

TEST_F(RendererTest, ScrollViewsScrollWithinTheirContent)
{
    auto scroll = ui::ScrollView::create({ 0, 20, 320, 200 });
    scroll->setContentSize({ 320, 1000 });
    auto row = ui::View::create({ 0, 500, 320, 40 });
    scroll->addSubview(row);
    window->addSubview(scroll);

    // The row's bottom edge, 540, is brought to the bottom of the 200-high view: 540 - 200 = 340.
    // On screen the row then sits at 500 - 340 + 20 = 180.
    scroll->scrollRectToVisible(row->frame(), false);
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point { 0, 340 }));
    EXPECT_EQ(row->convertPointToScreen({ 0, 0 }), (gfx::Point { 0, 180 }));
    // The largest offset is 1000 - 200 = 800.
    scroll->setContentOffset(scroll->clampedContentOffset({ 0, 5000 }));
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point { 0, 800 }));

    // A finger moving down brings earlier content into view, never past its start.
    ui::TouchDriver driver;
    driver.drag({ 160, 100 }, { 160, 150 }, 5);
    // A 50-point drag down moves the offset back by 50, from 800 to 750; the next drag of 160 (50
    // to 210) gives 590.
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point { 0, 750 }));
    driver.drag({ 160, 50 }, { 160, 210 }, 4);
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point { 0, 590 }));
    scroll->setContentOffset({ 0, 10 });
    driver.drag({ 160, 50 }, { 160, 200 }, 3);
    // From 10, a 150-point drag would go past the start, so the offset stops at 0.
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point { 0, 0 }));
}

}

}
