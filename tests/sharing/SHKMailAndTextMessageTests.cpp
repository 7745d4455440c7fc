/*
 * Tests for the mail and text-message sharers, which share an item to a sharer and then inspect
 * the composer the helper shows. The fixture's share template creates a sharer, wires its delegate
 * to a report recorder, calls share and settles. Every test finishes the composer with a result
 * and settles again, so the helper's view is gone before the next share. The destructor restores
 * the can-send flags that the device-capability tests switch off, and a subclass turns the
 * configurator's signature on.
 */
#include "SharingScreenTest.h"
#include "ShareChoiceTestSupport.h"

#include "platform/messaging/MailComposeViewController.h"
#include "platform/messaging/MessageComposeViewController.h"
#include "sharing/ui/SHKMailComposeViewController.h"
#include "sharing/ui/SHKMessageComposeViewController.h"
#include "sharing/sharers/SHKMail.h"
#include "sharing/sharers/SHKRegisterSharers.h"
#include "sharing/sharers/SHKTextMessage.h"

namespace brenzo::testing {

namespace {

// Only the signature switch differs between the plain and the signed fixtures.
std::shared_ptr<SwitchableConfigurator> configuratorWithSignature(bool signature)
{
    auto configurator = std::make_shared<SwitchableConfigurator>();
    configurator->signature = signature;
    return configurator;
}

// The title "Brenzo" is what the mail tests expect as the subject; with no text, the body holds
// the link alone.
fnd::Ref<SHKItem> linkItem(std::string_view address, std::optional<std::string> text = std::nullopt)
{
    auto item = SHKItem::createWithURL(fnd::URL::create(address), std::string("Brenzo"));
    item->setText(std::move(text));
    return item;
}

}

class SHKComposerSharerTest : public SharingScreenTest {
protected:
    explicit SHKComposerSharerTest(bool signature = false)
        : SharingScreenTest(configuratorWithSignature(signature))
    {
        // Sharers must be registered before SHKSharer::create or SHKSharerClass::of is used in any
        // test.
        SHKRegisterSharers();
    }

    // The can-send flags are static and outlive the fixture, so a test that switches one off would
    // leave later tests on a device that cannot send.
    ~SHKComposerSharerTest() override
    {
        msg::MailComposeViewController::setCanSendMail(true);
        msg::MessageComposeViewController::setCanSendText(true);
    }

    template<typename Sharer>
    std::shared_ptr<Sharer> share(fnd::Ref<SHKItem> item)
    {
        // Item and delegate are set before share() so that both the composer and any immediate
        // failure report see them.
        auto sharer = SHKSharer::create<Sharer>();
        sharer->setItem(std::move(item));
        sharer->setShareDelegate(m_reports);
        sharer->share();
        // Settling lets the composer reach the screen before the caller looks for it; the returned
        // pointer is the caller's only strong hold on the sharer.
        settle();
        return sharer;
    }

    static std::shared_ptr<SHKMailComposeViewController> mailComposer()
    {
        // Null when nothing is shown or when the shown view is not a mail composer.
        return std::dynamic_pointer_cast<SHKMailComposeViewController>(SHK::currentHelper().currentView());
    }

    static std::shared_ptr<SHKMessageComposeViewController> messageComposer()
    {
        return std::dynamic_pointer_cast<SHKMessageComposeViewController>(SHK::currentHelper().currentView());
    }

    // Mails the image item and answers its one attachment.
    std::optional<msg::MailMessage::Attachment> mailedAttachment(fnd::Ref<SHKItem> item)
    {
        share<SHKMail>(std::move(item));
        auto composer = mailComposer();
        // Missing composer and a wrong attachment count both give nullopt, so the caller's single
        // ASSERT catches either.
        if (!composer || composer->attachments().size() != 1)
            return std::nullopt;
        // Copied before cancelling so that the attachment outlives the composer's dismissal.
        auto attachment = composer->attachments().front();
        composer->finishWithResult(msg::MailComposeResult::Cancelled);
        settle();
        return attachment;
    }

    // share() passes this pointer to the sharer at call time, so a test that replaces it must do
    // so before sharing.
    std::shared_ptr<ReportRecorder> m_reports = std::make_shared<ReportRecorder>();
};

class SHKSignedMailTest : public SHKComposerSharerTest {
protected:
    SHKSignedMailTest()
        : SHKComposerSharerTest(true)
    {
    }
};

TEST_F(SHKComposerSharerTest, AMailedLinkHasTheTextThenTheReadableLinkAsHTMLUnderTheTitle)
{
    auto item = linkItem("http://example.org/two%20words?a=1", "Fish & chips <b>now</b>");
    share<SHKMail>(item);

    auto composer = mailComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->subject(), "Brenzo");
    EXPECT_TRUE(composer->isBodyHTML());
    // The text is HTML-escaped (& becomes &amp;, < becomes &lt;), two breaks separate it from the
    // link, and the link is percent-decoded (%20 becomes a space) but not escaped.
    EXPECT_EQ(composer->messageBody(), "Fish &amp; chips &lt;b&gt;now&lt;/b&gt;<br/><br/>http://example.org/two words?a=1");
    EXPECT_EQ(item->customValueForKey(SHKMail::bodyKey), composer->messageBody());
    EXPECT_TRUE(composer->attachments().empty());

    composer->finishWithResult(msg::MailComposeResult::Sent);
    settle();
    EXPECT_FALSE(SHK::currentHelper().currentView());
    EXPECT_EQ(m_reports->reports, std::vector<std::string> { "finished" });
}

TEST_F(SHKComposerSharerTest, ASecondMailOfTheItemReusesItsBody)
{
    auto item = linkItem("http://example.org/", "First words");
    share<SHKMail>(item);
    ASSERT_TRUE(mailComposer());
    mailComposer()->finishWithResult(msg::MailComposeResult::Cancelled);
    settle();

    // The body saved under bodyKey by the first share takes precedence, so this new text never
    // reaches the second mail.
    item->setText(std::string("Other words"));
    share<SHKMail>(item);
    ASSERT_TRUE(mailComposer());
    EXPECT_EQ(mailComposer()->messageBody(), "First words<br/><br/>http://example.org/");
    mailComposer()->finishWithResult(msg::MailComposeResult::Cancelled);
    settle();
}

TEST_F(SHKComposerSharerTest, AFileIsAttachedAndNamedInTheBody)
{
    auto data = fnd::Data::create(std::string_view("a,b\n1,2\n"));
    share<SHKMail>(SHKItem::createWithFile(data, std::string("table.csv"), std::string("text/csv"), std::nullopt));
    auto composer = mailComposer();
    ASSERT_TRUE(composer);
    // A file item's body only names the file; its bytes, name and type go into the single
    // attachment.
    EXPECT_EQ(composer->messageBody(), "Attached: table.csv");
    ASSERT_EQ(composer->attachments().size(), 1u);
    EXPECT_EQ(composer->attachments()[0].mimeType, "text/csv");
    EXPECT_EQ(composer->attachments()[0].fileName, "table.csv");
    EXPECT_TRUE(fnd::isEqual(composer->attachments()[0].data, data));
    composer->finishWithResult(msg::MailComposeResult::Cancelled);
    settle();
}

TEST_F(SHKComposerSharerTest, AMailedPictureIsAJPEGAtTheItemsQualityWithinZeroToOne)
{
    auto picture = solidImage(16, 8, 0.2, 0.5, 0.9);
    struct Case {
        std::optional<std::string> quality;
        double expected;
    };
    // Missing quality means 1.0, "0.25" is used as given, "7" is clamped down to 1, "-2" up to 0,
    // and a non-number such as "high" falls back to 1.0.
    for (auto& [quality, expected] : { Case { std::nullopt, 1.0 }, Case { "0.25", 0.25 }, Case { "7", 1.0 }, Case { "-2", 0.0 }, Case { "high", 1.0 } }) {
        auto item = SHKItem::createWithImage(picture, std::string("Sunset"));
        item->setCustomValueForKey(quality, SHKMail::jpgQualityKey);
        auto attachment = mailedAttachment(item);
        ASSERT_TRUE(attachment) << quality.value_or("none");
        EXPECT_EQ(attachment->fileName, "Image.jpg");
        EXPECT_EQ(attachment->mimeType, "image/jpeg");
        EXPECT_TRUE(fnd::isEqual(attachment->data, picture->jpegRepresentation(expected))) << quality.value_or("none");
    }
    // Without different bytes at 0 and 1, the clamping cases above could pass by chance.
    EXPECT_FALSE(fnd::isEqual(picture->jpegRepresentation(0.0), picture->jpegRepresentation(1.0)));
}

TEST_F(SHKSignedMailTest, WithASignatureAnItemWithoutTextOrLinkHasOnlyTheSignature)
{
    share<SHKMail>(SHKItem::createWithImage(solidImage(4, 4, 1, 1, 0)));
    auto composer = mailComposer();
    ASSERT_TRUE(composer);
    // With neither text nor link, the body is the two breaks followed by the signature, and an
    // untitled item gives an empty subject.
    EXPECT_EQ(composer->messageBody(), "<br/><br/>Sent from My App Name");
    EXPECT_EQ(composer->subject(), "");
    composer->finishWithResult(msg::MailComposeResult::Cancelled);
    settle();
}

TEST_F(SHKComposerSharerTest, TheMailSharerLivesUntilTheComposersResultAndReportsItAfterHiding)
{
    struct Case {
        msg::MailComposeResult result;
        std::string report;
    };
    // Saved counts as finished; the error passed below does not change which report is given.
    for (auto& [result, report] : { Case { msg::MailComposeResult::Sent, "finished" }, Case { msg::MailComposeResult::Saved, "finished" },
             Case { msg::MailComposeResult::Cancelled, "cancelled" }, Case { msg::MailComposeResult::Failed, "failed" } }) {
        m_reports = std::make_shared<ReportRecorder>();
        std::weak_ptr<SHKMail> sharer = share<SHKMail>(linkItem("http://example.org/"));
        ASSERT_FALSE(sharer.expired());
        auto composer = mailComposer();
        ASSERT_TRUE(composer);

        composer->finishWithResult(result, fnd::Error::withDescription("test", 1, "disk full"));
        EXPECT_EQ(m_reports->reports, std::vector<std::string> { report });
        // The mail sharer reports while its composer is already being hidden.
        EXPECT_EQ(m_reports->hidingWhenReported, std::vector<bool> { true });
        settle();
        // The sharer stays alive only until the composer's result has been handled and settled.
        EXPECT_TRUE(sharer.expired());
        EXPECT_FALSE(SHK::currentHelper().currentView());
    }
}

TEST_F(SHKComposerSharerTest, ADeviceThatCannotMailReportsAFailureAndShowsNothing)
{
    msg::MailComposeViewController::setCanSendMail(false);
    // When sending is impossible, share still runs: it reports a failure, shows nothing and lets
    // the sharer go at once.
    EXPECT_FALSE(SHKSharerClass::of<SHKMail>().canShare());
    std::weak_ptr<SHKMail> sharer = share<SHKMail>(linkItem("http://example.org/"));
    EXPECT_EQ(m_reports->reports, std::vector<std::string> { "failed" });
    EXPECT_FALSE(SHK::currentHelper().currentView());
    EXPECT_TRUE(sharer.expired());
}

TEST_F(SHKComposerSharerTest, ATextMessageIsTheTextAndTheReadableLinkABlankLineApart)
{
    auto item = linkItem("http://example.org/two%20words", "Have a look");
    share<SHKTextMessage>(item);
    auto composer = messageComposer();
    ASSERT_TRUE(composer);
    // Text messages are plain: no escaping, and a blank line of two newlines between text and
    // link.
    EXPECT_EQ(composer->body(), "Have a look\n\nhttp://example.org/two words");
    EXPECT_EQ(item->customValueForKey(SHKTextMessage::bodyKey), composer->body());
    composer->finishWithResult(msg::MessageComposeResult::Cancelled);
    settle();

    share<SHKTextMessage>(linkItem("http://example.org/caf%E9"));
    ASSERT_TRUE(messageComposer());
    // Escapes that do not decode to UTF-8 stay as they are.
    EXPECT_EQ(messageComposer()->body(), "http://example.org/caf%E9");
    messageComposer()->finishWithResult(msg::MessageComposeResult::Cancelled);
    settle();
}

TEST_F(SHKComposerSharerTest, TheTextMessageSharerReportsBeforeHidingAndLivesUntilTheResult)
{
    struct Case {
        msg::MessageComposeResult result;
        std::string report;
    };
    for (auto& [result, report] : { Case { msg::MessageComposeResult::Sent, "finished" }, Case { msg::MessageComposeResult::Cancelled, "cancelled" },
             Case { msg::MessageComposeResult::Failed, "failed" } }) {
        m_reports = std::make_shared<ReportRecorder>();
        std::weak_ptr<SHKTextMessage> sharer = share<SHKTextMessage>(SHKItem::createWithText(std::string("Hello")));
        ASSERT_FALSE(sharer.expired());
        auto composer = messageComposer();
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->body(), "Hello");

        composer->finishWithResult(result);
        EXPECT_EQ(m_reports->reports, std::vector<std::string> { report });
        // Unlike mail, the text-message sharer reports before hiding begins, and dismissal is
        // already under way right afterwards.
        EXPECT_EQ(m_reports->hidingWhenReported, std::vector<bool> { false });
        EXPECT_TRUE(SHK::currentHelper().isDismissingView());
        settle();
        EXPECT_TRUE(sharer.expired());
        EXPECT_FALSE(SHK::currentHelper().currentView());
    }
}

TEST_F(SHKComposerSharerTest, ADeviceThatCannotTextReportsAFailureAndShowsNothing)
{
    msg::MessageComposeViewController::setCanSendText(false);
    EXPECT_FALSE(SHKSharerClass::of<SHKTextMessage>().canShare());
    // Same path as the mail case: a failure report, no view, and no sharer kept.
    std::weak_ptr<SHKTextMessage> sharer = share<SHKTextMessage>(SHKItem::createWithText(std::string("Hello")));
    EXPECT_EQ(m_reports->reports, std::vector<std::string> { "failed" });
    EXPECT_FALSE(SHK::currentHelper().currentView());
    EXPECT_TRUE(sharer.expired());
}

}
