/*
 * Converts between stored arrays of strings and vectors of UTF-8 sharer ids, keeping their order.
 * Reading skips elements that are not strings and treats nil as empty; writing makes a string
 * object of each id.
 */
#include "sharing/core/SHKSharerIds.h"

#include "platform/foundation/String.h"

std::vector<std::string> SHKSharerIdsFromArray(const fnd::Ref<fnd::Array>& array)
{
    std::vector<std::string> ids;
    if (!array)
        return ids;
    for (auto& object : *array) {
        if (auto text = fnd::as<fnd::String>(object))
            ids.push_back(text->utf8());
    }
    return ids;
}

fnd::Ref<fnd::Array> SHKArrayFromSharerIds(const std::vector<std::string>& ids)
{
    std::vector<fnd::Id> objects;
    for (auto& id : ids)
        objects.push_back(fnd::String::create(id));
    return fnd::Array::create(std::move(objects));
}
