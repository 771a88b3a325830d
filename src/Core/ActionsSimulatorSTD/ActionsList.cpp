#include "ActionsList.h"

#include "DelayAction.h"
#include "KeyAction.h"
#include "RandomAction.h"
#include "StringAction.h"

namespace {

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
        actions.push_back(copyOf(*action));
    return *this;
}

ActionsList::~ActionsList()
{
    clear();
}

void ActionsList::add(Action *action)
{
    if (action)
        actions.push_back(action);
}

void ActionsList::clear()
{
    for (Action *action : actions)
        destroy(action);
    actions.clear();
}

// Actions have no virtual functions, so copying and deleting one goes
// through its type; only the four kinds can be built.
Action *ActionsList::copyOf(const Action &action)
{
    switch (action.getType()) {
    case Action::String:
        return new StringAction(static_cast<const StringAction &>(action));
    case Action::Key:
        return new KeyAction(static_cast<const KeyAction &>(action));
    case Action::Delay:
        return new DelayAction(static_cast<const DelayAction &>(action));
    case Action::Random:
        return new RandomAction(static_cast<const RandomAction &>(action));
    }
    return nullptr;
}

void ActionsList::destroy(Action *action)
{
    switch (action->getType()) {
    case Action::String:
        delete static_cast<StringAction *>(action);
        break;
    case Action::Key:
        delete static_cast<KeyAction *>(action);
        break;
    case Action::Delay:
        delete static_cast<DelayAction *>(action);
        break;
    case Action::Random:
        delete static_cast<RandomAction *>(action);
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
