/*
 * Tests the board's touchable pictures: a touch dims a picture to half opacity and lifting
 * restores it, a single tap or cancelled touch schedules a delayed launchAction on the main run
 * loop, and a double tap cancels that action and presents the picker. Actions depend on the
 * picture's type: a contact dials its number, a placeholder opens the picker, and a web picture
 * fetches its address off the main thread and logs the reply. SetUp adds one contact through the
 * board's picker callback and clears effects and log, so each test sees only what it causes.
 * Layout tests swap in a fixed text measurer so badge and title frames can be computed by hand.
 */
#include "BoardTest.h"

#include "board/PeopleListViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/Event.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "support/LoopbackServer.h"

#include <algorithm>

namespace brenzo::testing {

namespace {

// Every character 5 points wide, lines 12 points high: badge and title sizes are easy to read.
class FivePointMeasurer final : public gfx::TextMeasurer {
public:
    // text.size() counts bytes, so "work" is 20 points and "Smith John" 50.
    double widthOfText(std::string_view text, const gfx::Font&) const override { return 5.0 * double(text.size()); }
    double lineHeight(const gfx::Font&) const override { return 12; }
    double ascent(const gfx::Font&) const override { return 10; }
};

size_t countOf(const std::vector<std::string>& lines, std::string_view fragment)
{
    // Counts the lines that contain the fragment, not how many times it appears.
    return size_t(std::count_if(lines.begin(), lines.end(), [&](auto& line) { return line.find(fragment) != std::string::npos; }));
}

}

class TouchImageViewTest : public BoardTest {
protected:
    void SetUp() override
    {
        // The picture is added the way a picker selection adds it: index -1, a name, a phone
        // number and no reference.
        board = showBoard();
        auto photo = gfx::Image::createWithContentsOfFile(std::string(BRENZO_SOURCE_DIR) + "/resources/contact-withoutphoto.png");
        ASSERT_TRUE(photo);
        board->peopleListViewControllerPhotoSelectedIndexWithNameWithPhoneWithReference(*board, photo, -1, "Smith John", "06 12 34 56 78", nullptr);
        // The board appends the new picture as the last child of its main view.
        contact = board->mainTouchImageView()->children().back();
        runUntilIdle();
        // Effects and log are cleared after the add has settled, so tests assert only their own
        // output.
        m_effects.clear();
        m_log.clear();
    }

    std::shared_ptr<ui::Touch> touchWithTapCount(const TouchImageView& picture, unsigned tapCount, uint64_t identifier)
    {
        // Built by hand so a tap count or several fingers can be given that the touch simulator
        // does not produce, then passed straight to the picture's touch handlers.
        auto touch = std::make_shared<ui::Touch>(identifier, screenPointOf(picture), 0, tapCount);
        touch->setTargets(m_window, std::const_pointer_cast<TouchImageView>(picture.sharedAs<TouchImageView>()));
        return touch;
    }

    // True while the main loop holds the delayed launchAction a tap scheduled for this picture.
    bool actionPending(const TouchImageView& picture) const { return fnd::RunLoop::main().hasPendingPerform(&picture, "launchAction"); }

    std::shared_ptr<PeopleListViewController> presentedPicker() const
    {
        // The picker is presented wrapped in a navigation controller; null when anything else, or
        // nothing, is presented.
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(board->presentedViewController());
        if (!navigation)
            return nullptr;
        return std::dynamic_pointer_cast<PeopleListViewController>(navigation->topViewController());
    }

    std::shared_ptr<BrenzoViewController> board;
    std::shared_ptr<TouchImageView> contact;
};

TEST_F(TouchImageViewTest, ASingleTapDimsThePictureAndCallsTheNumberFourTenthsOfASecondLater)
{
    auto point = screenPointOf(*contact);
    auto touch = m_touches.touchDown(point);
    EXPECT_DOUBLE_EQ(contact->alpha(), 0.5);
    m_touches.touchUp({ touch });
    // Lifting the finger restores full opacity at once; the action itself waits.
    EXPECT_DOUBLE_EQ(contact->alpha(), 1.0);

    // The action fires at 0.4 seconds exactly, not before.
    advance(0.399);
    EXPECT_FALSE(m_effects.contains("opened URL"));
    advance(0.001);
    // The spaces of "06 12 34 56 78" are dropped, giving tel:0612345678.
    EXPECT_EQ(m_effects.lines(), std::vector<std::string> { "opened URL tel:0612345678" });
    EXPECT_TRUE(m_log.contains("type: tel"));
    EXPECT_TRUE(m_log.contains("opening tel:0612345678"));
    EXPECT_FALSE(board->presentedViewController());
}

TEST_F(TouchImageViewTest, ADoubleTapCancelsTheCallAndOpensThePickerForThePicture)
{
    // The second tap cancels the perform the first one scheduled and presents the picker at once.
    m_touches.doubleTap(screenPointOf(*contact));
    auto picker = presentedPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->touchImage(), contact);
    EXPECT_FALSE(picker->delegate());
    EXPECT_EQ(picker->selectedIndex(), -1);
    // The new picture's reference is described as "1".
    EXPECT_EQ(fnd::descriptionOf(picker->reference()), "1");
    EXPECT_EQ(picker->tableViewStyle(), ui::TableViewStyle::Grouped);
    EXPECT_EQ(board->presentedViewController()->modalTransitionStyle(), ui::ModalTransitionStyle::FlipHorizontal);

    // A second later no call has been placed, so the single-tap action was cancelled rather than
    // delayed.
    advance(1);
    EXPECT_FALSE(m_effects.contains("opened URL"));
}

TEST_F(TouchImageViewTest, ATripleTapOnlyFades)
{
    // A tap count of 3 takes neither the single- nor the double-tap path.
    auto touch = touchWithTapCount(*contact, 3, 900);
    ui::TouchSet touches({ touch });
    contact->touchesBegan(touches, ui::Event(touches, 0));
    contact->touchesEnded(touches, ui::Event(touches, 0));
    EXPECT_DOUBLE_EQ(contact->alpha(), 1.0);
    // The fade happens, but no action is scheduled.
    EXPECT_FALSE(actionPending(*contact));
    advance(1);
    EXPECT_FALSE(m_effects.contains("opened URL"));
    EXPECT_FALSE(board->presentedViewController());
}

TEST_F(TouchImageViewTest, TwoFingersLiftingTogetherPlaceOneCall)
{
    // Both fingers are in one set, each with a tap count of 1.
    ui::TouchSet touches({ touchWithTapCount(*contact, 1, 901), touchWithTapCount(*contact, 1, 902) });
    contact->touchesBegan(touches, ui::Event(touches, 0));
    contact->touchesEnded(touches, ui::Event(touches, 0));
    advance(0.5);
    // The two touches end together but schedule a single action.
    EXPECT_EQ(countOf(m_effects.lines(), "opened URL"), 1u);
}

TEST_F(TouchImageViewTest, ACancelledTouchCountsAsAnEndedOne)
{
    auto touch = m_touches.touchDown(screenPointOf(*contact));
    // A cancel restores opacity and schedules the action as a lift would.
    m_touches.touchCancel({ touch });
    EXPECT_DOUBLE_EQ(contact->alpha(), 1.0);
    EXPECT_TRUE(actionPending(*contact));
}

TEST_F(TouchImageViewTest, TheBareBackgroundDimsWhileTouchedAndDoesNothing)
{
    auto background = board->mainTouchImageView();
    // A point where no picture lies, so the background view itself is hit.
    gfx::Point bare { 20, 440 };
    ASSERT_EQ(m_touches.hitView(bare), background);
    auto touch = m_touches.touchDown(bare);
    EXPECT_DOUBLE_EQ(background->alpha(), 0.5);
    m_touches.touchUp({ touch });
    EXPECT_DOUBLE_EQ(background->alpha(), 1.0);
    // The background dims like a picture but has no action to schedule.
    EXPECT_FALSE(actionPending(*background));
    advance(1);
    EXPECT_TRUE(m_effects.lines().empty());
    EXPECT_FALSE(board->presentedViewController());
}

TEST_F(TouchImageViewTest, ATapOnAPlaceholderOpensThePickerAfterTheDelay)
{
    // The child at index 3 is a placeholder.
    auto placeholder = board->mainTouchImageView()->children()[3];
    m_touches.tap(screenPointOf(*placeholder));
    advance(0.399);
    EXPECT_FALSE(board->presentedViewController());
    advance(0.001);
    auto picker = presentedPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->touchImage(), placeholder);
    // A placeholder's type is logged as unknown, and its action opens the picker after the same
    // 0.4 second delay.
    EXPECT_TRUE(m_log.contains("type: unknown"));
}

TEST_F(TouchImageViewTest, APictureRemovedBeforeItsActionDoesNothing)
{
    m_touches.tap(screenPointOf(*contact));
    board->mainTouchImageView()->removeChild(*contact);
    contact->removeFromSuperview();
    // Dropping the test's reference as well leaves only the pending perform pointing at the
    // removed picture.
    contact = nullptr;
    advance(1);
    // Once the picture is gone, its pending action places no call.
    EXPECT_FALSE(m_effects.contains("opened URL"));
}

TEST_F(TouchImageViewTest, AWebPictureFetchesItsAddressOffTheMainThreadAndLogsTheReply)
{
    LoopbackServer server;
    server.get("/ping", [](const LoopbackRequest&, LoopbackResponse& response) { response.setContent("pong", "text/plain"); });
    server.get("/missing", [](const LoopbackRequest&, LoopbackResponse& response) {
        // A 404 reply whose body must still be logged.
        response.status = 404;
        response.setContent("gone", "text/plain");
    });
    // A long page whose cut falls inside a two-byte character.
    std::string page = std::string(fnd::Log::longestExcerpt - 1, 'a') + "\xC3\xA9" + std::string(20000, 'b');
    // The page is longestExcerpt - 1 bytes of 'a', then the two-byte character, then 20000 bytes
    // of 'b'.
    server.get("/long", [page](const LoopbackRequest&, LoopbackResponse& response) { response.setContent(page, "text/plain"); });
    server.start();
    contact->setType(std::string(TouchImageView::webType));
    contact->setParameters(server.url("/ping"));

    // The opening line is logged at once; the reply is logged later, from the main loop.
    contact->launchAction();
    EXPECT_TRUE(m_log.contains("opening " + server.url("/ping")));
    EXPECT_FALSE(m_log.contains("retour"));
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return m_log.contains("retour"); }, 10));
    EXPECT_TRUE(m_log.contains("retour: pong"));
    EXPECT_EQ(server.requestCount(), 1u);

    // The reply is logged whatever its status.
    contact->setParameters(server.url("/missing"));
    contact->launchAction();
    // Waits for the second reply line, since the first one also contains "retour".
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return m_log.count("retour") == 2; }, 10));
    EXPECT_TRUE(m_log.contains("retour: gone"));
    // A web picture fetches its address; it never opens it as a URL.
    EXPECT_FALSE(m_effects.contains("opened URL"));

    // A long reply is cut in its log line.
    contact->setParameters(server.url("/long"));
    contact->launchAction();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return m_log.count("retour") == 3; }, 10));
    auto lines = m_log.lines();
    auto logged = std::find_if(lines.begin(), lines.end(), [](auto& line) { return line.rfind("retour: a", 0) == 0; });
    ASSERT_NE(logged, lines.end());
    // The cut stops before the two-byte character rather than splitting it, so only the a's are
    // kept, and the total given is the whole page: longestExcerpt - 1 + 2 + 20000 bytes.
    EXPECT_EQ(*logged, "retour: " + std::string(fnd::Log::longestExcerpt - 1, 'a') + "... (" + std::to_string(page.size()) + " bytes in all)");
}

TEST_F(TouchImageViewTest, AWebPictureLogsAnAbsentReplyWhenTheFetchFailsOrTheAddressIsNotTheWeb)
{
    contact->setType(std::string(TouchImageView::webType));
    // An address the test expects to fail to load, so the fetch ends without a reply.
    contact->setParameters("http://127.0.0.1:1/");
    contact->launchAction();
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return m_log.contains("retour"); }, 20));
    // A failed fetch logs its reply as (null), and logs it once.
    EXPECT_EQ(countOf(m_log.lines(), "retour: (null)"), 1u);

    // Not the web: answered at once, nothing is loaded.
    contact->setParameters("file:///etc/passwd");
    // A file address is not fetched; its (null) line is logged during the call, without a turn of
    // the loop.
    contact->launchAction();
    EXPECT_EQ(countOf(m_log.lines(), "retour: (null)"), 2u);
}

TEST_F(TouchImageViewTest, SetDefaultTurnsAPictureIntoAPlaceholderWhereItIs)
{
    // Gives the picture content for setDefault to clear: a frame taller than wide, a title, a
    // badge and an id.
    contact->setFrame({ 30, 40, 90, 120 });
    contact->setTitle("Smith John");
    contact->setBadgeString("mobile");
    contact->setBadgeColor(gfx::Color(0, 1, 0, 1));
    contact->setId(12);
    contact->layoutIfNeeded();
    EXPECT_FALSE(contact->labelView()->isHidden());
    EXPECT_FALSE(contact->badge()->isHidden());

    contact->setDefault();
    contact->layoutIfNeeded();
    // The frame keeps its origin and width and becomes a square: 90 by 120 turns into 90 by 90.
    EXPECT_EQ(contact->frame(), (gfx::Rect { 30, 40, 90, 90 }));
    // origSize is reset to the same square frame.
    EXPECT_EQ(contact->origSize(), (gfx::Rect { 30, 40, 90, 90 }));
    EXPECT_TRUE(contact->labelView()->isHidden());
    EXPECT_TRUE(contact->badge()->isHidden());
    EXPECT_EQ(contact->type(), "unknown");
    EXPECT_EQ(contact->imageName(), "contact-placeholder.png");
    EXPECT_EQ(contact->parameters(), "");
    EXPECT_EQ(contact->id(), 0);
    EXPECT_FALSE(contact->isMovable());
    // The badge colour is the only setting that survives setDefault.
    EXPECT_EQ(contact->badgeColor(), gfx::Color(0, 1, 0, 1));
}

TEST_F(TouchImageViewTest, TheBadgeSitsInTheLowerRightCornerAndTheTitleIsCentredBelow)
{
    // The scoped measurer is in force only for this test.
    gfx::ScopedTextMeasurer measurer(std::make_shared<FivePointMeasurer>());
    contact->setFrame({ 0, 0, 90, 120 });
    contact->setBadgeString("work");
    contact->setTitle("Smith John");
    contact->layoutIfNeeded();

    // "work" is 20 points wide: a badge 25 wide whose right edge lies 5 points inside the picture.
    auto badge = contact->badge()->frame();
    // The badge is 12 high (one line), placed with x = 90 - 30 = 60 and y = 120 - 18 = 102, so its
    // bottom lies 6 points above the picture's.
    EXPECT_EQ(badge, (gfx::Rect { 90 - 30, 120 - 18, 25, 12 }));
    EXPECT_EQ(badge.maxX(), 85);
    EXPECT_EQ(contact->badge()->badgeColor(), TouchImageView::defaultBadgeColor);
    // "Smith John" is 50 wide, so it is centred at x = 20, just under the picture at y = 120.
    EXPECT_EQ(contact->labelView()->frame(), (gfx::Rect { (90 - 50) / 2.0, 120, 50, 12 }));
    EXPECT_EQ(contact->labelView()->text(), "Smith John");

    contact->setBadgeString("");
    contact->layoutIfNeeded();
    // An empty badge string hides the badge instead of drawing an empty one.
    EXPECT_TRUE(contact->badge()->isHidden());
}

}
