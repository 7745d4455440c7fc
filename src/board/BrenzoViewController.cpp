/*
 * Runs the board screen. On load it reads the board document into a tree of pictures under one
 * background. If no document is read, it builds a background with a grid of placeholders instead.
 * It then builds both tool bars, starts outside edit mode with nothing selected, and writes the
 * board back at once. The background and the selection are held only weakly, so the view hierarchy
 * and the background's child list keep the pictures alive. Tool bar buttons and the operation
 * table reach the same action methods, and edit and cancel swap which bar is shown. New pictures
 * from the contact picker or the photo library get their file written under a fresh name before
 * they are attached under the background.
 */
#include "board/BrenzoViewController.h"

#include "board/BoardFile.h"
#include "board/BoardScreens.h"
#include "board/BrenzoLinks.h"
#include "board/RatingPrompt.h"
#include "board/TouchImageView.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/String.h"
#include "platform/runtime/OperationTable.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BundleImages.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/messaging/MailComposeViewController.h"
#include "platform/ui/Toolbar.h"
#include "sharing/ui/SHK.h"
#include "sharing/core/SHKItem.h"
#include "sharing/ui/SHKActionSheet.h"

#include <mutex>

// The methods below hand sharedAs<BrenzoViewController>() to pictures, pickers and delegates, so
// the controller is made here through make_shared.
std::shared_ptr<BrenzoViewController> BrenzoViewController::create()
{
    return std::make_shared<BrenzoViewController>();
}

BrenzoViewController::BrenzoViewController()
{
    // Registration runs once per process however many controllers are built, and std::call_once
    // keeps two constructors running at once from registering twice.
    static std::once_flag registered;
    std::call_once(registered, registerOperations);
}

// What can be sent to the board by name (the terminal's `send`), tool bar or not.
void BrenzoViewController::registerOperations()
{
    auto& table = rt::OperationTable::shared();
    // Binds each name to the "BrenzoViewController" class in the shared table, so a name reaches
    // the same member the tool bar button calls.
    auto add = [&](std::string name, void (BrenzoViewController::*method)(const fnd::Id&)) {
        table.add<BrenzoViewController>("BrenzoViewController", std::move(name), method);
    };
    add("editAction:", &BrenzoViewController::editAction);
    add("cancelAction:", &BrenzoViewController::cancelAction);
    add("deleteAction:", &BrenzoViewController::deleteAction);
    add("addContactButtonAction:", &BrenzoViewController::addContactButtonAction);
    add("addImageButtonAction:", &BrenzoViewController::addImageButtonAction);
    add("rateAction:", &BrenzoViewController::rateAction);
    add("mailAction:", &BrenzoViewController::mailAction);
    add("wifiAction:", &BrenzoViewController::wifiAction);
    add("saveXML:", &BrenzoViewController::saveXML);
}
BrenzoViewController::~BrenzoViewController() = default;

void BrenzoViewController::viewDidLoad()
{
    // The board is loaded before the tool bars are built, so both bars are added as subviews after
    // every picture.
    ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::white());
    loadBoard();
    buildEditToolBar();
    buildMainToolBar();
    // Clearing the selection after the edit bar exists disables the delete button from the start.
    setEditMode(false);
    setSelectedTouchImage(nullptr);
    // Writes at once, so a default board, or a board whose background fell back to the default
    // image, is stored on the first load.
    saveXML();
}

// The board.

void BrenzoViewController::loadBoard()
{
    // readBoardFile fails only when the document has no root element, and only then is the default
    // board built.
    if (!readBoardFile())
        buildDefaultBoard();
}

bool BrenzoViewController::readBoardFile()
{
    auto root = m_document.readRootElement();
    if (!root)
        return false;

    // One contact check serves the whole read, and touchImageViewFromXml uses it for every picture
    // rather than opening the address book once per picture.
    m_readingContactCheck = BoardContactCheck::openForReading();

    auto backgroundName = BoardFile::childText(*root, "background");
    std::shared_ptr<TouchImageView> background;
    // The root element itself describes the background picture, and it is used only when it names
    // a picture file that loads. Otherwise the default background image replaces it.
    if (backgroundName && BoardFile::loadPicture(*backgroundName)) {
        background = touchImageViewFromXml(root);
    } else {
        fnd::Log::format("board background %@ missing, using %@", backgroundName.value_or(""), defaultBackgroundImageName);
        background = makeBackground(std::string(defaultBackgroundImageName));
    }
    m_mainTouchImageView = background;
    background->setBoardController(sharedAs<BrenzoViewController>());

    // Each "floor" element becomes a direct child of the background, and elements that give no
    // picture are skipped without failing the read.
    for (auto& element : root->elementsForName("floor")) {
        auto picture = touchImageViewFromXml(element);
        if (!picture)
            continue;
        background->addChild(picture);
        picture->setParent(background);
        picture->setBoardController(sharedAs<BrenzoViewController>());
    }

    // Cleared so that pictures read later, outside this load, open their own check.
    m_readingContactCheck.reset();
    // Returns true even when pictures were skipped or the background fell back, since a root
    // element was read.
    return true;
}

std::shared_ptr<TouchImageView> BrenzoViewController::makeBackground(const std::string& imageName)
{
    // The frame takes the image's size, or the view's bounds when the image does not load.
    // origSize records that same frame.
    auto image = ui::BundleImages::imageNamed(imageName);
    auto size = image ? image->size() : view()->bounds().size;
    gfx::Rect frame { 0, 0, size.width, size.height };
    auto background = TouchImageView::create(frame);
    background->setImage(image);
    background->setKind(TouchImageView::Kind::Background);
    background->setImageName(imageName);
    background->setOrigSize(frame);
    background->setCenter(backgroundCenter);
    background->setBoardController(sharedAs<BrenzoViewController>());
    view()->addSubview(background);
    return background;
}

void BrenzoViewController::buildDefaultBoard()
{
    auto background = makeBackground(std::string(defaultBackgroundImageName));
    m_mainTouchImageView = background;

    // 4 rows × 3 columns gives 12 placeholders. setDefault runs before the height is read, so the
    // spacing uses the placeholder's default height.
    for (int row = 0; row < placeholderRows; ++row) {
        for (int column = 0; column < placeholderColumns; ++column) {
            auto placeholder = TouchImageView::create();
            placeholder->setDefault();
            placeholder->setParent(background);
            placeholder->setBoardController(sharedAs<BrenzoViewController>());
            double height = placeholder->frame().height();
            // Centers sit 105 apart from x = 55, giving 55, 160 and 265. With a height of 100, row
            // 0 is at y = 53 and row 1 at y = 3 + 118 + 50 = 171.
            placeholder->setCenter({ 55.0 + 105 * column, 3 + row * (height + 18) + height / 2 });
            view()->addSubview(placeholder);
            background->addChild(placeholder);
        }
    }
}

// The picture is always added to the view. It joins the background's child list only while the
// background is still alive.
void BrenzoViewController::attachToBoard(const std::shared_ptr<TouchImageView>& picture)
{
    auto background = mainTouchImageView();
    picture->setParent(background);
    picture->setBoardController(sharedAs<BrenzoViewController>());
    view()->addSubview(picture);
    if (background)
        background->addChild(picture);
}

std::vector<std::shared_ptr<TouchImageView>> BrenzoViewController::boardPictures() const
{
    std::vector<std::shared_ptr<TouchImageView>> pictures;
    // Lists the background and its direct children only, unlike imageNamesInUse, which walks the
    // whole tree.
    if (auto background = mainTouchImageView()) {
        pictures.push_back(background);
        pictures.insert(pictures.end(), background->children().begin(), background->children().end());
    }
    return pictures;
}

// The board file.

std::shared_ptr<TouchImageView> BrenzoViewController::touchImageViewFromXml(const fnd::Ref<DDXMLElement>& element)
{
    // A null element or one that yields no picture gives nullptr, and nothing is added to the
    // view.
    auto picture = element ? BoardDocument::pictureFromElement(*element) : nullptr;
    if (!picture)
        return nullptr;

    // During a board read the shared check is used. At any other time the address book is opened
    // for this one picture.
    if (m_readingContactCheck)
        m_readingContactCheck->check(*picture);
    else
        BoardContactCheck(ab::AddressBook::open()).check(*picture);
    view()->addSubview(picture);
    return picture;
}

fnd::Ref<DDXMLElement> BrenzoViewController::xmlFromTouchImageView(const TouchImageView& picture) const
{
    return BoardDocument::elementFromPicture(picture);
}

void BrenzoViewController::saveXML(const fnd::Id&)
{
    // Nothing is written once the weakly held background is gone.
    if (auto background = mainTouchImageView())
        m_document.write(*background);
}

std::string BrenzoViewController::NextImageAvailable() const
{
    return BoardFile::nextImageAvailable(imageNamesInUse());
}

std::set<std::string, std::less<>> BrenzoViewController::imageNamesInUse() const
{
    std::set<std::string, std::less<>> names;
    std::vector<std::shared_ptr<TouchImageView>> pending;
    if (auto background = mainTouchImageView())
        pending.push_back(background);
    // Depth-first walk with an explicit stack, so grandchildren are counted too. Pictures without
    // a name add nothing, and repeated names collapse in the set.
    while (!pending.empty()) {
        auto picture = std::move(pending.back());
        pending.pop_back();
        if (auto& name = picture->imageName())
            names.insert(*name);
        pending.insert(pending.end(), picture->children().begin(), picture->children().end());
    }
    return names;
}

// Tool bars.

void BrenzoViewController::buildEditToolBar()
{
    auto bounds = view()->bounds();
    // The bar sits at the bottom of the view: with a view 480 tall, its top is at 480 − 44 = 436.
    // The flexible top margin keeps it there on resize.
    m_editToolBar = ui::Toolbar::create({ 0, bounds.height() - editToolBarHeight, bounds.width(), editToolBarHeight });
    m_editToolBar->setAutoresizesSubviews(true);
    m_editToolBar->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin);
    m_editToolBar->setBarStyle(ui::BarStyle::Default);
    m_editToolBar->setContentMode(ui::ContentMode::ScaleToFill);
    // Hidden until editAction swaps the bars.
    m_editToolBar->setHidden(true);

    auto imageItem = [&](std::string_view imageName, std::string actionName, void (BrenzoViewController::*method)(const fnd::Id&)) {
        return ui::BarButtonItem::createWithImage(ui::BundleImages::imageNamed(imageName), ui::BarButtonItemStyle::Bordered,
            ui::Action::to(this, std::move(actionName), method));
    };
    // Kept in a member so setSelectedTouchImage can enable or disable it.
    m_deleteButton = imageItem("trash.png", "deleteAction:", &BrenzoViewController::deleteAction);
    // The flexible space pushes save to the far right, after cancel, add and delete.
    m_editToolBar->setItems({ imageItem("cancel.png", "cancelAction:", &BrenzoViewController::cancelAction),
                                imageItem("add.png", "addContactButtonAction:", &BrenzoViewController::addContactButtonAction), m_deleteButton,
                                ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::FlexibleSpace),
                                imageItem("save.png", "saveXML:", &BrenzoViewController::saveXML) },
        false);
    view()->addSubview(m_editToolBar);
}

void BrenzoViewController::buildMainToolBar()
{
    auto bounds = view()->bounds();
    // A 24-high bar at the same bottom edge (y = 456 for a 480 view). Only one of the two bars is
    // shown at a time.
    m_mainToolBar = ui::Toolbar::create({ 0, bounds.height() - mainToolBarHeight, bounds.width(), mainToolBarHeight });
    m_mainToolBar->setAutoresizesSubviews(true);
    m_mainToolBar->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin);
    m_mainToolBar->setBarStyle(ui::BarStyle::Black);
    m_mainToolBar->setTranslucent(true);
    m_mainToolBar->setContentMode(ui::ContentMode::ScaleToFill);

    auto heart = ui::BundleImages::imageNamed("heart.png");
    auto heartButton = ui::Button::create(ui::ButtonType::Custom);
    // A missing heart image leaves the button zero-sized.
    auto heartSize = heart ? heart->size() : gfx::Size {};
    heartButton->setBounds({ 0, 0, heartSize.width, heartSize.height });
    heartButton->setImage(heart, ui::ControlState::Normal);
    heartButton->addTargetActionForControlEvents(ui::Action::to(this, "rateAction:", &BrenzoViewController::rateAction), ui::ControlEvent::TouchUpInside);

    // The leading flexible space pushes heart, mail and share to the right.
    m_mainToolBar->setItems({ ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::FlexibleSpace),
                                ui::BarButtonItem::createWithCustomView(heartButton),
                                ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Compose,
                                    ui::Action::to(this, "mailAction:", &BrenzoViewController::mailAction)),
                                ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Action,
                                    ui::Action::to(this, "wifiAction:", &BrenzoViewController::wifiAction)) },
        false);
    view()->addSubview(m_mainToolBar);
}

// Selection and edit mode.

void BrenzoViewController::setSelectedTouchImage(const std::shared_ptr<TouchImageView>& picture)
{
    // The old selection's border is cleared only while that picture is still alive.
    if (auto previous = m_selectedTouchImage.lock())
        previous->layer().setBorderWidth(0);
    m_selectedTouchImage = picture;
    // Delete is disabled first and enabled again only for a picture with a parent. The background
    // built here gets no parent, so it cannot be deleted.
    if (m_deleteButton)
        m_deleteButton->setEnabled(false);
    if (!picture)
        return;
    // The selected picture gets an opaque red border 2 wide.
    picture->layer().setBorderColor({ 1, 0, 0, 1 });
    picture->layer().setBorderWidth(2);
    if (picture->parent() && m_deleteButton)
        m_deleteButton->setEnabled(true);
}

void BrenzoViewController::editAction(const fnd::Id&)
{
    m_mainToolBar->setHidden(true);
    m_editToolBar->setHidden(false);
    setEditMode(true);
}

// Leaving edit mode also drops the selection. Nothing is saved or reverted here.
void BrenzoViewController::cancelAction(const fnd::Id&)
{
    m_mainToolBar->setHidden(false);
    m_editToolBar->setHidden(true);
    setEditMode(false);
    setSelectedTouchImage(nullptr);
}

void BrenzoViewController::deleteAction(const fnd::Id&)
{
    auto picture = selectedTouchImage();
    // The selection goes first: it must never name a picture that has left the board.
    setSelectedTouchImage(nullptr);
    if (!picture)
        return;
    // The picture leaves both the view and its parent's child list. The board file keeps it until
    // the next save.
    picture->removeFromSuperview();
    if (auto parent = picture->parent())
        parent->removeChild(*picture);
}

void BrenzoViewController::addContactButtonAction(const fnd::Id&)
{
    auto self = sharedAs<BrenzoViewController>();
    // The board is the picker's delegate, so a chosen contact arrives in
    // peopleListViewControllerPhotoSelectedIndexWithNameWithPhoneWithReference. The picker starts
    // with −1 as its selected index.
    auto picker = BoardScreens::makePeopleListViewController({ nullptr, self, -1, fnd::String::create("1") });
    presentViewController(picker, true);
}

void BrenzoViewController::addImageButtonAction(const fnd::Id&)
{
    auto picker = ui::ImagePickerController::create(ui::ImagePickerSourceType::PhotoLibrary);
    picker->setAllowsEditing(false);
    // The chosen photo arrives in didFinishPickingMediaWithInfo, and a cancel arrives in
    // imagePickerControllerDidCancel.
    picker->setDelegate(sharedAs<BrenzoViewController>());
    // The system this stands for is recent enough for the form sheet.
    picker->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    presentViewController(picker, true);
}

void BrenzoViewController::presentOverBoard(std::shared_ptr<ui::ViewController> screen)
{
    presentViewController(std::move(screen), true);
}

void BrenzoViewController::dismissSettingsView()
{
    dismissViewController(true);
}

// Pictures made from photos.

std::shared_ptr<TouchImageView> BrenzoViewController::addPhotoPicture(const fnd::Ref<gfx::Image>& original)
{
    // The photo is fitted first, then a name that no board picture uses is chosen for its file.
    auto photo = BoardFile::fittingPicture(original);
    auto name = NextImageAvailable();
    // A picture naming a file that was never written would vanish at the next launch.
    if (!photo || !BoardFile::writePictureOrAlert(*photo, name))
        return nullptr;

    auto size = photo ? photo->size() : gfx::Size { 1, 1 };
    double width = TouchImageView::placeholderWidth;
    // The width is the placeholder's and the height keeps the photo's proportions: a 400×300 photo
    // at width 100 gets height 75. A zero-width photo falls back to a square.
    gfx::Rect frame { 0, 0, width, size.width > 0 ? width * size.height / size.width : width };
    auto picture = TouchImageView::create(frame);
    picture->setImage(photo);
    picture->setCenter(newPictureCenter);
    picture->setImageName(name);
    picture->setOrigSize(frame);
    attachToBoard(picture);
    return picture;
}

void BrenzoViewController::peopleListViewControllerPhotoSelectedIndexWithNameWithPhoneWithReference(ui::ViewController&,
    const fnd::Ref<gfx::Image>& photo, int32_t, const std::string&, const std::string& phone, const fnd::Id&)
{
    // The contact's name is not used here. When nothing was stored, no picture is made and the
    // kind stays unset.
    auto picture = addPhotoPicture(photo);
    if (!picture)
        return;
    picture->setKind(TouchImageView::Kind::Phone);
    picture->setParameters(BoardFile::phoneParameters(phone));
}

void BrenzoViewController::didFinishPickingMediaWithInfo(ui::ImagePickerController&, const fnd::Ref<fnd::Dictionary>& info)
{
    fnd::Log::write("didFinishPickingMediaWithInfo");
    // The picker is dismissed before the photo is handled, and it is dismissed even when the info
    // holds no image.
    dismissViewController(true);
    auto image = info ? info->objectForKeyAs<gfx::Image>(ui::ImagePickerController::originalImageKey) : nullptr;
    if (image)
        addPhotoPicture(image);
}

void BrenzoViewController::imagePickerControllerDidCancel(ui::ImagePickerController&)
{
    dismissViewController(true);
}

// Main tool bar.

void BrenzoViewController::rateAction(const fnd::Id&)
{
    RatingPrompt::rateApp();
}

void BrenzoViewController::mailAction(const fnd::Id&)
{
    auto composer = msg::MailComposeViewController::create();
    // When no composer can be made, nothing is shown.
    if (!composer)
        return;
    composer->setMailComposeDelegate(sharedAs<BrenzoViewController>());
    composer->setToRecipients({ std::string(BrenzoLinks::feedbackAddress) });
    composer->setSubject(std::string(BrenzoLinks::feedbackSubject));
    presentViewController(composer, true);
}

void BrenzoViewController::didFinishWithResult(msg::MailComposeViewController&, msg::MailComposeResult result, const fnd::Ref<fnd::Error>&)
{
    if (result == msg::MailComposeResult::Sent)
        fnd::Log::write("It's away!");
    dismissViewController(true);
}

void BrenzoViewController::wifiAction(const fnd::Id&)
{
    // The shared item is the store page address with the share title.
    auto item = SHKItem::createWithURL(fnd::URL::create(BrenzoLinks::storePageAddress), std::string(BrenzoLinks::shareTitle));
    auto sheet = SHKActionSheet::actionSheetForItem(std::move(item));
    // The board becomes SHK's root view controller before the sheet is shown from the main tool
    // bar.
    SHK::setRootViewController(sharedAs<BrenzoViewController>());
    sheet->showFromToolbar(*m_mainToolBar);
}
