#include "ActionsList.h"

#include "DelayAction.h"
#include "KeyAction.h"
#include "RandomAction.h"
#include "StringAction.h"

#include <algorithm>
#include <iterator>

namespace {

// Blocks grow from a few actions, for the usual short program, to a size
// that stays clear of the allocator's large-chunk handling.
constexpr size_t FirstBlockBytes = 512;
constexpr size_t LargestBlockBytes = 32 * 1024;

const char *flag(bool value)
{
    return value ? "true" : "false";
}

// "name":"value", as members of an action object.
void appendMember(std::string &json, const char *name, const std::string &value)
{
    json += '"';
    json += name;
    json += "\":\"";
    json += value;
    json += '"';
}

template<typename KeyOrString>
void appendModifiers(std::string &json, const KeyOrString &action)
{
    json += ',';
    appendMember(json, "is_shift_pressed", flag(action.isShiftPressed()));
    json += ',';
    appendMember(json, "is_alt_pressed", flag(action.isAltPressed()));
    json += ',';
    appendMember(json, "is_control_pressed", flag(action.isControlPressed()));
}

// Actions have no virtual functions: their type says which class to
// destroy them as.
template<typename T>
void destroyAs(Action *action, bool adoptedAction)
{
    T *typed = static_cast<T *>(action);
    if (adoptedAction)
        delete typed;
    else
        typed->~T();
}

} // namespace

ActionsList::ActionsList(const ActionsList &other)
{
    *this = other;
}

ActionsList &ActionsList::operator=(const ActionsList &other)
{
    if (this == &other)
        return *this;
    clear();
    actions.reserve(other.actions.size());
    for (const Action *action : other.actions)
        copyAction(*action);
    return *this;
}

ActionsList::~ActionsList()
{
    clear();
}

void ActionsList::add(Action *action)
{
    if (!action)
        return;
    actions.push_back(action);
    adopted.push_back(action);
}

void ActionsList::clear()
{
    truncate(0);
    blocks.clear();
    blockSize = 0;
    blockUsed = 0;
}

// The space of the actions built here stays taken until the list is
// cleared.
void ActionsList::truncate(size_t count)
{
    if (count >= actions.size())
        return;
    std::sort(adopted.begin(), adopted.end());
    const auto isAdopted = [this](const Action *action) {
        return std::binary_search(adopted.begin(), adopted.end(), action);
    };
    for (size_t i = count; i < actions.size(); ++i)
        destroy(actions[i], isAdopted(actions[i]));
    actions.resize(count);
    if (adopted.empty())
        return;
    std::vector<const Action *> kept;
    std::copy_if(actions.begin(), actions.end(), std::back_inserter(kept), isAdopted);
    adopted = std::move(kept);
}

void *ActionsList::allocateInNewBlock(size_t size)
{
    const size_t nextSize = blocks.empty() ? FirstBlockBytes : std::min(2 * blockSize, LargestBlockBytes);
    std::unique_ptr<std::max_align_t[]> block(new std::max_align_t[nextSize / sizeof(std::max_align_t)]);
    blocks.push_back(std::move(block));
    blockSize = nextSize;
    blockUsed = size;
    return blocks.back().get();
}

void ActionsList::copyAction(const Action &action)
{
    switch (action.getType()) {
    case Action::String:
        emplace<StringAction>(static_cast<const StringAction &>(action));
        break;
    case Action::Key:
        emplace<KeyAction>(static_cast<const KeyAction &>(action));
        break;
    case Action::Delay:
        emplace<DelayAction>(static_cast<const DelayAction &>(action));
        break;
    case Action::Random:
        emplace<RandomAction>(static_cast<const RandomAction &>(action));
        break;
    }
}

void ActionsList::destroy(Action *action, bool adoptedAction)
{
    switch (action->getType()) {
    case Action::String:
        destroyAs<StringAction>(action, adoptedAction);
        break;
    case Action::Key:
        destroyAs<KeyAction>(action, adoptedAction);
        break;
    case Action::Delay:
        destroyAs<DelayAction>(action, adoptedAction);
        break;
    case Action::Random:
        destroyAs<RandomAction>(action, adoptedAction);
        break;
    }
}

std::string ActionsList::toJSONString() const
{
    std::string json = "{\"actions\": [";
    for (size_t i = 0; i < actions.size(); ++i) {
        if (i > 0)
            json += ',';
        appendJSON(json, *actions[i]);
    }
    json += "]}";
    return json;
}

void ActionsList::appendJSON(std::string &json, const Action &action)
{
    json += '{';
    switch (action.getType()) {
    case Action::String: {
        const auto &text = static_cast<const StringAction &>(action);
        appendMember(json, "type", "string");
        json += ',';
        appendMember(json, "string", text.getText());
        appendModifiers(json, text);
        break;
    }
    case Action::Key: {
        const auto &key = static_cast<const KeyAction &>(action);
        appendMember(json, "type", "key");
        json += ',';
        appendMember(json, "key", key.getKey());
        appendModifiers(json, key);
        break;
    }
    case Action::Delay:
        appendMember(json, "type", "delay");
        json += ',';
        appendMember(json, "delay", std::to_string(static_cast<const DelayAction &>(action).getDelay()));
        break;
    case Action::Random: {
        const auto &random = static_cast<const RandomAction &>(action);
        appendMember(json, "type", "random");
        json += ',';
        appendMember(json, "min", std::to_string(random.getMin()));
        json += ',';
        appendMember(json, "max", std::to_string(random.getMax()));
        break;
    }
    }
    json += '}';
}
