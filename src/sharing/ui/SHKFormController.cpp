/*
 * Runs a form as a table: sections of field rows, each drawn by a reusable form-field cell, with
 * Cancel and a titled Done button in the navigation bar. A cell's typed value is saved into
 * m_values when the cell is reused for another row, and picked options go there directly;
 * formValuesForSection reads matching cells first and falls back to m_values. Validate, save and
 * cancel go to a weakly held delegate through stored bound operations. An option row pushes an
 * option controller, which reports back through formOptionControllerPickedOption, after which the
 * form pops it.
 */
#include "sharing/ui/SHKFormController.h"

#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKCustomFormFieldCell.h"
#include "sharing/ui/SHKFormOptionController.h"

#include <algorithm>

std::shared_ptr<SHKFormController> SHKFormController::create(ui::TableViewStyle style, std::string title, std::string rightButtonTitle)
{
    return make<SHKFormController>(style, std::move(title), std::move(rightButtonTitle));
}

SHKFormController::SHKFormController(ui::TableViewStyle style)
    : TableViewController(style)
{
}

SHKFormController::~SHKFormController() = default;

void SHKFormController::setUpWithTitle(std::string title, std::string rightButtonTitle)
{
    setTitle(std::move(title));
    auto item = navigationItem();
    item->setLeftBarButtonItem(ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Cancel,
        ui::Action::to(this, "cancel", &SHKFormController::cancel)));
    item->setRightBarButtonItem(ui::BarButtonItem::createWithTitle(std::move(rightButtonTitle), ui::BarButtonItemStyle::Done,
        ui::Action::to(this, "validateForm", &SHKFormController::validateForm)));
}

bool SHKFormController::usesPlaceholders()
{
    // Placeholders are used whenever the setting has any value; the value itself is not read.
    return SHKConfiguration::current().usePlaceholders().has_value();
}

void SHKFormController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
    if (auto color = SHKConfiguration::current().formBackgroundColor())
        table->setBackgroundColor(*color);
}

void SHKFormController::addSection(std::vector<fnd::Ref<SHKFormFieldSettings>> rows, std::optional<std::string> header, std::optional<std::string> footer)
{
    // The label column is measured once, from the first section added, and only when labels sit
    // beside fields: the widest bold 17-point label among text rows, so "Title" and "Description"
    // give the width of "Description". Later sections keep that width.
    if (m_sections.empty() && !usesPlaceholders()) {
        auto measurer = gfx::TextMeasurer::current();
        double widest = 0;
        for (auto& row : rows) {
            if (row && row->isTextKind())
                widest = std::max(widest, measurer->widthOfText(row->label(), gfx::Font::boldSystemFont(17)));
        }
        m_labelWidth = widest;
    }
    m_sections.push_back({ std::move(rows), std::move(header), std::move(footer) });
    // Before the view loads there is no table to reload; it reads the sections when it loads.
    if (isViewLoaded())
        tableView()->reloadData();
}

const fnd::Ref<SHKFormFieldSettings>* SHKFormController::rowAt(const ui::IndexPath& indexPath) const
{
    // Any index out of range, or a null row, gives null. The pointer is into m_sections and may go
    // stale when addSection grows it.
    if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= m_sections.size())
        return nullptr;
    auto& rows = m_sections[indexPath.section].rows;
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size() || !rows[indexPath.row])
        return nullptr;
    return &rows[indexPath.row];
}

// Searches section by section, row by row; with a key used twice, the first row wins.
std::optional<ui::IndexPath> SHKFormController::indexPathOfKey(std::string_view key) const
{
    for (size_t section = 0; section < m_sections.size(); ++section) {
        auto& rows = m_sections[section].rows;
        for (size_t row = 0; row < rows.size(); ++row) {
            if (rows[row] && rows[row]->key() == key)
                return ui::IndexPath::forRow(static_cast<int>(row), static_cast<int>(section));
        }
    }
    return std::nullopt;
}

int SHKFormController::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(m_sections.size());
}

int SHKFormController::numberOfRowsInSection(ui::TableView&, int section)
{
    // An out-of-range section has no rows.
    if (section < 0 || static_cast<size_t>(section) >= m_sections.size())
        return 0;
    return static_cast<int>(m_sections[section].rows.size());
}

std::optional<std::string> SHKFormController::titleForHeaderInSection(ui::TableView&, int section)
{
    if (section < 0 || static_cast<size_t>(section) >= m_sections.size())
        return std::nullopt;
    return m_sections[section].header;
}

std::optional<std::string> SHKFormController::titleForFooterInSection(ui::TableView&, int section)
{
    if (section < 0 || static_cast<size_t>(section) >= m_sections.size())
        return std::nullopt;
    return m_sections[section].footer;
}

// A value in m_values wins; then, for an option row with a start value and a selection in
// "curIndexes" other than noSelection, the text for those indexes; then the start value. A row
// without a start value and nothing stored shows nothing.
std::optional<std::string> SHKFormController::shownValueForRow(const SHKFormFieldSettings& row) const
{
    auto stored = m_values.find(row.key());
    if (stored != m_values.end())
        return stored->second;
    if (!row.start())
        return std::nullopt;
    if (row.type() == FormFieldKind::OptionPicker && row.optionPickerInfo()) {
        auto selection = row.optionPickerInfo()->stringForKey("curIndexes");
        if (selection && *selection != SHKFormFieldSettings::noSelection)
            return row.optionPickerValueForIndexes(*selection);
    }
    return *row.start();
}

std::shared_ptr<ui::TableViewCell> SHKFormController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto* found = rowAt(indexPath);
    if (!found)
        return nullptr;
    auto& row = *found;
    bool isOption = row->type() == FormFieldKind::OptionPicker;
    // Option cells and text cells are reused from separate pools.
    auto identifier = isOption ? optionCellIdentifier : cellIdentifier;

    // A reused cell that is not a form-field cell casts to null and a new cell is made.
    auto cell = std::dynamic_pointer_cast<SHKFormFieldCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = std::make_shared<SHKCustomFormFieldCell>(std::string(identifier));
        cell->setForm(sharedAs<SHKFormController>());
        if (auto color = SHKConfiguration::current().formFontColor())
            cell->textLabel()->setTextColor(*color);
    } else {
        // Before a reused cell takes its new row, the value typed into it is saved under the row
        // it showed.
        cellWillLeave(*cell);
    }
    cell->setSettings(row);

    // In placeholder mode a text row's label moves into the field's placeholder and only switch
    // rows keep a visible label; option rows always keep the label column.
    if (usesPlaceholders() && !isOption) {
        if (row->isTextKind())
            cell->getTextField()->setPlaceholder(row->label());
        cell->textLabel()->setText(row->type() == FormFieldKind::Switch ? row->label() : std::string());
    } else {
        cell->setLabelWidth(m_labelWidth);
        cell->textLabel()->setText(row->label());
    }
    // A reused cell must not go on showing the row it showed before.
    if (auto value = shownValueForRow(*row))
        cell->setValue(std::move(*value));
    else
        cell->clearValue();
    return cell;
}

void SHKFormController::cellWillLeave(SHKFormFieldCell& cell)
{
    auto& row = cell.settings();
    // Rows with no key are not saved, nor option rows, whose value m_values gets from the picker.
    if (!row || row->key().empty() || row->type() == FormFieldKind::OptionPicker)
        return;
    if (auto value = cell.getValue())
        m_values[row->key()] = *value;
}

SHKFormValues SHKFormController::formValues()
{
    return formValuesForSection(0);
}

// formValues reads section 0 only; an out-of-range section gives an empty result.
SHKFormValues SHKFormController::formValuesForSection(size_t section)
{
    SHKFormValues result;
    if (section >= m_sections.size())
        return result;
    // Before the view loads, values come from m_values alone.
    auto table = isViewLoaded() ? tableView() : nullptr;
    auto& rows = m_sections[section].rows;
    for (size_t index = 0; index < rows.size(); ++index) {
        auto& row = rows[index];
        if (!row)
            continue;
        std::shared_ptr<SHKFormFieldCell> cell;
        if (table)
            cell = std::dynamic_pointer_cast<SHKFormFieldCell>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(index), static_cast<int>(section))));
        // The key check skips a cell that is showing another row.
        if (cell && cell->settings() && cell->settings()->key() == row->key()) {
            if (auto value = cell->getValue()) {
                // An option row whose cell still shows its start value gives no entry, and the
                // continue keeps it from falling back to m_values.
                if (row->type() != FormFieldKind::OptionPicker || value != row->start())
                    result[row->key()] = *value;
                continue;
            }
        }
        // Rows with no matching cell, or whose cell has no value, take what m_values holds, if
        // anything.
        auto stored = m_values.find(row->key());
        if (stored != m_values.end())
            result[row->key()] = stored->second;
    }
    return result;
}

// The delegate is held weakly; when it is gone, or the operation is empty, nothing is sent.
void SHKFormController::sendToDelegate(const BoundOperation& operation)
{
    auto delegate = m_delegate.lock();
    if (delegate && operation)
        operation(delegate.get(), *this);
}

void SHKFormController::validateForm()
{
    // Keeps the form alive through the call, whatever the delegate does with its references.
    auto protect = sharedAs<SHKFormController>();
    // The field being edited gives up focus before the delegate validates.
    if (auto field = m_activeField.lock())
        field->resignFirstResponder();
    sendToDelegate(m_validateSelector);
}

void SHKFormController::saveForm()
{
    auto protect = sharedAs<SHKFormController>();
    // The delegate sees the save while the form is still shown; it is hidden afterwards.
    sendToDelegate(m_saveSelector);
    close();
}

void SHKFormController::cancel()
{
    auto protect = sharedAs<SHKFormController>();
    // Cancel hides the form first and only then tells the delegate.
    close();
    sendToDelegate(m_cancelSelector);
}

void SHKFormController::close()
{
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
}

void SHKFormController::viewDidAppear(bool animated)
{
    TableViewController::viewDidAppear(animated);
    // Auto-selection needs a first row in the first section.
    if (!m_autoSelect || m_sections.empty() || m_sections.front().rows.empty())
        return;
    auto table = tableView();
    // Laid out first so that row 0 of section 0 is in the table when selected.
    table->layoutIfNeeded();
    table->selectRowAtIndexPath(ui::IndexPath::forRow(0, 0), false, ui::TableViewScrollPosition::None);
}

void SHKFormController::viewDidDisappear(bool animated)
{
    TableViewController::viewDidDisappear(animated);
    auto navigation = navigationController();
    // Only when there is no navigation controller or nothing on its stack has the screen gone; a
    // pushed option controller leaves a top controller, so no dismissal is reported then.
    if (!navigation || !navigation->topViewController())
        SHK::currentHelper().viewWasDismissed();
}

void SHKFormController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto* row = rowAt(indexPath);
    // Only option rows react to selection; they open the option list.
    if (!row || (*row)->type() != FormFieldKind::OptionPicker)
        return;
    auto options = SHKFormOptionController::createWithOptionsInfoClient(*row, sharedAs<SHKFormController>());
    if (auto navigation = navigationController())
        navigation->pushViewController(std::move(options), true);
}

void SHKFormController::didBeginEditing(ui::TextField& field)
{
    // Remembered weakly so that validateForm can end its editing.
    m_activeField = field.sharedAs<ui::TextField>();
}

bool SHKFormController::shouldReturn(ui::TextField&)
{
    // The return key validates the form, as the Done button does.
    validateForm();
    return true;
}

void SHKFormController::formOptionControllerPickedOption(SHKFormOptionController& controller, std::optional<std::string> pickedOption)
{
    auto protect = sharedAs<SHKFormController>();
    auto& row = controller.settings();
    if (pickedOption && row) {
        // Picking noSelection erases the stored value, so the row falls back to its start value.
        bool none = *pickedOption == SHKFormFieldSettings::noSelection;
        if (none)
            m_values.erase(row->key());
        else
            m_values[row->key()] = *pickedOption;
        // A picker row may stand in any section.
        auto indexPath = indexPathOfKey(row->key());
        // A cell for the row, if there is one, gets the picked text, or the start value for
        // noSelection, before the whole table reloads.
        if (indexPath && isViewLoaded()) {
            if (auto cell = std::dynamic_pointer_cast<SHKFormFieldCell>(tableView()->cellForRowAtIndexPath(*indexPath)))
                cell->setValue(none ? row->start().value_or(std::string()) : *pickedOption);
            tableView()->reloadData();
        }
    }
    // The option controller is popped even when no option came back.
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
